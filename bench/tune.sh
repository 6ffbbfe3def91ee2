#!/usr/bin/env bash
# Times lunavel-replay --tune's search alone (a run less the same run with --budget 1) over the shipped
# trajectories and over a larger set of generated captures, on one core and on all of them: tunings per second and
# CPU time per frame-run (medians of RUNS runs each).
#
#   bash bench/tune.sh [OTHER_REPLAY]     # OTHER_REPLAY: another build's lunavel-replay, timed side by side
#
# BENCH_BUILD_DIR (default build/bench) is the build folder, RUNS (default 5) the runs per setting. Not part of the
# tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$LUNAVEL_ROOT"

runs="${RUNS:-5}"
build="${BENCH_BUILD_DIR:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_SANITIZE= >/dev/null
cmake --build "$build" -j "$(lunavel_jobs)" --target lunavel-replay >/dev/null

captures="$(mktemp -d)"
trap 'rm -rf "$captures"' EXIT
# Six captures of 3,000 frames: a subject that stands and walks in turns, with tracker noise of its own size in each,
# and a frame without subject every 700.
generated=()
for k in 1 2 3 4 5 6; do
    awk -v seed="$k" -v n=3000 'BEGIN {
        srand(seed); x = 960; y = 540
        print "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight"
        for (i = 0; i < n; i++) {
            vx = int(i / 400) % 3 == 1 ? (seed % 2 ? 3 : -3) : 0
            x += vx; if (x < 300) x = 300; if (x > 1620) x = 1620
            if (i % 700 == 699) { print "0,0,400,300"; continue }
            printf "%.3f,%.3f,400,300\n", x + (rand() * 2 - 1) * 2.5 * (1 + seed % 3), y + (rand() * 2 - 1) * 2
        }
    }' >"$captures/capture-$k.csv"
    generated+=("$captures/capture-$k.csv")
done
shipped=tests/data/trajectories
builds=("this=$build/tools/replay/lunavel-replay")
if [ $# -gt 0 ]; then
    builds=("other=$1" "${builds[@]}")
fi

echo "== machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg)"
/usr/bin/python3 bench/tune_speed.py --runs "$runs" --threads "1,$(nproc)" \
    --set "shipped=$shipped/vtest_person1_csrt.csv,$shipped/tree_crown_csrt.csv,$shipped/megamind_face_haar.csv" \
    --still "shipped=$shipped/tree_crown_csrt.csv" \
    --set "generated=$(IFS=,; echo "${generated[*]}")" --still "generated=$captures/capture-2.csv" \
    "${builds[@]}"
