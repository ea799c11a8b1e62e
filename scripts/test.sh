#!/usr/bin/env bash
# Installs what the tests need, configures, builds and runs every test: the
# normal build, the DOS build in DOSBox (held to the normal build's program),
# the Windows builds (64-bit and 32-bit) under Wine, the Linux
# builds for ARM (aarch64, armhf, armel) under qemu-user, then the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then a
# short run of every fuzz target. The last line counts the tests of every stage that ran.
#
# Each stage configures its build tree with every option that decides what it
# builds, so that an earlier configuration of the same tree (scripts/demo.sh
# turns the tests off in build/) changes nothing, and a stage that runs no
# test fails. To add a stage: configure, build, then ctest_stage (or, for a
# stage that is a command of its own, command_stage).
set -euo pipefail

jobs=$(nproc)
passed=0
failed=0
not_run=0
stage_name=""
stage_start=0
stage_times=""

# The options of the normal build and of the sanitizer build.
# Every build of the test command treats a warning in Nodebell's own code as
# an error, those of the scripts it runs too (NODEBELL_WERROR, exported in
# main).
# Both build the end-to-end tests, whose libvterm the test command installs:
# without it the configuration fails (NODEBELL_REQUIRE_E2E) rather than
# leave them out.
normal_options=(-DNODEBELL_BUILD_TESTS=ON -DNODEBELL_REQUIRE_E2E=ON -DNODEBELL_BUILD_BENCH=ON
                -DNODEBELL_BUILD_FUZZ=OFF -DNODEBELL_SANITIZE=OFF -DNODEBELL_STATIC=ON
                -DNODEBELL_WERROR=ON)
sanitize_options=(-DNODEBELL_BUILD_TESTS=ON -DNODEBELL_REQUIRE_E2E=ON -DNODEBELL_BUILD_BENCH=OFF
                  -DNODEBELL_BUILD_FUZZ=OFF -DNODEBELL_SANITIZE=ON -DNODEBELL_WERROR=ON)

# configure DIR OPTION...: configures the build tree DIR from this source tree
# with Ninja and the options given. A tree made with another generator is
# configured afresh.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}

# ctest_stage NAME DIR [CTEST OPTION...]: runs the tests of build tree DIR and
# adds them to the closing count. Fails when a test fails, and when the stage
# runs no test at all.
ctest_stage() {
  local name=$1 dir=$2
  shift 2
  local out status=0
  out=$(mktemp)
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "$@" 2>&1 |
    tee "$out" || status=$?
  count_summary "$name" "$out" || status=1
  dispatch_levels "$out"
  rm -f "$out"
  return "$status"
}

# count_summary NAME FILE: adds the last summary line of ctest's form in FILE
# ("N% tests passed, F tests failed out of T") to the closing count. A test
# that could not run on this processor counts as not run, never as passed:
# ctest counts those it lists as skipped ("  N - NAME (Skipped)") in T, a
# command stage names them ("not run on this processor: NAME") and leaves
# them out of T; the same for a case that the DOS stage cannot hold to the
# Linux program here ("not run: NAME (why)"). Fails when there is no
# summary, or it counts no test.
count_summary() {
  local name=$1 file=$2 summary total fails skipped named
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$' "$file" |
            tail -n 1 || true)
  total=${summary##* }
  if [ -z "$summary" ] || [ "$total" -eq 0 ]; then
    echo "== $name: no test ran"
    return 1
  fi
  fails=$(awk '{ print $4 }' <<<"$summary")
  skipped=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$file" || true)
  named=$(grep -cE '^not run( on this processor)?: ' "$file" || true)
  passed=$((passed + total - fails - skipped))
  failed=$((failed + fails))
  not_run=$((not_run + skipped + named))
}

# levels_line: from lines "LEVEL RESULT" (RESULT "skipped" for a test of a
# level this processor lacks), one line naming each processor level, in the
# order of their names, with how many of its tests ran and how many could
# not; nothing where there are none.
levels_line() {
  awk '
    !($1 in seen) { seen[$1] = 1; order[++count] = $1 }
    { if ($2 == "skipped") skipped[$1]++; else ran[$1]++ }
    END {
      if (count == 0) exit
      for (i = 2; i <= count; i++) {
        for (j = i; j > 1 && order[j - 1] > order[j]; j--) {
          swap = order[j]; order[j] = order[j - 1]; order[j - 1] = swap
        }
      }
      line = "== dispatch levels:"
      for (i = 1; i <= count; i++) {
        level = order[i]
        line = line (i > 1 ? ";" : "") " " level " " (ran[level] + 0) " run"
        if (skipped[level]) line = line ", " skipped[level] " not run (not on this processor)"
      }
      print line
    }'
}

