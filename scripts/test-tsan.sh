#!/usr/bin/env bash
# Builds the tests of the code that runs on several threads (the check pass, its measuring of
# files, the schedule that starts it, the record sets it uses, the list reload, and the windows
# that read and write the store off the GUI thread) with ThreadSanitizer (the "tsan" preset, which
# names them) into ./build-tsan (or $MORVICK_TSAN_BUILD_DIR) and runs them there; any report
# fails its test. Qt and SQLite are not built for the checker: what their own code copies and
# frees is theirs to answer for, and only what is built here is checked. A test run here starts
# another program through posix_spawn or popen, never QProcess: QProcess's child shares this
# process's memory until it runs the program (CLONE_VM, CLONE_VFORK), what it does meanwhile
# through the checker's interceptors lands on this process's state, and after it the checker no
# longer sees one thread hand work to another, even through a mutex.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_TSAN_BUILD_DIR:-$root/build-tsan}
source "$root/scripts/configure.sh"

configure tsan "$build"
# Each test is the program of the same name.
mapfile -t tests < <(ctest --preset tsan --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: //p')
cmake --build "$build" --parallel --target "${tests[@]}"
ctest --preset tsan --test-dir "$build" "$@"
