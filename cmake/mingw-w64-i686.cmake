# Cross-compiling for 32-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-i686-win32), for Windows XP SP3 and later: the 32-bit
# systems whose NTVDM runs a DOS BBS. The win32 thread model, not the posix
# one of the 64-bit build: the posix model links winpthreads, which imports
# GetTickCount64, a function Windows XP lacks, so that the program would not
# start there. Nodebell uses no std::thread or std::mutex, which this model
# lacks; GoogleTest does, so the unit tests are built with the posix model
# (cmake/mingw-w64-i686-posix.cmake). Programs built with this file run on
# Linux under 32-bit Wine (wine32:i386), which is how the tests run.
#
#   cmake -S . -B build-win32 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

# Headers, libraries and packages come from the target's root only; programs
# (the build tools) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian puts the 32-bit loader in /usr/lib/wine.
find_program(NODEBELL_WINE32 NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NODEBELL_WINE32)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NODEBELL_WINE32})
endif()
