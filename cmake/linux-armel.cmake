# Cross-compiling for 32-bit ARM Linux with software floating point
# (Debian's armel: ARMv5TE code, which runs on the ARMv6 of a Raspberry Pi 1
# or a Pi Zero and on every later one) with Debian's g++-arm-linux-gnueabi;
# run here under qemu-arm-static as an ARM1176, the processor of the Pi 1
# and the Pi Zero. Linked statically, it needs no library of the system it
# runs on, whatever floating-point convention that system's own libraries
# use.
#
#   cmake -S . -B build-armel -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armel.cmake
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(NODEBELL_CROSS_TRIPLE arm-linux-gnueabi)
set(NODEBELL_CROSS_QEMU qemu-arm-static)
set(NODEBELL_CROSS_CPU arm1176)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
