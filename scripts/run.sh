#!/usr/bin/env bash
# Builds Velmora and the local recognition server, starts the server on
# loopback, then starts Velmora pointed at it. Without a display the program
# runs on a virtual one (Xvfb).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

server_pid=""
cleanup() { [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT

if [[ -x "$build/bin/velmora-server" && -z "${VELMORA_SERVER_BASE_URL:-}" ]]; then
  "$build/bin/velmora-server" --address 127.0.0.1 &
  server_pid=$!
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running Velmora on a virtual display (Xvfb)."
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/Velmora"
else
  "$build/bin/Velmora"
fi
