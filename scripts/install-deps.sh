#!/usr/bin/env bash
# Installs the Debian packages that building and testing Nodebell need, where
# they are missing. Pass "build" for what the program alone needs, "package"
# for the release files (scripts/package.sh), "pictures" for the optional
# tools of scripts/screenshots.sh, which no test needs, "windows" for the
# cross compiler of scripts/build-windows.sh and "windows-test" for that and
# what running the Windows tests under Wine needs. The tests (the default)
# need what the release files need too: the install tests make them, lint
# the package (lintian) and the manual page (mandoc, groff), verify the
# units (systemd-analyze) and try the maintainer scripts in a mount
# namespace (unshare); and they run the Windows stage.
set -euo pipefail

packages=(cmake ninja-build g++)
if [ "${1:-test}" = test ]; then
  packages+=(libgtest-dev libgmock-dev libvterm-dev faketime clang libclang-rt-14-dev
             libbenchmark-dev groff-base man-db mandoc dpkg-dev binutils lintian systemd
             util-linux time)
fi
# The -posix compilers: the thread model std::thread needs. Wine from
# Debian's archive: wine64 runs the programs, wine holds the loader scripts.
windows=(g++-mingw-w64-x86-64-posix)
[ "${1:-}" = package ] && packages+=(dpkg-dev binutils "${windows[@]}" zip)
[ "${1:-}" = pictures ] && packages+=(tmux ansilove faketime)
[ "${1:-}" = windows ] && packages+=("${windows[@]}")
if [ "${1:-test}" = test ] || [ "${1:-}" = windows-test ]; then
  packages+=("${windows[@]}" wine wine64 googletest zip)
fi
# The ARM cross compilers, each a GNU triple's, and qemu-user to run what
# they make: "cross-TARGET" for scripts/build-cross.sh TARGET, with "-test"
# for its tests (GoogleTest's sources) too.
declare -A cross=([aarch64]=g++-aarch64-linux-gnu [armhf]=g++-arm-linux-gnueabihf
                  [armel]=g++-arm-linux-gnueabi)
case ${1:-test} in
  test) packages+=("${cross[@]}" qemu-user-static) ;;
  cross-*)
    target=${1#cross-}
    target=${target%-test}
    [ -n "${cross[$target]:-}" ] || { echo "install-deps.sh: no cross target $target" >&2; exit 2; }
    packages+=("${cross[$target]}" qemu-user-static)
    [ "$1" = "cross-$target-test" ] && packages+=(googletest)
    ;;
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
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
