#!/usr/bin/env bash
# Velmora beside the tools a user would pick instead: one table, each row
# the ratio of Velmora's figure to the other tool's, both measured in this
# run, alternately, several times (median; VELMORA_BENCH_REPS, default 11).
#
#   preview open of a 24-megapixel photo / djpeg full decode     goal <= 0.25
#   the same photo with restart markers every MCU row / djpeg    goal <= 0.25
#   thumbnails Foto1 and Foto2 (one decode) / djpeg full decode goal <= 0.15
#   the same, photo with a 240x160 EXIF thumbnail / djpeg full   goal <= 0.02
#   Start press to the thumbnail's first unroll step / one step  goal <= 2
#     (the step is the unroll's own 10 ms pause and a round of events, so
#     the goal is 20 ms; the thumbnails were decoded while the eyes were marked)
#   THttpCli GET of 64 MiB / curl, nginx with Content-Length     goal <= 1.1
#   THttpCli GET of 64 MiB / curl, chunked from a test server    goal <= 1.1
#   start to main window shown / minimal Qt program, 640 x 413   goal <= 1.5
#     (below it the same minimal window with one label: what any text
#     costs at start, the font configuration and one font)
#   peak memory uploading a 20 MB photo / the photo's size       goal <= 1.3
#
# Below each decode row, djpeg doing the same reduced work (-crop, -scale
# 1/8) beside its full decode: what libjpeg needs at the least, since the
# entropy-coded data before the last wanted row is read whatever is shown.
#
# Times are wall-clock: the decodes inside one process after a warm-up (the
# preview until its photo is painted) beside whole djpeg processes; HTTP
# and start-up as whole processes on both sides. Start-up runs on the
# offscreen platform; a preloaded probe ends each program once its first
# window is painted. Inputs are generated here, in a temporary folder.
# Builds what it needs (Release) in build-bench-run/ (or
# $VELMORA_BENCH_BUILD_DIR); installs nginx, curl and djpeg when missing.
set -euo pipefail
export LC_ALL=C
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench-run}"
reps="${VELMORA_BENCH_REPS:-11}"
bin="$build/bin"

