// The whole job on real files: switch mode and list mode set the page-bell
// flag of the node file and report it on the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <utility>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

// One row of the table that both NodeBell tests run. It holds what is put on disk before the run
// and what the screen, the cursor and the node file must show after it. Every case here is a run
// that succeeds; runs that fail have their own table, NodeFaultCase.
struct NodeBellCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  // The configuration file comes first. A second word puts the run in switch mode; without one it
  // is in list mode and needs the caller list and the drop file too.
  std::vector<std::string> arguments;
  // The files of the run, relative to the working directory.
  std::vector<std::pair<std::string, std::string>> files;
  // Where the node file is, and what it holds before (nullopt: missing).
  std::string nodeFile;
  // When this is nullopt the file is not written, so the run has to create it in a folder that is
  // already there.
  std::optional<std::string> nodeBefore;
  // The argument "node1.cfg" is shown as "NODE1.CFG", so the shown word is kept apart from the
  // argument.
  const char* configWord;  // as the reading line gets it
  // Rows 18 and 19 from column 2, in light cyan; empty: the frame stays.
  std::string row18;
  // Filled in list mode only, which reports in two lines; switch mode says everything on row 18.
  std::string row19;
  // The row after the last result line: 19 after the single line of switch mode, 20 after the two
  // lines of list mode.
  int cursorRow;
  // The value the page-bell bytes must hold afterwards: 1 for on, 0 for off.
  int flag;
};

// GoogleTest finds this overload through the argument's namespace and shows the case name in its
// messages; without it a failure would print the raw bytes of the struct.
void PrintTo(const NodeBellCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds a new fixture for each test and each case, so the terminal run and the plain
// run of one case work in separate folders and neither sees the node file the other changed.
class NodeBell : public ::testing::TestWithParam<NodeBellCase> {
 protected:
  void SetUp() override {
    const NodeBellCase& c = GetParam();
    for (const auto& [path, bytes] : c.files) dir_.Write(path, bytes);
    // The folder is made even when no file goes into it. Without it the cases with a missing node
    // file would meet the "Path not found" fault of NodeBellFault instead of creating the file.
    dir_.MakeDirectory(std::filesystem::path(c.nodeFile).parent_path());
    // Written after the folder is made, and left out for nullopt, so that the run itself meets a
    // missing file.
    if (c.nodeBefore) dir_.Write(c.nodeFile, *c.nodeBefore);
  }
  // Builds the whole expected screen from the case, so one description serves both the terminal
  // comparison and the plain text on standard output.
  ExpectedScreen Expected() const {
    const NodeBellCase& c = GetParam();
    ExpectedScreen expected;
    // The date and time are constants, so the comparison only holds for a run that sees that same
    // fixed clock.
    expected.StatusScreen(kFixedDateLine, kFixedTimeText);
    expected.ReadingLine(c.configWord);
    // An empty text is not put at all, which leaves the expectation of the bare frame on that row
    // in force.
    if (!c.row18.empty()) expected.Put(18, 2, c.row18, kLightCyan);
    if (!c.row19.empty()) expected.Put(19, 2, c.row19, kLightCyan);
    return expected;
  }
  std::string NodeAfter() const {
    // A missing node file counts as an empty one here, so creating a file and making up a short
    // one are checked by the same rule.
    return WithPageBell(GetParam().nodeBefore.value_or(""), GetParam().flag);
  }
  // Declared in the fixture so that SetUp fills it before the test body starts.
  TempDir dir_;
};

// Runs the case on a terminal and checks the ending, the screen, the cursor, the bytes of the node
// file and finally the names left in its folder.
TEST_P(NodeBell, SetsTheFlagAndShowsTheOutcome) {
  const NodeBellCase& c = GetParam();
  const TempDir& dir = dir_;
  const TerminalRun run = RunInTerminal(OptionsIn(dir, c.arguments));
  ExpectOrderlyEnd(run, 0);
  // A run that succeeds must return at once. No keys are set in the options, so a prompt here
  // would find nobody to answer it.
  EXPECT_FALSE(run.sawKeyWait);
  EXPECT_EQ(CompareScreen(*run.screen, Expected()), "");
  ExpectCursorAt(run, c.cursorRow, 1);
  // The whole file is compared, not just the flag, so a change to any other byte or a wrong length
  // fails as well.
  EXPECT_EQ(dir.Read(c.nodeFile), NodeAfter());

  // The node file was changed where it is: no second file beside it.
  std::set<std::string> expectedNames = {std::filesystem::path(c.nodeFile).filename()};
  // Files of the case that share the node file's folder are expected there too: for ListNotFound
  // that adds tribbs.sys, while node1.cfg and ringlist.txt lie one level up and are passed over.
  for (const auto& file : c.files) {
    const std::filesystem::path path(file.first);
    // The comparison is by the spelling on disk. In ListWithDosNames the expected names are
    // NODE.DAT and TRIBBS.SYS, so a new lower-case node.dat beside them would fail the test.
    if (path.parent_path() == std::filesystem::path(c.nodeFile).parent_path())
      expectedNames.insert(path.filename());
  }
  // A directory is listed in no fixed order; collecting the names in a set makes the comparison
  // independent of it.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(
           dir.Path() / std::filesystem::path(c.nodeFile).parent_path()))
    names.insert(entry.path().filename());
  EXPECT_EQ(names, expectedNames);
}

