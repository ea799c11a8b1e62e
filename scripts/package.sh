#!/usr/bin/env bash
# Makes the release files of Nodebell in build-package/ (or --out DIR):
#
#   nodebell_<version>_<arch>.deb          the Debian package
#   nodebell-<version>-linux-<cpu>.tar.gz  the statically linked program with
#                                          its manual page, units, README,
#                                          LICENSE, changes and example node
#   nodebell-<version>-win64.zip           nodebell.exe for 64-bit Windows
#                                          with the README, LICENSE, changes
#                                          and example node, every text file
#                                          with CR LF
#   SHA256SUMS                             the checksums of all of them
#
#   scripts/package.sh [--out DIR] [--no-install-deps]
#   sudo dpkg -i build-package/nodebell_*.deb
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
#   DIR/static  the archive's program, linked statically as by default
#               (-DNODEBELL_STATIC=ON), for start-up speed.
#   DIR/win64   the Windows program, cross-built with mingw-w64
#               (-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake), one
#               static file that needs no DLL beyond Windows' own.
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
  # The Windows build makes no Debian control file to read the version from;
  # it is the same source as the others.
  [ -f "$tree/deb/control" ] || return 0
  local built
  built=$(sed -n 's/^Version: //p' "$tree/deb/control")
  [ "$built" = "$version" ] ||
    { echo "the build in $tree is at version $built, not $version" >&2; exit 1; }
}

# Installs the build in DIR/$1 under the prefix $2 into the staging folder
# $3, as root would install it: directories 0755, files 0644, programs 0755,
# debugging data and the compiler's notes stripped as Debian strips them.
stage() {
  local tree=$out/$1 prefix=$2 root=$3
  rm -rf "$root"
  DESTDIR=$root cmake --install "$tree" --prefix "$prefix" >/dev/null
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -exec chmod 0644 {} +
  chmod 0755 "$root$prefix/bin/nodebell"
  strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    "$root$prefix/bin/nodebell"
}

make_deb() {
  local root=$out/deb-root arch depends size deb
  # Debian's build flags, for the package's build alone: declared local, the
  # exported flags end with this function.
  # shellcheck disable=SC2046
  local $(dpkg-buildflags --list)
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  build deb -DNODEBELL_STATIC=OFF -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
  stage deb /usr "$root"
  install -D -m 0644 packaging/deb/lintian-overrides "$root/usr/share/lintian/overrides/nodebell"

  mkdir -p "$root/DEBIAN"
  install -m 0755 packaging/deb/postinst packaging/deb/prerm packaging/deb/postrm "$root/DEBIAN/"
  # dpkg-shlibdeps reads the package's libraries off the binary; it wants a
  # debian/control of a source package to stand beside it.
  mkdir -p "$out/shlibdeps/debian"
  : >"$out/shlibdeps/debian/control"
  depends=$(cd "$out/shlibdeps" && dpkg-shlibdeps -O "$root/usr/bin/nodebell" |
            sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependency" >&2; exit 1; }
  arch=$(dpkg --print-architecture)
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  grep -v '^#' "$out/deb/deb/control" |
    sed -e "s/%ARCHITECTURE%/$arch/" -e "s/%INSTALLED_SIZE%/$size/" -e "s/%DEPENDS%/$depends/" \
      >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
    >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

  deb=nodebell_${version}_$arch.deb
  dpkg-deb --root-owner-group -Zxz --build "$root" "$out/$deb" >/dev/null
  artifacts+=("$deb")
}

make_linux_archive() {
  local root=$out/static-root name top
  build static -DNODEBELL_STATIC=ON
  # The units as installed under /usr/local, where the README says to put
  # the program from the archive.
  stage static /usr/local "$root"
  name=nodebell-$version-linux-$(uname -m)
  top=$out/archive/$name
  rm -rf "$out/archive" && mkdir -p "$top"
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

make_win64_zip() {
  local name=nodebell-$version-win64 top file
  build win64 -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake"
  top=$out/zip/$name
  rm -rf "$out/zip" && mkdir -p "$top"
  x86_64-w64-mingw32-strip -o "$top/nodebell.exe" "$out/win64/nodebell.exe"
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

artifacts=()
make_deb
make_linux_archive
make_win64_zip
(cd "$out" && sha256sum "${artifacts[@]}" >SHA256SUMS)

echo "Made in $out:"
(cd "$out" && ls -l "${artifacts[@]}" SHA256SUMS)
