#!/usr/bin/env bash
# Builds Velmora and the local recognition server, starts the server on
# loopback in the background, then starts Velmora pointed at it; the server
# stops when Velmora exits. Without a display, Velmora runs on a virtual one
# (Xvfb).
#   VELMORA_SERVER_BASE_URL=http://host:port ./scripts/run.sh
# uses another recognition server instead of starting the local one.
#   VELMORA_DEMO_PORT=N picks another port for the local server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

default_url=$(sed -n 's/^VELMORA_SERVER_BASE_URL:STRING=//p' "$build/CMakeCache.txt")
default_port="${default_url##*:}"
[[ "$default_port" =~ ^[0-9]+$ ]] || default_port=80

server_pid=""
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

if [[ -z "${VELMORA_SERVER_BASE_URL:-}" ]]; then
  port="${VELMORA_DEMO_PORT:-$default_port}"
  if port_open "$port"; then
    echo "A server already answers on 127.0.0.1:$port; Velmora will use it."
  else
    "$build/bin/velmora-server" --address 127.0.0.1 --port "$port" &
    server_pid=$!
    for _ in $(seq 50); do port_open "$port" && break; sleep 0.1; done
  fi
  if [[ "$port" != "$default_port" ]]; then
    export VELMORA_SERVER_BASE_URL="http://127.0.0.1:$port"
  fi
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: running Velmora on a virtual display (Xvfb)."
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/Velmora"
else
  "$build/bin/Velmora"
fi