// With no terminal at all the run does the same and leaves its final screen
// on standard output as plain text.
TEST_P(NodeBell, WithoutTerminalWritesThePlainScreen) {
  // The same case as above, in a fresh folder made by SetUp, run without a controlling terminal.
  const PlainRun run = RunWithoutTerminal(OptionsIn(dir_, GetParam().arguments));
  // Stops here on a timeout, since the status and the output of a run that was cut off would say
  // nothing.
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput, Expected().PlainText());
  EXPECT_EQ(dir_.Read(GetParam().nodeFile), NodeAfter());
}

// The third line is the node's folder, where tribbs.sys and node.dat are looked for. "NO" on the
// fourth means no quiet hours; SwitchIgnoresQuietHours has "YES" there, followed by a time window.
const std::string kConfig = DosLines({"Nodebell for node 1", "", "node1/", "NO"});
// The last entry has no line end; every entry is compared after trimming
// spaces and folding a-z.
const std::string kRinglist = "Someone Else\r\n  jOhN sMiTh  \r\nJANIE\r\nLast Entry";
// Bytes 115-116 hold 01 01 before the update, so that both values show.
std::string NodeWithFlagBytes(std::size_t size) {
  // The size must be at least 117, because index 116 is written without a check; the cases pass
  // 256, 300 and 2000.
  std::string bytes = NodeBytes(size);
  bytes[115] = bytes[116] = '\x01';
  return bytes;
}

// The found text ends in a blank and the not-found text does not; the screen is compared with
// exactly these. Both are plain character pointers, so a case has to wrap the name in std::string
// before it can append them.
const char* const kFound = " has been found in the ringlist.txt ";
const char* const kNotFound = " has NOT been found in the ringlist.txt";
const char* const kBellOn = "and the bell has been turned ON";
const char* const kBellOff = "and the bell has been turned OFF";

// Makes the three files of a list-mode run. Either name may match an entry, but only the first is
// shown: with " Jane Doe" and "janie " the entry JANIE matches, and row 18 still reads " Jane
// Doe", leading blank included.
std::vector<std::pair<std::string, std::string>> ListFiles(std::string_view caller,
                                                           std::string_view second) {
  return {{"node1.cfg", kConfig},
          {"ringlist.txt", kRinglist},
          {"node1/tribbs.sys", DropFile(caller, second)}};
}

