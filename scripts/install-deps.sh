#!/usr/bin/env bash
# Installs the Debian packages that building and testing Nodebell need, where
# they are missing:
#
#   scripts/install-deps.sh [WHAT]
#
#   build             what the program alone needs
#   test              (the default) what the test command needs: everything
#                     below but "pictures". The install tests make the release
#                     files, lint the package (lintian) and the manual page
#                     (mandoc, groff), verify the units (systemd-analyze), run
#                     them under a systemd manager of their own (strace holds a
#                     run for one case) and try the maintainer scripts in a mount namespace (unshare); the
#                     other stages build for Windows and for ARM and run the
#                     tests under Wine and qemu-user
#   package           the release files (scripts/package.sh)
#   win64, win32      the cross compiler of scripts/build-windows.sh win64 or
#                     win32; with "-test" (win64-test, win32-test) also Wine and
#                     GoogleTest's sources for its tests
#   cross-TARGET      the cross compiler and qemu-user of
#                     scripts/build-cross.sh TARGET (aarch64, armhf, armel); with
#                     "-test" also GoogleTest's sources
#   dos               the real-mode compiler of scripts/build-dos.sh (GCC for
#                     i686, whose -m16 writes code for a 386 in real mode)
#   dos-test          also DOSBox and libfaketime, which run it in the tests
#   pictures          the optional tools of scripts/screenshots.sh, which no
#                     test needs
set -euo pipefail
what=${1:-test}

# The compilers for Windows: the -posix ones have the thread model that
# std::thread and GoogleTest need; the 32-bit program is built with the
# -win32 one, whose runtime imports nothing that Windows XP lacks. Wine from
# Debian's archive: wine64 runs the 64-bit programs, wine32 (an i386
# package, so the i386 architecture is added first) the 32-bit ones, wine
# holds the loader scripts.
win64=(g++-mingw-w64-x86-64-posix)
win32=(g++-mingw-w64-i686-win32)
win32_tests=(g++-mingw-w64-i686-posix wine32:i386)
wine=(wine wine64 googletest)
# The ARM cross compilers, each a GNU triple's, and qemu-user to run what
# they make.
declare -A cross=([aarch64]=g++-aarch64-linux-gnu [armhf]=g++-arm-linux-gnueabihf
                  [armel]=g++-arm-linux-gnueabi)

# The DOS edition: GCC for i686 writes its real-mode code (-m16); DOSBox
# runs it in the tests, with libfaketime setting DOS's clock.
dos=(g++-i686-linux-gnu)
dos_tests=(dosbox faketime)

packages=(cmake ninja-build g++)
release=(dpkg-dev binutils file zip unzip "${win64[@]}" "${win32[@]}" "${cross[@]}" "${dos[@]}")
case $what in
  build) ;;
  test)
    packages+=(libgtest-dev libgmock-dev libvterm-dev faketime clang libclang-rt-14-dev
               libbenchmark-dev groff-base man-db mandoc lintian systemd util-linux strace time
               "${release[@]}" "${win32_tests[@]}" "${wine[@]}" qemu-user-static
               "${dos_tests[@]}")
    ;;
  package) packages+=("${release[@]}") ;;
  win64) packages+=("${win64[@]}") ;;
  win64-test) packages+=("${win64[@]}" "${wine[@]}" zip) ;;
  win32) packages+=("${win32[@]}") ;;
  win32-test) packages+=("${win32[@]}" "${win32_tests[@]}" "${wine[@]}" clang zip) ;;
  cross-*)
    target=${what#cross-}
    target=${target%-test}
    [ -n "${cross[$target]:-}" ] || { echo "install-deps.sh: no cross target $target" >&2; exit 2; }
    packages+=("${cross[$target]}" qemu-user-static)
    [ "$what" = "cross-$target-test" ] && packages+=(googletest)
    ;;
  dos) packages+=("${dos[@]}") ;;
  dos-test) packages+=("${dos[@]}" "${dos_tests[@]}") ;;
  pictures) packages+=(tmux ansilove faketime) ;;
  *) echo "install-deps.sh: nothing to install for \"$what\"" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  --no-install-recommends "${missing[@]}"
