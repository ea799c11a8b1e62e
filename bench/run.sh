#!/usr/bin/env bash
# Whole-process benchmark of Nodebell in list mode.
#
# Lays out, in a scratch directory under /tmp, one node directory per caller
# list (1 thousand, 1 million and 10 million names, CR LF, the caller on the
# last line) and times, in one run and alternating the commands round-robin:
#   - nodebell in list mode with each list, against grep -F -i -c NAME and
#     wc -l on the same list;
#   - the 1-thousand run against /bin/true (the cost of starting a process);
# then the peak resident memory of nodebell with each list (/usr/bin/time -v).
#
# Every command runs with standard input and output on /dev/null and, since
# the script puts itself into a new session first, with no controlling
# terminal: nodebell then draws nothing and writes its final screen to
# standard output, so no terminal takes part in the figures.
#
# Usage: bench/run.sh [-b BINARY] [-o RESULTS] [-n RUNS_SCALE]
#   -b  the nodebell binary (default: build/nodebell)
#   -o  also write the results table to this file
#   -n  multiplies the number of runs (default 1: 301 / 41 / 15 runs of each
#       command for the three lists, 9 memory runs each)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
binary=""
results=""
scale=1
while getopts "b:o:n:" option; do
  case $option in
    b) binary=$OPTARG ;;
    o) results=$OPTARG ;;
    n) scale=$OPTARG ;;
    *) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
if [ -z "$binary" ]; then
  for candidate in "$root/build/nodebell"; do
    [ -x "$candidate" ] && { binary=$candidate; break; }
  done
fi
[ -n "$binary" ] && [ -x "$binary" ] || { echo "no nodebell binary; build first or pass -b" >&2; exit 2; }
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
[ -n "$results" ] && results=$(cd "$(dirname "$results")" && pwd)/$(basename "$results")
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 2; }

# No controlling terminal from here on: start again in a new session.
if [ -z "${NODEBELL_BENCH_DETACHED:-}" ]; then
  args=(-b "$binary" -n "$scale")
  [ -n "$results" ] && args+=(-o "$results")
  NODEBELL_BENCH_DETACHED=1 exec setsid -w bash "$0" "${args[@]}" </dev/null
fi
if (exec 3</dev/tty) 2>/dev/null; then
  echo "still attached to a terminal; cannot measure without one" >&2
  exit 2
fi

scratch=$(mktemp -d /tmp/nodebell-bench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

caller="John Q Public"
sizes=(1k 1M 10M)
declare -A lines=([1k]=1000 [1M]=1000000 [10M]=10000000)
declare -A runs=([1k]=$((301 * scale)) [1M]=$((41 * scale)) [10M]=$((15 * scale)))
memory_runs=$((9 * scale))

# ---- The node directories ------------------------------------------------

# One name a line, CR LF: first name, surname and a number, about 20 bytes
# with the line end; the caller, in other letter case and with blanks round
# it, on the last line.
make_list() {
  awk -v count="$1" -v last="  JOHN q public " 'BEGIN {
    split("Mary James Linda Robert Patricia Michael Barbara William Susan David " \
          "Jessica Richard Sarah Joseph Karen Thomas Nancy Charles Lisa Daniel", first, " ")
    split("Smith Johnson Williams Brown Jones Garcia Miller Davis Rodriguez " \
          "Martinez Hernandez Lopez Gonzalez Wilson Anderson Taylor Moore Lee", sur, " ")
    for (i = 1; i < count; i++)
      printf "%s %s %d\r\n", first[i % 20 + 1], sur[int(i / 20) % 18 + 1], i
    printf "%s\r\n", last
  }'
}

make_node() {
  local dir=$scratch/$1
  mkdir -p "$dir/node1"
  printf 'Nodebell benchmark\r\nnode 1\r\nnode1/\r\nNO\r\n' >"$dir/node1.cfg"
  {
    printf '1\r\n%s\r\nAnytown, USA\r\n1\r\n555-1234\r\n555-5678\r\n01-01-1990\r\n' "$caller"
    printf 'ANSI\r\n\r\n\r\n\r\n100\r\n\r\n45\r\n\r\n\r\n\r\n\r\nJQP\r\n'
  } >"$dir/node1/tribbs.sys"
  head -c 256 /dev/zero >"$dir/node1/node.dat"
  make_list "${lines[$1]}" >"$dir/ringlist.txt"
}

for size in "${sizes[@]}"; do make_node "$size"; done

# The commands, each run from its node directory as its own process.
run_nodebell() { (cd "$scratch/$1" && exec "$binary" node1.cfg </dev/null >/dev/null 2>&1); }
run_grep() { (cd "$scratch/$1" && exec grep -F -i -c "$caller" ringlist.txt </dev/null >/dev/null 2>&1) || true; }
run_wc() { (cd "$scratch/$1" && exec wc -l ringlist.txt </dev/null >/dev/null 2>&1); }
run_true() { (cd "$scratch/$1" && exec /bin/true </dev/null >/dev/null 2>&1); }

