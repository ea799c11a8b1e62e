# Cross-compiling for 64-bit ARM Linux (Debian's arm64: a Raspberry Pi 3, 4
# or 5 with a 64-bit OS) with Debian's g++-aarch64-linux-gnu; run here under
# qemu-aarch64-static as a Cortex-A53, the Pi 3's processor.
#
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NODEBELL_CROSS_TRIPLE aarch64-linux-gnu)
set(NODEBELL_CROSS_QEMU qemu-aarch64-static)
set(NODEBELL_CROSS_CPU cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
