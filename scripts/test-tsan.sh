#!/usr/bin/env bash
# Builds the tests of the code that runs on several threads (the check pass, its measuring of
# files, the schedule that starts it, the record sets it uses, the list reload, and the windows
# that read and write the store away from their thread) with ThreadSanitizer into ./build-tsan
# (or $MORVICK_TSAN_BUILD_DIR) and runs them there; any report fails its test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_TSAN_BUILD_DIR:-$root/build-tsan}
tests=(tst_checkpass tst_measurefiles tst_schedule tst_recordset tst_reloadlist tst_viewers
    tst_linkmenu tst_settings tst_mainwindow)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVICK_SANITIZE=thread \
    -DMORVICK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --parallel --target "${tests[@]}"

# Qt and SQLite are not built for the checker: what their own code copies and frees is theirs to
# answer for, and only what is built here is checked.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$root/tests/sanitizers/tsan.supp"
ctest --test-dir "$build" --output-on-failure -R "^($(IFS='|'; echo "${tests[*]}"))\$" "$@"
