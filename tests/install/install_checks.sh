#!/usr/bin/env bash
# Checks of the installed tool and of its release files, one per ctest test:
#
#   install_checks.sh install CMAKE BUILD PREFIX    cmake --install into PREFIX
#   install_checks.sh usage PREFIX                  installed binary, no terminal
#   install_checks.sh example PREFIX WORK           installed example, list mode
#   install_checks.sh example-run EXAMPLES WORK COMMAND...
#                                                   the example in list mode, run by
#                                                   COMMAND (a program and its emulator)
#   install_checks.sh service PREFIX                the service runs PREFIX/bin/nodebell
#   install_checks.sh staged CMAKE BUILD WORK       the same under DESTDIR
#   install_checks.sh units PREFIX WORK             systemd-analyze verify
#   install_checks.sh spellings PREFIX              the path unit watches both names
#   install_checks.sh links DOCDIR                  no link of the documents dangles
#   install_checks.sh manual PAGE                   mandoc, groff and man lints, layout
#   install_checks.sh errors SOURCE                 exit-status list of the page
#   install_checks.sh version BINARY SOURCE         page and changes at the program's version
#   install_checks.sh package SOURCE OUT            scripts/package.sh into OUT
#   install_checks.sh lintian OUT [ARCH]            lintian --pedantic on the .deb
#   install_checks.sh deb SOURCE OUT WORK [ARCH]    the .deb's contents, and it runs
#   install_checks.sh scripts OUT WORK              maintainer scripts, no systemd
#   install_checks.sh scripts-systemd OUT WORK      maintainer scripts, systemd running
#   install_checks.sh archive OUT WORK [CPU SOURCE] the .tar.gz's contents, and it runs
#   install_checks.sh windows OUT WORK SOURCE WINDOWS
#                                                   the zip (win64, win32): contents, DLLs
#   install_checks.sh dos OUT WORK SOURCE           the DOS zip: contents, code page,
#                                                   and its example in DOSBox
#   install_checks.sh xp-imports EXE                nothing that Windows XP lacks
#   install_checks.sh xp-imports-refusal WORK       that check fails a Vista import
#
# ARCH is a Debian architecture (default: this machine's), CPU a processor
# as the archives name it (default: this machine's, as uname -m says); a
# program for another runs under qemu-user, as the oldest processor it is
# for (the toolchain file's NODEBELL_CROSS_CPU, cmake/linux-CPU.cmake).
#
# NODEBELL_VERSION is the version the program was built as, handed over by
# the build (project() in CMakeLists.txt, its one home), as the program,
# the package names and the screen give it.
#
# Exit 0 passed, 1 failed, 77 skipped (a tool this check needs is missing, or
# this machine cannot run it). With NODEBELL_REQUIRE_TOOLS=1 (the test
# command sets it, having installed them) a missing tool is a failure.
set -uo pipefail
# With pipefail, a pipe into "grep -q" or "head" fails whenever the reader
# stops before the writer has written everything (the writer dies of
# SIGPIPE), which depends on timing. What a check reads is taken whole
# instead: grep -q PATTERN <<<"$(COMMAND)".

# shellcheck source=../check_helpers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../check_helpers.sh"

version=${NODEBELL_VERSION:?the build hands over the version it builds}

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
  sed -n 2p "$out" | grep -qF "Nodebell ver $version" || fail "no version line on row 2"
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

# Runs list mode on a copy of the example node EXAMPLES in WORK with the
# program COMMAND (its words: a program, or an emulator and a program): the
# caller's second name is listed, so the bell goes on.
check_example_run() {
  local examples=$1 work=$2
  shift 2
  local command=("$@")
  rm -rf "$work" && mkdir -p "$(dirname "$work")"
  cp -r "$examples" "$work" || fail "cannot copy $examples"
  (
    cd "$work" || fail "no $work"
    run_without_terminal out err "${command[@]}" node1.cfg
    [ "$rc" -eq 0 ] || fail "exit status $rc, not 0: $(cat out)"
    [ -s err ] && fail "wrote to standard error"
    sed -n 18p out | grep -qF '║John Q Public has been found in the ringlist.txt ' ||
      fail "row 18 is not the found line: $(sed -n 18p out)"
    sed -n 19p out | grep -qF '║and the bell has been turned ON' || fail "row 19 is not the bell-on line"
    [ "$(stat -c %s node1/node.dat)" -eq 256 ] || fail "node.dat is no longer 256 bytes"
    flag=$(od -An -tx1 -j115 -N2 node1/node.dat | tr -d ' ')
    [ "$flag" = 0100 ] || fail "page-bell flag is $flag, not 0100"
  ) || exit 1
}

# Every relative link and picture of the Markdown files under DIR names a
# file that is there too.
check_links() {
  local dir=$1 file target count=0
  while IFS= read -r -d '' file; do
    while IFS= read -r target; do
      case $target in http:* | https:* | mailto:* | '#'*) continue ;; esac
      target=${target%%#*}
      [ -e "$(dirname "$file")/$target" ] || fail "${file#"$dir"/} links to $target, which is missing"
      count=$((count + 1))
    done < <(grep -o '](<\{0,1\}[^)> ]*' "$file" | sed 's/^](<\{0,1\}//')
  done < <(find "$dir" -name '*.md' -print0)
  [ "$count" -gt 0 ] || fail "no link found under $dir"
  echo "all $count links of the documents under $dir lead to files there"
}

