#!/usr/bin/env bash
# The eye finder's evaluation: one table of the share of faces found and
# the normalised pupil error (the larger pupil error over the true eye
# distance) per set, and the proposals made on pictures without a face.
#
#   faces: people drawn by the server's painter (every star style, varied)
#          at several eye distances, photo sizes, tilts and JPEG qualities,
#          the gallery stars as stored, and a 24-megapixel photo
#   no face: the landscape, object and animal pictures of Debian's
#          mate-backgrounds, ukui-wallpapers and lomiri-wallpapers packages
#          (every other one: the rest belong to the training set) and of
#          gnome-backgrounds (never seen in training), fetched with
#          apt-get download and unpacked with dpkg-deb -x into a temporary
#          folder (never installed, never kept)
#
# Goals: found on >= 95 % of faces with eyes >= 40 px apart, error <= 0.05
# on >= 90 % of those found, no proposal on a picture without a face.
# Builds what it needs (Release) in build-bench-eyes/ (or
# $VELMORA_BENCH_BUILD_DIR). VELMORA_EYES_VERBOSE=1 names every miss.
#
#   eyes.sh --training   the set the finder's parameters are chosen on
#     instead: other painted people (another seed, twice as many, no stars)
#     and the other half of the three wallpaper packages' pictures.
set -euo pipefail
export LC_ALL=C
training=0
[[ "${1:-}" == --training ]] && training=1
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BENCH_BUILD_DIR:-$root/build-bench-eyes}"
"$root/scripts/deps.sh"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCH=ON >/dev/null
fi
cmake --build "$build" --target eye_faces eye_eval -j2 >"$build/eyes-build.log" 2>&1 || {
  cat "$build/eyes-build.log" >&2
  exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/faces" "$work/debs" "$work/unpacked" "$work/none"
if [[ $training -eq 1 ]]; then
  "$build/bin/eye_faces" "$work/faces" 2 7
else
  "$build/bin/eye_faces" "$work/faces"
fi

# Pictures without a face, from Debian packages.
packages=(mate-backgrounds ukui-wallpapers lomiri-wallpapers)
[[ $training -eq 0 ]] && packages+=(gnome-backgrounds)
(cd "$work/debs" && apt-get download "${packages[@]}" >/dev/null 2>&1) ||
  echo "eyes.sh: could not download every background package; using what came" >&2
for deb in "$work"/debs/*.deb; do
  [[ -f "$deb" ]] && dpkg-deb -x "$deb" "$work/unpacked"
done
n=0
shared=0
: >"$work/none/list.tsv"
while IFS= read -r -d '' picture; do
  n=$((n + 1))
  # Training takes the even pictures of the three shared packages, the
  # evaluation the odd ones and all of gnome-backgrounds.
  case "$picture" in
    */backgrounds/gnome/*) [[ $training -eq 1 ]] && continue ;;
    *)
      shared=$((shared + 1))
      [[ $((shared % 2)) -eq $((1 - training)) ]] || continue
      ;;
  esac
  name=$(printf 'none%03d.jpg' "$n")
  # Wallpapers come as JPEG and PNG, some larger than any photo: JPEGs of at
  # most 2000 px a side keep the run short.
  if convert "$picture" -resize '2000x2000>' -quality 90 "$work/none/$name" 2>/dev/null; then
    printf '%s\t%s\tnone\n' "$name" "landscapes, objects, animals (Debian)" >>"$work/none/list.tsv"
  fi
done < <(find "$work/unpacked" -type f \( -iname '*.jpg' -o -iname '*.jpeg' -o -iname '*.png' -o -iname '*.webp' \) -print0 | sort -z)

"$build/bin/eye_eval" "$work/faces/truth.tsv" "$work/none/list.tsv"
