#!/usr/bin/env bash
# The whole test suite built with clang, the compiler of device builds: what gcc accepts or reports (log
# line numbers, warnings) must hold under clang as well.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install clang cmake libgtest-dev libgmock-dev libtinyxml2-dev android-liblog-dev pkg-config

build=build/clang
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
    -DLUNAVEL_BUILD_BENCH=OFF -DLUNAVEL_PAGE_ENGINE=OFF
cmake --build "$build" -j "$(lunavel_jobs)"
ctest --test-dir "$build" --output-on-failure -j "$(lunavel_jobs)"
