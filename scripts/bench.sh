#!/usr/bin/env bash
# Builds the benchmarks with optimisation and runs them all; each row sets our figure beside a
# baseline measured in the same run. Pass a number to shorten the idle measurement (seconds).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVICK_BENCH_BUILD_DIR:-$root/build-bench}
idle_seconds=${1:-30}

MORVICK_BUILD_DIR=$build MORVICK_BUILD_TYPE=Release bash "$root/scripts/build.sh" \
    --target bench_checkpass bench_reload bench_startup bench_idle bench_memory bench_viewers \
    bench_filelist
cd "$build/bench"
echo "Machine: $(nproc) cores; $(date -u +%F)"
printf '| %-44s | %-14s | %-14s | %-7s | %-7s | %-4s |\n' benchmark ours baseline ratio goal ""
for run in "./bench_checkpass" "./bench_reload" "./bench_viewers" "./bench_startup" "./bench_memory" "./bench_filelist" "./bench_idle $idle_seconds"; do
    $run 2>/dev/null | grep '^|'
done
