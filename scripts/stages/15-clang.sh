#!/usr/bin/env bash
# The whole test suite built with clang, the compiler of device builds: what gcc accepts or reports (log
# line numbers, warnings) must hold under clang as well. Then once more with clang's AddressSanitizer +
# UndefinedBehaviorSanitizer, whose runtime comes with the executable alone (a shared object that a host
# links must leave it unresolved), run as a developer runs it: plain ctest, no sanitizer options set.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install clang libclang-rt-dev cmake libgtest-dev libgmock-dev libtinyxml2-dev android-liblog-dev \
    pkg-config

for sanitize in "" address; do
    build=build/clang${sanitize:+-$sanitize}
    echo "-- clang${sanitize:+ with LUNAVEL_SANITIZE=$sanitize}"
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ \
        -DLUNAVEL_SANITIZE="$sanitize" -DLUNAVEL_BUILD_BENCH=OFF
    cmake --build "$build" -j "$(lunavel_jobs)"
    env -u ASAN_OPTIONS -u UBSAN_OPTIONS ctest --test-dir "$build" --output-on-failure -j "$(lunavel_jobs)"
done
