# Cross-compiling the unit tests for 32-bit Windows with mingw-w64 (Debian's
# g++-mingw-w64-i686-posix): cmake/mingw-w64-i686.cmake with the posix
# thread model, which GoogleTest needs (std::mutex). The program itself is
# built with the win32 model of that file, so that it starts on Windows XP.
#
#   cmake -S . -B build-win32/unit-tests -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686-posix.cmake
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
