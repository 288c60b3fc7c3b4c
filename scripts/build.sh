#!/usr/bin/env bash
# Installs what is missing, then configures and builds into ./build (or $MORVICK_BUILD_DIR);
# the benchmarks too where MORVICK_BUILD_BENCH=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MORVICK_BUILD_TYPE:-RelWithDebInfo}" \
    -DMORVICK_BUILD_BENCH="${MORVICK_BUILD_BENCH:-OFF}" >/dev/null
cmake --build "$build" --parallel "$@"
