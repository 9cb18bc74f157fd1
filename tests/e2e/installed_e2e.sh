#!/usr/bin/env bash
# End to end, as installed: `cmake --install` into a temporary prefix that is
# then made read-only, and the installed launcher run as the unprivileged
# user "nobody" on a virtual display (Xvfb). The launcher starts the local
# server; the user's actions (Browse, typing the photo's path, marking both
# pupils, Start) come through xdotool. The preview must propose the pupils
# (the installed eye finder at work), the three look-alikes must appear in
# the window, and the working files in nobody's cache folder.
#   installed_e2e.sh BUILD_DIR PORTRAIT_TOOL SCREENSHOT_DIR
# Exit 77 (skipped) when not run as root: only root can become nobody.
set -euo pipefail
build="$1" portrait_tool="$2" shots="$3"

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: running the program as another user needs root"
  exit 77
fi
if [[ -z "${VELMORA_E2E_DISPLAY:-}" ]]; then
  # A fresh virtual display that any local user may use (-ac).
  VELMORA_E2E_DISPLAY=1 exec xvfb-run -a -s "-ac -screen 0 1280x800x24" "$0" "$@"
fi

work=$(mktemp -d)
launcher_pid=""
cleanup() {
  [[ -n "$launcher_pid" ]] && kill "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  import -window root "$shots/installed_failure.png" 2>/dev/null || true
  [[ -f "$work/log" ]] && sed 's/^/  | /' "$work/log" >&2
  exit 1
}
chmod 755 "$work"

# Install, then take every write permission away.
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
chmod -R a-w,a+rX "$prefix"

home="$work/home"
mkdir -p "$home" "$work/run"
"$portrait_tool" "$home/portrait.jpg" >"$work/eyes"
read -r pw ph rx ry lx ly star <"$work/eyes"
chown -R nobody:nogroup "$home" "$work/run"
chmod 700 "$work/run"

# A port nothing answers on, for the local server the launcher starts.
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=0
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 30000))
  port_open "$candidate" || { port=$candidate; break; }
done
[[ $port -ne 0 ]] || fail "no free port found"

setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/run" \
  LANG=C.UTF-8 VELMORA_DEMO_PORT="$port" "$prefix/bin/velmora" >"$work/log" 2>&1 &
launcher_pid=$!

# The visible window of the given size; waits up to 15 s.
window_sized() {
  local want="$1" id geo
  for _ in $(seq 150); do
    for id in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
      geo=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: //p')
      [[ "$geo" == "$want" ]] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
origin() { xdotool getwindowgeometry --shell "$1" | sed -n 's/^\([XY]\)=/\1 /p' | awk '{print $2}' | paste -sd' '; }
click_at() { xdotool mousemove --sync "$1" "$2" click 1; sleep 0.3; }

main=$(window_sized 640x413) || fail "the main window did not appear"
read -r mx my < <(origin "$main")
sleep 1

# Browse: the file dialog takes the photo's path.
click_at $((mx + 228)) $((my + 123))
dialog=""
for _ in $(seq 100); do
  for id in $(xdotool search --onlyvisible --name "" 2>/dev/null); do
    [[ "$id" != "$main" ]] && geo=$(xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p') &&
      [[ "$geo" != "640x413" && "${geo%x*}" -gt 300 ]] && dialog=$id
  done
  [[ -n "$dialog" ]] && break
  sleep 0.1
done
[[ -n "$dialog" ]] || fail "the file dialog did not appear"
sleep 0.5
timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 2 "$home/portrait.jpg"
xdotool key Return

# The preview proposes the pupils: the blue sight's right tick beside each.
preview=$(window_sized 430x506) || fail "the preview did not appear"
read -r px py < <(origin "$preview")
ox=$((px + 14 + (400 - pw) / 2)) oy=$((py + 60 + (330 - ph) / 2))
pixel() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.g)] %[fx:int(255*p{$2,$3}.b)]" info:; }
blue() { local r g b; read -r r g b <<<"$1"; (( b > 150 && r < 90 && g < 150 )); }
proposed=0
for _ in $(seq 50); do
  import -window root "$work/preview.png"
  blue "$(pixel "$work/preview.png" $((ox + rx + 15)) $((oy + ry)))" &&
    blue "$(pixel "$work/preview.png" $((ox + lx + 15)) $((oy + ly)))" && { proposed=1; break; }
  sleep 0.1
done
cp "$work/preview.png" "$shots/installed_proposals.png"
[[ $proposed -eq 1 ]] || fail "the installed preview proposed no pupils (see installed_proposals.png)"

# Marked by hand all the same: both pupils, right eye first, then its button.
click_at $((ox + rx)) $((oy + ry))
click_at $((ox + lx)) $((oy + ly))
click_at $((px + 220)) $((py + 472))

# Start, then the reveal at the program's own pace.
click_at $((mx + 356)) $((my + 141))
cache="$home/.cache/velmora"
for _ in $(seq 300); do
  [[ -f "$cache/3.jpg" ]] && break
  sleep 0.1
done
[[ -f "$cache/3.jpg" ]] || fail "no result pictures in $cache"
sleep 10
import -window root "$shots/installed_result.png"

# Each look-alike box shows the picture saved for it (centre pixels agree).
similar() {
  local a b
  read -r -a a <<<"$1"; read -r -a b <<<"$2"
  for i in 0 1 2; do (( ${a[i]} - ${b[i]} < 12 && ${b[i]} - ${a[i]} < 12 )) || return 1; done
}
for n in 1 2 3; do
  left=$((196 + (n - 1) * 141))
  read -r w h <<<"$(identify -format "%w %h" "$cache/$n.jpg")"
  shown=$(pixel "$shots/installed_result.png" $((mx + left + 64)) $((my + 220 + 64)))
  saved=$(pixel "$cache/$n.jpg" $((w / 2)) $((h / 2)))
  similar "$shown" "$saved" || fail "box $n shows $shown, its picture $saved"
done

# Working files: nobody's, in nobody's cache folder, which only nobody may enter.
for f in upload.avi result.htm 0.jpg 1.jpg 2.jpg 3.jpg; do
  [[ "$(stat -c %U "$cache/$f")" == nobody ]] || fail "$f is not nobody's"
done
[[ "$(stat -c %a "$cache")" == 700 ]] || fail "the cache folder's mode is $(stat -c %a "$cache")"
grep -q "$star" "$cache/result.htm" || fail "the result page does not name $star"

# Closing the window ends the launcher and the server it started.
click_at $((mx + 616)) $((my + 12))
for _ in $(seq 50); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$launcher_pid" 2>/dev/null && fail "the program did not end on Close"
launcher_pid=""
port_open "$port" && fail "the local server still answers after the program ended"
echo "installed program completed a request as nobody; result in $shots/installed_result.png"
