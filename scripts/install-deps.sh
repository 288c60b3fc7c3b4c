#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run, when any is missing.
# Runs apt-get directly as root, through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-svg-dev qt6-wayland libgl-dev libwayland-dev wayland-protocols
  libsqlite3-dev libsqlitecpp-dev sqlite3 zlib1g-dev
  libcanberra-dev sound-theme-freedesktop
  libglib2.0-dev
  fonts-dejavu-core
  xvfb xauth xdotool faketime python3 procps strace libxcb1-dev libxcb-xtest0-dev util-linux logrotate
  desktop-file-utils appstream lintian help2man man-db libglib2.0-bin
  adwaita-qt6
  at-spi2-core python3-pyatspi python3-gi dbus-daemon
  dunst trayer weston sway imagemagick openbox xfwm4 xfconf x11-utils
  clang clang-tidy libclang-rt-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "These packages are missing and neither root nor sudo is at hand: ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
