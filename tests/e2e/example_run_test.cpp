// The example node under examples/, which the demo command runs: list mode
// with a caller who is in the list.
#include <gtest/gtest.h>

#include <filesystem>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

#ifndef NODEBELL_EXAMPLES_DIR
#error "NODEBELL_EXAMPLES_DIR must name the examples directory"
#endif

namespace nodebell::e2e {
namespace {

// Line `number` (from 1) of a text of CR LF lines.
std::string LineOf(const std::string& text, int number) {
  const std::string lines = FirstLines(text, number);
  const std::string previous = FirstLines(text, number - 1);
  std::string line = lines.substr(previous.size());
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
    line.resize(line.size() - 2);
  return line;
}

TEST(ExampleNode, ListModeFindsTheCallerAndTurnsTheBellOn) {
  TempDir dir;
  std::filesystem::copy(NODEBELL_EXAMPLES_DIR, dir.Path(),
                        std::filesystem::copy_options::recursive);
  const std::string nodeBefore = dir.Read("node1/node.dat");
  const std::string callerName = LineOf(dir.Read("node1/tribbs.sys"), 2);

  const TerminalRun run = RunInTerminal(OptionsIn(dir, {"node1.cfg"}));
  ExpectOrderlyEnd(run, 0);
  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  expected.Put(18, 2, callerName + " has been found in the ringlist.txt ", kLightCyan);
  expected.Put(19, 2, "and the bell has been turned ON", kLightCyan);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  ExpectCursorAt(run, 20, 1);
  EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(nodeBefore, 1));
}

}  // namespace
}  // namespace nodebell::e2e
