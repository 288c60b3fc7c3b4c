#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh) and checks it on this machine: lintian finds
# no error or warning, even pedantic; it installs with apt-get, the program starts from its
# menu entry, and it is removed again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

deb=$(bash "$root/scripts/package.sh")
lintian --pedantic --fail-on error,warning --display-info "$deb"
bash "$root/tests/e2e/installed_package.sh" "$deb"