# Every run must do the real work: the caller is found and the bell set.
for size in "${sizes[@]}"; do
  run_nodebell "$size"
  flag=$(od -An -t d2 -j 115 -N 2 "$scratch/$size/node1/node.dat" | tr -d ' ')
  found=$(cd "$scratch/$size" && grep -F -i -c "$caller" ringlist.txt)
  if [ "$flag" != 1 ] || [ "$found" != 1 ]; then
    echo "list $size: bell flag $flag, grep count $found; the setup is wrong" >&2
    exit 1
  fi
done

# ---- Timing ----------------------------------------------------------------

declare -A samples  # "command size" -> microseconds, one a line

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# Runs the named commands round-robin, RUNS times each, after one warm-up
# round that also brings the list into the page cache.
measure() {
  local size=$1 count=$2
  shift 2
  local name i start end
  for name in "$@"; do "run_$name" "$size"; done
  for ((i = 0; i < count; i++)); do
    for name in "$@"; do
      start=${EPOCHREALTIME/./}
      "run_$name" "$size"
      end=${EPOCHREALTIME/./}
      samples["$name $size"]+="$((end - start))"$'\n'
    done
  done
}

# "median min max" of numbers one a line.
summary() {
  sort -n | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}

measure 1k "${runs[1k]}" nodebell grep wc true
measure 1M "${runs[1M]}" nodebell grep wc
measure 10M "${runs[10M]}" nodebell grep wc

declare -A memory
for size in "${sizes[@]}"; do
  for ((i = 0; i < memory_runs; i++)); do
    (cd "$scratch/$size" &&
      exec /usr/bin/time -v -o "$scratch/time.txt" "$binary" node1.cfg </dev/null >/dev/null 2>&1)
    memory[$size]+="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$scratch/time.txt")"$'\n'
  done
done

# ---- Report ----------------------------------------------------------------

median_of() { printf '%s' "${samples[$1]}" | summary | awk '{ print $1 }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

report() {
  local size name stats median low high kind
  kind=static
  if readelf -l "$binary" 2>/dev/null | grep -q 'program interpreter'; then
    kind="dynamic ($(readelf -d "$binary" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | paste -sd ' '))"
  fi
  echo "Nodebell whole-process benchmark (bench/run.sh)"
  echo
  echo "date:    $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) CPUs, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
       "Linux $(uname -r)"
  echo "binary:  nodebell, $kind, $(stat -c %s "$binary") bytes"
  echo "tools:   $(grep --version | head -1), $(wc --version | head -1), LC_ALL=C"
  echo "runs:    ${runs[1k]} (1k), ${runs[1M]} (1M), ${runs[10M]} (10M) of each command," \
       "alternating; $memory_runs memory runs per list"
  echo "         no terminal: stdin and stdout /dev/null, no controlling terminal"
  echo
  echo "Wall time per run, milliseconds"
  echo
  printf '%-5s %-11s %-20s %10s %10s %10s\n' list size command median min max
  for size in "${sizes[@]}"; do
    local bytes=$(stat -c %s "$scratch/$size/ringlist.txt")
    local label=$(awk -v b="$bytes" 'BEGIN { if (b < 1048576) printf "%.1f KiB", b / 1024;
                                            else printf "%.1f MiB", b / 1048576 }')
    for name in nodebell grep wc true; do
      [ -n "${samples[$name $size]:-}" ] || continue
      read -r median low high < <(printf '%s' "${samples[$name $size]}" | summary)
      case $name in
        nodebell) kind="nodebell NODE1.CFG" ;;
        grep) kind="grep -F -i -c NAME" ;;
        wc) kind="wc -l" ;;
        true) kind="/bin/true" ;;
      esac
      printf '%-5s %-11s %-20s %10s %10s %10s\n' "$size" "$label" "$kind" \
        "$(ms "$median")" "$(ms "$low")" "$(ms "$high")"
    done
  done
  echo
  echo "Ratios of the medians (goal in brackets)"
  echo
  for size in "${sizes[@]}"; do
    local n=$(median_of "nodebell $size")
    printf '%-5s nodebell / grep -F -i -c  %6s   nodebell / wc -l  %6s\n' "$size" \
      "$(ratio "$n" "$(median_of "grep $size")")" "$(ratio "$n" "$(median_of "wc $size")")"
  done
  echo "      (10M: at most 1.00 against grep, at most 1.50 against wc -l)"
  echo "1k    nodebell / /bin/true      $(ratio "$(median_of "nodebell 1k")" "$(median_of "true 1k")")   (at most 3.00)"
  echo
  echo "Peak resident memory of nodebell, KiB (/usr/bin/time -v)"
  echo
  printf '%-5s %10s %10s %10s\n' list median min max
  for size in "${sizes[@]}"; do
    read -r median low high < <(printf '%s' "${memory[$size]}" | summary)
    printf '%-5s %10s %10s %10s\n' "$size" "$median" "$low" "$high"
  done
  echo "      (goal: the same within 10 % for the three lists, under 4096 KiB)"
}

if [ -n "$results" ]; then
  report | tee "$results"
else
  report
fi
