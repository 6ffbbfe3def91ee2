#!/usr/bin/env bash
# Times the Python module: Engine.run over a million frames against lunavel-replay on the same frames, and a corpus
# of 16 small synthetic videos on 1, 2, 4 and 8 workers, on a local cluster and on dask-scheduler and dask-worker
# processes started apart. Prints Markdown tables (docs/benchmarks.md holds the figures).
#
#   bash bench/python.sh [--frames N] [--videos N] [--video-frames N] [--workers 1,2,4,8] [--repeat N]
#
# BENCH_BUILD_DIR (default build/bench) is the build folder. Not part of the tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install pybind11-dev python3-dev python3-numpy python3-distributed
build="${BENCH_BUILD_DIR:-build/bench}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_SANITIZE= >/dev/null
cmake --build "$build" -j "$(lunavel_jobs)" --target lunavel-replay lunavel_python >/dev/null
maker=()
if cmake --build "$build" -j "$(lunavel_jobs)" --target replay_test_video >/dev/null 2>&1; then
    maker=(--video-maker "$build/tests/tools/replay_test_video")
fi
PYTHONPATH="$LUNAVEL_ROOT/$build/python" /usr/bin/python3 bench/python_bench.py \
    --tool "$build/tools/replay/lunavel-replay" "${maker[@]}" "$@"
