#!/usr/bin/env bash
# Builds the program and its tests and runs every test, as many at once as there are cores (the
# benchmarks are scripts/bench.sh's). Arguments go to ctest: -L e2e, -R tst_store, -j 4.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BUILD_DIR:-$root/build}

bash "$root/scripts/build.sh"
ctest --preset default --test-dir "$build" --parallel "$(nproc)" "$@"
