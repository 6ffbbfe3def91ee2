#!/usr/bin/env bash
# The live tuner of report.html in headless Chromium: setTuning() on generated captures of 10,000 and 1,000,000
# frames, against the native replay of the same capture. Not part of the tests.
#
#   bash bench/tuner.sh            # about a minute
#
# BENCH_BUILD_DIR (default build/bench) is the build folder; captures and pages go to $BENCH_BUILD_DIR/tuner.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install build-essential cmake libtinyxml2-dev android-liblog-dev emscripten chromium

build="${BENCH_BUILD_DIR:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_SANITIZE= >/dev/null
cmake --build "$build" -j "$(lunavel_jobs)" --target lunavel-replay lunavel_bench_replay
echo "== machine: $(uname -m), $(grep -m1 'model name' /proc/cpuinfo 2>/dev/null | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
/usr/bin/python3 bench/tuner_in_browser.py "$build/tools/replay/lunavel-replay" "$build/bench/lunavel-bench-replay" \
    "$build/tuner" 10000 1000000
