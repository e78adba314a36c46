#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks for building, running and
# testing. Quick when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-base-dev-tools
  libjpeg62-turbo-dev libpng-dev zlib1g-dev
  libgif-dev libtiff-dev libwebp-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth openbox fonts-ipafont-gothic
  python3 python3-aiosmtpd
  libjpeg-turbo-progs imagemagick
  qt6-translations-l10n libimagequant-dev libstb-dev libcli11-dev
  nlohmann-json3-dev libssl-dev libsecret-1-dev openssl ca-certificates pngquant time
  libpixman-1-dev
  libexif-dev liblcms2-dev libheif-dev libheif-examples
  desktop-file-utils appstream help2man bash-completion man-db dpkg-dev file
  qt6-wayland
  sway xwayland dbus-daemon libglib2.0-bin util-linux procps
  xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk grim pipewire
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
