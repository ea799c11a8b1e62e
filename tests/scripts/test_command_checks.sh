#!/usr/bin/env bash
# Checks of the test command, scripts/test.sh, through its own functions:
#
#   test_command_checks.sh CHECK SOURCE_DIR CMAKE SCRATCH
#
# empty      a stage whose build tree has no test fails, and counts nothing
# counts     a stage adds its passed and failed tests to the closing count,
#            and fails when a test fails
# summary    a stage that is a command of its own (the Windows stage) joins
#            the count by its summary line, and fails without one or with
#            one that counts no test
# command    a stage that is a command of its own joins the count by its last
#            summary line, and fails when the command fails, or prints no
#            summary
# skips      a test of a level this processor lacks counts as not run,
#            never as passed, whether ctest skipped it or a command stage
#            named it, and each stage names the levels with what of them ran
# times      each stage is timed from its header to the next one's, and the
#            times close the output, the whole run's last
# generator  a build tree made with another generator is configured afresh
# demo       the build stage builds the tests again in a tree that
#            scripts/demo.sh configured without them
set -euo pipefail
check=$1 source_dir=$2 cmake_command=$3 scratch=$4
PATH="$(dirname "$cmake_command"):$PATH"
rm -rf "$scratch"
mkdir -p "$scratch"

# shellcheck source=scripts/test.sh
source "$source_dir/scripts/test.sh"
jobs=2  # of ctest_stage

fail() {
  echo "FAIL: $*"
  exit 1
}

# fixture DIR COMMAND...: a CMake project whose tests are the commands given.
fixture() {
  local dir=$1 i=0
  shift
  mkdir -p "$dir"
  {
    echo 'cmake_minimum_required(VERSION 3.16)'
    echo 'project(fixture NONE)'
    echo 'enable_testing()'
    for command in "$@"; do
      echo "add_test(NAME test$i COMMAND $command)"
      i=$((i + 1))
    done
  } >"$dir/CMakeLists.txt"
}

