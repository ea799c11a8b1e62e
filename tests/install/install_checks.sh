#!/usr/bin/env bash
# Checks of the installed tool, one per ctest test:
#
#   install_checks.sh install CMAKE BUILD PREFIX    cmake --install into PREFIX
#   install_checks.sh usage PREFIX                  installed binary, no terminal
#   install_checks.sh example PREFIX WORK           installed example, list mode
#   install_checks.sh units PREFIX WORK             systemd-analyze verify
#   install_checks.sh manual PAGE                   mandoc, groff and man lints, layout
#   install_checks.sh errors SOURCE                 exit-status list of the page
#   install_checks.sh package CPACK BUILD BINARY WORK  the .deb
#
# Exit 0 passed, 1 failed, 77 skipped (a tool this check needs is missing).
set -uo pipefail

fail() { echo "FAIL: $*"; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
need() { command -v "$1" >/dev/null || skip "$1 is not installed"; }

# Runs the program with no terminal at all: a new session (no controlling
# terminal), standard input from /dev/null, standard output and standard error
# into files. Sets rc; the screen arrives as plain text on standard output.
run_without_terminal() {
  local out=$1 err=$2
  shift 2
  setsid -w "$@" </dev/null >"$out" 2>"$err"
  rc=$?
}

# The usage text as the final screen shows it: rows 17-22 of the frame.
check_usage_screen() {
  local out=$1
  [ "$(wc -l <"$out")" -eq 25 ] || fail "the screen has $(wc -l <"$out") lines, not 25"
  sed -n 2p "$out" | grep -qF 'Nodebell ver 2.00' || fail "no version line on row 2"
  local row=17 line
  for line in 'Usage:' \
      ' Nodebell nodebell.cfg On  or Nodebell nodebell.cfg Off' \
      " Where nodebell.cfg is your config file and 'On' is wether you want it on or" \
      " 'Off'if you want it off" \
      '             Or Nodebell nodebell.cfg' \
      '  Use this if you want to check it against a list as to toggle your bell'; do
    sed -n "${row}p" "$out" | grep -qF "║$line" || fail "row $row does not show: $line"
    row=$((row + 1))
  done
}

case ${1:-} in
install)
  cmake=$2 build=$3 prefix=$4
  rm -rf "$prefix"
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
  for file in bin/nodebell share/man/man1/nodebell.1 \
      lib/systemd/system/nodebell@.path lib/systemd/system/nodebell@.service \
      share/doc/nodebell/examples/node1.cfg share/doc/nodebell/examples/ringlist.txt \
      share/doc/nodebell/examples/node1/tribbs.sys share/doc/nodebell/examples/node1/node.dat; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  [ -x "$prefix/bin/nodebell" ] || fail "bin/nodebell is not executable"
  echo "installed into $prefix"
  ;;

usage)
  prefix=$2
  work=$(mktemp -d) && trap 'rm -rf "$work"' EXIT
  run_without_terminal "$work/out" "$work/err" "$prefix/bin/nodebell"
  [ "$rc" -eq 0 ] || fail "exit status $rc, not 0"
  [ -s "$work/err" ] && fail "wrote to standard error: $(head -c 200 "$work/err")"
  check_usage_screen "$work/out"
  echo "usage screen on standard output, exit status 0"
  ;;

example)
  prefix=$2 work=$3
  rm -rf "$work" && mkdir -p "$(dirname "$work")"
  cp -r "$prefix/share/doc/nodebell/examples" "$work"
  cd "$work" || fail "no $work"
  run_without_terminal out err "$prefix/bin/nodebell" node1.cfg
  [ "$rc" -eq 0 ] || fail "exit status $rc, not 0: $(cat out)"
  [ -s err ] && fail "wrote to standard error"
  sed -n 18p out | grep -qF '║John Q Public has been found in the ringlist.txt ' ||
    fail "row 18 is not the found line: $(sed -n 18p out)"
  sed -n 19p out | grep -qF '║and the bell has been turned ON' || fail "row 19 is not the bell-on line"
  [ "$(stat -c %s node1/node.dat)" -eq 256 ] || fail "node.dat is no longer 256 bytes"
  flag=$(od -An -tx1 -j115 -N2 node1/node.dat | tr -d ' ')
  [ "$flag" = 0100 ] || fail "page-bell flag is $flag, not 0100"
  echo "list mode on the installed example: bell on"
  ;;

