#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora need.
# Quick when everything is there: apt runs only for packages that are missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libxcb1-dev libxcb-shape0-dev qt6-translations-l10n
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libgtest-dev libgmock-dev
  fonts-liberation2 fontconfig
  librsvg2-bin
  libboost-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-objdetect-dev opencv-data
  xvfb xauth x11-utils imagemagick
  xdg-utils
  xdotool
  dpkg-dev file lintian desktop-file-utils appstream
)
if [[ "${VELMORA_DEPS_EXTRA:-}" != "" ]]; then
  read -r -a extra <<<"$VELMORA_DEPS_EXTRA"
  PACKAGES+=("${extra[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
