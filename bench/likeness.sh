#!/usr/bin/env bash
# The likeness on 200 drawn people who are none of the stars, each uploaded
# through the real server: does the first look-alike share the person's skin
# tone, hair colour and glasses, does it stay when the pupil marks move by up
# to 3 px, are re-drawn stars found, and how long an upload takes beside
# djpeg. Prints one table; arguments go to likeness_eval (--people N,
# --seed S, --pages DIR to keep the first three result pages).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench-likeness}"
command -v djpeg >/dev/null || { echo "needs djpeg (apt-get install libjpeg-turbo-progs)" >&2; exit 1; }
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BENCH=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target likeness_eval -j2 >/dev/null
"$build/bin/likeness_eval" "$@"