# A file compressed as Debian wants it (gzip -9n): no name and no time in
# the header, the best compression flag set.
check_gzip_9n() {
  local file=$1 header
  header=$(od -An -tx1 -N10 "$file" | tr -d ' \n')
  [ "${header:0:6}" = 1f8b08 ] || fail "$file is not gzip"
  [ "${header:6:2}" = 00 ] || fail "$file has header flags ${header:6:2} (a stored name?)"
  [ "${header:8:8}" = 00000000 ] || fail "$file stores a time"
  [ "${header:16:2}" = 02 ] || fail "$file is not compressed with -9"
}

# The values of KEY= in the unit file FILE for the instance INSTANCE, the
# way systemd reads a list setting: each line adds one, an empty one clears
# the list; a line that ends in a backslash goes on on the next; %i is the
# instance.
unit_values() {
  local file=$1 key=$2 instance=$3
  awk -v key="$key" -v instance="$instance" '
    /\\$/ { continued = continued substr($0, 1, length($0) - 1) " "; next }
    { $0 = continued $0; continued = "" }
    index($0, key "=") == 1 {
      value = substr($0, length(key) + 2)
      if (value == "") { n = 0; next }
      gsub(/%i/, instance, value); values[++n] = value
    }
    END { for (i = 1; i <= n; i++) print values[i] }' "$file"
}

# What the service in FILE runs for the instance node1: its ExecStart=.
service_command() { unit_values "$1" ExecStart node1; }

# Tool folders for the maintainer scripts under WORK: "bare" holds only rm,
# so neither systemctl nor deb-systemd-invoke is found; "recording" adds
# stand-ins for both that append their command lines to WORK/calls.
make_tool_dirs() {
  local work=$1 tools tool
  for tools in bare recording; do
    mkdir -p "$work/$tools" && ln -sf "$(command -v rm)" "$work/$tools/rm"
  done
  for tool in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/calls" >"$work/recording/$tool"
    chmod +x "$work/recording/$tool"
  done
}

# Two enabled instances of the path unit (one wanted, one required by its
# target) and two units of other packages, under the unit folder DIR.
all_links() {
  printf '%s\n' local-fs.target.requires/nodebell@node2.path multi-user.target.wants/ssh.service \
    paths.target.wants/nodebell@node1.path paths.target.wants/other.path
}
others() { printf '%s\n' multi-user.target.wants/ssh.service paths.target.wants/other.path; }
enable_instances() {
  local dir=$1
  rm -rf "${dir:?}"/* && mkdir -p "$dir/paths.target.wants" "$dir/multi-user.target.wants" \
    "$dir/local-fs.target.requires" || return 1
  ln -s /usr/lib/systemd/system/nodebell@.path "$dir/paths.target.wants/nodebell@node1.path"
  ln -s /usr/lib/systemd/system/nodebell@.path "$dir/local-fs.target.requires/nodebell@node2.path"
  ln -s /usr/lib/systemd/system/other.path "$dir/paths.target.wants/other.path"
  ln -s /lib/systemd/system/ssh.service "$dir/multi-user.target.wants/ssh.service"
}
# The links left under DIR, one a line, as all_links gives them.
enabled_instances() { (cd "$1" && find . -type l | sed 's|^\./||' | LC_ALL=C sort); }

# The one file of OUT that matches the pattern PATTERN.
artifact() {
  local found
  found=$(cd "$1" && ls $2 2>/dev/null)
  [ "$(wc -w <<<"$found")" -eq 1 ] || fail "not exactly one $2 in $1: $found"
  echo "$1/$found"
}

# The Debian package of OUT for the architecture ARCH (default: this
# machine's).
deb_of() { artifact "$1" "nodebell_${version}_${2:-$(dpkg --print-architecture)}.deb"; }

# What `file` must say of a program for CPU (as the archives name it, or a
# Debian architecture).
file_says() {
  case $1 in
    x86_64 | amd64) echo 'ELF 64-bit LSB .*x86-64' ;;
    aarch64 | arm64) echo 'ELF 64-bit LSB .*ARM aarch64' ;;
    armhf | armel) echo 'ELF 32-bit LSB .*ARM, EABI5' ;;
    *) echo "no such processor: $1" ;;
  esac
}

# Fails unless the ELF program BINARY is for CPU: what `file` says, and for
# 32-bit ARM the attributes that tell ARMv7 with hardware floating point
# (armhf) from ARMv5TE code with software floating point (armel, which a
# Pi 1 or a Pi Zero runs).
check_program_for() {
  local binary=$1 cpu=$2 said attributes
  said=$(file -b "$binary")
  grep -qE "$(file_says "$cpu")" <<<"$said" || fail "$binary is not for $cpu: $said"
  case $cpu in
    armhf | armel) attributes=$(readelf -A "$binary") ;;
    *) return 0 ;;
  esac
  if [ "$cpu" = armhf ]; then
    grep -q 'Tag_CPU_arch: v7' <<<"$attributes" || fail "$binary is not ARMv7: $attributes"
    grep -q 'Tag_ABI_VFP_args: VFP registers' <<<"$attributes" ||
      fail "$binary does not pass floating point in VFP registers"
  else
    grep -q 'Tag_CPU_arch: v5TE' <<<"$attributes" || fail "$binary is not ARMv5TE code: $attributes"
    grep -q 'Tag_ABI_VFP_args' <<<"$attributes" && fail "$binary takes hardware floating point"
  fi
  return 0
}

# The words that run a program for CPU here: nothing for this machine's
# processor, else qemu-user as the toolchain file's oldest processor, with
# the libraries of the cross compiler's root (for a dynamic program).
emulator_for() {
  local cpu=$1 source=$2 file
  case $cpu in x86_64 | amd64) return 0 ;; esac
  case $cpu in arm64) cpu=aarch64 ;; esac
  file=$source/cmake/linux-$cpu.cmake
  [ -f "$file" ] || fail "no toolchain file $file"
  local qemu triple processor
  qemu=$(sed -n 's/^set(NODEBELL_CROSS_QEMU \(.*\))$/\1/p' "$file")
  triple=$(sed -n 's/^set(NODEBELL_CROSS_TRIPLE \(.*\))$/\1/p' "$file")
  processor=$(sed -n 's/^set(NODEBELL_CROSS_CPU \(.*\))$/\1/p' "$file")
  need "$qemu"
  echo "$qemu -cpu $processor -L /usr/$triple"
}

# The names of the files in the archive (tar.gz or zip) ARCHIVE below its
# top folder, one a line, sorted.
contents_of() {
  case $1 in
    *.zip) unzip -Z1 "$1" ;;
    *) tar -tzf "$1" ;;
  esac | sed 's|^[^/]*/||' | grep -v '^$' | LC_ALL=C sort
}