# dispatch_levels FILE: the levels line of the tests named
# Level/SUITE.TEST/LEVEL in the ctest output FILE.
dispatch_levels() {
  sed -nE 's/.*Test +#[0-9]+: Level\/[^ ]*\/([A-Za-z0-9_]+) .*\*\*\*Skipped.*/\1 skipped/p; t
           s/.*Test +#[0-9]+: Level\/[^ ]*\/([A-Za-z0-9_]+) .*/\1 run/p' "$1" | levels_line
}

# report_levels REPORT: the same from the GoogleTest report of a command
# stage's unit tests, where there is one.
report_levels() {
  [ -f "$1" ] || return 0
  sed -nE 's/.*<testcase name="[^"]*\/([A-Za-z0-9_]+)".* result="([a-z]+)".* classname="Level\/.*/\1 \2/p' \
    "$1" | levels_line
}

# command_stage NAME COMMAND...: runs a stage that is a command of its own
# (the Windows stage, scripts/test-windows.sh; a Linux cross build,
# scripts/build-cross.sh TARGET --tests), whose last line, in ctest's form,
# joins the count.
command_stage() {
  local name=$1
  shift
  local out status=0
  out=$(mktemp)
  "$@" 2>&1 | tee "$out" || status=$?
  count_summary "$name" "$out" || status=1
  rm -f "$out"
  return "$status"
}

# stage NAME: announces the stage NAME and ends the one before it, whose
# time in seconds joins the times that the output closes with.
stage() {
  end_stage
  stage_name=$1
  stage_start=$SECONDS
  echo "== $1"
}

end_stage() {
  [ -n "$stage_name" ] || return 0
  stage_times+="${stage_times:+; }$stage_name $((SECONDS - stage_start)) s"
  stage_name=""
}

# time_per_stage: one line with the time each stage took, where one ran.
time_per_stage() {
  end_stage
  [ -z "$stage_times" ] || echo "== time per stage: $stage_times; all $SECONDS s"
}

closing_count() {
  local tail=""
  [ "$not_run" -eq 0 ] || tail=", $not_run not run"
  echo "all test runs: $passed passed, $failed failed$tail"
}

main() {
  cd "$(dirname "$0")/.."
  trap 'time_per_stage; closing_count' EXIT

  stage "Install what the tests need"
  scripts/install-deps.sh test
  # Everything the install tests use is installed now: a missing tool fails
  # its test instead of skipping it.
  export NODEBELL_REQUIRE_TOOLS=1
  export NODEBELL_WERROR=ON

  stage "Build and test"
  configure build "${normal_options[@]}"
  cmake --build build -j "$jobs"
  ctest_stage "Build and test" build

  stage "Build for DOS and test in DOSBox"
  command_stage "DOS in DOSBox" scripts/test-dos.sh

  stage "Build for 64-bit Windows and test under Wine"
  command_stage "64-bit Windows under Wine" scripts/test-windows.sh win64
  report_levels build-windows/tests/unit-tests.xml
  stage "Build for 32-bit Windows and test under 32-bit Wine"
  command_stage "32-bit Windows under Wine" scripts/test-windows.sh win32
  report_levels build-win32/unit-tests/tests/unit-tests.xml

  local target
  for target in aarch64 armhf armel; do
    stage "Build for Linux on $target and test under qemu"
    command_stage "Linux on $target under qemu" scripts/build-cross.sh "$target" --tests
    report_levels "build-$target/tests/unit-tests.xml"
  done

  stage "Build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
  # Any report stops the test that raised it. verify_asan_link_order=0 lets
  # the end-to-end tests preload libfaketime ahead of the sanitizer runtime.
  # This build uses the default compiler (g++): under clang's
  # AddressSanitizer runtime libfaketime recurses into clock_gettime at
  # start-up and hangs.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  configure build-sanitize "${sanitize_options[@]}"
  cmake --build build-sanitize -j "$jobs"
  ctest_stage "Sanitizers" build-sanitize

  stage "Fuzz every target briefly"
  scripts/fuzz.sh "${NODEBELL_FUZZ_SECONDS:-20}"
}

# Sourced (by the test of this command), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
