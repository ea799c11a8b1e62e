#!/usr/bin/env bash
# The built program on the processors it chooses its scan for, run under
# qemu-user as each (no terminal: a new session, standard input from
# /dev/null):
#
#   lesser_processors.sh BINARY EXAMPLES WORK
#
# qemu64 has SSE2 alone, Nehalem adds SSE4.2 but no AVX, Haswell has AVX2
# and no AVX-512. On each the program must pick a scan the processor has and
# get list mode right on a caller list long enough for the bulk scan: the
# caller found on the last line turns the bell on, a list without the caller
# turns it off. An instruction that the processor lacks ends the run with
# SIGILL instead. Only for an x86-64 program.
set -uo pipefail
source "$(dirname "$0")/../check_helpers.sh"

binary=$1 examples=$2 work=$3
[ "$(uname -m)" = x86_64 ] || skip "not an x86-64 machine"
need qemu-x86_64-static

rm -rf "$work" && mkdir -p "$work" || fail "no $work"
# 40,000 names that are not the caller's, each CR LF.
awk 'BEGIN { for (i = 0; i < 40000; ++i) printf "Caller Number %06d\r\n", i }' >"$work/names"

# bell DIR: the page-bell flag of DIR's node file, as od prints it.
bell() { od -An -tx1 -j115 -N2 "$1/node1/node.dat" | tr -d ' '; }

for cpu in qemu64 Nehalem Haswell; do
  for listed in yes no; do
    dir=$work/$cpu-$listed
    cp -r "$examples" "$dir" || fail "no copy of $examples"
    cp "$work/names" "$dir/ringlist.txt"
    # The caller of the example's drop file is John Q Public.
    [ $listed = yes ] && printf 'john q public\r\n' >>"$dir/ringlist.txt"
    expected=$([ $listed = yes ] && echo 0100 || echo 0000)
    printf '\x01\x01' | dd of="$dir/node1/node.dat" bs=1 seek=115 conv=notrunc status=none
    (cd "$dir" && setsid -w qemu-x86_64-static -cpu "$cpu" "$binary" node1.cfg \
      </dev/null >out 2>err)
    status=$?
    [ $status -eq 0 ] || fail "$cpu, caller listed: $listed: exit status $status: $(cat "$dir/err")"
    [ "$(bell "$dir")" = "$expected" ] ||
      fail "$cpu, caller listed: $listed: bytes 115-116 are $(bell "$dir"), not $expected"
  done
done
echo "list mode right on qemu64, Nehalem and Haswell"