# Fails unless the unpacked release folders TOP and SIBLING hold the same
# files, the same in each but the program PROGRAM.
check_same_as_sibling() {
  local top=$1 sibling=$2 program=$3
  diff <(cd "$top" && find . -type f | LC_ALL=C sort) \
    <(cd "$sibling" && find . -type f | LC_ALL=C sort) >/dev/null ||
    fail "$(basename "$top") and $(basename "$sibling") hold different files"
  diff -r -x "$program" "$top" "$sibling" >/dev/null ||
    fail "$(basename "$top") and $(basename "$sibling") differ beyond $program"
}

# The functions of KERNEL32 that arrived with Windows Vista or later, which
# a program for Windows XP may not import.
vista_functions=(GetTickCount64 FlsAlloc FlsFree FlsGetValue FlsSetValue InitializeSRWLock
  AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive ReleaseSRWLockShared
  TryAcquireSRWLockExclusive TryAcquireSRWLockShared InitializeConditionVariable
  SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
  WakeAllConditionVariable InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
  GetFileInformationByHandleEx SetFileInformationByHandle CreateSymbolicLinkW
  CreateSymbolicLinkA CompareStringEx GetLocaleInfoEx LCMapStringEx GetUserDefaultLocaleName
  CancelIoEx GetFinalPathNameByHandleW GetFinalPathNameByHandleA CreateEventExW CreateMutexExW
  CreateSemaphoreExW GetSystemTimePreciseAsFileTime GetCurrentProcessorNumber
  QueryFullProcessImageNameW GetErrorMode SetThreadErrorMode CreateFile2
  GetLogicalProcessorInformationEx WaitOnAddress GetDynamicTimeZoneInformation)

# Fails unless the 32-bit Windows program EXE starts on Windows XP: its
# header asks for no newer subsystem than XP's (5.1), it needs no DLL
# beyond KERNEL32, msvcrt and SHELL32, and imports no function that arrived
# with Vista or later.
check_xp_imports() {
  local exe=$1 table dlls imported function major minor
  table=$(i686-w64-mingw32-objdump -p "$exe") || fail "objdump cannot read $exe"
  grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$exe")" ||
    fail "$exe is no 32-bit Windows program"
  major=$(sed -n 's/^MajorSubsystemVersion[[:space:]]*//p' <<<"$table")
  minor=$(sed -n 's/^MinorSubsystemVersion[[:space:]]*//p' <<<"$table")
  [ $((major * 100 + minor)) -le 501 ] || fail "$exe asks for subsystem $major.$minor, newer than XP's 5.1"
  dlls=$(sed -n 's/^\tDLL Name: //p' <<<"$table" | tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
  for dll in $dlls; do
    case $dll in KERNEL32.DLL | MSVCRT.DLL | SHELL32.DLL) ;; *) fail "$exe needs $dll" ;; esac
  done
  imported=$(awk -F'\t' '/^\tDLL Name:/ { listing = 1; next }
                         listing && NF >= 3 { split($3, words, " "); print words[2] }' <<<"$table")
  [ -n "$imported" ] || fail "no imported function found in $exe"
  for function in "${vista_functions[@]}"; do
    grep -qx "$function" <<<"$imported" && fail "$exe imports $function, which Windows XP lacks"
  done
  echo "$(basename "$exe"): subsystem $major.$minor, DLLs $dlls$(wc -l <<<"$imported") functions, none newer than XP"
}

case ${1:-} in
install)
  cmake=$2 build=$3 prefix=$4
  rm -rf "$prefix"
  "$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
  units=()
  # The systemd units, on Linux alone (cmake/install.cmake).
  [ "$(uname -s)" = Linux ] &&
    units=(lib/systemd/system/nodebell@.path lib/systemd/system/nodebell@.service)
  for file in bin/nodebell share/man/man1/nodebell.1.gz "${units[@]}" \
      share/doc/nodebell/README.md share/doc/nodebell/copyright share/doc/nodebell/changelog.gz \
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
  check_example_run "$prefix/share/doc/nodebell/examples" "$work" "$prefix/bin/nodebell"
  echo "list mode on the installed example: bell on"
  ;;

example-run)
  examples=$2 work=$3
  shift 3
  check_example_run "$examples" "$work" "$@"
  echo "list mode on the example, run by $*: bell on"
  ;;

