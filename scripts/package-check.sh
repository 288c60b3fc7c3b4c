#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh) and checks it on this machine: lintian finds
# no error or warning, even pedantic; its menu entry validates and its manual page reads
# without a warning; it installs with apt-get, the program starts from its menu entry, and it
# is removed again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

deb=$(bash "$root/scripts/package.sh")
lintian --pedantic --fail-on error,warning --display-info "$deb"
# What the desktop and man read of the package's own files.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/example.taskerel.MorvickViewer.desktop"
bash "$root/tests/e2e/manual_page.sh" "$unpacked/usr/share/man/man1/morvick-viewer.1.gz"
bash "$root/tests/e2e/installed_package.sh" "$deb"
