#!/usr/bin/env bash
# 64-bit Arm: cross build with Debian's aarch64 toolchain and arm64 multiarch packages, then the whole test
# suite under qemu-aarch64 (CTest runs every test as its own process through the emulator; qemu-user 7.2
# hangs in the child of a fork(), so nothing in the suite may fork). Benchmarks are not built here.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    echo "adding the arm64 architecture"
    if [ "$(id -u)" -ne 0 ]; then sudo dpkg --add-architecture arm64; else dpkg --add-architecture arm64; fi
fi
# The package lists read before arm64 was added know no arm64 packages: update again if anything is missing.
unset LUNAVEL_APT_UPDATED
lunavel_apt_install cmake make binutils g++-aarch64-linux-gnu qemu-user \
    libtinyxml2-dev:arm64 android-liblog-dev:arm64 libgtest-dev:arm64

build=build/aarch64
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$LUNAVEL_ROOT/cmake/toolchains/aarch64-linux-gnu.cmake" \
    -DLUNAVEL_BUILD_BENCH=OFF
cmake --build "$build" -j "$(lunavel_jobs)"

# A host build by mistake would pass every test without proving anything.
if ! readelf -h "$build/libcamera_Lunavel.so" | grep -q 'Machine:.*AArch64'; then
    echo "error: $build/libcamera_Lunavel.so is not an AArch64 object" >&2
    exit 1
fi

ctest --test-dir "$build" --output-on-failure -j "$(lunavel_jobs)" --timeout 900
