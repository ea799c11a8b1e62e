#!/usr/bin/env bash
# Makes the release files of Nodebell in build-package/ (or --out DIR):
#
#   nodebell_<version>_<arch>.deb          the Debian package, for this
#                                          machine's architecture and for
#                                          arm64 and armhf
#   nodebell-<version>-linux-<cpu>.tar.gz  the statically linked program with
#                                          its manual page, units, README,
#                                          LICENSE, changes and example node,
#                                          for this machine's processor and
#                                          for aarch64, armhf and armel
#   nodebell-<version>-win64.zip           nodebell.exe for 64-bit Windows
#                                          with the README, LICENSE, changes
#                                          and example node, every text file
#                                          with CR LF
#   nodebell-<version>-win32.zip           the same for 32-bit Windows, from
#                                          XP SP3 on
#   nodebell-<version>-dos.zip             NODEBELL.EXE for DOS in a folder
#                                          NODEBELL, with README.TXT for the
#                                          DOS side (code page 437, CR LF),
#                                          LICENSE.TXT and the example node
#                                          with DOS names, all 8.3
#   SHA256SUMS                             the checksums of all of them
#
#   scripts/package.sh [--out DIR] [--no-install-deps]
#   sudo dpkg -i build-package/nodebell_*_$(dpkg --print-architecture).deb
#   (cd build-package && sha256sum -c SHA256SUMS)
#
# Each file is made from a release build of its own, under DIR:
#
#   DIR/deb     the package's program, linked the way Debian links its
#               programs: dynamically, as a position-independent executable,
#               with the hardening flags of dpkg-buildflags (fortified
#               functions, stack protector, read-only relocations, immediate
#               binding):
#                 eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
#                 cmake -S . -B DIR/deb -G Ninja -DCMAKE_BUILD_TYPE=Release \
#                   -DNODEBELL_STATIC=OFF -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF \
#                   -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
#   DIR/deb-arm64, DIR/deb-armhf
#               the same cross-built with Debian's cross compilers
#               (cmake/linux-aarch64.cmake, linux-armhf.cmake) and the flags
#               dpkg-buildflags gives for that architecture (DEB_HOST_ARCH);
#               dpkg-shlibdeps reads the libraries of the cross compiler's
#               root, whose packages bear the names of the target's own with
#               "-ARCH-cross" or ":ARCH" added, which the Depends drops; the
#               C library's version is taken from the program's own symbols.
#   DIR/static, DIR/static-aarch64, DIR/static-armhf, DIR/static-armel
#               the archives' programs, linked statically as by default
#               (-DNODEBELL_STATIC=ON), for start-up speed; for ARM with the
#               toolchain files cmake/linux-<cpu>.cmake.
#   DIR/win64, DIR/win32
#               the Windows programs, cross-built with mingw-w64
#               (cmake/mingw-w64-x86_64.cmake, mingw-w64-i686.cmake), one
#               static file each that needs no DLL beyond Windows' own.
#   DIR/dos     the DOS program, built in real mode by scripts/build-dos.sh.
#
# With NODEBELL_WERROR=ON in the environment (the test command sets it), a
# warning in Nodebell's own code fails the build.
#
# A new release file is one more function below and one more name in
# "artifacts"; SHA256SUMS covers every name listed there.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD

out=build-package
install_deps=yes
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --no-install-deps) install_deps=no; shift ;;
    *) echo "usage: scripts/package.sh [--out DIR] [--no-install-deps]" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

[ "$install_deps" = yes ] && scripts/install-deps.sh package

