#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the "fuzz" preset) into ./build-fuzz (or $MORVICK_FUZZ_BUILD_DIR) and runs
# each for $1 seconds (25 by default) from its corpus in fuzz/corpus/. What a run finds anew is
# dropped; an input that breaks a target is kept in the build folder, and the run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-25}

source "$root/scripts/configure.sh"

configure fuzz "$build"
cmake --build "$build" --parallel --target fuzz_numeric_value fuzz_recordset

for target in numeric_value recordset; do
    found=$(mktemp -d)
    echo "fuzz_$target: $seconds s from $(ls "$root/fuzz/corpus/$target" | wc -l) corpus inputs"
    if ! "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/fuzz/$target-" "$found" "$root/fuzz/corpus/$target" \
        >"$build/fuzz/$target.log" 2>&1; then
        tail -n 60 "$build/fuzz/$target.log" >&2
        rm -rf "$found"
        exit 1
    fi
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$build/fuzz/$target.log"
    rm -rf "$found"
done
