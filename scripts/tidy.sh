#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source of src/, on the compile
# commands of the "default" preset's build folder (./build, or $MORVICK_BUILD_DIR), which it
# configures first; any finding fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BUILD_DIR:-$root/build}
source "$root/scripts/configure.sh"

configure default "$build"
# The sources' generated headers (the moc's) are made by the build.
cmake --build "$build" --parallel --target morvick_app >/dev/null
# The GCC warnings that clang does not know are left to GCC.
status=0
run-clang-tidy -p "$build" -j "$(nproc)" -quiet -extra-arg=-Wno-unknown-warning-option \
    "$root/src/" >"$build/clang-tidy.log" 2>&1 || status=$?
sed -i 's/\x1b\[[0-9;]*m//g' "$build/clang-tidy.log"  # its colours
if grep -qE ": (warning|error): " "$build/clang-tidy.log" || [ "$status" != 0 ]; then
    grep -E ": (warning|error): " "$build/clang-tidy.log" | sort -u >&2 || tail -n 40 "$build/clang-tidy.log" >&2
    echo "clang-tidy found the above in src/ (the whole report: $build/clang-tidy.log)" >&2
    exit 1
fi
echo "clang-tidy: no finding in the $(grep -c "^clang-tidy" "$build/clang-tidy.log") sources of src/"