service)
  prefix=$2
  service=$prefix/lib/systemd/system/nodebell@.service
  # A program path with a blank stands in double quotes, as systemd reads it.
  program=$prefix/bin/nodebell
  [[ $program == *" "* ]] && program="\"$program\""
  [ "$(service_command "$service")" = "$program --after-write node1.cfg" ] ||
    fail "the installed service runs $(service_command "$service"), not $program"
  # The program itself does what a shell did: nothing in the unit runs one.
  grep -Eq '(^|[ /=])(ba|da)?sh( |$)' "$service" && fail "the service runs a shell: $(grep -E 'sh( |$)' "$service")"
  echo "the installed service runs $prefix/bin/nodebell --after-write, and no shell"
  ;;

staged)
  # Installed into a staging folder (DESTDIR, as packages are made), the
  # service names the program under the prefix, where it will run from.
  cmake=$2 build=$3 work=$4
  rm -rf "$work"
  DESTDIR=$work "$cmake" --install "$build" --prefix /opt/nodebell >/dev/null ||
    fail "cmake --install with DESTDIR failed"
  service=$work/opt/nodebell/lib/systemd/system/nodebell@.service
  [ -x "$work/opt/nodebell/bin/nodebell" ] || fail "no program under DESTDIR/opt/nodebell/bin"
  [ "$(service_command "$service")" = "/opt/nodebell/bin/nodebell --after-write node1.cfg" ] ||
    fail "the staged service runs $(service_command "$service"), not /opt/nodebell/bin/nodebell"
  echo "staged under DESTDIR, the service runs /opt/nodebell/bin/nodebell"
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
  # The installed templates, unchanged, as the instances for a node
  # "node1": verify checks among other things that ExecStart names an
  # executable file.
  units=$prefix/lib/systemd/system
  cp "$units/nodebell@.path" "$work/units/nodebell@node1.path"
  cp "$units/nodebell@.service" "$work/units/nodebell@node1.service"
  man=--man=no
  command -v man >/dev/null && man=--man=yes  # Documentation=man:nodebell(1) must open
  MANPATH=$prefix/share/man systemd-analyze verify "$man" \
    "$work/units/nodebell@node1.path" "$work/units/nodebell@node1.service" >"$work/out" 2>&1
  rc=$?
  [ "$rc" -eq 0 ] && [ ! -s "$work/out" ] || fail "systemd-analyze verify (exit $rc): $(cat "$work/out")"
  echo "the installed nodebell@node1.path and nodebell@node1.service verify cleanly ($man)"
  ;;

spellings)
  # A DOS BBS writes TRIBBS.SYS, others tribbs.sys: the path unit must fire
  # for either, in the node directory of the instance.
  prefix=$2
  watched=$(unit_values "$prefix/lib/systemd/system/nodebell@.path" PathChanged node1)
  for name in tribbs.sys TRIBBS.SYS; do
    grep -qx "/srv/bbs/node1/$name" <<<"$watched" ||
      fail "nodebell@node1.path does not watch /srv/bbs/node1/$name; it watches: $watched"
  done
  [ "$(unit_values "$prefix/lib/systemd/system/nodebell@.path" Unit node1)" = nodebell@node1.service ] ||
    fail "the path unit does not start nodebell@node1.service"
  echo "nodebell@node1.path watches /srv/bbs/node1/tribbs.sys and /srv/bbs/node1/TRIBBS.SYS"
  ;;

links)
  check_links "$2"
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

version)
  # The version is set once, in the build; the documents that name it
  # follow.
  binary=$2 source=$3
  shown=$("$binary" --version | sed -n '1s/^nodebell //p')
  [ "$shown" = "$version" ] || fail "nodebell --version names version $shown, not $version"
  grep -q "^\\.TH NODEBELL 1 [^ ]* \"Nodebell $version\"" "$source/man/nodebell.1" ||
    fail "the manual page's title does not name version $version"
  [ "$(sed -n '/^## /{s/^## \([^ ]*\) .*/\1/p;q}' "$source/CHANGELOG.md")" = "$version" ] ||
    fail "the top entry of CHANGELOG.md is not version $version"
  [ "$(head -n 1 "$source/packaging/dos/README.TXT")" = "NODEBELL $version for DOS" ] ||
    fail "the DOS zip's README.TXT does not begin with NODEBELL $version for DOS"
  echo "the program, its manual page, CHANGELOG.md and the DOS README.TXT are at version $version"
  ;;

package)
  source=$2 out=$3
  need dpkg-deb
  need dpkg-shlibdeps
  need dpkg-buildflags
  need sha256sum
  need x86_64-w64-mingw32-g++-posix
  need zip
  need i686-w64-mingw32-g++-win32
  need aarch64-linux-gnu-g++
  need arm-linux-gnueabihf-g++
  need arm-linux-gnueabi-g++
  need i686-linux-gnu-g++
  need iconv
  need zip
  rm -rf "$out"
  "$source/scripts/package.sh" --out "$out" --no-install-deps >"$out.log" 2>&1 ||
    fail "scripts/package.sh failed: $(tail -n 30 "$out.log")"
  made=()
  for arch in "$(dpkg --print-architecture)" arm64 armhf; do
    made+=("$(basename "$(deb_of "$out" "$arch")")") || exit 1
  done
  for cpu in "$(uname -m)" aarch64 armhf armel; do
    made+=("$(basename "$(artifact "$out" "nodebell-${version}-linux-$cpu.tar.gz")")") || exit 1
  done
  for windows in win64 win32 dos; do
    made+=("$(basename "$(artifact "$out" "nodebell-${version}-$windows.zip")")") || exit 1
  done
  # SHA256SUMS covers every release file, and each sum holds.
  listed=$(awk '{ print $2 }' "$out/SHA256SUMS" | LC_ALL=C sort)
  present=$(cd "$out" && ls -- *.deb *.tar.gz *.zip 2>/dev/null | LC_ALL=C sort)
  [ "$listed" = "$present" ] || fail "SHA256SUMS lists $listed, the release files are $present"
  [ "$(printf '%s\n' "${made[@]}" | LC_ALL=C sort)" = "$present" ] ||
    fail "the release files are $present, not ${made[*]}"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || fail "a checksum of SHA256SUMS does not hold"
  echo "made ${made[*]} and SHA256SUMS over all"
  ;;

