#!/usr/bin/env bash
# Memory of lunavel-replay by input length: peak resident set (/usr/bin/time -v) of one replay of generated CSVs
# of 10,000 and 1,000,000 frames and of a device log of 200,000 frames, the bytes each frame adds, and the size
# of what the run writes. Not part of the tests.
#
#   bash bench/replay-memory.sh            # about 20 s
#
# BENCH_BUILD_DIR (default build/bench) is the build folder; inputs and outputs go to $BENCH_BUILD_DIR/replay-memory.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install build-essential cmake libtinyxml2-dev android-liblog-dev time gawk

build="${BENCH_BUILD_DIR:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_SANITIZE= >/dev/null
cmake --build "$build" -j "$(lunavel_jobs)" --target lunavel-replay
tool="$build/tools/replay/lunavel-replay"
work="$build/replay-memory"
mkdir -p "$work"

# A subject that wanders with tracker jitter, a frame without subject now and then.
csv() {
    awk -v n="$1" 'BEGIN {
        srand(7); x = 960; y = 540
        print "frameIndex,centerPointX,centerPointY,cropWindowWidth,cropWindowHeight"
        for (i = 0; i < n; i++) {
            x += rand() * 6 - 3; if (x < 200) x = 200; if (x > 1700) x = 1700
            if (i % 500 == 499) { printf "%d,0,0,640,360\n", i; continue }
            printf "%d,%.3f,%.3f,640,360\n", i, x, y + rand() * 4 - 2
        }
    }'
}

# The library's lines for the same kind of stream, in logcat's threadtime format, with a result for each frame.
device_log() {
    awk -v n="$1" 'BEGIN {
        srand(7); x = 960
        h = "06-11 14:00:00.000  4242  4317 I Smooth_ALGO: "
        print h "[Smooth.31  ] Lunavel LOG: build time Jun 11 2024 14:03:22"
        print h "[checkAlgoInfo.55  ] Lunavel LOG: delayNum[0], platform[0], streamType[0]"
        for (i = 0; i < n; i++) {
            x += rand() * 6 - 3; if (x < 200) x = 200; if (x > 1700) x = 1700
            printf "%s[checkSmoothInfo.70  ] Lunavel LOG: frameIndex[%d], eisInfo.eisInputWidth[1920], eisInfo.eisInputHeight[1080], eisInfo.eisOutputWidth[1920], eisInfo.eisOutputHeight[1080], eisInfo.cornerPointsDiff[0].x[0.000000], eisInfo.cornerPointsDiff[0].y[0.000000], eisInfo.cornerPointsDiff[1].x[0.000000], eisInfo.cornerPointsDiff[1].y[0.000000], eisInfo.cornerPointsDiff[2].x[0.000000], eisInfo.cornerPointsDiff[2].y[0.000000], eisInfo.cornerPointsDiff[3].x[0.000000], eisInfo.cornerPointsDiff[3].y[0.000000], trackingInfo.rotation[0], trackingInfo.centerPoint.x[%f], trackingInfo.centerPoint.y[540.000000], trackingInfo.trackingInputWidth[1920], trackingInfo.trackingInputHeight[1080], trackingInfo.cropWindowWidth[640], trackingInfo.cropWindowHeight[360], recordStatus[1] \n", h, i, x
            printf "%s[getSmoothCropWindow.140 ] Lunavel LOG: [getSmoothCropWindow] Final Output, isResultValid: 1, cropCenter.x: %f, cropCenter.y: 540.000000 cropWindowWidth: 640, cropWindowHeight: 360, timeCost: 0.010000\n", h, x
        }
    }'
}

# Peak resident set in kB of one replay of $1 into $2.
peak() {
    /usr/bin/time -v "$tool" --input "$1" --out "$2" 2>"$2.time" >/dev/null
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$2.time"
}

csv 10000 >"$work/10k.csv"
csv 1000000 >"$work/1m.csv"
device_log 200000 >"$work/200k.log"
small=$(peak "$work/10k.csv" "$work/out-10k")
large=$(peak "$work/1m.csv" "$work/out-1m")
log=$(peak "$work/200k.log" "$work/out-log")

echo "== machine: $(uname -m), $(nproc) CPUs"
printf "%-28s %12s %12s %14s %12s\n" input "input MB" "peak RSS kB" "results.csv kB" "plot.svg kB"
for run in 10k.csv:out-10k:"$small" 1m.csv:out-1m:"$large" 200k.log:out-log:"$log"; do
    IFS=: read -r input out kb <<<"$run"
    megabytes=$(awk -v b="$(stat -c %s "$work/$input")" 'BEGIN { print b / 1e6 }')
    printf "%-28s %12.1f %12d %14d %12d\n" "$input" "$megabytes" \
        "$kb" "$(( $(stat -c %s "$work/$out/results.csv") / 1024 ))" "$(( $(stat -c %s "$work/$out/plot.svg") / 1024 ))"
done
echo "bytes per frame (1,000,000 against 10,000 frames): $(( (large - small) * 1024 / 990000 ))"
