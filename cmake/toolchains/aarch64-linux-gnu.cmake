# Cross build for 64-bit Arm Linux with Debian's cross toolchain and the arm64 multiarch packages
# (dpkg --add-architecture arm64; g++-aarch64-linux-gnu, libtinyxml2-dev:arm64, android-liblog-dev:arm64,
# libgtest-dev:arm64). Test programs run under qemu-aarch64 from qemu-user; no binfmt registration needed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The arm64 packages live in the host's own tree under the multiarch folders, so the host root stays
# searchable; the library architecture keeps every lookup in the aarch64 folders.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Programs run on the arm64 multiarch C library (libc6:arm64, which the packages above pull in) found from
# the host root. With the cross toolchain's own copy (-L /usr/aarch64-linux-gnu, libc6-arm64-cross
# 2.36-8cross1) qemu-user 7.2 hangs in the first pthread_create.
find_program(LUNAVEL_QEMU_AARCH64 qemu-aarch64)
if(LUNAVEL_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LUNAVEL_QEMU_AARCH64} -L /)
endif()
