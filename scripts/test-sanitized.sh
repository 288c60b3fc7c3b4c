#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into ./build-asan (or
# $MORVICK_ASAN_BUILD_DIR) and runs the unit tests, the end-to-end checks and the reliability
# tables of bad input there; the first report ends the test that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_ASAN_BUILD_DIR:-$root/build-asan}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVICK_SANITIZE=ON \
    -DMORVICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel

# faketime comes before the sanitizer's runtime in LD_PRELOAD, which is harmless here.
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0
# The durability tables (kills, a full disk, two copies) test the store's file, not memory.
ctest --test-dir "$build" --output-on-failure -LE durability "$@"
