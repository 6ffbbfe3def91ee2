#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer + UndefinedBehaviorSanitizer, then
# the threading test built with ThreadSanitizer. Any sanitizer report fails the run.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install build-essential cmake libgtest-dev libgmock-dev libtinyxml2-dev android-liblog-dev pkg-config
lunavel_comma_locale

# The builds carry -fno-sanitize-recover=all: the first report ends the process. These options only make the
# checks stricter: what the tests need (an allocation that cannot be had returns null) they set themselves.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

echo "-- AddressSanitizer + UndefinedBehaviorSanitizer: the whole suite"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON -DLUNAVEL_SANITIZE=address \
    -DLUNAVEL_BUILD_BENCH=OFF
cmake --build build/asan -j "$(lunavel_jobs)"
ctest --test-dir build/asan --output-on-failure -j "$(lunavel_jobs)"

echo "-- ThreadSanitizer: many engines on many threads"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON -DLUNAVEL_SANITIZE=thread \
    -DLUNAVEL_BUILD_BENCH=OFF -DLUNAVEL_BUILD_TOOLS=OFF
cmake --build build/tsan -j "$(lunavel_jobs)" --target lunavel_thread_tests
ctest --test-dir build/tsan --output-on-failure --no-tests=error -R '^ConcurrentEngines\.'
