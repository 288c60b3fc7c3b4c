#!/usr/bin/env bash
# Builds the Debian package as Debian builds its own: with the "package" preset into ./build-deb
# (or $MORVICK_PACKAGE_DIR), with the compiler and linker flags dpkg-buildflags gives, every hardening flag on (fortify,
# stack protector, full RELRO, immediate binding), without tests or benchmarks. Prints the
# package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_PACKAGE_DIR:-$root/build-deb}

source "$root/scripts/configure.sh"

cd "$root"  # dpkg-buildflags maps the folder it runs in to "." in the debugging information
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    configure package "$build"
cmake --build "$build" --parallel "${MORVICK_JOBS:-8}" >&2
rm -f "$build"/morvick-viewer_*.deb
(cd "$build" && cpack -G DEB >&2)
ls "$build"/morvick-viewer_*.deb
