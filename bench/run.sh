#!/usr/bin/env bash
# Whole-process benchmark of Nodebell in list mode, against what the machine
# can do at all.
#
# Lays out, in a scratch directory under /tmp, one node directory per caller
# list (1 thousand, 1 million and 10 million names, CR LF, the caller on the
# last line; the long lists also once more as read back from disk, see
# below) and times, in one run, alternating the commands in a new random
# order each round:
#   - nodebell in list mode on each list, against `wc -l` and
#     `cat LIST >/dev/null` on the same list (and `grep -F -i -c NAME`);
#   - the 1-thousand run against /bin/true and against a static do-nothing
#     program (`int main(){return 0;}`, built here with -O2 -static);
# then the peak resident memory (/usr/bin/time -f %M) of nodebell on each
# list, of /bin/true and of the do-nothing program; and last the processor
# levels of the bulk reading side by side on the 10-million list, as
# written and as read back, in one process (bench/scan_levels.cpp: list
# mode's scan of the list at each level this processor runs, alternated in
# a new random order each round).
#
# The kernel's copy of a cached file into a process, which every command
# here pays, costs several times more where the file's pages were cached 4
# KiB at a time (as its writer wrote them: awk writes 4 KiB pieces) than
# where they were read back from disk in large folios. The 1- and
# 10-million lists are measured both ways: as written, and a copy whose
# pages were dropped from the cache (synced, then dd iflag=nocache) and
# read back once.
#
# Each nodebell binary is measured in the same rounds: by default the two a
# user gets, the default build (static) and the Debian package's build
# (dynamic), both built here under build-bench/; -b names others instead.
#
# Every command runs with standard input and output on /dev/null and, since
# the script puts itself into a new session first, with no controlling
# terminal: nodebell then draws nothing and writes its final screen to
# standard output, so no terminal takes part. The peers run with LC_ALL=C.
#
# Usage: bench/run.sh [-b [LABEL=]BINARY]... [-l LEVELS] [-o RESULTS] [-n RUNS_SCALE]
#   -b  a nodebell binary to measure, named LABEL in the report (repeatable;
#       default: build both, "static" and "package")
#   -l  the scan-levels program (default: built with the default build; with
#       -b, the levels are measured only where -l names it)
#   -o  also write the report to this file
#   -n  multiplies the number of rounds (default 1: 301 / 41 / 15 rounds for
#       the three lists, as many for the two read back, 15 memory runs of
#       each command)
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
binaries=()
levels_program=""
results=""
scale=1
while getopts "b:l:o:n:" option; do
  case $option in
    b) binaries+=("$OPTARG") ;;
    l) levels_program=$OPTARG ;;
    o) results=$OPTARG ;;
    n) scale=$OPTARG ;;
    *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package: time)" >&2; exit 2; }
[ -n "$results" ] && results=$(cd "$(dirname "$results")" && pwd)/$(basename "$results")

