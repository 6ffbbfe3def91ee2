#!/usr/bin/env bash
# valgrind's memcheck over the whole test suite, each test once, no error and no
# leak allowed; then the soak, natively, from the same build: ten million mixed
# frames through one engine without memory growth or a non-finite result.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install build-essential cmake valgrind libgtest-dev libgmock-dev libtinyxml2-dev android-liblog-dev \
    pkg-config

echo "-- valgrind memcheck: the whole suite"
cmake -S . -B build/valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON -DLUNAVEL_BUILD_BENCH=OFF \
    -DLUNAVEL_BUILD_PYTHON=OFF -DLUNAVEL_PAGE_ENGINE=OFF
cmake --build build/valgrind -j "$(lunavel_jobs)"
options="--error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible"
options+=" --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes"
log=build/valgrind/memcheck.log
set +e
# The "video" tests run OpenCV (whose thread pool keeps its workers at exit) and Chromium; the sanitizer stage
# covers them.
ctest --test-dir build/valgrind -T memcheck -j "$(lunavel_jobs)" --output-on-failure -LE video \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite MemoryCheckCommandOptions="$options" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
# CTest lists each kind of defect it found as "<kind> - <count>" after this heading.
if [ "$status" -ne 0 ] || sed -n '/^Memory checking results:/,$p' "$log" | grep -Eq ' - [0-9]+$'; then
    echo "memcheck found errors or leaks (logs: build/valgrind/Testing/Temporary/MemoryChecker.*.log)" >&2
    exit 1
fi

echo "-- soak: ten million frames, log lines refused"
build/valgrind/tools/soak/lunavel-soak --frames 10000000 --delay 2 --quiet-log
echo "-- soak: one million frames, every log line formatted"
build/valgrind/tools/soak/lunavel-soak --frames 1000000 --delay 0
