#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ and runs every one of them at the
# same time for the given number of seconds (default 30), each on a scratch
# copy of its seed corpus under fuzz/corpus-run/, where what it learns is kept
# for the next run. Prints each target's execution count; exits non-zero when
# any target finds a crash, a leak or a hang (the input is left beside its log
# as fuzz/corpus-run/<target>-crash-*).
#
#   scripts/fuzz.sh            30 seconds each
#   scripts/fuzz.sh 600        ten minutes each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${NODEBELL_FUZZ_BUILD:-build-fuzz}
run=fuzz/corpus-run

targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done

# The sanitizer runtimes cannot be linked statically.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DNODEBELL_BUILD_FUZZ=ON \
  -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF -DNODEBELL_STATIC=OFF \
  -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$run/$target"
  cp -n fuzz/corpus/"$target"/* "$run/$target"/
  "$build/fuzz/fuzz_$target" "$run/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/$target-" \
    >"$run/$target.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; failed=1; fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$target.log" | tail -1)
  printf '%-16s %-6s %12s executions in %ss\n' "$target" "$result" "${executions:-?}" "$seconds"
  if [ "$result" = FAILED ]; then tail -n 40 "$run/$target.log"; fi
done
exit "$failed"
