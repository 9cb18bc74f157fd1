#!/usr/bin/env bash
# velmora-server under slow, huge and hostile clients (bench/server_stress.cpp):
# one table per server, each case against a fresh server process on
# 127.0.0.1, then uploads per second at 1, 4 and 16 clients.
#
#   bench/server_stress.sh [--quick]
#   VELMORA_STRESS_BEFORE=<git revision> bench/server_stress.sh   also runs the
#       server built from that revision, for a table before and after
#
# Builds what it needs (RelWithDebInfo, as scripts/build.sh) in
# build-stress/ (or $VELMORA_STRESS_BUILD_DIR), the older server in
# build-stress-before/.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_STRESS_BUILD_DIR:-$root/build-stress}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BENCH=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target server_stress velmora-server -j2 >/dev/null

if [[ -n "${VELMORA_STRESS_BEFORE:-}" ]]; then
  before="$root/build-stress-before"
  rev="$(git -C "$root" rev-parse "$VELMORA_STRESS_BEFORE")"
  if [[ "$(cat "$before/revision" 2>/dev/null)" != "$rev" ]]; then
    rm -rf "$before"
    mkdir -p "$before/src"
    git -C "$root" archive "$rev" | tar -x -C "$before/src"
    echo "$rev" >"$before/revision"
  fi
  if [[ ! -f "$before/build/CMakeCache.txt" ]]; then
    cmake -S "$before/src" -B "$before/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVELMORA_BUILD_GUI=OFF >/dev/null
  fi
  cmake --build "$before/build" --target velmora-server -j2 >/dev/null
  "$build/bin/server_stress" "$before/build/bin/velmora-server" --label "before: ${VELMORA_STRESS_BEFORE} (${rev:0:7})" "$@"
fi
"$build/bin/server_stress" "$build/bin/velmora-server" --label "after: $(git -C "$root" rev-parse --short HEAD)" "$@"