lintian)
  out=$2 arch=${3:-}
  need lintian
  deb=$(deb_of "$out" "$arch") || exit 1
  report=$out/lintian-$(basename "$deb" .deb).txt
  # Every tag lintian knows, the pedantic and the experimental ones too; the
  # overridden ones are shown with their reasons (O: and N: lines).
  lintian --pedantic --display-info --display-experimental --show-overrides "$deb" \
    >"$report" 2>&1
  rc=$?
  cat "$report"
  [ "$rc" -eq 0 ] || fail "lintian exited with $rc"
  grep -qE '^(E|W):' "$report" && fail "lintian reports errors or warnings"
  echo "lintian --pedantic on $(basename "$deb"): no error and no warning"
  ;;

deb)
  source=$2 out=$3 work=$4 arch=${5:-$(dpkg --print-architecture)}
  need dpkg-deb
  need readelf
  need file
  deb=$(deb_of "$out" "$arch") || exit 1
  emulator=$(emulator_for "$arch" "$source") || exit 1
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = nodebell ] || fail "Package is $(field Package)"
  [ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  grep -q 'page bell' <<<"$(field Description | sed -n 1p)" || fail "Description: $(field Description)"
  dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
  dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e failed"
  root=$work/root doc=$work/root/usr/share/doc/nodebell
  for file in usr/bin/nodebell usr/share/man/man1/nodebell.1.gz \
      usr/lib/systemd/system/nodebell@.path usr/lib/systemd/system/nodebell@.service \
      usr/share/doc/nodebell/README.md usr/share/doc/nodebell/copyright \
      usr/share/doc/nodebell/changelog.gz usr/share/lintian/overrides/nodebell \
      usr/share/doc/nodebell/examples/node1/node.dat; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
  done
  # Linked dynamically, as a position-independent executable with
  # read-only relocations bound at start-up; the C library a dependency.
  binary=$root/usr/bin/nodebell
  grep -q 'Type: *DYN' <<<"$(readelf -h "$binary")" || fail "the packaged binary is not position-independent"
  grep -q 'NEEDED.*libc\.so' <<<"$(readelf -d "$binary")" || fail "the packaged binary is not linked dynamically"
  grep -q GNU_RELRO <<<"$(readelf -l "$binary")" || fail "the packaged binary has no read-only relocations"
  grep -qE 'BIND_NOW|FLAGS_1.*NOW' <<<"$(readelf -d "$binary")" || fail "the packaged binary does not bind at start-up"
  grep -q 'libc6' <<<"$(field Depends)" || fail "Depends lacks libc6: $(field Depends)"
  # The C library's version is the one the program needs: the highest of
  # its imported GLIBC_ symbols (2.34), not that of the library it was
  # linked against (2.36 of Debian 12), which would refuse Ubuntu 22.04.
  glibc=$(readelf -W --version-info "$binary" | grep -o 'Name: GLIBC_[0-9.]*' | sed 's/.*GLIBC_//' |
          sort -uV | tail -n 1)
  grep -qF "libc6 (>= $glibc)" <<<"$(field Depends)" ||
    fail "Depends names $(grep -o 'libc6 ([^)]*)' <<<"$(field Depends)"), the program needs GLIBC_$glibc"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture), not $arch"
  check_program_for "$binary" "$arch"
  # The same files as the package for this machine, the program aside.
  native=$(deb_of "$out") || exit 1
  [ "$(dpkg-deb -c "$deb" | awk '{ print $NF }')" = "$(dpkg-deb -c "$native" | awk '{ print $NF }')" ] ||
    fail "$(basename "$deb") holds other files than $(basename "$native")"
  # The documents as Debian wants them.
  for file in usr/share/man/man1/nodebell.1.gz usr/share/doc/nodebell/changelog.gz; do
    check_gzip_9n "$root/$file"
  done
  cmp -s <(zcat "$root/usr/share/man/man1/nodebell.1.gz") "$source/man/nodebell.1" ||
    fail "the packaged manual page is not man/nodebell.1"
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$doc/copyright" || fail "the copyright file is not in the machine-readable format"
  first=$(zcat "$doc/changelog.gz" | sed -n 1p)
  [ "$first" = "nodebell ($version) unstable; urgency=medium" ] ||
    fail "the changelog does not begin with version $version: $first"
  [ "$(service_command "$root/usr/lib/systemd/system/nodebell@.service")" = \
    "/usr/bin/nodebell --after-write node1.cfg" ] || fail "the packaged service does not run /usr/bin/nodebell"
  # The maintainer scripts are there, executable, and sound shell.
  for script in postinst prerm postrm; do
    [ -x "$work/control/$script" ] || fail "no executable $script in the package"
    sh -n "$work/control/$script" || fail "$script is not valid shell"
  done
  check_links "$doc" >/dev/null || exit 1
  # shellcheck disable=SC2086 # the emulator's words
  run_without_terminal "$work/out" "$work/err" $emulator "$binary"
  [ "$rc" -eq 0 ] || fail "the packaged binary exits with $rc"
  check_usage_screen "$work/out"
  echo "$(basename "$deb"): Depends: $(field Depends)"
  ;;

