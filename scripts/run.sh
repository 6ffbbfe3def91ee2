#!/usr/bin/env bash
# Fresh machine: installs what the build needs, builds everything, and runs lunavel-replay on a real video
# (vtest.avi of opencv-doc: pedestrians seen by a fixed camera), tracking one walking pedestrian from a given
# box with the library's default tuning and, pinned beside it, holdRadius and resetOnLost on, into ./replay-out
# (report.html with the live tuner, preview.mp4, plot.svg, results.csv).
#   scripts/run.sh --scenario        the built-in synthetic scenario instead
#   scripts/run.sh ARGUMENTS...      lunavel-replay with these arguments, e.g. --input device.log --tuning my.xml
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

lunavel_apt_install build-essential cmake libtinyxml2-dev android-liblog-dev libgtest-dev libgmock-dev \
    libbenchmark-dev libopencv-dev libopencv-contrib-dev opencv-data opencv-doc pkg-config libavcodec-dev \
    libavformat-dev libavutil-dev emscripten

echo "== build"
cmake -S "$LUNAVEL_ROOT" -B "$LUNAVEL_ROOT/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$LUNAVEL_ROOT/build/native" -j "$(lunavel_jobs)"

echo "== replay"
if [ "$#" -eq 0 ]; then
    video="$(dpkg -L opencv-doc 2>/dev/null | grep '/vtest\.avi$' | head -n 1 || true)"
    if [ -z "$video" ] || [ ! -f "$video" ]; then
        echo "vtest.avi of opencv-doc not found (is /usr/share/doc excluded from dpkg here?);" \
            "scripts/run.sh --scenario runs the built-in scenario" >&2
        exit 1
    fi
    # The man in a dark jacket on the right at frame 200, walking left across the road. Beside the defaults,
    # docs/hold-and-clean-start.md's tuning: holdRadius 6 px is its value for an output 768 px wide, vtest.avi's.
    set -- --video "$video" --track box=613,263,40,105@200 \
        --compare-tuning "$LUNAVEL_ROOT/docs/tuning/hold-and-clean-start.xml"
elif [ "$1" = "--scenario" ]; then
    shift
fi
out="./replay-out"
for argument in "$@"; do
    case "$argument" in
        --out|--out=*) out="" ;;
    esac
done
"$LUNAVEL_ROOT/build/native/tools/replay/lunavel-replay" ${out:+--out "$out"} "$@"
if [ -n "$out" ] && [ -f "$out/report.html" ]; then
    echo "open $(cd "$out" && pwd)/report.html in a browser to see the run and tune it live"
fi