# The version is the project's (CMakeLists.txt), which each build gives its
# program and package too; the top entry of CHANGELOG.md must be that
# version's, and gives the release day.
version=$(sed -n 's/^project(nodebell VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "CMakeLists.txt's project() names no version" >&2; exit 1; }
changed=$(sed -n '/^## /{s/^## \([^ ]*\) (.*/\1/p;q}' CHANGELOG.md)
[ "$changed" = "$version" ] ||
  { echo "CHANGELOG.md is at version $changed, the build at $version" >&2; exit 1; }
release_day=$(sed -n '/^## /{s/^## [^ ]* (\(.*\))$/\1/p;q}' CHANGELOG.md)
# Every file in the packages bears the release day as its time, so the same
# source gives the same packages.
SOURCE_DATE_EPOCH=$(date -u -d "$release_day 00:00:00" +%s)
export SOURCE_DATE_EPOCH

# The GNU triple of Debian's cross compiler for a Debian architecture or a
# processor of the archives' names.
declare -A triple=([arm64]=aarch64-linux-gnu [aarch64]=aarch64-linux-gnu
                   [armhf]=arm-linux-gnueabihf [armel]=arm-linux-gnueabi)
# The toolchain file of a Debian architecture or an archive's processor.
declare -A toolchain=([arm64]=linux-aarch64 [aarch64]=linux-aarch64 [armhf]=linux-armhf
                      [armel]=linux-armel)
native_arch=$(dpkg --print-architecture)

# Configures and builds the program and its documents in DIR/$1; the other
# arguments go to cmake.
build() {
  local tree=$out/$1
  shift
  cmake -S "$source" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" \
    "$@" >"$tree.configure.log" 2>&1 ||
    { cat "$tree.configure.log"; exit 1; }
  cmake --build "$tree"
  # The Windows builds make no Debian control file to read the version
  # from; they are the same source as the others.
  [ -f "$tree/deb/control" ] || return 0
  local built
  built=$(sed -n 's/^Version: //p' "$tree/deb/control")
  [ "$built" = "$version" ] ||
    { echo "the build in $tree is at version $built, not $version" >&2; exit 1; }
}

# Installs the build in DIR/$1 under the prefix $2 into the staging folder
# $3, as root would install it: directories 0755, files 0644, programs 0755,
# debugging data and the compiler's notes stripped as Debian strips them,
# with the strip of the GNU triple $4 (none: this machine's).
stage() {
  local tree=$out/$1 prefix=$2 root=$3 strip=${4:+$4-}strip
  rm -rf "$root"
  DESTDIR=$root cmake --install "$tree" --prefix "$prefix" >/dev/null
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  chmod 0755 "$root$prefix/bin/nodebell"
  "$strip" --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$root$prefix/bin/nodebell"
}

# The version of the C library the program $1 needs: the highest version
# of GLIBC_ that its imported symbols name (readelf reads any architecture).
glibc_needed() {
  readelf -W --version-info "$1" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/.*GLIBC_//' |
    sort -uV | tail -n 1
}

# The Debian package for the architecture $1.
make_deb() {
  local arch=$1 tree=deb cross="" options=() depends size deb
  if [ "$arch" != "$native_arch" ]; then
    tree=deb-$arch cross=${triple[$arch]}
    options=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/${toolchain[$arch]}.cmake")
  fi
  local root=$out/$tree-root
  # Debian's build flags for that architecture, for the package's build
  # alone: declared local, the exported flags end with this function.
  # shellcheck disable=SC2046
  local $(dpkg-buildflags --list)
  eval "$(DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  build "$tree" "${options[@]}" -DNODEBELL_STATIC=OFF -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
  stage "$tree" /usr "$root" "$cross"
  install -D -m 0644 packaging/deb/lintian-overrides "$root/usr/share/lintian/overrides/nodebell"

  mkdir -p "$root/DEBIAN"
  install -m 0755 packaging/deb/postinst packaging/deb/prerm packaging/deb/postrm "$root/DEBIAN/"
  # dpkg-shlibdeps reads the package's libraries off the binary; it wants a
  # debian/control of a source package to stand beside it. A cross-built
  # binary's libraries are those of the cross compiler's root, whose
  # packages are the target's own renamed (libc6-arm64-cross, libc6:arm64):
  # the package depends on the target's own names.
  mkdir -p "$out/shlibdeps/debian"
  : >"$out/shlibdeps/debian/control"
  depends=$(cd "$out/shlibdeps" &&
            DEB_HOST_ARCH=$arch dpkg-shlibdeps -O ${cross:+-l/usr/$cross/lib} \
              "$root/usr/bin/nodebell" |
            sed -n 's/^shlibs:Depends=//p' | sed -e "s/-$arch-cross//g" -e "s/:$arch//g")
  [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependency" >&2; exit 1; }
  # A cross library's shlibs file may name no version (libstdc++6's does
  # not), or the version of the whole cross library (libc6's, 2.36, where
  # the program needs less). The C library's is the highest GLIBC_ version
  # among the program's imported symbols, as a symbols file would give it;
  # for the others the program, built by the same compiler from the same
  # source, needs the version that the package for this machine names.
  if [ -n "$cross" ]; then
    depends=$(sed -E "s/libc6 \([^)]*\)/libc6 (>= $(glibc_needed "$root/usr/bin/nodebell"))/" <<<"$depends")
    local item versioned=()
    while IFS= read -r item; do
      [[ $item == *"("* ]] || item=$(grep -o "$item ([^)]*)" <<<"$native_depends" || echo "$item")
      versioned+=("$item")
    done < <(sed 's/, */\n/g' <<<"$depends")
    depends=$(printf '%s, ' "${versioned[@]}")
    depends=${depends%, }
  else
    native_depends=$depends
  fi
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  grep -v '^#' "$out/$tree/deb/control" |
    sed -e "s/%ARCHITECTURE%/$arch/" -e "s/%INSTALLED_SIZE%/$size/" -e "s/%DEPENDS%/$depends/" \
      >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

  deb=nodebell_${version}_$arch.deb
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null
  artifacts+=("$deb")
}

# The archive for Linux on the processor $1 (this machine's, as uname -m
# names it, or aarch64, armhf, armel).
make_linux_archive() {
  local cpu=$1 tree=static cross="" options=() name top
  if [ "$cpu" != "$(uname -m)" ]; then
    tree=static-$cpu cross=${triple[$cpu]}
    options=(-DCMAKE_TOOLCHAIN_FILE="$source/cmake/${toolchain[$cpu]}.cmake")
  fi
  local root=$out/$tree-root
  build "$tree" "${options[@]}" -DNODEBELL_STATIC=ON
  # The units as installed under /usr/local, where the README says to put
  # the program from the archive.
  stage "$tree" /usr/local "$root" "$cross"
  name=nodebell-$version-linux-$cpu
  top=$out/archive/$name
  rm -rf "$top" && mkdir -p "$top"
  cp "$root/usr/local/bin/nodebell" "$root/usr/local/lib/systemd/system/nodebell@.path" \
    "$root/usr/local/lib/systemd/system/nodebell@.service" "$top/"
  cp man/nodebell.1 README.md LICENSE CHANGELOG.md "$top/"
  cp -r docs examples "$top/"
  find "$top" -type d -exec chmod 0755 {} +
  find "$top" -type f ! -name nodebell -exec chmod 0644 {} +
  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$out/archive" -cf - "$name" | gzip -9n >"$out/$name.tar.gz"
  artifacts+=("$name.tar.gz")
}

# The zip for Windows, $1 win64 or win32.
make_windows_zip() {
  local windows=$1 name=nodebell-$version-$1 top file toolchain_file mingw
  if [ "$windows" = win64 ]; then
    toolchain_file=mingw-w64-x86_64 mingw=x86_64-w64-mingw32
  else
    toolchain_file=mingw-w64-i686 mingw=i686-w64-mingw32
  fi
  build "$windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/$toolchain_file.cmake"
  top=$out/zip/$name
  rm -rf "$top" && mkdir -p "$top"
  "$mingw-strip" -o "$top/nodebell.exe" "$out/$windows/nodebell.exe"
  # CR LF in every text file, as Windows' own editors and the program
  # itself (the example node) want them.
  for file in README.md LICENSE CHANGELOG.md; do
    sed 's/\r\{0,1\}$/\r/' "$file" >"$top/$file"
  done
  cp -r docs examples "$top/"
  find "$top/docs" -name '*.md' -exec sed -i 's/\r\{0,1\}$/\r/' {} +
  find "$top" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$out/$name.zip"
  (cd "$out/zip" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -9 -q "$out/$name.zip" -@)
  artifacts+=("$name.zip")
}

# The zip for DOS: a folder NODEBELL that unpacks on DOS as it is (8.3
# names), its texts in code page 437 with CR LF, the example node with the
# node directory written the DOS way (NODE1\).
make_dos_zip() {
  local name=nodebell-$version-dos top
  "$source/scripts/build-dos.sh" --out "$out/dos" --no-install-deps
  top=$out/zip-dos/NODEBELL
  rm -rf "$out/zip-dos" && mkdir -p "$top/EXAMPLE/NODE1"
  cp "$out/dos/NODEBELL.EXE" "$top/NODEBELL.EXE"
  sed 's/\r\{0,1\}$/\r/' packaging/dos/README.TXT | iconv -f UTF-8 -t CP437 >"$top/README.TXT"
  sed 's/\r\{0,1\}$/\r/' LICENSE >"$top/LICENSE.TXT"
  sed '3s|^node1/\r$|NODE1\\\r|' examples/node1.cfg >"$top/EXAMPLE/NODE1.CFG"
  cp examples/ringlist.txt "$top/EXAMPLE/RINGLIST.TXT"
  cp examples/node1/tribbs.sys "$top/EXAMPLE/NODE1/TRIBBS.SYS"
  cp examples/node1/node.dat "$top/EXAMPLE/NODE1/NODE.DAT"
  find "$top" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
  rm -f "$out/$name.zip"
  (cd "$out/zip-dos" && find NODEBELL | LC_ALL=C sort | TZ=UTC zip -X -9 -q "$out/$name.zip" -@)
  artifacts+=("$name.zip")
}

artifacts=()
for arch in "$native_arch" arm64 armhf; do make_deb "$arch"; done
for cpu in "$(uname -m)" aarch64 armhf armel; do make_linux_archive "$cpu"; done
for windows in win64 win32; do make_windows_zip "$windows"; done
make_dos_zip
(cd "$out" && sha256sum "${artifacts[@]}" >SHA256SUMS)

echo "Made in $out:"
(cd "$out" && ls -l "${artifacts[@]}" SHA256SUMS)
