#!/usr/bin/env bash
# Builds the benchmarks with optimisation (the "bench" preset) and runs them all; each row sets
# our figure beside a baseline measured in the same run: medians of runs taken by turns, each
# with its spread [least-most]; the pass's rows give the processor time of every thread beside, and come again
# held to two cores. Pass a number to shorten the idle measurement (seconds). Rows at
# 1,000,000 links run when the disk has room for the files, and say so when it has not.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BENCH_BUILD_DIR:-$root/build-bench}
idle_seconds=${1:-30}
source "$root/scripts/configure.sh"

configure bench "$build"
cmake --build "$build" --parallel --target bench_checkpass bench_frames bench_reload bench_startup \
    bench_idle bench_memory bench_viewers bench_filelist bench_watch bench_keptpass
cd "$build/bench"
echo "Machine: $(nproc) cores; $(date -u +%F)"
printf '| %-48s | %-28s | %-28s | %-7s | %-7s | %-4s | %-17s |\n' benchmark "ours [least-most]" \
    "baseline [least-most]" ratio goal "" "processor ms"
for run in "./bench_checkpass" "./bench_frames" "./bench_reload" "./bench_viewers" \
    "./bench_startup" "./bench_memory" "./bench_filelist" "./bench_watch" "./bench_keptpass" \
    "./bench_idle $idle_seconds"; do
    $run 2>/dev/null | grep '^|'
done
# The pass and the start-up again on two of the cores, where the system lets a program be held
# to them.
if command -v taskset >/dev/null && [ "$(nproc)" -gt 2 ]; then
    taskset -c 0,1 ./bench_checkpass 2>/dev/null | grep '^|' | sed 's/^| /| 2 cores: /'
    taskset -c 0,1 ./bench_startup 2>/dev/null | grep '^|'
fi