scripts)
  # The package removed from a root other than the running system's (a
  # chroot, an image: DPKG_ROOT): the enabled instances are disabled all the
  # same, nothing else is touched, no script fails or writes, and neither
  # systemctl nor deb-systemd-invoke is called, whether they are on PATH or
  # not.
  out=$2 work=$3
  need dpkg-deb
  deb=$(deb_of "$out") || exit 1
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e failed"
  make_tool_dirs "$work"
  root=$work/root wants=$work/root/etc/systemd/system
  for tools in bare recording; do
    enable_instances "$wants"
    for step in "prerm upgrade" "prerm remove" "prerm remove" "postinst configure" \
        "postrm remove" "postrm purge"; do
      # shellcheck disable=SC2086 # the script and its argument
      DPKG_ROOT=$root PATH=$work/$tools /bin/sh "$work/control/"$step >"$work/out" 2>&1 ||
        fail "$step exits with $? ($tools PATH): $(cat "$work/out")"
      [ -s "$work/out" ] && fail "$step writes ($tools PATH): $(cat "$work/out")"
      if [ "$step" = "prerm upgrade" ]; then
        [ "$(enabled_instances "$wants")" = "$(all_links)" ] || fail "prerm upgrade disabled an instance"
      fi
    done
    [ "$(enabled_instances "$wants")" = "$(others)" ] ||
      fail "left enabled after prerm remove ($tools PATH): $(enabled_instances "$wants")"
  done
  [ -e "$work/calls" ] && fail "called on another root: $(cat "$work/calls")"
  echo "on another root, with and without systemctl: prerm remove disables both instances, the rest stays"
  ;;

scripts-systemd)
  # On the running system, in a mount namespace of this test's own (its
  # /run and /etc/systemd/system are empty file systems), with systemctl and
  # deb-systemd-invoke stand-ins that record their calls: first with systemd
  # running (/run/systemd/system there), then without it, then running but
  # with neither tool on PATH.
  out=$2 work=$3
  need dpkg-deb
  need unshare
  deb=$(deb_of "$out") || exit 1
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e failed"
  [ -d /etc/systemd/system ] || skip "no /etc/systemd/system to stand in for"
  unshare --user --map-root-user --mount true 2>/dev/null ||
    skip "this machine gives a test no mount namespace of its own"
  make_tool_dirs "$work"
  export -f enable_instances enabled_instances
  cat >"$work/inside.sh" <<'INSIDE'
work=$1 case=$2 tools=$3
mount -t tmpfs tmpfs /run && mount -t tmpfs tmpfs /etc/systemd/system || exit 1
# Only ever the namespace's own empty folder is written.
[ "$(stat -f -c %T /etc/systemd/system)" = tmpfs ] || exit 1
[ "$case" = running ] && mkdir -p /run/systemd/system
enable_instances /etc/systemd/system
for step in "postinst configure" "prerm upgrade" "prerm remove" "postrm remove"; do
  echo "-- $step" >>"$work/calls"
  PATH=$work/$tools /bin/sh "$work/control/"$step || echo "$step exits with $?"
done
enabled_instances /etc/systemd/system >"$work/left"
INSIDE
  for run in "running recording" "stopped recording" "running bare"; do
    rm -f "$work/calls"
    # shellcheck disable=SC2086 # the case and the tools
    unshare --user --map-root-user --mount bash "$work/inside.sh" "$work" $run >"$work/out" 2>&1
    [ -s "$work/out" ] && fail "$run: the scripts wrote: $(cat "$work/out")"
    [ "$(cat "$work/left")" = "$(others)" ] || fail "$run: left enabled: $(cat "$work/left")"
    expected='-- postinst configure
-- prerm upgrade
-- prerm remove
-- postrm remove'
    [ "$run" = "running recording" ] && expected='-- postinst configure
systemctl --system daemon-reload
-- prerm upgrade
-- prerm remove
deb-systemd-invoke stop nodebell@*.path nodebell@*.service
systemctl --system daemon-reload
-- postrm remove
systemctl --system daemon-reload'
    [ "$(cat "$work/calls")" = "$expected" ] || fail "$run: the calls were: $(cat "$work/calls")"
  done
  echo "systemd running: daemon-reload after install and removal, the instances stopped and disabled;" \
    "not running, or without its tools: disabled, nothing called"
  ;;