units)
  prefix=$2 work=$3
  need systemd-analyze
  rm -rf "$work" && mkdir -p "$work/control" "$work/units" || fail "no $work"
  # Some containers cannot run the verifier at all; a unit that is surely
  # sound tells that apart from a fault in ours.
  printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$work/control/control.service"
  systemd-analyze verify --man=no "$work/control/control.service" >/dev/null 2>&1 ||
    skip "systemd-analyze verify does not work on this machine"
  # The templates as instances for a node "node1", run from the installed
  # binary: verify checks that ExecStart names an executable file.
  units=$prefix/lib/systemd/system
  cp "$units/nodebell@.path" "$work/units/nodebell@node1.path"
  sed 's#^ExecStart=/usr/bin/nodebell #ExecStart='"$prefix"'/bin/nodebell #' \
    "$units/nodebell@.service" >"$work/units/nodebell@node1.service"
  grep -q "^ExecStart=$prefix/bin/nodebell %i.cfg\$" "$work/units/nodebell@node1.service" ||
    fail "the service does not run /usr/bin/nodebell %i.cfg"
  man=--man=no
  command -v man >/dev/null && man=--man=yes  # Documentation=man:nodebell(1) must open
  MANPATH=$prefix/share/man systemd-analyze verify "$man" \
    "$work/units/nodebell@node1.path" "$work/units/nodebell@node1.service" >"$work/out" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] && [ ! -s "$work/out" ] || fail "systemd-analyze verify (exit $rc): $(cat "$work/out")"
  echo "nodebell@node1.path and nodebell@node1.service verify cleanly ($man)"
  ;;

manual)
  page=$2
  need groff
  need mandoc
  warnings=$(mandoc -Tlint "$page" 2>&1)
  [ -z "$warnings" ] || fail "mandoc -Tlint: $warnings"
  warnings=$(groff -man -ww -z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff -man -ww: $warnings"
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "groff -man -Tutf8 -ww: $warnings"
  if command -v man >/dev/null; then
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings: $warnings"
  fi
  grep -qE '^\.TH NODEBELL 1 [0-9]{4}-[0-9]{2}-[0-9]{2} ' "$page" || fail "the date is not YYYY-MM-DD"
  # The sections of man-pages(7), each present and in its usual order;
  # another section may stand between them.
  headings=$(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
  last=0
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES NOTES BUGS \
      EXAMPLES "SEE ALSO"; do
    at=$(grep -nx -m1 -- "$section" <<<"$headings" | cut -d: -f1)
    [ -n "$at" ] || fail "no $section section"
    [ "$at" -gt "$last" ] || fail "$section stands out of the order of man-pages(7)"
    last=$at
  done
  # SEE ALSO by section, then by name.
  see=$(sed -n '/^\.SH "SEE ALSO"/,/^\.SH /s/^\.BR \([^ ]*\) (\([0-9]\)).*/\2 \1/p' "$page")
  [ -n "$see" ] || fail "SEE ALSO names no page"
  LC_ALL=C sort -c -k1,1n -k2,2 <<<"$see" 2>/dev/null || fail "SEE ALSO is not in section order: $see"
  echo "mandoc -Tlint, groff -ww and man --warnings clean; sections in order"
  ;;

errors)
  source=$2
  page=$source/man/nodebell.1
  # Every error number the program raises, with the message the program
  # prints for it, must stand in the page's exit-status list as ".B number"
  # followed by a line that begins with that message.
  count=0
  while read -r name number; do
    message=$(sed -n "s/^ *case $name: return \"\\(.*\\)\";.*/\\1/p" "$source/include/run_error.h")
    [ -n "$message" ] || fail "no message for $name in run_error.h"
    sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /p' "$page" | grep -A1 -x "\\.B $number" |
      tail -n 1 | grep -qF -- "$message" ||
      fail "the manual page does not list $number \"$message\""
    count=$((count + 1))
  done < <(sed -n '/^enum ErrorNumber/,/^};/s/^ *\(k[A-Za-z]*\) = \([0-9]*\),.*/\1 \2/p' \
             "$source/include/run_error.h")
  [ "$count" -gt 0 ] || fail "found no error numbers in run_error.h"
  echo "all $count error numbers listed with their messages"
  ;;

package)
  cpack=$2 build=$3 binary=$4 work=$5
  need dpkg-deb
  need dpkg-shlibdeps
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  "$cpack" --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
  deb=$(ls "$work"/nodebell_2.00_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "no nodebell_2.00_*.deb in $work: $(ls "$work")"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = nodebell ] || fail "Package is $(field Package)"
  [ "$(field Version)" = 2.00 ] || fail "Version is $(field Version)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  field Description | head -n 1 | grep -q 'page bell' || fail "Description: $(field Description)"
  # A binary that links the C library must depend on its package; a static
  # one needs nothing.
  if readelf -d "$binary" 2>/dev/null | grep -q 'NEEDED.*libc\.so'; then
    field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
  fi
  dpkg-deb -c "$deb" >"$work/contents" || fail "dpkg-deb -c failed"
  for file in ./usr/bin/nodebell ./usr/share/man/man1/nodebell.1 \
      ./usr/lib/systemd/system/nodebell@.path ./usr/lib/systemd/system/nodebell@.service; do
    grep -q " $file\$" "$work/contents" || fail "$file is not in the package"
  done
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
  run_without_terminal "$work/out" "$work/err" "$work/root/usr/bin/nodebell"
  [ "$rc" -eq 0 ] || fail "the packaged binary exits with $rc"
  check_usage_screen "$work/out"
  echo "$(basename "$deb"): Depends: $(field Depends)"
  ;;

*)
  fail "unknown check: ${1:-}"
  ;;
esac
