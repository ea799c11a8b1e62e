# Cross-compiling for 32-bit ARM Linux with hardware floating point
# (Debian's armhf: ARMv7, a Raspberry Pi 2 or later with a 32-bit OS) with
# Debian's g++-arm-linux-gnueabihf; run here under qemu-arm-static as a
# Cortex-A7, the Pi 2's processor. It does not run on the ARMv6 of a Pi 1 or
# a Pi Zero: that is the armel build (cmake/linux-armel.cmake).
#
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(NODEBELL_CROSS_TRIPLE arm-linux-gnueabihf)
set(NODEBELL_CROSS_QEMU qemu-arm-static)
set(NODEBELL_CROSS_CPU cortex-a7)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
