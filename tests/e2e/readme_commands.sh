#!/usr/bin/env bash
# The commands README.md gives a sysop, taken from it as written and run on
# real files with the built binary (no terminal: a new session, standard
# input from /dev/null):
#
#   readme_commands.sh SOURCE BINARY WORK
#
# the sed line that mends LF line ends, the iconv line that brings a caller
# list to code page 437, and the od line that shows the page-bell flag; and
# the lines of the systemd service's mode that the README quotes.
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

source=$1 binary=$2 work=$3
readme=$source/README.md
examples=$source/examples

# The command of the README's indented line that begins with START, without
# the indentation and without a comment after it.
command_of() {
  local line
  line=$(grep -m1 -F -- "    $1" "$readme") || fail "README.md has no line \"    $1...\""
  line=${line#    }
  line=${line#\$ }
  printf '%s' "${line%%  #*}"
}

# run DIR: list mode in DIR; sets out.
run() {
  (cd "$1" && setsid -w "$binary" node1.cfg </dev/null >out 2>err) || true
  out=$(cat "$1/out")
}

rm -rf "$work" && mkdir -p "$work" || fail "no $work"

# A caller added with echo to a CR LF list: one line ends in LF alone. The
# sed line, run twice, gives CR LF lines throughout, and the caller is found.
dir=$work/sed
cp -r "$examples" "$dir" && printf 'Jane Newcomer\n' >>"$dir/ringlist.txt"
awk 'NR == 2 { $0 = "Jane Newcomer\r" } { print }' "$examples/node1/tribbs.sys" >"$dir/node1/tribbs.sys"
sed_line=$(command_of "sed -i 's/")
expected=$(cat "$examples/ringlist.txt"; printf 'Jane Newcomer\r\n')
for round in 1 2; do
  (cd "$dir" && eval "${sed_line/FILE/ringlist.txt}") || fail "$sed_line failed"
  [ "$(cat "$dir/ringlist.txt")" = "$expected" ] ||
    fail "after $round runs of $sed_line: $(od -c "$dir/ringlist.txt" | tail -n 3)"
done
run "$dir"
grep -qF 'Jane Newcomer has been found in the ringlist.txt' <<<"$out" || fail "not found after sed: $out"

# A caller with accents, written by the BBS in code page 437, listed in a
# list saved as UTF-8: never found until the iconv line converts the list.
dir=$work/iconv
cp -r "$examples" "$dir"
awk 'NR == 2 { $0 = "Jos\202 N\243\244ez\r" } { print }' "$examples/node1/tribbs.sys" \
  >"$dir/node1/tribbs.sys"
printf 'Sysop\r\nJos\xc3\xa9 N\xc3\xba\xc3\xb1ez\r\n' >"$dir/ringlist.txt"
run "$dir"
grep -qF 'has NOT been found' <<<"$out" || fail "found before iconv: $out"
iconv_line=$(command_of "iconv -f UTF-8 -t CP437")
(cd "$dir" && eval "$iconv_line") || fail "$iconv_line failed"
run "$dir"
grep -qF 'has been found in the ringlist.txt' <<<"$out" || fail "not found after iconv: $out"

# The od line shows the flag as the README shows it, after the run above
# turned the bell on.
od_line=$(command_of "\$ od -A n -t x1 -j 115 -N 2 node1/node.dat")
shown=$(grep -A1 -m1 -F -- "    \$ $od_line" "$readme" | sed -n '2s/^    //p')
[ "$(cd "$dir" && eval "$od_line")" = "$shown" ] ||
  fail "$od_line shows $(cd "$dir" && eval "$od_line"), the README $shown"

# What the README says the service writes to the journal when it does not
# run list mode is what the program's after-write mode writes: for a drop
# file that is missing, for one not written since the run that last read it,
# and (not waited for here: ten seconds) for one that never settles.
dir=$work/service
cp -r "$examples" "$dir" && mkdir "$dir/run" || fail "no $dir"
after_write() {
  (cd "$dir" && TRIGGER_PATH=$1 RUNTIME_DIRECTORY=$dir/run setsid -w "$binary" --after-write node1.cfg \
    </dev/null 2>&1)
}
missing=$(after_write "$dir/node1/gone.sys")
after_write "$dir/node1/tribbs.sys" >/dev/null
unchanged=$(after_write "$dir/node1/tribbs.sys")
for message in "${missing#"nodebell: $dir/node1/gone.sys: "}" \
               "${unchanged#"nodebell: $dir/node1/tribbs.sys: "}"; do
  [ -n "$message" ] && [ "${message:0:9}" != nodebell: ] || fail "the mode wrote no note: $missing $unchanged"
  grep -qF -- "$message" "$readme" || fail "README.md does not quote the service's \"$message\""
done
grep -qF 'still changing after 10 s: not read, nothing to do until it is written again' "$readme" ||
  fail "README.md does not quote the line of a drop file that never settles"
grep -qF '": still changing after "' "$source/src/run/after_write.cpp" &&
  grep -qF '" s: not read, nothing to do until it is written again' "$source/src/run/after_write.cpp" &&
  grep -q 'kSettleBoundMilliseconds = 10000;' "$source/src/run/after_write.h" ||
  fail "the program's line of a drop file that never settles is not the README's"

echo "the README's sed, iconv and od lines run as written; it quotes the service's messages"
