#!/usr/bin/env bash
# The recognition server's time per upload of a 2-megapixel photo and its
# throughput with 8 concurrent clients, beside djpeg's decode of the same
# photo. Goal: one upload within 3x of the decode time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench-server}"
command -v djpeg >/dev/null || { echo "needs djpeg (apt-get install libjpeg-turbo-progs)" >&2; exit 1; }
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BENCH=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target server_bench -j2 >/dev/null
"$build/bin/server_bench" "${VELMORA_BENCH_ROUNDS:-15}"
