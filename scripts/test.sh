#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test suite under CTest.
# Further checks (sanitizers, cross builds, fuzzing...) live in scripts/stages/ and run after it, in name order.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install build-essential cmake libgtest-dev libgmock-dev libbenchmark-dev libtinyxml2-dev \
    android-liblog-dev pkg-config libopencv-dev libopencv-contrib-dev opencv-data opencv-doc chromium libavcodec-dev \
    libavformat-dev libavutil-dev pybind11-dev python3-dev python3-numpy python3-distributed python3-psutil \
    python3-pytest emscripten
lunavel_comma_locale

echo "== native build and tests"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON
cmake --build build/native -j "$(lunavel_jobs)"
ctest --test-dir build/native --output-on-failure -j "$(lunavel_jobs)"

for stage in scripts/stages/*.sh; do
    [ -e "$stage" ] || continue
    echo "== stage $(basename "$stage" .sh)"
    bash "$stage"
done
echo "== all checks passed"
