#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (the "asan" preset) into
# ./build-asan (or $MORVICK_ASAN_BUILD_DIR) and runs the unit tests, the end-to-end checks and the
# reliability tables of bad input there; the first report ends the test that made it. The
# durability tables (kills, a full disk, two copies) test the store's file, not memory, and are
# left out; faketime comes before the sanitizer's runtime in LD_PRELOAD, which is harmless here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_ASAN_BUILD_DIR:-$root/build-asan}
source "$root/scripts/configure.sh"

configure asan "$build"
cmake --build "$build" --parallel
ctest --preset asan --test-dir "$build" "$@"
