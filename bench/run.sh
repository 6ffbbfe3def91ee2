#!/usr/bin/env bash
# Builds and runs the benchmarks: the Google Benchmark suite (5 repetitions, medians, and the
# engine / log-floor table at the end), then the 10,000,000-frame memory run.
#
#   bash bench/run.sh                      # everything, about 2 minutes
#   bash bench/run.sh --benchmark_filter=Frame/   # extra arguments go to lunavel-bench
#
# BENCH_BUILD_DIR (default build/bench) is the build folder. Not part of the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install build-essential cmake libbenchmark-dev libtinyxml2-dev android-liblog-dev

build="${BENCH_BUILD_DIR:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_SANITIZE= >/dev/null
cmake --build "$build" -j "$(lunavel_jobs)" --target lunavel_bench lunavel_bench_memory

echo "== machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
"$build/bench/lunavel-bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 "$@"
echo
"$build/bench/lunavel-bench-memory"
