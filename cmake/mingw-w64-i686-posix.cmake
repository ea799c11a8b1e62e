# Cross-compiling the unit tests for 32-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-i686-posix). The posix thread model, which GoogleTest needs
# (std::mutex); the program itself is built with the win32 model
# (cmake/mingw-w64-i686.cmake), so that it starts on Windows XP. The tests
# run on Linux under 32-bit Wine (wine32:i386).
#
#   cmake -S . -B build-win32/unit-tests -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686-posix.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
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
