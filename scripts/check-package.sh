#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it: the files it holds,
# its Depends (the libraries' packages come from dpkg-shlibdeps), the desktop
# entry (desktop-file-validate), the AppStream metainfo (appstreamcli),
# lintian (no errors), and the eye finder plugin (found from the program's
# folder as the program finds it, opened, finding painted eyes). The package
# is never installed: it is unpacked with dpkg-deb -x and its program started
# from there. The package is left in build/package/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"

out="$build/package"
rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/velmora_*.deb)
echo "Package: $deb"

work=$(mktemp -d)
program_pid=""
cleanup() {
  # Keep the script's own status: the program's end by our signal is no failure.
  local status=$?
  if [[ -n "$program_pid" ]]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
for f in usr/bin/Velmora usr/bin/velmora usr/bin/velmora-server usr/lib/velmora/libvelmora-eyes.so \
         usr/share/velmora/English.ini usr/share/velmora/German.ini usr/share/velmora/Velmora.hlp \
         usr/share/applications/velmora.desktop \
         usr/share/icons/hicolor/scalable/apps/velmora.svg \
         usr/share/icons/hicolor/48x48/apps/velmora.png \
         usr/share/icons/hicolor/128x128/apps/velmora.png \
         usr/share/icons/hicolor/256x256/apps/velmora.png \
         usr/share/metainfo/com.quillon.velmora.metainfo.xml \
         usr/share/doc/velmora/copyright usr/share/doc/velmora/changelog.gz; do
  grep -qx "./$f" "$work/contents" || fail "the package lacks /$f"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6widgets6 libqt6gui6 libqt6core6 libjpeg62-turbo libc6 qt6-qpa-plugins \
         libopencv-objdetect libopencv-imgproc libopencv-core opencv-data; do
  [[ "$depends" == *"$p"* ]] || fail "Depends does not name $p"
done

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/velmora.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic \
  "$work/root/usr/share/metainfo/com.quillon.velmora.metainfo.xml" || fail "appstreamcli validate"
lintian --fail-on error "$deb" || fail "lintian reports errors"

# The packaged eye finder: where the program looks for it, it opens (its
# libraries resolve) and finds the pupils of a painted face.
mkdir -p "$work/eyes"
"$build/tests/bin/e2e_packaged_eyes" "$work/root/usr/bin" "$work/eyes" ||
  fail "the packaged eye finder does not open or finds no eyes"
[[ ! -e "$work/root/usr/bin/libvelmora-eyes.so" ]] || fail "the eye finder lies beside the program"

# The unpacked program starts, reads its data under usr/share/velmora and
# keeps its working files in the user's cache, not beside itself.
home="$work/home"
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
  VELMORA_SERVER_BASE_URL=http://127.0.0.1:9 "$work/root/usr/bin/Velmora" >"$work/log" 2>&1 &
program_pid=$!
for _ in $(seq 100); do
  [[ -f "$home/.cache/velmora/upload.avi" ]] && break
  sleep 0.1
done
[[ -f "$home/.cache/velmora/upload.avi" ]] || fail "the unpacked program wrote no upload.avi to the cache"
sleep 1
kill -0 "$program_pid" 2>/dev/null || { fail "the unpacked program ended by itself"; cat "$work/log" >&2; }
[[ ! -e "$work/root/usr/bin/upload.avi" ]] || fail "the program wrote beside itself"

if [[ $failed -ne 0 ]]; then
  echo "Package check failed." >&2
  exit 1
fi
echo "Package check passed."
