#!/usr/bin/env bash
# Makes the Debian package from the build and checks it on this machine: installed with
# apt-get, the program started from its menu entry, and removed again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BUILD_DIR:-$root/build}

(cd "$build" && cpack -G DEB >/dev/null)
bash "$root/tests/e2e/installed_package.sh" "$(ls "$build"/morvick-viewer_*.deb | head -n 1)"
