# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix). The -posix compilers are the thread model on
# which std::thread and std::mutex exist; the plain x86_64-w64-mingw32-g++ is
# the win32 model, on which they do not. Programs built with this file run on
# Linux under Wine (CMAKE_CROSSCOMPILING_EMULATOR), which is how the tests run.
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers, libraries and packages come from the target's root only; programs
# (the build tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian puts wine64 in /usr/lib/wine, not on PATH.
find_program(NODEBELL_WINE64 NAMES wine64 PATHS /usr/lib/wine)
if(NODEBELL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODEBELL_WINE64})
endif()