case $check in
  empty)
    fixture "$scratch/source"
    cmake -S "$scratch/source" -B "$scratch/build" -G Ninja >/dev/null
    if ctest_stage Empty "$scratch/build" >"$scratch/log"; then
      cat "$scratch/log"
      fail "a stage that ran no test passed"
    fi
    grep -qx '== Empty: no test ran' "$scratch/log" || fail "no word of the missing tests"
    [ "$(closing_count)" = "all test runs: 0 passed, 0 failed" ] || fail "$(closing_count)"
    ;;
  counts)
    fixture "$scratch/green" true true
    fixture "$scratch/red" true false true
    cmake -S "$scratch/green" -B "$scratch/green-build" -G Ninja >/dev/null
    cmake -S "$scratch/red" -B "$scratch/red-build" -G Ninja >/dev/null
    ctest_stage Green "$scratch/green-build" >"$scratch/log" || fail "a green stage failed"
    if ctest_stage Red "$scratch/red-build" >>"$scratch/log"; then
      fail "a stage with a failing test passed"
    fi
    [ "$(closing_count)" = "all test runs: 4 passed, 1 failed" ] || fail "$(closing_count)"
    ;;
  summary)
    printf 'Windows unit tests: 7\n100%% tests passed, 0 tests failed out of 7\n' >"$scratch/green"
    printf '90%% tests passed, 1 tests failed out of 10\n' >"$scratch/red"
    printf 'nothing was built\n' >"$scratch/none"
    printf '100%% tests passed, 0 tests failed out of 0\n' >"$scratch/zero"
    count_summary Green "$scratch/green" >"$scratch/log" || fail "a summary was not taken"
    count_summary Red "$scratch/red" >>"$scratch/log" || fail "a summary was not taken"
    for empty in none zero; do
      if count_summary Empty "$scratch/$empty" >>"$scratch/log"; then
        fail "a stage output without tests ($empty) passed"
      fi
    done
    grep -qx '== Empty: no test ran' "$scratch/log" || fail "no word of the missing tests"
    [ "$(closing_count)" = "all test runs: 16 passed, 1 failed" ] || fail "$(closing_count)"
    ;;
  command)
    green() { echo "100% tests passed, 0 tests failed out of 2"; echo "0 not run"; }
    red() { echo "100% tests passed, 0 tests failed out of 3"; return 1; }
    silent() { echo "built"; }
    command_stage Green green >"$scratch/log" || fail "a green command failed its stage"
    if command_stage Red red >>"$scratch/log"; then fail "a failing command passed its stage"; fi
    if command_stage Silent silent >>"$scratch/log"; then
      fail "a command that ran no test passed its stage"
    fi
    grep -qx '== Silent: no test ran' "$scratch/log" || fail "no word of the missing tests"
    [ "$(closing_count)" = "all test runs: 5 passed, 0 failed" ] || fail "$(closing_count)"
    ;;
  skips)
    mkdir -p "$scratch/source"
    {
      echo 'cmake_minimum_required(VERSION 3.16)'
      echo 'project(fixture NONE)'
      echo 'enable_testing()'
      echo 'add_test(NAME Level/Scan.Lines/AVX2 COMMAND true)'
      echo 'add_test(NAME Level/Scan.Lines/AVX512 COMMAND sh -c "exit 77")'
      echo 'set_tests_properties(Level/Scan.Lines/AVX512 PROPERTIES SKIP_RETURN_CODE 77)'
      echo 'add_test(NAME Other.Test COMMAND true)'
    } >"$scratch/source/CMakeLists.txt"
    cmake -S "$scratch/source" -B "$scratch/build" -G Ninja >/dev/null
    ctest_stage Skips "$scratch/build" >"$scratch/log" || fail "a stage with a skipped test failed"
    [ "$(closing_count)" = "all test runs: 2 passed, 0 failed, 1 not run" ] ||
      fail "$(closing_count)"
    levels='== dispatch levels: AVX2 1 run; AVX512 0 run, 1 not run (not on this processor)'
    grep -qxF "$levels" "$scratch/log" || fail "no line of the levels: $(grep dispatch "$scratch/log")"
    # A command stage names what it could not run and leaves it out of its
    # count; its unit tests' report gives the levels.
    printf 'not run on this processor: Level/Scan.Lines/AVX512\n%s\n' \
      '100% tests passed, 0 tests failed out of 1' >"$scratch/command"
    count_summary Command "$scratch/command" || fail "a command stage's summary was not taken"
    [ "$(closing_count)" = "all test runs: 3 passed, 0 failed, 2 not run" ] ||
      fail "$(closing_count)"
    # So does the DOS stage with a case it cannot hold to the Linux program.
    printf 'not run: G8 (a generated folder): a known difference\n%s\n' \
      '100% tests passed, 0 tests failed out of 1' >"$scratch/command"
    count_summary Command "$scratch/command" || fail "the DOS stage's summary was not taken"
    [ "$(closing_count)" = "all test runs: 4 passed, 0 failed, 3 not run" ] ||
      fail "$(closing_count)"
    {
      echo '<testcase name="Lines/AVX2" status="run" result="completed" classname="Level/Scan" />'
      echo '<testcase name="Lines/AVX512" status="run" result="skipped" classname="Level/Scan">'
      echo '<testcase name="Other" status="run" result="completed" classname="Unit" />'
    } >"$scratch/report.xml"
    [ "$(report_levels "$scratch/report.xml")" = "$levels" ] ||
      fail "the report's levels: $(report_levels "$scratch/report.xml")"
    ;;
  times)
    [ -z "$(time_per_stage)" ] || fail "times before any stage: $(time_per_stage)"
    stage First >"$scratch/log"
    sleep 1
    stage Second >>"$scratch/log"
    [ "$(cat "$scratch/log")" = "$(printf '== First\n== Second')" ] || fail "headers: $(cat "$scratch/log")"
    times=$(time_per_stage)
    [[ $times =~ ^'== time per stage: First '([0-9]+)' s; Second '[0-9]+' s; all '[0-9]+' s'$ ]] ||
      fail "times: $times"
    [ "${BASH_REMATCH[1]}" -ge 1 ] || fail "the first stage took its second: $times"
    ;;
  generator)
    fixture "$scratch/source" true
    cmake -S "$scratch/source" -B "$scratch/build" -G "Unix Makefiles" >/dev/null
    (cd "$scratch/source" && configure "$scratch/build")
    grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$scratch/build/CMakeCache.txt" ||
      fail "the tree keeps its old generator"
    ;;
  demo)
    cd "$source_dir"
    cmake -S . -B "$scratch/build" -G Ninja -DNODEBELL_BUILD_TESTS=OFF \
      -DNODEBELL_BUILD_BENCH=OFF >/dev/null
    configure "$scratch/build" "${normal_options[@]}"
    for option in NODEBELL_BUILD_TESTS NODEBELL_BUILD_BENCH; do
      grep -qx "$option:BOOL=ON" "$scratch/build/CMakeCache.txt" || fail "$option stays off"
    done
    ;;
  *)
    fail "no check $check"
    ;;
esac
echo "ok: $check"