# The two builds a user gets: the default one, and the Debian package's
# (the options and Debian's build flags of scripts/package.sh, stripped as
# installed).
if [ ${#binaries[@]} -eq 0 ] && [ -z "${NODEBELL_BENCH_DETACHED:-}" ]; then
  build() {
    local dir=$root/build-bench/$1 target=$2
    shift 2
    cmake -S "$root" -B "$dir" -G Ninja -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF \
      "$@" >/dev/null
    cmake --build "$dir" --target "$target" >/dev/null
  }
  echo "building the default and the package's nodebell, and the scan-levels program," \
    "under build-bench/" >&2
  build default nodebell
  binaries+=("static=$root/build-bench/default/nodebell")
  build levels nodebell_scan_levels -DNODEBELL_BUILD_BENCH=ON
  levels_program=$root/build-bench/levels/bench/nodebell_scan_levels
  command -v dpkg-buildflags >/dev/null || { echo "dpkg-buildflags is missing (dpkg-dev)" >&2; exit 2; }
  (
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    build package nodebell -DCMAKE_BUILD_TYPE=Release -DNODEBELL_STATIC=OFF \
      -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
  )
  strip --remove-section=.comment --remove-section=.note --strip-unneeded \
    -o "$root/build-bench/package/nodebell.installed" "$root/build-bench/package/nodebell"
  binaries+=("package=$root/build-bench/package/nodebell.installed")
fi
labels=()
for i in "${!binaries[@]}"; do
  b=${binaries[$i]}
  label="nodebell $((i + 1))"
  case $b in *=*) label=${b%%=*}; b=${b#*=} ;; esac
  [ -x "$b" ] || { echo "no nodebell binary at $b" >&2; exit 2; }
  labels[$i]=$label
  binaries[$i]=$(cd "$(dirname "$b")" && pwd)/$(basename "$b")
done
if [ -n "$levels_program" ]; then
  [ -x "$levels_program" ] || { echo "no scan-levels program at $levels_program" >&2; exit 2; }
  levels_program=$(cd "$(dirname "$levels_program")" && pwd)/$(basename "$levels_program")
fi

# No controlling terminal from here on: start again in a new session.
if [ -z "${NODEBELL_BENCH_DETACHED:-}" ]; then
  args=(-n "$scale")
  for i in "${!binaries[@]}"; do args+=(-b "${labels[$i]}=${binaries[$i]}"); done
  [ -n "$results" ] && args+=(-o "$results")
  [ -n "$levels_program" ] && args+=(-l "$levels_program")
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
# The long lists once more, read back from disk: 1Mr and 10Mr.
timed=(1k 1M 10M 1Mr 10Mr)
declare -A lines=([1k]=1000 [1M]=1000000 [10M]=10000000)
declare -A rounds=([1k]=$((301 * scale)) [1M]=$((41 * scale)) [10M]=$((15 * scale))
                   [1Mr]=$((41 * scale)) [10Mr]=$((15 * scale)))
memory_runs=$((15 * scale))

# The do-nothing program: what starting a process costs at the least.
compiler=$(command -v cc || command -v gcc || command -v c++ || true)
[ -n "$compiler" ] || { echo "no C compiler for the do-nothing program" >&2; exit 2; }
printf 'int main(){return 0;}\n' >"$scratch/nothing.c"
"$compiler" -O2 -static -o "$scratch/nothing.linked" "$scratch/nothing.c"

# The programs built here run from copies, as an installation copies them:
# a program just written by the linker starts measurably slower from the
# page cache (about 30 us a run on the machine of bench/results.txt) than
# the same bytes copied.
cp "$scratch/nothing.linked" "$scratch/nothing"
copies=()
for i in "${!binaries[@]}"; do
  cp "${binaries[$i]}" "$scratch/nodebell-$i"
  copies+=("$scratch/nodebell-$i")
done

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

# A copy of a long list's node whose list is in the page cache as read from
# disk: written out, dropped from the cache, read once.
read_back() {
  cp -r "$scratch/$1" "$scratch/$2"
  sync "$scratch/$2/ringlist.txt"
  dd if="$scratch/$2/ringlist.txt" iflag=nocache count=0 status=none
  cat "$scratch/$2/ringlist.txt" >/dev/null
}
read_back 1M 1Mr
read_back 10M 10Mr

# The commands, each run from its node directory as its own process, after
# the words of an optional prefix (the memory runs put /usr/bin/time there);
# nodebell number i is the i-th binary.
run_command() {
  local name=$1 size=$2
  shift 2
  cd "$scratch/$size" || exit 1
  case $name in
    nodebell*) exec "$@" "${copies[${name#nodebell}]}" node1.cfg ;;
    wc) exec "$@" wc -l ringlist.txt ;;
    cat) exec "$@" cat ringlist.txt ;;
    grep) exec "$@" grep -F -i -c "$caller" ringlist.txt ;;
    true) exec "$@" /bin/true ;;
    nothing) exec "$@" "$scratch/nothing" ;;
  esac
}
run() { (run_command "$@" </dev/null >/dev/null 2>&1) || true; }

nodebells=()
for i in "${!binaries[@]}"; do nodebells+=("nodebell$i"); done

# Every run must do the real work: the caller is found and the bell set.
for size in "${timed[@]}"; do
  for name in "${nodebells[@]}"; do
    head -c 256 /dev/zero >"$scratch/$size/node1/node.dat"
    run "$name" "$size"
    flag=$(od -An -t d2 -j 115 -N 2 "$scratch/$size/node1/node.dat" | tr -d ' ')
    found=$(cd "$scratch/$size" && grep -F -i -c "$caller" ringlist.txt)
    if [ "$flag" != 1 ] || [ "$found" != 1 ]; then
      echo "list $size, $name: bell flag $flag, grep count $found; the setup is wrong" >&2
      exit 1
    fi
  done