archive)
  out=$2 work=$3 cpu=${4:-$(uname -m)} source=${5:-}
  need readelf
  need file
  archive=$(artifact "$out" "nodebell-${version}-linux-$cpu.tar.gz") || exit 1
  emulator=$(emulator_for "$cpu" "$source") || exit 1
  name=$(basename "$archive" .tar.gz)
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  tar -tzf "$archive" >"$work/contents" || fail "tar cannot list $archive"
  # One top directory, named as the archive.
  tops=$(cut -d/ -f1 "$work/contents" | sort -u)
  [ "$tops" = "$name" ] || fail "the archive's top entries are: $tops"
  for file in nodebell nodebell.1 nodebell@.path nodebell@.service README.md LICENSE CHANGELOG.md \
      examples/node1.cfg examples/ringlist.txt examples/node1/tribbs.sys examples/node1/node.dat; do
    grep -qx "$name/$file" "$work/contents" || fail "$file is not in the archive"
  done
  tar -xzf "$archive" -C "$work" || fail "tar cannot unpack $archive"
  top=$work/$name
  [ -x "$top/nodebell" ] || fail "the archive's nodebell is not executable"
  grep -q INTERP <<<"$(readelf -l "$top/nodebell")" && fail "the archive's nodebell is not linked statically"
  check_program_for "$top/nodebell" "$cpu"
  grep -q 'Permission is hereby granted' "$top/LICENSE" || fail "LICENSE is not the MIT licence"
  # Its units name the program where the README says to put it.
  [ "$(service_command "$top/nodebell@.service")" = "/usr/local/bin/nodebell --after-write node1.cfg" ] ||
    fail "the archive's service does not run /usr/local/bin/nodebell"
  check_links "$top" >/dev/null || exit 1
  # An archive for another processor holds what the one for this machine
  # holds, the program aside.
  if [ "$cpu" != "$(uname -m)" ]; then
    sibling=$(artifact "$out" "nodebell-${version}-linux-$(uname -m).tar.gz") || exit 1
    mkdir -p "$work/sibling" && tar -xzf "$sibling" -C "$work/sibling" || fail "tar cannot unpack $sibling"
    check_same_as_sibling "$top" "$work/sibling/$(basename "$sibling" .tar.gz)" nodebell
  fi
  # shellcheck disable=SC2086 # the emulator's words
  check_example_run "$top/examples" "$work/example" $emulator "$top/nodebell"
  echo "$(basename "$archive"): $(grep -vc '/$' "$work/contents") files in $name/, $(file -b "$top/nodebell" | cut -d, -f1-2);" \
    "the example in list mode${emulator:+ under $emulator}: bell on"
  ;;

windows)
  out=$2 work=$3 source=$4 windows=$5
  need unzip
  if [ "$windows" = win64 ]; then
    mingw=x86_64-w64-mingw32 format=pei-x86-64
  else
    mingw=i686-w64-mingw32 format=pei-i386
  fi
  need "$mingw-objdump"
  archive=$(artifact "$out" "nodebell-${version}-$windows.zip") || exit 1
  name=$(basename "$archive" .zip)
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  unzip -Z1 "$archive" >"$work/contents" || fail "unzip cannot list $archive"
  tops=$(cut -d/ -f1 "$work/contents" | sort -u)
  [ "$tops" = "$name" ] || fail "the archive's top entries are: $tops"
  for file in nodebell.exe README.md LICENSE CHANGELOG.md \
      examples/node1.cfg examples/ringlist.txt examples/node1/tribbs.sys examples/node1/node.dat; do
    grep -qx "$name/$file" "$work/contents" || fail "$file is not in the archive"
  done
  unzip -q "$archive" -d "$work" || fail "unzip cannot unpack $archive"
  top=$work/$name
  # A console program of its width that needs no DLL beyond Windows' own.
  grep -q "file format $format" <<<"$("$mingw-objdump" -f "$top/nodebell.exe")" ||
    fail "nodebell.exe is no $windows program"
  dlls=$("$mingw-objdump" -p "$top/nodebell.exe" | sed -n 's/^\tDLL Name: //p' |
         tr 'a-z' 'A-Z' | sort | tr '\n' ' ')
  [ "$dlls" = "KERNEL32.DLL MSVCRT.DLL SHELL32.DLL " ] || fail "nodebell.exe needs the DLLs $dlls"
  # Every text file with CR LF line ends, and nothing else changed in them;
  # the node file byte for byte.
  for file in README.md LICENSE CHANGELOG.md examples/node1.cfg examples/ringlist.txt \
      examples/node1/tribbs.sys; do
    [ "$(grep -c $'\r$' "$top/$file" || true)" -eq "$(wc -l <"$top/$file")" ] ||
      fail "$file has lines without CR LF"
    [ "$(tr -d '\r' <"$top/$file")" = "$(tr -d '\r' <"$source/$file")" ] ||
      fail "$file differs from the source's"
  done
  cmp -s "$top/examples/node1/node.dat" "$source/examples/node1/node.dat" ||
    fail "node.dat differs from the source's"
  check_links "$top" >/dev/null || exit 1
  # The 32-bit zip holds what the 64-bit one holds, the program aside, and
  # its program starts on Windows XP.
  if [ "$windows" = win32 ]; then
    sibling=$(artifact "$out" nodebell-${version}-win64.zip) || exit 1
    mkdir -p "$work/sibling" && unzip -q "$sibling" -d "$work/sibling" || fail "unzip cannot unpack $sibling"
    check_same_as_sibling "$top" "$work/sibling/$(basename "$sibling" .zip)" nodebell.exe
    check_xp_imports "$top/nodebell.exe"
  fi
  echo "$(basename "$archive"): $(grep -vc '/$' "$work/contents") files in $name/, nodebell.exe needs $dlls"
  ;;

