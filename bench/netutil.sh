#!/usr/bin/env bash
# Builds the network and text utilities benchmark (optimised, in build-bench/)
# and runs it. Prints each case at a tenth and at the full size with the ratio
# of the times; the goal is linear growth, at most 12x for the 10x input.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BENCH=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target netutil_bench -j2 >/dev/null
"$build/bin/netutil_bench"
