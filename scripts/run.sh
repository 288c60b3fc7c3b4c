#!/usr/bin/env bash
# Builds the program and starts it on its default store.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh" --target morvick-viewer
exec "$build/src/morvick-viewer" "$@"