done

# ---- Timing ----------------------------------------------------------------

declare -A samples  # "command size" -> microseconds, one a line, in round order

# Runs the named commands ROUNDS times each, after one warm-up round that
# also brings the list into the page cache, in a new order each round (a
# seeded shuffle), so that each command follows each other one as often on
# the average. Turning the order by one each round would keep who follows
# whom: the command run after grep on the long list always ran some 4 %
# slower than the same binary run after another nodebell, slowed by what
# grep leaves behind (in the caches, or the processor's clock).
RANDOM=1224
measure() {
  local size=$1 count=$2
  shift 2
  local names=("$@") order name i j k start end
  for name in "${names[@]}"; do run "$name" "$size"; done
  for ((i = 0; i < count; i++)); do
    order=("${names[@]}")
    for ((j = ${#order[@]} - 1; j > 0; j--)); do
      k=$((RANDOM % (j + 1)))
      name=${order[j]}
      order[j]=${order[k]}
      order[k]=$name
    done
    for name in "${order[@]}"; do
      start=${EPOCHREALTIME/./}
      run "$name" "$size"
      end=${EPOCHREALTIME/./}
      samples["$name $size"]+="$((end - start))"$'\n'
    done
  done
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
measure 1k "${rounds[1k]}" "${nodebells[@]}" wc cat grep true nothing
measure 1M "${rounds[1M]}" "${nodebells[@]}" wc cat grep
measure 10M "${rounds[10M]}" "${nodebells[@]}" wc cat grep
measure 1Mr "${rounds[1Mr]}" "${nodebells[@]}" wc cat
measure 10Mr "${rounds[10Mr]}" "${nodebells[@]}" wc cat

declare -A memory  # "command size" -> KiB, one a line
for ((i = 0; i < memory_runs; i++)); do
  for size in "${sizes[@]}"; do
    for name in "${nodebells[@]}" true nothing; do
      case $name in true | nothing) [ "$size" = 1k ] || continue ;; esac
      run "$name" "$size" /usr/bin/time -f %M -o "$scratch/kib"
      memory["$name $size"]+="$(tail -1 "$scratch/kib")"$'\n'
    done
  done
done
# The processor levels, side by side on the long list in both states.
declare -A level_tables  # size -> the scan-levels program's table
if [ -n "$levels_program" ]; then
  for size in 10M 10Mr; do
    level_tables[$size]=$("$levels_program" -n "${rounds[$size]}" "$scratch/$size")
  done
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# ---- Report ----------------------------------------------------------------

# "median min max" of numbers one a line.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    print m, v[1], v[NR] }'
}
# The ratios A/B of the runs of one round, one a line.
round_ratios() {
  paste <(printf '%s' "${samples[$1]}") <(printf '%s' "${samples[$2]}") |
    awk '{ printf "%.6f\n", $1 / $2 }'
}
ms() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1000 }'; }

link_kind() {
  if readelf -l "$1" 2>/dev/null | grep -q 'program interpreter'; then
    echo "dynamic ($(readelf -d "$1" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | paste -sd ' '))"
  else
    echo static
  fi
}
label() {
  case $1 in
    nodebell*) echo "${labels[${1#nodebell}]}" ;;
    wc) echo "wc -l" ;;
    cat) echo "cat LIST" ;;
    grep) echo "grep -F -i -c NAME" ;;
    true) echo "/bin/true" ;;
    nothing) echo "do-nothing" ;;
  esac
}

