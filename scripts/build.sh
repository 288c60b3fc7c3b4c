#!/usr/bin/env bash
# Installs what is missing, then configures with the "default" preset and builds into ./build
# (or $MORVICK_BUILD_DIR). Arguments go to the build: --target morvick-viewer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BUILD_DIR:-$root/build}
source "$root/scripts/configure.sh"

configure default "$build"
cmake --build "$build" --parallel "$@"
