# The DOS edition, NODEBELL.EXE: real-mode code for a 386 or later, written
# by Debian's g++-i686-linux-gnu with -m16 (cmake/dos-edition.cmake has the
# build, src/host/dos_runtime.h the run-time it brings along).
#
#   cmake -S . -B build-dos -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/dos-i386.cmake
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_COMPILER i686-linux-gnu-gcc)
set(NODEBELL_DOS_OBJCOPY i686-linux-gnu-objcopy)
# No program of the compiler's tests could run, nor link, without the
# run-time of the edition.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(NODEBELL_DOS ON CACHE BOOL "Build the DOS edition" FORCE)
