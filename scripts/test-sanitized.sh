#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/ (or $VELMORA_ASAN_BUILD_DIR) and runs the whole test suite
# there. Any sanitizer report fails its test: UBSan halts on the first error
# and LeakSanitizer ignores only leaks inside Qt and fontconfig
# (tests/lsan.supp, set in every test's environment).
#
# Optimised lightly (-O1) with line tables only (-g1): the build stays quick
# on a small machine, and reports still name file and line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${VELMORA_JOBS:-$(nproc)}"
"$root/scripts/deps.sh"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" \
    -DVELMORA_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j"$jobs"
cd "$build"
ctest --output-on-failure -j"$jobs" ${VELMORA_CTEST_ARGS:-}
