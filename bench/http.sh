#!/usr/bin/env bash
# The HTTP client beside curl: a 64 MiB GET from nginx (Content-Length) and
# from the project's own benchmark server (chunked). Each row is the median
# wall time of the client's fetch divided by curl's, both timed as whole
# processes over loopback, several repetitions each. Goal: at most 1.1.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench-http}"
reps="${VELMORA_BENCH_REPS:-9}"
for tool in nginx curl; do
  command -v "$tool" >/dev/null || [[ -x "/usr/sbin/$tool" ]] || { echo "needs $tool (apt-get install $tool)" >&2; exit 1; }
done
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMORA_BENCH=ON -DVELMORA_BUILD_GUI=OFF >/dev/null
fi
cmake --build "$build" --target http_bench http_bench_server -j2 >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# nginx serving one 64 MiB file.
mkdir -p "$work/www" "$work/logs"
head -c $((64 * 1024 * 1024)) /dev/zero | tr '\0' 'n' >"$work/www/64m.bin"
chmod -R a+rX "$work"
nginx_port="$(free_port)"
cat >"$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/logs/error.log;
events { worker_connections 64; }
http {
  access_log off;
  sendfile on;
  server { listen 127.0.0.1:$nginx_port; root $work/www; }
}
CONF
"$nginx_bin" -p "$work" -c "$work/nginx.conf" &
pids+=($!)

chunk_port="$(free_port)"
"$build/bin/http_bench_server" "$chunk_port" &
pids+=($!)

wait_port() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    sleep 0.1
  done
  echo "server on port $1 did not start" >&2
  exit 1
}
wait_port "$nginx_port"
wait_port "$chunk_port"

# Median wall time in seconds of a command run $reps times.
median_time() {
  local times=()
  for _ in $(seq "$reps"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.4f", a[int((NR+1)/2)]/1e9}'
}

row() {
  local name="$1" url="$2"
  local size
  size=$("$build/bin/http_bench" "$url")
  [[ "$size" == $((64 * 1024 * 1024)) ]] || { echo "$name: client read $size bytes" >&2; exit 1; }
  local ours theirs
  ours=$(median_time "$build/bin/http_bench" "$url")
  theirs=$(median_time curl -s -o /dev/null "$url")
  awk -v n="$name" -v o="$ours" -v t="$theirs" \
    'BEGIN { r = o / t; printf "%-44s %8.4f s %8.4f s %7.2f  %s\n", n, o, t, r, (r <= 1.1 ? "ok" : "over goal 1.1") }'
}

printf "%-44s %10s %10s %7s\n" "THttpCli GET, 64 MiB / curl -o /dev/null" "client" "curl" "ratio"
row "Content-Length, nginx" "http://127.0.0.1:$nginx_port/64m.bin"
row "chunked, project server" "http://127.0.0.1:$chunk_port/chunked"
