#!/usr/bin/env bash
# The DOS program's time and memory in DOSBox, beside the Linux program on
# DOSBox's host:
#
#   bench/dosbox.sh [ROUNDS]
#
# Times NODEBELL.EXE (build-dos/NODEBELL.EXE, scripts/build-dos.sh) in list
# mode on the example node (examples/) and on a list of 1,000 names with
# the caller last, at cycles=fixed 3000 (about a fast 386) and at
# cycles=max, each ROUNDS times in a row (20 by default) between two reads
# of the BIOS's tick count (TICKS.COM: DOSBox's emulated clock, 55 ms a
# tick), and an empty program ten times as often for the cost of starting one
# from a batch file; then reads the conventional memory the program takes
# while it runs (the memory blocks it owns, noted by the tests' key feeder
# while its fatal-error report waits for the key). The Linux program
# (build/nodebell) runs on the same folders, the two alternated, timed by
# the shell clock around each run. Prints the figures; nothing is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-20}
exe=build-dos/NODEBELL.EXE
linux=build/nodebell
[ -f "$exe" ] || { echo "bench/dosbox.sh: no $exe (scripts/build-dos.sh builds it)" >&2; exit 1; }
[ -x "$linux" ] || { echo "bench/dosbox.sh: no $linux (cmake --build build)" >&2; exit 1; }
tests/dosbox/build-tools.sh build-dosbox/tools

work=$PWD/build-dosbox/bench
rm -rf "$work"
drive=$work/c
mkdir -p "$drive"
cp "$exe" build-dosbox/tools/*.COM "$drive/"
# The example node, and the same with 1,000 names: 996 others before the
# example's own list, so that the run ends as on the example.
cp -r examples "$drive/EXAMPLE"
cp -r examples "$drive/LIST1K"
names=$(grep -c '' examples/ringlist.txt)
{
  for i in $(seq 1 $((1000 - names))); do printf 'Caller Number %d\r\n' "$i"; done
  cat examples/ringlist.txt
} >"$drive/LIST1K/ringlist.txt"
# A folder whose drop file is missing: the report waits for its key.
cp -r examples "$drive/FAIL"
rm "$drive/FAIL/node1/tribbs.sys"

{
  printf '@ECHO OFF\r\n'
  # Untimed runs first: at cycles=max DOSBox raises its speed over the
  # first seconds.
  printf 'CD \\EXAMPLE\r\n'
  for _ in $(seq "$rounds"); do printf 'C:\\NODEBELL.EXE node1.cfg\r\n'; done
  for folder in EXAMPLE LIST1K; do
    printf 'CD \\%s\r\nC:\\TICKS C:\\%s0.TXT\r\n' "$folder" "$folder"
    for _ in $(seq "$rounds"); do printf 'C:\\NODEBELL.EXE node1.cfg\r\n'; done
    printf 'C:\\TICKS C:\\%s1.TXT\r\n' "$folder"
  done
  # An empty program: SETCLOCK without its words ends at once.
  printf 'C:\\TICKS C:\\EMPTY0.TXT\r\n'
  for _ in $(seq $((rounds * 10))); do printf 'C:\\SETCLOCK\r\n'; done
  printf 'C:\\TICKS C:\\EMPTY1.TXT\r\n'
  printf 'CD \\FAIL\r\nC:\\KEYFEED 9\r\nC:\\NODEBELL.EXE node1.cfg\r\nC:\\MEMDUMP C:\\BLOCKS.TXT\r\n'
  printf 'C:\\KEYFEED 0\r\nMEM >C:\\MEM.TXT\r\n'
} >"$drive/RUN.BAT"

# ms_per_run NAME [RUNS]: the milliseconds of one run, from the ticks around
# the rounds.
ms_per_run() {
  local t0 t1
  t0=$(tr -d '\r' <"$drive/${1}0.TXT")
  t1=$(tr -d '\r' <"$drive/${1}1.TXT")
  awk -v a="$t0" -v b="$t1" -v n="${2:-$rounds}" 'BEGIN { printf "%.1f", (b - a) * 65536000 / 1193180 / n }'
}

echo "NODEBELL.EXE in DOSBox ($(dosbox -version 2>/dev/null | grep -m1 -o 'version [0-9.a-z-]*' || echo dosbox)), $rounds runs in a row each, ms per run of emulated time (a tick is 55 ms):"
printf '%-16s %12s %12s %14s\n' cycles example 1k-names empty-program
for cycles in "fixed 3000" max; do
  printf '[sdl]\noutput=surface\n[cpu]\ncore=auto\ncycles=%s\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\nmount c "%s"\nc:\ncall C:\\RUN.BAT\nexit\n' \
    "$cycles" "$drive" >"$work/dosbox.conf"
  start=$(date +%s.%N)
  HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -exit \
    >"$work/dosbox.log" 2>&1
  end=$(date +%s.%N)
  printf '%-16s %12s %12s %14s   (DOSBox ran %.1f s)\n' "cycles=$cycles" "$(ms_per_run EXAMPLE)" \
    "$(ms_per_run LIST1K)" "$(ms_per_run EMPTY $((rounds * 10)))" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')"
done

echo
echo "Conventional memory while it runs (its memory blocks as DOS lists them while the report waits for the key):"
tr -d '\r' <"$drive/BLOCKS.TXT" | awk '
  NR == 1 { next }
  { owner[NR] = $1; size[NR] = $2 }
  END {
    # The program that waits is the owner of the last block but the free
    # one at the end; its program segment prefix follows its block header.
    for (i = NR; i > 1; i--) if (owner[i] != "0000") { program = owner[i]; break }
    for (i = 2; i <= NR; i++) if (owner[i] == program) {
      total += size[i] + 1
      printf "  block of %6d bytes (owner %s)\n", size[i] * 16, owner[i]
    }
    printf "  in all %d bytes, %.1f KiB, with the block headers\n", total * 16, total * 16 / 1024
  }'
grep -i 'conventional' "$drive/MEM.TXT" | sed 's/^ */  after it ended: /'

echo
echo "The Linux program ($linux) on DOSBox's host, the same folders, alternated, $((rounds * 10)) runs each:"
for folder in EXAMPLE LIST1K; do
  rm -rf "$work/linux-$folder"
  cp -r "$drive/$folder" "$work/linux-$folder"
done
declare -A total=([EXAMPLE]=0 [LIST1K]=0)
for _ in $(seq $((rounds * 10))); do
  for folder in EXAMPLE LIST1K; do
    start=$(date +%s%N)
    (cd "$work/linux-$folder" && "$OLDPWD/$linux" node1.cfg >/dev/null 2>&1 </dev/null)
    end=$(date +%s%N)
    total[$folder]=$((total[$folder] + end - start))
  done
done
for folder in EXAMPLE LIST1K; do
  awk -v t="${total[$folder]}" -v n=$((rounds * 10)) -v f="$folder" \
    'BEGIN { printf "  %-8s %.3f ms per run, fork and exec of a subshell included\n", f, t / n / 1e6 }'
done
