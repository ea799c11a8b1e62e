# The verdicts of the shell checks (tests/install, tests/systemd), sourced:
# exit 0 passed, 1 failed, 77 skipped. With NODEBELL_REQUIRE_TOOLS=1 (the
# test command sets it, having installed them) a missing tool is a failure,
# not a skip.
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*" >&2; exit 77; }
need() {
  command -v "$1" >/dev/null && return
  [ "${NODEBELL_REQUIRE_TOOLS:-0}" = 1 ] && fail "$1 is not installed"
  skip "$1 is not installed"
}
