#!/usr/bin/env bash
# Fresh machine: installs what the build needs, builds everything, and replays the
# built-in scenario through the engine into ./replay-out (plot.svg, results.csv).
# Arguments go to lunavel-replay, e.g. scripts/run.sh --input device.log --tuning my.xml
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

lunavel_apt_install build-essential cmake libtinyxml2-dev android-liblog-dev libgtest-dev libgmock-dev \
    libbenchmark-dev

echo "== build"
cmake -S "$LUNAVEL_ROOT" -B "$LUNAVEL_ROOT/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$LUNAVEL_ROOT/build/native" -j "$(lunavel_jobs)"

echo "== replay"
out="./replay-out"
for argument in "$@"; do
    case "$argument" in
        --out|--out=*) out="" ;;
    esac
done
"$LUNAVEL_ROOT/build/native/tools/replay/lunavel-replay" ${out:+--out "$out"} "$@"
if [ -n "$out" ] && [ -f "$out/plot.svg" ]; then
    echo "open $(cd "$out" && pwd)/plot.svg in a browser to see the plot"
fi