report() {
  local size name median low high i
  echo "Nodebell whole-process benchmark (bench/run.sh)"
  echo
  echo "date:     $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine:  $(nproc --all) CPUs (this run on $(nproc) of them)," \
       "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)," \
       "$(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)," \
       "Linux $(uname -r)"
  echo "load:     $load_before before, $load_after after (1, 5, 15 minutes)"
  for i in "${!binaries[@]}"; do
    printf '%-9s %s\n' "${labels[$i]}:" "$(link_kind "${binaries[$i]}"), $(stat -c %s "${binaries[$i]}") bytes, ${binaries[$i]#"$root"/}"
  done
  echo "peers:    $(wc --version | head -1), $(grep --version | head -1), LC_ALL=C;" \
       "do-nothing: $("$compiler" --version | head -1) -O2 -static"
  echo "rounds:   ${rounds[1k]} (1k), ${rounds[1M]} (1M), ${rounds[10M]} (10M), the same for" \
       "the lists read back; commands in a new random order each round; $memory_runs memory" \
       "runs of each"
  echo "          warm page cache: 1M and 10M as written (4 KiB at a time), 1Mr and 10Mr as" \
       "read back from disk; programs built here run from copies;" \
       "no terminal: stdin and stdout /dev/null, no controlling terminal"
  echo
  echo "Wall time per run, fork and exec included, milliseconds"
  echo
  printf '%-5s %-11s %-20s %10s %10s %10s\n' list size command median min max
  for size in "${timed[@]}"; do
    local bytes label
    bytes=$(stat -c %s "$scratch/$size/ringlist.txt")
    label=$(awk -v b="$bytes" 'BEGIN { if (b < 1048576) printf "%.1f KiB", b / 1024;
                                       else printf "%.1f MiB", b / 1048576 }')
    for name in "${nodebells[@]}" wc cat grep true nothing; do
      [ -n "${samples[$name $size]:-}" ] || continue
      read -r median low high < <(printf '%s' "${samples[$name $size]}" | summary)
      printf '%-5s %-11s %-20s %10s %10s %10s\n' "$size" "$label" "$(label "$name")" \
        "$(ms "$median")" "$(ms "$low")" "$(ms "$high")"
    done
  done
  echo
  echo "Ratios: the median, min and max of the ratio within each round"
  echo
  printf '%-36s %-12s %8s %8s %8s\n' figure binary median min max
  row() {
    local figure=$1 peer=$2 size=$3 goal=$4
    for name in "${nodebells[@]}"; do
      read -r median low high < <(round_ratios "$name $size" "$peer $size" | summary)
      printf '%-36s %-12s %8.2f %8.2f %8.2f   (goal: at most %s)\n' "$figure" "$(label "$name")" \
        "$median" "$low" "$high" "$goal"
    done
  }
  row "list mode 10M / wc -l" wc 10M 1.0
  row "list mode 10M / cat LIST" cat 10M 1.5
  row "list mode 1M / wc -l" wc 1M 1.0
  row "list mode 1M / cat LIST" cat 1M 1.5
  row "list mode 10Mr / wc -l" wc 10Mr 1.0
  row "list mode 10Mr / cat LIST" cat 10Mr 1.5
  row "list mode 1Mr / wc -l" wc 1Mr 1.0
  row "list mode 1Mr / cat LIST" cat 1Mr 1.5
  row "list mode 10M / grep -F -i -c" grep 10M 1.0
  row "tiny run (1k) / /bin/true" true 1k 1.0
  row "tiny run (1k) / do-nothing" nothing 1k 1.4
  echo
  echo "Peak resident memory, KiB (/usr/bin/time -f %M)"
  echo
  printf '%-20s %-5s %8s %8s %8s\n' command list median min max
  for name in "${nodebells[@]}" true nothing; do
    for size in "${sizes[@]}"; do
      [ -n "${memory[$name $size]:-}" ] || continue
      read -r median low high < <(printf '%s' "${memory[$name $size]}" | summary)
      printf '%-20s %-5s %8s %8s %8s\n' "$(label "$name")" "$size" "$median" "$low" "$high"
    done
  done
  echo "(goal: flat in the list's size, and at most 1536 KiB, 1.5 MiB, for the static build)"
  [ -n "$levels_program" ] || return 0
  echo
  echo "Processor levels of the bulk reading, in one process ($(basename "$levels_program")):"
  echo "list mode's scan of the list (read 128 KiB at a time) at each level this processor"
  echo "runs, milliseconds, and the ratio to the SSE2 level within each round"
  for size in 10M 10Mr; do
    echo
    echo "list $size, ${rounds[$size]} rounds"
    echo "${level_tables[$size]}"
  done
  echo "(goal: portable at most 1.5 x SSE2 on the 10M list)"
}

if [ -n "$results" ]; then
  report | tee "$results"
else
  report
fi