# ---- tools and build -------------------------------------------------------
"$root/scripts/deps.sh"
need=()
[[ -x /usr/sbin/nginx ]] || command -v nginx >/dev/null || need+=(nginx)
command -v curl >/dev/null || need+=(curl)
command -v djpeg >/dev/null || need+=(libjpeg-turbo-progs)
if [[ ${#need[@]} -gt 0 ]]; then
  echo "Installing: ${need[*]}" >&2
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON >/dev/null
fi
# Each group on its own, so one that does not build leaves the other rows.
built() { cmake --build "$build" --target "$@" -j2 >"$build/bench-build.log" 2>&1 || { cat "$build/bench-build.log" >&2; return 1; }; }
have_decode=1; built decode_bench || have_decode=0
have_http=1; built http_bench http_bench_server || have_http=0
have_start=1; built Velmora startup_minimal startup_minimal_text startup_probe || have_start=0
have_upload=1; built upload_memory_bench || have_upload=0

# ---- helpers ---------------------------------------------------------------
work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Seconds the command takes as a whole process; fails with it.
wall() {
  local start="$EPOCHREALTIME"
  "$@" >/dev/null 2>&1 || return 1
  local end="$EPOCHREALTIME"
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f", e - s }'
}
median() { sort -g | awk '{ a[NR] = $1 } END { if (NR == 0) exit 1; printf "%.6f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
free_port() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}
wait_port() {
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

printf '%-58s %12s %12s %7s %7s\n' "Velmora / reference (median of $reps)" "Velmora" "reference" "ratio" "goal"
# row NAME UNIT OURS THEIRS GOAL [NOTE]  (a row without goal shows NOTE)
row() {
  awk -v n="$1" -v u="$2" -v o="$3" -v t="$4" -v g="$5" -v note="${6:-}" 'BEGIN {
    r = o / t
    if (u == "MB") { os = sprintf("%.1f MB", o / 1e6); ts = sprintf("%.1f MB", t / 1e6) }
    else { os = sprintf("%.4f s", o); ts = sprintf("%.4f s", t) }
    if (g == "") printf "%-58s %12s %12s %7.3f %7s  %s\n", n, os, ts, r, "", (note != "" ? note : "(what libjpeg itself needs)")
    else printf "%-58s %12s %12s %7.3f %7s  %s\n", n, os, ts, r, "<= " g, (r <= g ? "ok" : "OVER GOAL")
  }'
}
missing() { printf '%-58s %s\n' "$1" "not measured: $2"; }

# Runs `ours` and `theirs` (two functions) alternately, $reps times each,
# and prints the row of their medians.
side_by_side() {
  local name="$1" ours="$2" theirs="$3" goal="$4" note="${5:-}" t
  : >"$work/ours" && : >"$work/theirs"
  for _ in $(seq "$reps"); do
    t=$("$ours") || { missing "$name" "Velmora's side failed"; return 0; }
    echo "$t" >>"$work/ours"
    t=$("$theirs") || { missing "$name" "the reference failed"; return 0; }
    echo "$t" >>"$work/theirs"
  done
  row "$name" s "$(median <"$work/ours")" "$(median <"$work/theirs")" "$goal" "$note"
}

# ---- photo decoding --------------------------------------------------------
if [[ $have_decode == 1 ]]; then
  # 24 megapixels and, like a camera's, about 3 bits a pixel.
  photo="$work/photo24.jpg"
  photo_mb=$("$bin/decode_bench" photo "$photo" 6000 4000 32 | awk '{ printf "%.1f", $1 / 1e6 }')
  djpeg_full() { wall djpeg -outfile /dev/null "$photo"; }
  preview_open() { QT_QPA_PLATFORM=offscreen "$bin/decode_bench" preview "$photo" 2>/dev/null; }
  thumbnails() { QT_QPA_PLATFORM=offscreen "$bin/decode_bench" thumbnails "$photo" 2>/dev/null; }
  # libjpeg's own cost of the same reduced work, as djpeg does it: the
  # entropy decoding that no crop or DCT scale can skip sets a floor.
  djpeg_crop() { wall djpeg -crop 400x330+2800+1835 -outfile /dev/null "$photo"; }
  djpeg_eighth() { wall djpeg -scale 1/8 -outfile /dev/null "$photo"; }
  side_by_side "preview open, 6000x4000 $photo_mb MB / djpeg full decode" preview_open djpeg_full 0.25
  side_by_side "  djpeg -crop of the shown 400x330 / djpeg full" djpeg_crop djpeg_full ""
  # The same photo with a restart marker every MCU row, as many cameras
  # write it: the preview decodes it from the marker above the shown part,
  # which djpeg -crop does not do.
  restart_photo="$work/photo24_restart.jpg"
  "$bin/decode_bench" photo "$restart_photo" 6000 4000 32 0 0 1 >/dev/null
  restart_preview() { QT_QPA_PLATFORM=offscreen "$bin/decode_bench" preview "$restart_photo" 2>/dev/null; }
  djpeg_restart_full() { wall djpeg -outfile /dev/null "$restart_photo"; }
  djpeg_restart_crop() { wall djpeg -crop 400x330+2800+1835 -outfile /dev/null "$restart_photo"; }
  side_by_side "preview open, photo with restart markers / djpeg full" restart_preview djpeg_restart_full 0.25
  side_by_side "  djpeg -crop of it / djpeg full" djpeg_restart_crop djpeg_restart_full ""
  side_by_side "thumbnails Foto1+Foto2 / djpeg full decode" thumbnails djpeg_full 0.15
  side_by_side "  djpeg -scale 1/8 / djpeg full" djpeg_eighth djpeg_full ""

  # The same photo as a camera writes it, with a 240 x 160 thumbnail (its
  # own proportions, large enough for both boxes) in its EXIF block.
  exif_photo="$work/photo24_exif.jpg"
  "$bin/decode_bench" photo "$exif_photo" 6000 4000 32 240 160 >/dev/null
  exif_thumbnails() { QT_QPA_PLATFORM=offscreen "$bin/decode_bench" thumbnails "$exif_photo" 2>/dev/null; }
  djpeg_exif_full() { wall djpeg -outfile /dev/null "$exif_photo"; }
  side_by_side "thumbnails, photo with EXIF thumbnail / djpeg full decode" exif_thumbnails djpeg_exif_full 0.02

  # One process gives both figures: Browse and marking, then Start timed to
  # Foto1's first unroll step, beside one step's pause measured alone. The
  # photo has no EXIF thumbnail: the whole reduced decode ran ahead.
  start_name="Start press to first unroll step / one 10 ms step"
  : >"$work/ours" && : >"$work/theirs"
  start_ok=1
  for _ in $(seq "$reps"); do
    read -r latency step < <(QT_QPA_PLATFORM=offscreen "$bin/decode_bench" start "$photo" 2>/dev/null) || { start_ok=0; break; }
    echo "$latency" >>"$work/ours"
    echo "$step" >>"$work/theirs"
  done
  if [[ $start_ok == 1 ]]; then
    row "$start_name" s "$(median <"$work/ours")" "$(median <"$work/theirs")" 2
  else
    missing "$start_name" "the main window did not start a request"
  fi
else
  missing "photo decoding" "decode_bench did not build"
fi

# ---- HTTP client -------------------------------------------------------------
if [[ $have_http == 1 ]]; then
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
  "$nginx_bin" -p "$work" -c "$work/nginx.conf" 2>/dev/null &
  pids+=($!)
  chunk_port="$(free_port)"
  "$bin/http_bench_server" "$chunk_port" &
  pids+=($!)
  http_rows() {
    local name="$1" url="$2"
    local size
    size=$("$bin/http_bench" "$url" 2>/dev/null) || size=0
    if [[ "$size" != $((64 * 1024 * 1024)) ]]; then missing "$name" "THttpCli read $size bytes"; return 0; fi
    client_get() { wall "$bin/http_bench" "$url"; }
    curl_get() { wall curl -s -o /dev/null "$url"; }
    side_by_side "$name" client_get curl_get 1.1
  }
  if wait_port "$nginx_port"; then
    http_rows "THttpCli GET 64 MiB, nginx Content-Length / curl" "http://127.0.0.1:$nginx_port/64m.bin"
  else
    missing "THttpCli GET, nginx" "nginx did not start"
  fi
  if wait_port "$chunk_port"; then
    http_rows "THttpCli GET 64 MiB, chunked test server / curl" "http://127.0.0.1:$chunk_port/chunked"
  else
    missing "THttpCli GET, chunked" "the test server did not start"
  fi
  rm -f "$work/www/64m.bin"
else
  missing "THttpCli GET" "http_bench did not build"
fi

# ---- start-up ----------------------------------------------------------------
if [[ $have_start == 1 ]]; then
  mkdir -p "$work/config" "$work/run"
  chmod 700 "$work/run"
  dead_port="$(free_port)"
  started() {
    wall env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
      VELMORA_SERVER_BASE_URL="http://127.0.0.1:$dead_port" LD_PRELOAD="$bin/startup_probe.so" \
      timeout 30 "$@"
  }
  velmora_start() { started "$bin/Velmora"; }
  minimal_start() { started "$bin/startup_minimal"; }
  # The same window with one line of text: the font configuration and a
  # font, which every window showing text loads at start.
  text_start() { started "$bin/startup_minimal_text"; }
  # Once each unmeasured: font caches, the settings folder, the intro file.
  if velmora_start >/dev/null && minimal_start >/dev/null && text_start >/dev/null; then
    side_by_side "start to main window shown / minimal Qt window" velmora_start minimal_start 1.5
    side_by_side "  minimal window with one label / minimal Qt window" text_start minimal_start "" \
      "(what showing any text costs)"
  else
    missing "start to main window shown" "a program did not show its window"
  fi
else
  missing "start to main window shown" "Velmora or the probe did not build"
fi

# ---- upload memory -------------------------------------------------------------
if [[ $have_upload == 1 && $have_decode == 1 ]]; then
  # About 20 MB: a 48-megapixel photo with a coarser grain.
  big="$work/photo48.jpg"
  "$bin/decode_bench" photo "$big" 8000 6000 48 >/dev/null
  : >"$work/peaks"
  size=0
  for _ in 1 2 3; do
    read -r size peak < <("$bin/upload_memory_bench" "$big") || { size=0; break; }
    echo "$peak" >>"$work/peaks"
  done
  if [[ "$size" -gt 0 ]]; then
    row "peak memory uploading $(awk -v s="$size" 'BEGIN { printf "%.0f", s / 1e6 }') MB photo / photo size" MB \
      "$(median <"$work/peaks")" "$size" 1.3
  else
    missing "peak memory while uploading" "the upload did not complete"
  fi
else
  missing "peak memory while uploading" "upload_memory_bench or decode_bench did not build"
fi