// Some cases sit on an edge. The switch word must equal ON once case is folded: "oN" gives flag 1,
// while "one" is shown as ONE and gives 0. The 100-byte node file ends before the flag bytes, so
// it has to grow. In ListNotFound neither name matches, as "John  Smith" has two inner spaces,
// which trimming leaves alone, and "John Smith\t" ends in a tab, which is not a space.
INSTANTIATE_TEST_SUITE_P(
    Runs, NodeBell,
    ::testing::Values(NodeBellCase{"SwitchOn",
                                   {"node1.cfg", "On"},
                                   {{"node1.cfg", kConfig}},
                                   "node1/node.dat",
                                   NodeWithFlagBytes(300),
                                   "NODE1.CFG",
                                   "Toggling Page Bell ON in the file node1/node.dat",
                                   "",
                                   19,
                                   1},
                      NodeBellCase{"SwitchOff",
                                   {"node1.cfg", "Off"},
                                   {{"node1.cfg", kConfig}},
                                   "node1/node.dat",
                                   NodeWithFlagBytes(300),
                                   "NODE1.CFG",
                                   "Toggling Page Bell OFF in the file node1/node.dat",
                                   "",
                                   19,
                                   0},
                      NodeBellCase{"SwitchWordOnlyBeginningWithOn",
                                   {"node1.cfg", "one"},
                                   {{"node1.cfg", kConfig}},
                                   "node1/node.dat",
                                   NodeWithFlagBytes(256),
                                   "NODE1.CFG",
                                   "Toggling Page Bell ONE in the file node1/node.dat",
                                   "",
                                   19,
                                   0},
                      NodeBellCase{"SwitchCreatesAMissingNodeFile",
                                   {"node1.cfg", "oN"},
                                   {{"node1.cfg", kConfig}},
                                   "node1/node.dat",
                                   std::nullopt,
                                   "NODE1.CFG",
                                   "Toggling Page Bell ON in the file node1/node.dat",
                                   "",
                                   19,
                                   1},
                      NodeBellCase{"SwitchMakesUpAShortNodeFile",
                                   {"node1.cfg", "ON"},
                                   {{"node1.cfg", kConfig}},
                                   "node1/node.dat",
                                   NodeBytes(100),
                                   "NODE1.CFG",
                                   "Toggling Page Bell ON in the file node1/node.dat",
                                   "",
                                   19,
                                   1},
                      NodeBellCase{"SwitchKeepsALongNodeFile",
                                   {"node1.cfg", "OFF", "extra", "words"},
                                   {{"node1.cfg", kConfig}},
                                   "node1/node.dat",
                                   NodeWithFlagBytes(2000),
                                   "NODE1.CFG",
                                   "Toggling Page Bell OFF in the file node1/node.dat",
                                   "",
                                   19,
                                   0},
                      // Quiet hours do not apply to switch mode: the windows are not read.
                      NodeBellCase{
                          "SwitchIgnoresQuietHours",
                          {"node1.cfg", "On"},
                          {{"node1.cfg", DosLines({"x", "x", "node1/", "YES", "0000-2359"})}},
                          "node1/node.dat",
                          NodeBytes(256),
                          "NODE1.CFG",
                          "Toggling Page Bell ON in the file node1/node.dat",
                          "",
                          19,
                          1},
                      NodeBellCase{"ListFoundByCallerName",
                                   {"node1.cfg"},
                                   ListFiles("John Smith", "Johnny"),
                                   "node1/node.dat",
                                   NodeBytes(300),
                                   "NODE1.CFG",
                                   std::string("John Smith") + kFound,
                                   kBellOn,
                                   20,
                                   1},
                      NodeBellCase{"ListFoundBySecondName",
                                   {"node1.cfg"},
                                   ListFiles(" Jane Doe", "janie "),
                                   "node1/node.dat",
                                   NodeWithFlagBytes(300),
                                   "NODE1.CFG",
                                   std::string(" Jane Doe") + kFound,
                                   kBellOn,
                                   20,
                                   1},
                      NodeBellCase{"ListFoundOnTheLastLineWithoutLineEnd",
                                   {"node1.cfg"},
                                   ListFiles("Nobody", "LAST ENTRY"),
                                   "node1/node.dat",
                                   NodeBytes(256),
                                   "NODE1.CFG",
                                   std::string("Nobody") + kFound,
                                   kBellOn,
                                   20,
                                   1},
                      NodeBellCase{"ListNotFound",
                                   {"node1.cfg"},
                                   ListFiles("John  Smith", "John Smith\t"),
                                   "node1/node.dat",
                                   NodeWithFlagBytes(300),
                                   "NODE1.CFG",
                                   std::string("John  Smith") + kNotFound,
                                   kBellOff,
                                   20,
                                   0},
                      NodeBellCase{"ListCreatesAMissingNodeFile",
                                   {"node1.cfg"},
                                   ListFiles("Nobody Here", "Nobody"),
                                   "node1/node.dat",
                                   std::nullopt,
                                   "NODE1.CFG",
                                   std::string("Nobody Here") + kNotFound,
                                   kBellOff,
                                   20,
                                   0},
                      // DOS spelling: the node directory with a backslash and in upper
                      // case, the files on disk in mixed case; each name is found without
                      // regard to case.
                      NodeBellCase{"ListWithDosNames",
                                   {"node1.cfg"},
                                   {{"Node1.Cfg", DosLines({"x", "x", "NODE1\\", "NO"})},
                                    {"RingList.TXT", kRinglist},
                                    {"node1/TRIBBS.SYS", DropFile("John Smith", "")}},
                                   "node1/NODE.DAT",
                                   NodeBytes(256),
                                   "NODE1.CFG",
                                   std::string("John Smith") + kFound,
                                   kBellOn,
                                   20,
                                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The BBS may hold the node file open, and its mode and links must stay: the
// file is changed where it is, through a symbolic link too, never replaced.
TEST(NodeFile, IsChangedInPlace) {
  // The node file gets three names here: store/node.dat, a hard link store/node.bak, and the
  // symbolic link bbs/node.dat, which is the only one the run is told about.
  TempDir dir;
  dir.Write("node1.cfg", DosLines({"x", "x", "bbs/", "NO"}));
  const std::string before = NodeBytes(300);
  const std::filesystem::path real = dir.Write("store/node.dat", before);
  // An unusual mode, chosen so that a file made anew with common permissions such as 0644 would be
  // noticed.
  ASSERT_EQ(chmod(real.c_str(), 0604), 0);
  // A second name for the same inode. Were the file replaced, this name would keep the old bytes,
  // which the last check would show.
  std::filesystem::create_hard_link(real, dir.Path() / "store/node.bak");
  dir.MakeDirectory("bbs");
  // A relative target is resolved from the folder of the link, so from bbs it leads up and into
  // store.
  std::filesystem::create_symlink("../store/node.dat", dir.Path() / "bbs/node.dat");
  // The word struct is needed because stat is also the name of a function.
  struct stat was {};
  // Taken after the chmod and the hard link, so that it records the state the run finds.
  ASSERT_EQ(stat(real.c_str(), &was), 0);

  const TerminalRun run = RunInTerminal(OptionsIn(dir, {"node1.cfg", "on"}));
  ExpectOrderlyEnd(run, 0);
  struct stat is {};
  ASSERT_EQ(stat(real.c_str(), &is), 0);
  // Writing a new file and renaming it over the old one would give another inode number.
  EXPECT_EQ(is.st_ino, was.st_ino);
  EXPECT_EQ(is.st_mode, was.st_mode);
  // Two names must still lead to the inode: store/node.dat and store/node.bak. A symbolic link
  // does not count.
  EXPECT_EQ(is.st_nlink, 2u);
  // Asks about the link itself, which a rename onto bbs/node.dat would have turned into a regular
  // file.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "bbs/node.dat"));
  // Read through the name the run never used, so the new flag can only be there if the shared
  // inode was written.
  EXPECT_EQ(dir.Read("store/node.bak"), WithPageBell(before, 1));
}

// ---- Faults of the node bell -------------------------------------------------

struct NodeFaultCase {
  // One run that must fail: what is on disk, which result lines appear before the failure, and how
  // the failure is reported.
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> files;
  // A symbolic link made before the run (path, target), or none.
  std::pair<std::string, std::string> link;
  // Folders made empty. One case names node1/node.dat itself, so that a folder stands where the
  // node file should be.
  std::vector<std::string> directories;
  // What the run had shown when it failed; empty when it failed before reaching that line.
  std::string row18;
  std::string row19;
  // It follows from the lines already shown: 19 with none, 20 after the one line of switch mode,
  // 21 after both lines of list mode.
  int reportRow;  // the row below the cursor the run left
  // The error number that belongs to the message, expected as the exit status.
  int status;
  const char* message;
};

void PrintTo(const NodeFaultCase& c, std::ostream* os) { *os << c.name; }

// The fixture is empty; the test body makes its own folder, because these cases must be able to
// leave the node's folder out.
class NodeBellFault : public ::testing::TestWithParam<NodeFaultCase> {};

// The lines shown up to the failure stay; the report follows on the row
// below the cursor, the prompt two rows below it, and the exit status is the
// error number.
TEST_P(NodeBellFault, EndsTheRunWithItsNumberAfterTheLinesShownSoFar) {
  // Sets up the broken state, answers the prompt with a key, then compares the full screen, so
  // that lines shown before the failure are checked along with the report.
  const NodeFaultCase& c = GetParam();
  TempDir dir;
  for (const auto& [path, bytes] : c.files) dir.Write(path, bytes);
  // Must come before the link: in SwitchNodeFileIsADevice nothing else makes node1, and a link
  // cannot be created in a folder that does not exist.
  for (const std::string& path : c.directories) dir.MakeDirectory(path);
  if (!c.link.first.empty())
    std::filesystem::create_symlink(c.link.second, dir.Path() / c.link.first);
  RunOptions options = OptionsIn(dir, c.arguments);
  // A fatal error waits for a key before the program returns; without one the run would sit at the
  // prompt.
  options.keys = "x";
  const TerminalRun run = RunInTerminal(options);
  ExpectOrderlyEnd(run, c.status);
  // Shows that the run really waited: it must still have been alive when the key was sent.
  EXPECT_TRUE(run.runningWhenKeysSent);

  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  if (!c.row18.empty()) expected.Put(18, 2, c.row18, kLightCyan);
  if (!c.row19.empty()) expected.Put(19, 2, c.row19, kLightCyan);
  // The report is picked off the screen by its row and message, because its full text is not fixed
  // in the table. An empty result means it is not on that row.
  const std::string report = ReportLineOn(*run.screen, c.reportRow, c.message);
  // Stops here with the differences of the whole screen as the message, since the checks below
  // need the report's text.
  ASSERT_NE(report, "") << CompareScreen(*run.screen, expected);
  // The text just read goes into the expectation, so the final comparison covers everything around
  // it and shows that nothing else was drawn.
  expected.Put(c.reportRow, 1, report, kAnyColour);
  expected.Put(c.reportRow + 2, 1, "Hit any key to return to system", kAnyColour);
  EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  // The cursor ends on the row below the prompt. With a report on row 21 the prompt is on 23 and
  // the cursor on 24, the last row of the scrolling area, so nothing has scrolled.
  ExpectCursorAt(run, c.reportRow + 3, 1);
}

// Each case breaks one thing and leaves the rest in order, so the number can only come from that.
// A missing node folder is 76, a missing input file 53, and a folder or device in place of the
// node file 75. Input that ends too early is 62: the drop file cut to 18 lines lacks the last one
// the run reads, and an empty caller list fails at its first read instead of counting as a list of
// nobody.
INSTANTIATE_TEST_SUITE_P(
    Faults, NodeBellFault,
    ::testing::Values(NodeFaultCase{"SwitchMissingNodeDirectory",
                                    {"node1.cfg", "On"},
                                    {{"node1.cfg", kConfig}},
                                    {},
                                    {},
                                    "Toggling Page Bell ON in the file node1/node.dat",
                                    "",
                                    20,
                                    76,
                                    "Path not found"},
                      NodeFaultCase{"SwitchNodeFileIsADirectory",
                                    {"node1.cfg", "On"},
                                    {{"node1.cfg", kConfig}},
                                    {},
                                    {"node1/node.dat"},
                                    "Toggling Page Bell ON in the file node1/node.dat",
                                    "",
                                    20,
                                    75,
                                    "Path/File access error"},
                      NodeFaultCase{"SwitchNodeFileIsADevice",
                                    {"node1.cfg", "Off"},
                                    {{"node1.cfg", kConfig}},
                                    {"node1/node.dat", "/dev/full"},
                                    {"node1"},
                                    "Toggling Page Bell OFF in the file node1/node.dat",
                                    "",
                                    20,
                                    75,
                                    "Path/File access error"},
                      NodeFaultCase{
                          "ListMissingRinglist",
                          {"node1.cfg"},
                          {{"node1.cfg", kConfig}, {"node1/tribbs.sys", DropFile("A", "B")}},
                          {},
                          {},
                          "",
                          "",
                          19,
                          53,
                          "File not found"},
                      NodeFaultCase{"ListMissingDropFile",
                                    {"node1.cfg"},
                                    {{"node1.cfg", kConfig}, {"ringlist.txt", kRinglist}},
                                    {},
                                    {"node1"},
                                    "",
                                    "",
                                    19,
                                    53,
                                    "File not found"},
                      NodeFaultCase{"ListShortDropFile",
                                    {"node1.cfg"},
                                    {{"node1.cfg", kConfig},
                                     {"ringlist.txt", kRinglist},
                                     {"node1/tribbs.sys", FirstLines(DropFile("A", "B"), 18)}},
                                    {},
                                    {},
                                    "",
                                    "",
                                    19,
                                    62,
                                    "Input past end of file"},
                      NodeFaultCase{"ListEmptyRinglist",
                                    {"node1.cfg"},
                                    {{"node1.cfg", kConfig},
                                     {"ringlist.txt", ""},
                                     {"node1/tribbs.sys", DropFile("A", "B")}},
                                    {},
                                    {},
                                    "",
                                    "",
                                    19,
                                    62,
                                    "Input past end of file"},
                      // The failure comes after both result lines: the report stands on
                      // row 21 and the prompt on row 23, over the bottom of the frame.
                      NodeFaultCase{"ListNodeFileIsADevice",
                                    {"node1.cfg"},
                                    {{"node1.cfg", kConfig},
                                     {"ringlist.txt", kRinglist},
                                     {"node1/tribbs.sys", DropFile("John Smith", "")}},
                                    {"node1/node.dat", "/dev/full"},
                                    {},
                                    std::string("John Smith") + kFound,
                                    kBellOn,
                                    21,
                                    75,
                                    "Path/File access error"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell::e2e
