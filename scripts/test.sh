#!/usr/bin/env bash
# Builds everything and runs every test (ctest; labels: ctest -L <folder>).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh" "$@"
cd "$build"
ctest --output-on-failure -j"$(nproc)" ${VELMORA_CTEST_ARGS:-}
