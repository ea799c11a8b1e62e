// Texts that come from the command line or from files can hold any byte. On
// the terminal they show as code-page-437 glyphs or act as the screen's own
// control bytes; the terminal is never sent anything but the presenter's
// sequences, however hostile the text.
#include <gtest/gtest.h>

#include <utility>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

// Every byte from `first` to 0xFF except those listed.
std::string EveryByteExcept(std::string_view excluded, int first = 0) {
  std::string bytes;
  for (int b = first; b <= 0xFF; ++b)
    if (excluded.find(static_cast<char>(b)) == std::string_view::npos)
      bytes.push_back(static_cast<char>(b));
  return bytes;
}

const std::string kConfig = DosLines({"x", "x", "node1/", "NO"});
const std::string kTerminalAttack = "\x1B]0;pwned\x07\x1B[2J\x1B[31m";

struct HostileCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  int bells;  // the BEL bytes of the text: each rings the bell once
  // A row and the UTF-8 text expected on it from column 2 (row 0: none).
  int row;
  std::string text;
  std::string nodeAfter;  // the node file after the run, when it is kept
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileText : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileText, ReachesTheTerminalOnlyAsGlyphsAndScreenOperations) {
  const HostileCase& c = GetParam();
  TempDir dir;
  for (const auto& [path, bytes] : c.files) dir.Write(path, bytes);
  RunOptions options = OptionsIn(dir, c.arguments);
  options.keys = "x";  // for the runs that end with a fatal error
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, c.status);
  EXPECT_EQ(run.screen->Bells(), c.bells);
  if (c.row != 0) {
    EXPECT_EQ(run.screen->Text(c.row, 2, static_cast<int>(c.text.size())).substr(0, c.text.size()),
              c.text);
  }
  if (!c.nodeAfter.empty()) {
    EXPECT_EQ(dir.Read("node1/node.dat"), c.nodeAfter);
  }
}

// A drop file whose caller name (line 2) holds every byte a line can hold:
// all but CR, which ends the line, and Ctrl-Z, which ends the file. The NUL
// is dropped by the reader. The caller list holds the same bytes.
const std::string kEveryLineByte = EveryByteExcept("\r\x1A");

INSTANTIATE_TEST_SUITE_P(
    Texts, HostileText,
    ::testing::Values(
        // Every byte an argument can hold but the separators and CR, which
        // ends the command line.
        HostileCase{"SwitchWordOfEveryByte",
                    {"node1.cfg", EveryByteExcept("\t\r ", 1)},
                    {{"node1.cfg", kConfig}, {"node1/node.dat", NodeBytes(256)}},
                    0,
                    1,
                    0,
                    "",
                    WithPageBell(NodeBytes(256), 0)},
        HostileCase{"CallerNameOfEveryByte",
                    {"node1.cfg"},
                    {{"node1.cfg", kConfig},
                     {"ringlist.txt", "Someone\r\n" + kEveryLineByte + "\r\n"},
                     {"node1/tribbs.sys", DropFile(kEveryLineByte, "")},
                     {"node1/node.dat", NodeBytes(256)}},
                    0,
                    1,
                    0,
                    "",
                    WithPageBell(NodeBytes(256), 1)},
        // The configuration word as the reading line shows it (folded to
        // lower case), ESC as its glyph, the BEL rung and not written.
        HostileCase{"ConfigurationWordWithEscapes",
                    {kTerminalAttack + ".cfg"},
                    {},
                    64,
                    1,
                    17,
                    "Reading configuration from \u2190]0;pwned\u2190[2j\u2190[31m.cfg",
                    ""},
        HostileCase{"CallerNameWithEscapes",
                    {"node1.cfg"},
                    {{"node1.cfg", kConfig},
                     {"ringlist.txt", "Someone\r\n"},
                     {"node1/tribbs.sys", DropFile(kTerminalAttack + "Eve", "")},
                     {"node1/node.dat", NodeBytes(256)}},
                    0,
                    1,
                    18,
                    "\u2190]0;pwned\u2190[2J\u2190[31mEve has NOT been found in the ringlist.txt",
                    WithPageBell(NodeBytes(256), 0)},
        // The node directory line: the switch line shows the path, then the
        // node file's name is refused like any name holding control bytes.
        HostileCase{"NodeDirectoryWithEscapes",
                    {"node1.cfg", "on"},
                    {{"node1.cfg", DosLines({"x", "x", kTerminalAttack + "/", "NO"})}},
                    64,
                    1,
                    18,
                    "Toggling Page Bell ON in the file \u2190]0;pwned\u2190[2J\u2190[31m/node.dat",
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell::e2e