dos)
  # The DOS zip, as a sysop on DOS unpacks it: 8.3 names throughout, the
  # texts in code page 437 with CR LF, and the program runs the example
  # from the logon batch line of the README in DOSBox.
  out=$2 work=$3 source=$4
  need unzip
  need dosbox
  archive=$(artifact "$out" "nodebell-${version}-dos.zip") || exit 1
  rm -rf "$work" && mkdir -p "$work" || fail "no $work"
  unzip -Z1 "$archive" | LC_ALL=C sort >"$work/contents" || fail "unzip cannot list $archive"
  expected=$(printf '%s\n' NODEBELL/ NODEBELL/NODEBELL.EXE NODEBELL/README.TXT NODEBELL/LICENSE.TXT \
             NODEBELL/EXAMPLE/ NODEBELL/EXAMPLE/NODE1.CFG NODEBELL/EXAMPLE/RINGLIST.TXT \
             NODEBELL/EXAMPLE/NODE1/ NODEBELL/EXAMPLE/NODE1/TRIBBS.SYS \
             NODEBELL/EXAMPLE/NODE1/NODE.DAT | LC_ALL=C sort)
  [ "$(cat "$work/contents")" = "$expected" ] ||
    fail "the zip holds $(tr '\n' ' ' <"$work/contents"), not $(tr '\n' ' ' <<<"$expected")"
  unzip -q "$archive" -d "$work" || fail "unzip cannot unpack $archive"
  top=$work/NODEBELL
  # An MZ program within the size a DOS machine is promised.
  [ "$(head -c 2 "$top/NODEBELL.EXE")" = MZ ] || fail "NODEBELL.EXE is no MZ program"
  size=$(stat -c %s "$top/NODEBELL.EXE")
  [ "$size" -le $((96 * 1024)) ] || fail "NODEBELL.EXE is $size bytes, more than 96 KiB"
  # The DOS texts: CR LF on every line, code page 437 (its box-drawing
  # bytes, no UTF-8), the same text as the source's.
  for file in README.TXT LICENSE.TXT EXAMPLE/NODE1.CFG EXAMPLE/RINGLIST.TXT EXAMPLE/NODE1/TRIBBS.SYS; do
    [ "$(grep -c $'\r$' "$top/$file" || true)" -eq "$(wc -l <"$top/$file")" ] ||
      fail "$file has lines without CR LF"
  done
  [ "$(tr -d '\r' <"$top/README.TXT" | iconv -f CP437 -t UTF-8)" = "$(cat "$source/packaging/dos/README.TXT")" ] ||
    fail "README.TXT is not the source's text in code page 437"
  grep -q $'\xe2' "$top/README.TXT" && fail "README.TXT holds UTF-8"
  [ "$(sed -n 3p "$top/EXAMPLE/NODE1.CFG")" = $'NODE1\\\r' ] ||
    fail "line 3 of NODE1.CFG is not the DOS directory NODE1\\"
  cmp -s "$top/EXAMPLE/NODE1/NODE.DAT" "$source/examples/node1/node.dat" ||
    fail "NODE.DAT differs from the source's"
  # The README's logon line in DOSBox on the example: the bell on,
  # ERRORLEVEL 0, nothing in the log.
  line=$(grep -m1 -x '    NODEBELL NODE1.CFG >>NODEBELL.LOG' "$source/README.md") ||
    fail "README.md has no logon line NODEBELL NODE1.CFG >>NODEBELL.LOG"
  run=$work/run
  cp -r "$top/EXAMPLE" "$run" && cp "$top/NODEBELL.EXE" "$run/" || fail "cannot copy the example"
  printf '[sdl]\noutput=surface\n[autoexec]\nmount c "%s"\nc:\n%s\nIF ERRORLEVEL 1 GOTO FAILED\nECHO 0>STATUS.TXT\nGOTO END\n:FAILED\nECHO failed>STATUS.TXT\n:END\nexit\n' \
    "$run" "${line#    }" >"$work/dosbox.conf"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$work/dosbox.conf" -exit \
    >"$work/dosbox.log" 2>&1 || fail "DOSBox failed: $(tail -n 5 "$work/dosbox.log")"
  status=$(ls "$run" | grep -ix status.txt) || fail "the batch file wrote no status"
  [ "$(tr -d '\r' <"$run/$status")" = 0 ] || fail "ERRORLEVEL after the run: $(cat "$run/$status")"
  log=$(ls "$run" | grep -ix nodebell.log) || fail "the logon line wrote no NODEBELL.LOG"
  [ -s "$run/$log" ] && fail "NODEBELL.LOG holds $(cat "$run/$log")"
  flag=$(od -An -tx1 -j115 -N2 "$run/NODE1/NODE.DAT" | tr -d ' ')
  [ "$flag" = 0100 ] || fail "page-bell flag is $flag, not 0100"
  echo "$(basename "$archive"): NODEBELL.EXE of $size bytes, the texts in code page 437 with CR LF;" \
    "the README's logon line in DOSBox on the example: ERRORLEVEL 0, bell on"
  ;;

xp-imports)
  need i686-w64-mingw32-objdump
  check_xp_imports "$2"
  ;;

xp-imports-refusal)
  # The import check itself: two small programs that differ in one call, the
  # Vista-era GetTickCount64 against XP's GetTickCount; the check must pass
  # the one and refuse the other by name.
  need i686-w64-mingw32-gcc
  need i686-w64-mingw32-objdump
  work=$2
  rm -rf "$work" && mkdir -p "$work" || fail "cannot make $work"
  for call in GetTickCount GetTickCount64; do
    printf '#include <windows.h>\nint main(void) { return (int)(%s() & 1); }\n' "$call" >"$work/$call.c"
    i686-w64-mingw32-gcc -O2 -o "$work/$call.exe" "$work/$call.c" 2>"$work/$call.log" ||
      fail "cannot build $call.exe: $(cat "$work/$call.log")"
  done
  (check_xp_imports "$work/GetTickCount.exe") >"$work/xp.out" 2>&1 ||
    fail "the check refuses a program for XP: $(cat "$work/xp.out")"
  if (check_xp_imports "$work/GetTickCount64.exe") >"$work/vista.out" 2>&1; then
    fail "the check passes a program that imports GetTickCount64"
  fi
  grep -q 'imports GetTickCount64, which Windows XP lacks' "$work/vista.out" ||
    fail "the check does not name GetTickCount64: $(cat "$work/vista.out")"
  echo "refused, as it must be: $(sed "s/^FAIL: //" "$work/vista.out")"
  ;;

*)
  fail "unknown check: ${1:-}"
  ;;
esac
