#!/usr/bin/env bash
# Times lunavel-replay --tune: the default search over the shipped trajectories, on one core, on 8 and on all of
# them, and prints the tunings evaluated per second (median of RUNS runs each).
#
#   bash bench/tune.sh [TRAJECTORY_FOLDER]     # default: tests/data/trajectories
#
# BENCH_BUILD_DIR (default build/bench) is the build folder, RUNS (default 5) the runs per setting. Not part of the
# tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$LUNAVEL_ROOT"

folder="${1:-$LUNAVEL_ROOT/tests/data/trajectories}"
runs="${RUNS:-5}"
build="${BENCH_BUILD_DIR:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_SANITIZE= >/dev/null
cmake --build "$build" -j "$(lunavel_jobs)" --target lunavel-replay >/dev/null

inputs=(--input "$folder/vtest_person1_csrt.csv" --input "$folder/tree_crown_csrt.csv"
        --input "$folder/megamind_face_haar.csv" --still "$folder/tree_crown_csrt.csv")
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

echo "== machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
settings=(1)
if (($(nproc) > 8)); then settings+=(8); fi
if (($(nproc) > 1)); then settings+=("$(nproc)"); fi
for threads in "${settings[@]}"; do
    times=()
    for ((r = 0; r < runs; r++)); do
        start=$(date +%s%N)
        "$build/tools/replay/lunavel-replay" --tune "${inputs[@]}" --threads "$threads" --out "$out" >/dev/null
        end=$(date +%s%N)
        times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", (b - a) / 1e9 }')")
    done
    tunings=$(($(wc -l <"$out/tune.csv") - 1))
    median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p")
    awk -v t="$threads" -v n="$tunings" -v s="$median" -v r="$runs" \
        'BEGIN { printf "threads %3s: %d tunings in %.3f s (median of %d runs), %.0f tunings/s\n", t, n, s, r, n / s }'
done
