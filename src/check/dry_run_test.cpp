/*
 * Runs the dry run against an in-memory host and compares its report, findings and status with
 * what the same run would do. Folder builds a BBS folder in which the bell would go on; a test or
 * table row then changes one thing in it, calls Check, and looks at the text or values that come
 * back. Check fills a RunState by hand and passes it to CheckRun with the folder's fake clock and
 * files. Failures and warnings are driven by two tables, in which a row holds a function that
 * alters the folder, the switch word and the line expected. Changes have to be made before Check
 * is called, since the report describes the folder as it stands then.
 */
#include "check/dry_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fakes/drop_file_text.h"
#include "fakes/fake_host.h"
#include "node/drop_file.h"
#include "run/exit_status.h"
#include "run/front_door.h"

namespace nodebell {
namespace {

using testing::DropFileText;
using testing::FakeHost;
using testing::FileFault;
using testing::FileOperation;

constexpr const char* kConfig = "N.CFG";
constexpr const char* kDrop = "node/tribbs.sys";
constexpr const char* kList = "ringlist.txt";
constexpr const char* kNode = "node/node.dat";

// A BBS folder with nothing wrong: the caller's second name is listed, quiet
// hours are off, the node file is a whole record with the bell off.
struct Folder {
  // Open to the tests, which reach through it to remove files, set faults, add links or read the
  // log of file operations.
  FakeHost fake;
  Folder() {
    fake.files.AddDirectory("node");
    fake.files.AddFile(kConfig, "Node 1\r\nnot used\r\nnode/\r\nNO\r\n");
    fake.files.AddFile(kDrop, DropFileText("John Q Public", "Cool Caller"));
    fake.files.AddFile(kList, "Sysop\r\nCool Caller\r\n");
    // The count and character are given because a literal of zero bytes would end at its first
    // NUL. 256 bytes make one whole record, so neither the short-file warning nor the note on a
    // missing file appears.
    fake.files.AddFile(kNode, std::string(256, '\0'));
  }
  void Config(const std::string& line3, const std::string& line4, const std::string& windows = "") {
    fake.files.AddFile(kConfig, "x\r\nx\r\n" + line3 + "\r\n" + line4 + "\r\n" + windows);
  }
  // A symbolic link at `link` on the way to `path`, owned by `owner`, that a
  // run as root refuses or not, leading out of the BBS's folder or not.
  void Link(const std::string& path, const std::string& link, unsigned owner, bool refused,
            bool leavesFolder = false) {
    // The link is filed under the path being opened, not under its own name: Link(kDrop, "node",
    // ...) is a link met at the directory while node/tribbs.sys is looked up. `owner` and
    // `refused` are set apart from each other, so a case has to give a pair that makes sense
    // together; user 1000 appears both refused and not refused in the tables. Calling it again for
    // the same path adds a further link.
    PathProbe::Link met;
    met.path = link;
    met.target = met.leadsTo = "/srv/elsewhere";
    met.owner = owner;
    met.refused = refused;
    met.leavesFolder = leavesFolder;
    fake.files.links[path].push_back(met);
  }
  // Sets the hour and minute alone; the other fields of the reading stay as the fake clock has
  // them. Only cases with quiet hours on depend on it.
  void At(int hour, int minute) {
    fake.clock.reading.hour = hour;
    fake.clock.reading.minute = minute;
  }
  // The dry run of `nodebell N.CFG [word]`.
  CheckResult Check(const std::string& word = "", const std::string& config = kConfig) {
    // Stands in for the preparation of the command line, so the fields have to agree with each
    // other. Check("ON") gives count 2, words[2] and switchWord "ON" and listMode 0; Check() gives
    // count 1, empty words and listMode 1. An empty word therefore means list mode here, never a
    // switch word that is empty. The configuration's name is in words[1] and again in configPath.
    RunState planned;
    planned.commandLine.count = word.empty() ? 1 : 2;
    planned.commandLine.words[1] = config;
    planned.commandLine.words[2] = word;
    planned.configPath = config;
    planned.switchWord = word;
    planned.listMode = word.empty() ? 1 : 0;
    return CheckRun(fake.clock, fake.files, planned, true);
  }
};

// Needs a text that is not empty and ends in LF. For "a\nbc\n", `end` is 4, the LF before it is at
// 1, and the result is the 2 characters from position 2, "bc". With one line there is no earlier
// LF: rfind gives npos, npos + 1 wraps to 0, and the length wraps back to `end`, so the whole line
// is returned.
std::string LastLine(const std::string& report) {
  const std::size_t end = report.size() - 1;  // the final LF
  return report.substr(report.rfind('\n', end - 1) + 1, end - report.rfind('\n', end - 1) - 1);
}

// Finds the part anywhere, so callers put the bounds into it: a closing "\n" makes sure that
// nothing follows on the line, and the two leading blanks of a fact are written out where they
// count.
bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The one comparison of a full list-mode report: a line added, dropped or moved fails here, where
// the tests that use Holds would not notice. A change of wording in the report has to be made in
// this text too.
TEST(DryRun, ReportsTheFilesTheFactsAndTheResultOfACleanFolder) {
  Folder folder;
  const CheckResult result = folder.Check();
  EXPECT_EQ(result.report,
            "command line: N.CFG (list mode)\n"
            "config file: N.CFG\n"
            "  node directory (line 3): \"node/\"\n"
            "  quiet hours (line 4): off\n"
            "drop file: node/tribbs.sys\n"
            "  caller name (item 2): \"John Q Public\"\n"
            "  second name (item 19): \"Cool Caller\"\n"
            "caller list: ringlist.txt\n"
            "  line 2 matches the second name\n"
            "node file: node/node.dat\n"
            "  page bell now: off\n"
            "result: bell on\n");
  // The outcome, the count and the status are checked beside the text because a caller can use
  // them without reading the report.
  EXPECT_EQ(result.outcome, RunOutcome::kBellOn);
  EXPECT_EQ(result.warnings, 0);
  EXPECT_EQ(CheckStatus(result), kCheckClean);
}

// Another form of the report reads the same values: the findings of a case
// compared as what they are about, not as sentences.
TEST(DryRun, GivesItsFindingsAsValues) {
  Folder folder;
  folder.Config("node/", "maybe", "0800-1200\r\n");
  folder.fake.files.AddFile(kList, "Sysop\r\n\r\nCool  Caller\r\nCool Caller\r\n");
  const CheckResult result = folder.Check();
  struct Seen {
    Finding::Kind kind;
    FindingTopic topic;
    std::string file;
    int line;
    // The defaulted comparison lets the two vectors be compared as a whole, member by member;
    // without it EXPECT_EQ on them would not compile.
    bool operator==(const Seen&) const = default;
  };
  // Keeps warnings and notes and drops facts and the result, so that the comparison does not
  // change when a fact is added. The order of the findings is kept, and it is part of what is
  // compared: the configuration's first, then the caller list's in line order.
  std::vector<Seen> diagnostics;
  for (const Finding& finding : result.findings) {
    if (finding.kind == Finding::Kind::kWarning || finding.kind == Finding::Kind::kNote) {
      diagnostics.push_back(Seen{finding.kind, finding.topic, finding.file, finding.line});
    }
  }
  using Kind = Finding::Kind;
  EXPECT_EQ(diagnostics, (std::vector<Seen>{
                             {Kind::kWarning, FindingTopic::kNeitherYesNorNo, kConfig, 4},
                             {Kind::kWarning, FindingTopic::kBlankEntry, kList, 2},
                             {Kind::kWarning, FindingTopic::kNearMatch, kList, 3},
                         }));
  ASSERT_FALSE(result.findings.empty());
  // The result is the last finding and belongs to no file or line, hence the empty name and the
  // zeros.
  EXPECT_EQ(result.findings.back(),
            (Finding{Kind::kResult, FindingTopic::kNone, "", 0, 0, "bell on", ""}));
  // The second name is looked up by its item number from the drop file's layout, the number that
  // the report prints as item 19, so the test does not lean on the fact's position in the vector.
  const auto second =
      std::find_if(result.findings.begin(), result.findings.end(),
                   [](const Finding& f) { return f.item == kDropFileLayout.secondNameItem; });
  // Has to stop the test when nothing was found, because the next line dereferences the iterator.
  ASSERT_NE(second, result.findings.end());
  EXPECT_EQ(second->kind, Kind::kFact);
  // Ties the two forms together: the text has to be just what the formatter makes of the values,
  // with nothing added on the way.
  EXPECT_EQ(result.report, FormatReport(result.findings));
  EXPECT_EQ(result.warnings, 3);
}

TEST(DryRun, TellsWhichWindowDecidesAndWhetherItBlocksNow) {
  Folder folder;
  folder.Config("node/", "yes", "0800-1200\r\n0000-0000\r\n");
  folder.At(9, 30);
  CheckResult result = folder.Check();
  EXPECT_TRUE(Holds(result.report, "  quiet hours (line 4): on\n"));
  EXPECT_TRUE(Holds(result.report, "  deciding window (line 5): \"0800-1200\" blocks at 09:30\n"));
  EXPECT_EQ(LastLine(result.report), "result: bell unchanged (quiet hours)");
  EXPECT_EQ(CheckStatus(result), kCheckClean);
  // Blocking quiet hours end the run before the drop file is opened, and the dry run has to stop
  // at the same point, without facts that the run would never reach.
  EXPECT_FALSE(Holds(result.report, "drop file")) << "the stop reads no more files";

  // The end of a window is outside it: at 12:00 the window 0800-1200 no longer blocks, so the same
  // folder now gets as far as the caller list and the bell goes on. Only the clock is changed
  // between the two calls.
  folder.At(12, 0);
  result = folder.Check();
  EXPECT_TRUE(Holds(result.report, "\"0800-1200\" does not block at 12:00\n"));
  EXPECT_EQ(LastLine(result.report), "result: bell on");
}

TEST(DryRun, SwitchModeNamesTheWordAndLeavesTheWindowsUnread) {
  Folder folder;
  // The window covers the whole day and quiet hours are on, so if switch mode consulted the
  // windows, the result would be a blocked bell instead of "bell off".
  folder.Config("node/", "YES", "0000-2400\r\n");
  const CheckResult result = folder.Check("OFF");
  EXPECT_TRUE(Holds(result.report, "  switch word: \"OFF\", not ON: the bell goes off\n"));
  EXPECT_TRUE(Holds(result.report, "  windows (line 5 on): not read in switch mode\n"));
  EXPECT_EQ(LastLine(result.report), "result: bell off");
}

TEST(DryRun, ShowsTheNodeFilesFlag) {
  struct Case {
    std::string bytes;
    const char* fact;
  };
  // The flag is the pair of bytes at offsets 115 and 116, counted from 0: 00 00 reads as off and
  // 01 00 as on. The pair 01 01 is neither, and the report then shows both bytes. `odd` is also
  // 300 bytes long, which shows that a file longer than one record is still read for its flag. At
  // 100 bytes the file ends before the flag, so its length is told instead.
  std::string on(256, '\0');
  on[115] = 1;
  std::string odd(300, '\0');
  odd[115] = 1;
  odd[116] = 1;
  for (const Case& c : std::vector<Case>{
           {std::string(256, '\0'), "page bell now: off"},
           {on, "page bell now: on"},
           {odd, "page bell now: neither on nor off (bytes 115-116: 01 01)"},
           {std::string(100, '\0'), "page bell now: short (100 bytes)"},
       }) {
    // A new folder for each case, so that nothing carries over from the case before.
    Folder folder;
    folder.fake.files.AddFile(kNode, c.bytes);
    EXPECT_TRUE(Holds(folder.Check("ON").report, std::string("  ") + c.fact + "\n")) << c.fact;
  }
  Folder folder;
  // Without a node file the run would make one, which is no fault of the setup: the report tells
  // it as a note, and the status stays that of a run without findings.
  folder.fake.files.files.erase(kNode);
  const CheckResult result = folder.Check("ON");
  EXPECT_TRUE(Holds(result.report, "  page bell now: missing\n"));
  EXPECT_TRUE(
      Holds(result.report,
            "node/node.dat: note: the node file does not exist: the run would create it\n"));
  EXPECT_EQ(CheckStatus(result), kCheckClean) << "a note is no warning";
}

TEST(DryRun, ShowsEveryByteOfANameOutsideBlankToTildeEscaped) {
  Folder folder;
  // Takes a control sequence, DEL, a byte above 7Eh and a tab through a name. They have to come
  // out as visible escapes, since a raw escape sequence in a name would otherwise act on the
  // terminal that shows the report.
  folder.fake.files.AddFile(kDrop, DropFileText("Evil\x1b[2J\x7f\xe9", "Tab\there"));
  const CheckResult result = folder.Check();
  EXPECT_TRUE(Holds(result.report, "  caller name (item 2): \"Evil\\x1b[2J\\x7f\\xe9\"\n"));
  EXPECT_TRUE(Holds(result.report, "  second name (item 19): \"Tab\\there\"\n"));
  for (const char c : result.report) {
    // The cast comes first because char may be signed: E9h would then be negative, and the value
    // printed on failure would be misleading. LF is let through because it ends the report's own
    // lines; an LF inside a name has to be escaped like the rest.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte <= 0x7E)) << int(byte);
  }
}

// The result line of a failure: the run's error and the file its step read.
struct FailureCase {
  // Becomes part of the test's name through the generator below, so it has to be unique in the
  // table and made of letters, digits or underscores, as GoogleTest demands.
  const char* name;
  std::function<void(Folder&)> make;
  // The switch word, or "" for list mode. It decides which files the run gets to: the drop file
  // and caller list are read in list mode only, so a failure of theirs needs "".
  const char* word;
  const char* result;
};

class DryRunFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DryRunFailure, NamesTheErrorAndTheFile) {
  Folder folder;
  // The change is made on a fresh folder before the run is asked, so a row describes its whole
  // difference from the folder in which nothing is wrong.
  GetParam().make(folder);
  const CheckResult result = folder.Check(GetParam().word);
  EXPECT_EQ(LastLine(result.report), GetParam().result) << result.report;
  // An error gives the same status as a warning does, even where the report holds no warning.
  EXPECT_EQ(CheckStatus(result), kCheckFindings);
}

const FailureCase kFailures[] = {
    {"MissingConfiguration", [](Folder& f) { f.fake.files.files.erase(kConfig); }, "",
     "result: error 53 (File not found) N.CFG"},
    {"ShortConfiguration", [](Folder& f) { f.fake.files.AddFile(kConfig, "x\r\nx\r\nnode/\r\n"); },
     "", "result: error 62 (Input past end of file) N.CFG"},
    {"MissingCallerList", [](Folder& f) { f.fake.files.files.erase(kList); }, "",
     "result: error 53 (File not found) ringlist.txt"},
    {"EmptyCallerList", [](Folder& f) { f.fake.files.AddFile(kList, ""); }, "",
     "result: error 62 (Input past end of file) ringlist.txt"},
    {"MissingDropFile", [](Folder& f) { f.fake.files.files.erase(kDrop); }, "",
     "result: error 53 (File not found) node/tribbs.sys"},
    {"OverflowInTheDropFile",
     [](Folder& f) {
       // Puts 40000 in place of the first item that ends in 12, a number above 32767, the highest
       // a signed 16-bit integer holds. The text from DropFileText has to contain "12" before a
       // line end: otherwise find gives npos and replace throws.
       std::string drop = DropFileText("A", "B");
       drop.replace(drop.find("12\r\n"), 2, "40000");
       f.fake.files.AddFile(kDrop, drop);
     },
     "", "result: error 6 (Overflow) node/tribbs.sys"},
    {"MissingNodeDirectoryInListMode", [](Folder& f) { f.Config("gone/", "NO"); }, "",
     "result: error 76 (Path not found) gone/tribbs.sys"},
    {"MissingNodeDirectoryInSwitchMode", [](Folder& f) { f.Config("gone/", "NO"); }, "ON",
     "result: error 76 (Path not found) gone/node.dat"},
    {"ReadOnlyNodeFile", [](Folder& f) { f.fake.files.readOnly.insert(kNode); }, "ON",
     "result: error 75 (Path/File access error) node/node.dat"},
    {"RefusedLinkOnTheNodeFile", [](Folder& f) { f.Link(kNode, "node", 1000, true); }, "ON",
     "result: error 75 (Path/File access error) node/node.dat"},
    {"RefusedLinkOnTheDropFile", [](Folder& f) { f.Link(kDrop, "node", 1000, true); }, "",
     "result: error 75 (Path/File access error) node/tribbs.sys"},
    {"RefusedLinkOnTheCallerList", [](Folder& f) { f.Link(kList, kList, 1000, true); }, "",
     "result: error 75 (Path/File access error) ringlist.txt"},
    {"RefusedLinkOnTheConfiguration", [](Folder& f) { f.Link(kConfig, kConfig, 1000, true); }, "ON",
     "result: error 75 (Path/File access error) N.CFG"},
    {"NodeFileNotToBeCreated",
     [](Folder& f) {
       // Both changes are needed. With the file still there it would be opened rather than
       // created, and with a writable directory its absence would be a mere note.
       f.fake.files.files.erase(kNode);
       f.fake.files.readOnlyDirectories.insert("node");
     },
     "ON", "result: error 75 (Path/File access error) node/node.dat"},
    {"NodeFileIsADirectory",
     [](Folder& f) {
       // The file goes first, so that the path stands for a directory alone.
       f.fake.files.files.erase(kNode);
       f.fake.files.AddDirectory(kNode);
     },
     "OFF", "result: error 75 (Path/File access error) node/node.dat"},
    {"FailingReadOfTheNodeFile",
     [](Folder& f) {
       // The fault is set on reading, not on opening, so the error has to come through from the
       // later step. A sharing violation becomes error 70 here, while the access-denied fault on
       // the caller list below becomes error 75.
       f.fake.files.faults.push_back(
           FileFault{FileOperation::kRead, kNode, std::nullopt, FileError::kSharingViolation});
     },
     "ON", "result: error 70 (Permission denied) node/node.dat"},
    {"HiddenNodeDirectory", [](Folder& f) { f.Config(".node/", "NO"); }, "ON",
     "result: error 64 (Bad file name) .node/node.dat"},
    {"FailingReadOfTheCallerList",
     [](Folder& f) {
       f.fake.files.faults.push_back(
           FileFault{FileOperation::kRead, kList, std::nullopt, FileError::kAccessDenied});
     },
     "", "result: error 75 (Path/File access error) ringlist.txt"},
};
// Has to stay below the table: objects in one source file are initialized in the order they are
// defined, and the rows have to exist when they are handed over.
INSTANTIATE_TEST_SUITE_P(Table, DryRunFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DryRun, AnEmptyNameIsPutDownToNoFile) {
  Folder folder;
  // Both arguments are empty: list mode, with a configuration name that is empty too. The error
  // then belongs to no file, which the result line shows as "-", while the fact line says "(no
  // name)" instead of printing nothing.
  const CheckResult result = folder.Check("", "");
  EXPECT_EQ(LastLine(result.report), "result: error 52 (Bad file name or number) -");
  EXPECT_TRUE(Holds(result.report, "config file: (no name)\n"));
}

TEST(DryRun, TheEmptyCommandLineIsTheUsageScreen) {
  Folder folder;
  // The state is left at its defaults, since with `false` as the last argument there is no command
  // line to describe. The empty log shows that the answer comes without touching a file.
  const CheckResult result = CheckRun(folder.fake.clock, folder.fake.files, RunState{}, false);
  EXPECT_EQ(result.report, "command line: (empty)\nresult: usage screen\n");
  EXPECT_EQ(CheckStatus(result), kCheckClean);
  EXPECT_TRUE(folder.fake.files.log.empty());
}

TEST(DryRun, WritesNothingAndOpensOnlyForReading) {
  Folder folder;
  // Takes away the node file so that a real run would have to create it, the case in which an
  // engine that was not merely reporting would leave a trace. The second folder covers list mode,
  // with all its files in place.
  folder.fake.files.files.erase(kNode);
  folder.Check("ON");
  Folder list;
  list.Check();
  for (const auto* fake : {&folder.fake, &list.fake}) {
    for (const std::string& entry : fake->files.log) {
      // An entry passes if it is not an opening at all, or if it is one that ends in " r", the
      // mode for reading. Creating and writing are looked for apart, as they are logged under
      // their own words.
      EXPECT_TRUE(entry.rfind("open ", 0) != 0 || entry.substr(entry.size() - 2) == " r") << entry;
      EXPECT_NE(entry.rfind("create ", 0), 0u) << entry;
      EXPECT_NE(entry.rfind("write ", 0), 0u) << entry;
    }
    // Each file that was opened has to be closed again, also where the run found no node file.
    EXPECT_EQ(fake->files.OpenFiles(), 0);
  }
  // Looks at the folder itself and not only at the log: the missing file has to be missing still.
  EXPECT_FALSE(folder.fake.files.HasFile(kNode));
}

// ---- Warnings: each shown where it applies, and not in the case next to it --

struct WarningCase {
  const char* name;
  std::function<void(Folder&)> make;
  const char* word;
  const char* warning;  // a line of the report, whole
  // False marks the neighbouring case, in which this very line has to be absent although other
  // warnings may appear. Its text has to follow the program's wording as closely as that of a true
  // case: after a change of wording, a stale text would be absent for the wrong reason.
  bool shown;
};

class DryRunWarning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(DryRunWarning, ShowsItExactlyWhereItApplies) {
  Folder folder;
  GetParam().make(folder);
  const CheckResult result = folder.Check(GetParam().word);
  // The line end closes the match on the right, so a warning that goes on after the expected text
  // does not count as the same one.
  const std::string line = std::string(GetParam().warning) + "\n";
  EXPECT_EQ(Holds(result.report, line), GetParam().shown) << result.report;
  // A case without its warning says nothing on the status, because another warning may be right
  // there: "YES please" is not reported for its blanks, but nothing is claimed about the rest.
  if (GetParam().shown) {
    EXPECT_EQ(CheckStatus(result), kCheckFindings);
  }
}

void ListOf(Folder& f, const std::string& text) { f.fake.files.AddFile(kList, text); }

// Begins with the colon because the file name and line number are put before it below, once for
// each file that is tried.
const char* const kLfWarning =
    ": warning: the line holds an LF: only CR or CR LF ends a line, so LF-only line ends join "
    "lines into one (convert with unix2dos)";

// Kept as named strings, and not built inside the table, because the rows hold bare pointers from
// c_str(). The strings have to be defined above the table, so that they are initialized first, and
// must not change afterwards, or those pointers would dangle.
const std::string kListLf2 = std::string("ringlist.txt:2") + kLfWarning;
const std::string kConfigLf2 = std::string("N.CFG:2") + kLfWarning;

// The bytes of `text` in UTF-16, little-endian (every byte of it below 80h),
// after the byte-order mark FF FE when `mark` is "\xFF".
std::string Utf16Le(const std::string& mark, const std::string& text) {
  // Only whether `mark` is empty is looked at; the mark itself is written here in the order that
  // stands for little-endian.
  std::string bytes = mark.empty() ? "" : std::string("\xFF\xFE");
  // The low byte comes first and the high byte is zero: "Sy" becomes 53 00 79 00. The zero is
  // pushed as a character of its own, since a NUL inside a literal would cut it short.
  for (const char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

// The advice differs with the mark: iconv can tell the byte order from it and is given UTF-16,
// while the file without a mark needs UTF-16LE spelt out.
const char* const kListUtf16WithMark =
    "ringlist.txt:1: warning: the file is in UTF-16 (little-endian, with a byte-order mark), "
    "which the run reads byte by byte, its NULs dropped: convert it with iconv -f UTF-16 -t CP437";
// Names the file without a line number, as there is no line to point to.
const char* const kEmptyList =
    "ringlist.txt: warning: the caller list is empty, so the run ends with error 62: list one "
    "caller a line";
const char* const kDriveLetter =
    "N.CFG:3: warning: the node directory \"C:\\BBS\\NODE1\\\" begins with the drive letter "
    "\"C:\", which this system does not have: here it names a directory \"C:\" in the current one "
    "(write the directory as this system names it)";
const std::string kConfigLf1 = std::string("N.CFG:1") + kLfWarning;
const std::string kDropLf1 = std::string("node/tribbs.sys:1") + kLfWarning;

// The times expected for odd windows fit a reading of the first four and the last four characters,
// each up to its first non-digit. "22:00-06:00" gives "22:0" and "6:00", so 22 and 6: 00:22 to
// 00:06. "8-17" is both its own first and last four, so 8 twice, equal times without effect. In
// "0800-1700  " the last four are "00  ", hence 00:00. Minutes of 60 carry over: 08:60 blocks from
// 09:00.
const WarningCase kWarnings[] = {
    // A line that holds an LF.
    {"AppendedCallerWithLf", [](Folder& f) { ListOf(f, "Sysop\r\nCool Caller\n"); }, "",
     kListLf2.c_str(), true},
    {"LastCallerWithoutLineEnd", [](Folder& f) { ListOf(f, "Sysop\r\nCool Caller"); }, "",
     kListLf2.c_str(), false},
    {"LfOnlyConfiguration", [](Folder& f) { f.fake.files.AddFile(kConfig, "x\nx\nnode/\nNO\n"); },
     "", kConfigLf1.c_str(), true},
    {"CrOnlyConfiguration", [](Folder& f) { f.fake.files.AddFile(kConfig, "x\rx\rnode/\rNO\r"); },
     "", kConfigLf1.c_str(), false},
    {"LfOnlyDropFile",
     [](Folder& f) {
       std::string drop = DropFileText("A", "B");
       for (std::size_t at; (at = drop.find('\r')) != std::string::npos;) drop.erase(at, 1);
       f.fake.files.AddFile(kDrop, drop);
     },
     "", kDropLf1.c_str(), true},
    // A byte-order mark at the start of a file.
    {"ByteOrderMarkOfTheCallerList",
     [](Folder& f) { ListOf(f, "\xEF\xBB\xBFSysop\r\nCool Caller\r\n"); }, "",
     "ringlist.txt:1: warning: the file begins with a UTF-8 byte-order mark, which is read as "
     "part of the first line",
     true},
    // (Line 1 of the configuration is read and dropped: a note, below.)
    {"ByteOrderMarkOfTheConfiguration",
     [](Folder& f) { f.fake.files.AddFile(kConfig, "\xEF\xBB\xBFx\r\nx\r\nnode/\r\nNO\r\n"); }, "",
     "N.CFG:1: warning: the file begins with a UTF-8 byte-order mark, which is read as part of "
     "the first line",
     false},
    {"LatinOneLetterFirst", [](Folder& f) { ListOf(f, "\xEFSysop\r\nCool Caller\r\n"); }, "",
     "ringlist.txt:1: warning: the file begins with a UTF-8 byte-order mark, which is read as "
     "part of the first line",
     false},
    // Line 3 without its separator, or with blanks around it.
    {"NodeDirectoryWithoutSeparator", [](Folder& f) { f.Config("node", "NO"); }, "ON",
     "N.CFG:3: warning: the node directory \"node\" does not end in \\ or /: the node file is "
     "\"nodenode.dat\" and the drop file \"nodetribbs.sys\"",
     true},
    {"NodeDirectoryWithBackslash", [](Folder& f) { f.Config("node\\", "NO"); }, "ON",
     "N.CFG:3: warning: the node directory \"node\\\" does not end in \\ or /: the node file is "
     "\"node\\node.dat\" and the drop file \"node\\tribbs.sys\"",
     false},
    {"NodeDirectoryWithBlankAfter", [](Folder& f) { f.Config("node/ ", "NO"); }, "ON",
     "N.CFG:3: warning: the node directory \"node/ \" begins or ends with a blank, which stays "
     "part of the path",
     true},
    {"NodeDirectoryWithTabBefore", [](Folder& f) { f.Config("\tnode/", "NO"); }, "ON",
     "N.CFG:3: warning: the node directory \"\\tnode/\" begins or ends with a blank, which stays "
     "part of the path",
     true},
    {"NodeDirectoryWithBlankInside", [](Folder& f) { f.Config("no de/", "NO"); }, "ON",
     "N.CFG:3: warning: the node directory \"no de/\" begins or ends with a blank, which stays "
     "part of the path",
     false},
    // Line 4 YES but for blanks or tabs.
    {"YesWithTrailingBlank", [](Folder& f) { f.Config("node/", "YES "); }, "",
     "N.CFG:4: warning: \"YES \" would switch quiet hours on but for the blanks around it: quiet "
     "hours are off",
     true},
    {"YesWithTabs", [](Folder& f) { f.Config("node/", "\tyes\t"); }, "",
     "N.CFG:4: warning: \"\\tyes\\t\" would switch quiet hours on but for the blanks around it: "
     "quiet hours are off",
     true},
    {"YesWithAComment", [](Folder& f) { f.Config("node/", "YES please"); }, "",
     "N.CFG:4: warning: \"YES please\" would switch quiet hours on but for the blanks around it: "
     "quiet hours are off",
     false},
    // A window line not of the form HHMM-HHMM.
    // A window line not of the form HHMM-HHMM: how it reads, as times of
    // day, and when it blocks.
    {"WindowWithColons", [](Folder& f) { f.Config("node/", "YES", "22:00-06:00\r\n"); }, "",
     "N.CFG:5: warning: \"22:00-06:00\" is not a window of the form HHMM-HHMM (hours 00-24, "
     "minutes 00-59): it reads as 00:22 to 00:06: blocks all day but 00:06 to 00:22",
     true},
    {"WindowWithTrailingBlanks", [](Folder& f) { f.Config("node/", "YES", "0800-1700  \r\n"); }, "",
     "N.CFG:5: warning: \"0800-1700  \" is not a window of the form HHMM-HHMM (hours 00-24, "
     "minutes 00-59): it reads as 08:00 to 00:00: blocks from 08:00 to 24:00",
     true},
    {"WindowOfBadMinutes", [](Folder& f) { f.Config("node/", "YES", "0860-1700\r\n"); }, "",
     "N.CFG:5: warning: \"0860-1700\" is not a window of the form HHMM-HHMM (hours 00-24, "
     "minutes 00-59): it reads as 08:60 to 17:00: blocks from 09:00 to 17:00",
     true},
    {"WindowOfNoEffect", [](Folder& f) { f.Config("node/", "YES", "8-17\r\n"); }, "",
     "N.CFG:5: warning: \"8-17\" is not a window of the form HHMM-HHMM (hours 00-24, "
     "minutes 00-59): it reads as 00:08 to 00:08, which has no effect",
     true},
    {"WindowToMidnight", [](Folder& f) { f.Config("node/", "YES", "2200-2400\r\n"); }, "",
     "N.CFG:5: warning: \"2200-2400\" is not a window of the form HHMM-HHMM (hours 00-24, "
     "minutes 00-59): it reads as 22:00 to 24:00: blocks from 22:00 to 24:00",
     false},
    {"WindowWithColonsInSwitchMode", [](Folder& f) { f.Config("node/", "YES", "22:00-06:00\r\n"); },
     "ON",
     "N.CFG:5: warning: \"22:00-06:00\" is not a window of the form HHMM-HHMM (hours 00-24, "
     "minutes 00-59): it reads as 00:22 to 00:06: blocks all day but 00:06 to 00:22",
     false},
    // Line 4 neither YES nor NO while window lines follow.
    {"Line4OnWithWindows", [](Folder& f) { f.Config("node/", "ON", "2200-0700\r\n"); }, "",
     "N.CFG:4: warning: \"ON\" is neither YES nor NO: quiet hours are off, and the window lines "
     "after it are not read (write YES to switch them on)",
     true},
    {"Line4YInSwitchMode", [](Folder& f) { f.Config("node/", "Y", "2200-0700\r\n"); }, "OFF",
     "N.CFG:4: warning: \"Y\" is neither YES nor NO: quiet hours are off, and the window lines "
     "after it are not read (write YES to switch them on)",
     true},
    {"Line4OnWithoutWindows", [](Folder& f) { f.Config("node/", "ON"); }, "",
     "N.CFG:4: warning: \"ON\" is neither YES nor NO: quiet hours are off, and the window lines "
     "after it are not read (write YES to switch them on)",
     false},
    {"Line4NoWithWindows", [](Folder& f) { f.Config("node/", "no", "2200-0700\r\n"); }, "",
     "N.CFG:4: warning: \"no\" is neither YES nor NO: quiet hours are off, and the window lines "
     "after it are not read (write YES to switch them on)",
     false},
    {"Line4YesAndABlankWithWindows", [](Folder& f) { f.Config("node/", "YES ", "2200-0700\r\n"); },
     "",
     "N.CFG:4: warning: \"YES \" is neither YES nor NO: quiet hours are off, and the window lines "
     "after it are not read (write YES to switch them on)",
     false},
    // A switch word other than ON or OFF.
    {"SwitchWordOf", [](Folder&) {}, "OF",
     "nodebell: warning: the switch word \"OF\" is neither ON nor OFF: the run turns the bell off",
     true},
    {"SwitchWordOne", [](Folder&) {}, "1",
     "nodebell: warning: the switch word \"1\" is neither ON nor OFF: the run turns the bell off",
     true},
    {"SwitchWordOff", [](Folder&) {}, "OFF",
     "nodebell: warning: the switch word \"OFF\" is neither ON nor OFF: the run turns the bell off",
     false},
    // Line 3 beginning with a drive letter, on a host that has none.
    {"DriveLetter", [](Folder& f) { f.Config("C:\\BBS\\NODE1\\", "NO"); }, "ON", kDriveLetter,
     true},
    {"DriveLetterOnAHostOfDrives",
     [](Folder& f) {
       f.Config("C:\\BBS\\NODE1\\", "NO");
       f.fake.files.knowsDrives = true;
     },
     "ON", kDriveLetter, false},
    // Names in one directory that differ only in letter case.
    {"DropFileTwinSpeltAsNamed",
     [](Folder& f) {
       // Filed under the path that was asked for; an entry holds the name taken, the other names
       // found, and whether the name taken is spelt as it was given. True leads to the ending
       // "spelt as named".
       f.fake.files.caseTwins[kDrop] = {{kDrop, {"node/TRIBBS.SYS"}, true}};
     },
     "",
     "node/tribbs.sys: warning: node/TRIBBS.SYS is there too, differing only in letter case: the "
     "run takes node/tribbs.sys, spelt as named",
     true},
    {"ConfigurationTwinsFirstInByteOrder",
     [](Folder& f) {
       // False says that the name was picked by order instead. Capitals come before small letters
       // in byte order: C is 43h and c is 63h, so N.CFG precedes N.cfg, and both precede n.cfg.
       f.fake.files.caseTwins[kConfig] = {{kConfig, {"N.cfg", "n.cfg"}, false}};
     },
     "",
     "N.CFG: warning: N.cfg and n.cfg are there too, differing only in letter case: the run "
     "takes N.CFG, the first of them in byte order",
     true},
    {"NodeFileTwin",
     [](Folder& f) {
       // The twin is in the directory part, so the sentence speaks of "node" and "NODE", while the
       // finding is still put down to the node file that was being looked up.
       f.fake.files.caseTwins[kNode] = {{"node", {"NODE"}, true}};
     },
     "ON",
     "node/node.dat: warning: NODE is there too, differing only in letter case: the run takes "
     "node, spelt as named",
     true},
    // Symbolic links: one that a run as root refuses, one that leads out
    // of the BBS's folder, one that stays in it.
    {"NodeFileLinkRefused", [](Folder& f) { f.Link(kNode, "node/node.dat", 1000, true, true); },
     "ON",
     "node/node.dat: warning: node/node.dat is a symbolic link of user 1000, not of root: a run "
     "as root (or with the right to override file permissions) refuses to follow it, since its "
     "owner could point it at any file, and ends with error 75: run as the BBS's user, or have "
     "root make the link",
     true},
    {"ConfigurationLinkRefused", [](Folder& f) { f.Link(kConfig, kConfig, 1000, true); }, "",
     "N.CFG: warning: N.CFG is a symbolic link of user 1000, not of root: a run as root (or with "
     "the right to override file permissions) refuses to follow it, since its owner could point "
     "it at any file, and ends with error 75: run as the BBS's user, or have root make the link",
     true},
    {"DropFileLinkOutOfTheFolder", [](Folder& f) { f.Link(kDrop, "node", 0, false, true); }, "",
     "node/tribbs.sys: warning: node is a symbolic link to \"/srv/elsewhere\", which leads out "
     "of the BBS's folder to /srv/elsewhere",
     true},
    {"CallerListLinkOutOfTheFolder", [](Folder& f) { f.Link(kList, kList, 1000, false, true); }, "",
     "ringlist.txt: warning: ringlist.txt is a symbolic link to \"/srv/elsewhere\", which leads "
     "out of the BBS's folder to /srv/elsewhere",
     true},
    {"CallerListLinkInTheFolder", [](Folder& f) { f.Link(kList, kList, 0, false, false); }, "",
     "ringlist.txt: warning: ringlist.txt is a symbolic link to \"/srv/elsewhere\", which leads "
     "out of the BBS's folder to /srv/elsewhere",
     false},
    {"DropFileWithoutTwin", [](Folder&) {}, "",
     "node/tribbs.sys: warning: node/TRIBBS.SYS is there too, differing only in letter case: the "
     "run takes node/tribbs.sys, spelt as named",
     false},
    // Two windows that block, where the last decides.
    {"TwoBlockingWindows",
     [](Folder& f) { f.Config("node/", "YES", "0800-1200\r\n1300-1700\r\n"); }, "",
     "N.CFG:5: warning: window \"0800-1200\" has no effect: only the last window line with "
     "unequal times decides, line 6",
     true},
    {"BlockingWindowThenEmptyWindow",
     [](Folder& f) { f.Config("node/", "YES", "0800-1200\r\n0000-0000\r\n"); }, "",
     "N.CFG:5: warning: window \"0800-1200\" has no effect: only the last window line with "
     "unequal times decides, line 6",
     false},
    // A blank line of the caller list.
    {"EmptyEntry", [](Folder& f) { ListOf(f, "Sysop\r\n\r\nCool Caller\r\n"); }, "",
     "ringlist.txt:2: warning: an empty entry: it matches every caller whose name is empty", true},
    {"SpacesEntry", [](Folder& f) { ListOf(f, "Sysop\r\n   \r\nCool Caller\r\n"); }, "",
     "ringlist.txt:2: warning: an empty entry: it matches every caller whose name is empty", true},
    {"TabEntry", [](Folder& f) { ListOf(f, "Sysop\r\n\t\r\nCool Caller\r\n"); }, "",
     "ringlist.txt:2: warning: an empty entry: it matches every caller whose name is empty", false},
    // An entry that would match but for a tab, an LF, a doubled blank, a mark.
    {"EntryWithTab", [](Folder& f) { ListOf(f, "Sysop\r\nCool\tCaller\r\n"); }, "",
     "ringlist.txt:2: warning: \"Cool\\tCaller\" would match the second name \"Cool Caller\" but "
     "for a tab",
     true},
    {"EntryWithLf", [](Folder& f) { ListOf(f, "Sysop\r\nJohn Q Public\n"); }, "",
     "ringlist.txt:2: warning: \"John Q Public\\n\" would match the caller name \"John Q Public\" "
     "but for an LF",
     true},
    {"EntryWithDoubledBlank", [](Folder& f) { ListOf(f, "Sysop\r\nCOOL  caller\r\n"); }, "",
     "ringlist.txt:2: warning: \"COOL  caller\" would match the second name \"Cool Caller\" but "
     "for a doubled blank",
     true},
    {"EntryWithByteOrderMark",
     [](Folder& f) {
       // The literal is split because C is a hexadecimal digit: written in one piece, "\xBFC"
       // would be read as a single escape. Before "Sysop" no split is needed, since S ends the
       // escape.
       ListOf(f,
              "\xEF\xBB\xBF"
              "Cool Caller\r\n");
     },
     "",
     "ringlist.txt:1: warning: \"\\xef\\xbb\\xbfCool Caller\" would match the second name \"Cool "
     "Caller\" but for a byte-order mark",
     true},
    {"EntryOfAnotherName", [](Folder& f) { ListOf(f, "Sysop\r\nCool\tCallers\r\n"); }, "",
     "ringlist.txt:2: warning: \"Cool\\tCallers\" would match the second name \"Cool Caller\" but "
     "for a tab",
     false},
    // An entry that matches once the list is in the drop file's code page.
    {"ListInUtf8",
     [](Folder& f) {
       // 82h is the small e with acute accent in code page 437, and C3 A9 is the same letter in
       // UTF-8. The bytes differ, so the run finds no match, and the advice is to bring the list
       // to the drop file's encoding. The small "a" in the list shows that letter case is ignored
       // in this comparison too.
       f.fake.files.AddFile(kDrop, DropFileText("Andr\x82", "Andy"));
       ListOf(f, "Sysop\r\nandr\xC3\xA9\r\n");
     },
     "",
     "ringlist.txt:2: warning: \"andr\\xc3\\xa9\" would match the caller name \"Andr\\x82\" if the "
     "caller list were in code page 437 like the drop file: convert it with iconv -f UTF-8 -t "
     "CP437",
     true},
    {"ListInCp437",
     [](Folder& f) {
       // The reverse: the drop file is in UTF-8 and the list in code page 437, so the advice turns
       // round. It is the list that is to be converted in both cases, not the drop file.
       f.fake.files.AddFile(kDrop, DropFileText("Somebody", "Andr\xC3\xA9"));
       ListOf(f, "Andr\x82\r\n");
     },
     "",
     "ringlist.txt:1: warning: \"Andr\\x82\" would match the second name \"Andr\\xc3\\xa9\" if the "
     "caller list were in UTF-8 like the drop file: convert it with iconv -f CP437 -t UTF-8",
     true},
    {"ListInUtf8OfAnotherName",
     [](Folder& f) {
       // A plain e is another letter than the accented one, so a change of encoding would not make
       // these names equal and nothing may be advised.
       f.fake.files.AddFile(kDrop, DropFileText("Andre", "Andy"));
       ListOf(f, "Sysop\r\nandr\xC3\xA9\r\n");
     },
     "",
     "ringlist.txt:2: warning: \"andr\\xc3\\xa9\" would match the caller name \"Andre\" if the "
     "caller list were in code page 437 like the drop file: convert it with iconv -f UTF-8 -t "
     "CP437",
     false},
    // A file in UTF-16, and what its lines then hold left unsaid.
    {"ListInUtf16WithMark",
     [](Folder& f) { ListOf(f, Utf16Le("\xFF", "Sysop\r\nCool Caller\r\n")); }, "",
     kListUtf16WithMark, true},
    {"LfOfAListInUtf16", [](Folder& f) { ListOf(f, Utf16Le("\xFF", "Sysop\r\nCool Caller\r\n")); },
     "", kListLf2.c_str(), false},
    {"ListInUtf16WithoutMark",
     [](Folder& f) { ListOf(f, Utf16Le("", "Sysop\r\nCool Caller\r\n")); }, "",
     "ringlist.txt:1: warning: the file is in UTF-16 (little-endian), which the run reads byte by "
     "byte, its NULs dropped: convert it with iconv -f UTF-16LE -t CP437",
     true},
    {"ListInCodePage437", [](Folder& f) { ListOf(f, "Sysop\r\nCool Caller\r\n"); }, "",
     kListUtf16WithMark, false},
    {"ConfigurationInUtf16",
     [](Folder& f) { f.fake.files.AddFile(kConfig, Utf16Le("", "x\r\nx\r\nnode/\r\nNO\r\n")); },
     "ON",
     "N.CFG:1: warning: the file is in UTF-16 (little-endian), which the run reads byte by byte, "
     "its NULs dropped: convert it with iconv -f UTF-16LE -t CP437",
     true},
    {"LfOfAConfigurationInUtf16",
     [](Folder& f) { f.fake.files.AddFile(kConfig, Utf16Le("", "x\r\nx\r\nnode/\r\nNO\r\n")); },
     "ON", kConfigLf2.c_str(), false},
    {"DropFileInUtf16",
     [](Folder& f) { f.fake.files.AddFile(kDrop, Utf16Le("\xFF", DropFileText("A", "B"))); }, "",
     "node/tribbs.sys:1: warning: the file is in UTF-16 (little-endian, with a byte-order mark), "
     "which the run reads byte by byte, its NULs dropped: convert it with iconv -f UTF-16 -t CP437",
     true},
    // An empty caller list.
    {"EmptyList", [](Folder& f) { ListOf(f, ""); }, "", kEmptyList, true},
    {"ListThatBeginsWithCtrlZ",
     [](Folder& f) {
       // Split for the same reason as above, C being a hexadecimal digit. Byte 1Ah is Ctrl-Z,
       // which ends a DOS text file, so the name after it is not read and the list counts as
       // empty.
       ListOf(f,
              "\x1A"
              "Cool Caller\r\n");
     },
     "", kEmptyList, true},
    {"ListOfOneEmptyLine", [](Folder& f) { ListOf(f, "\r\n"); }, "", kEmptyList, false},
    {"EntryThatMatchesAsItIs", [](Folder& f) { ListOf(f, "  cool CALLER  \r\n"); }, "",
     "ringlist.txt:1: warning: \"  cool CALLER  \" would match the second name \"Cool Caller\" "
     "but for a doubled blank",
     false},
    // A drop file of fewer than 19 items.
    {"DropFileOf18Lines",
     [](Folder& f) {
       // The second name is item 19, the last that the run reads. Cutting from the last "B" on
       // leaves 18 lines, each with its line end.
       std::string drop = DropFileText("A", "B");
       f.fake.files.AddFile(kDrop, drop.substr(0, drop.rfind("B\r\n")));
     },
     "",
     "node/tribbs.sys: warning: the drop file holds 18 lines, fewer than the 19 items the run "
     "reads",
     true},
    {"DropFileOf19LinesWithoutLastLineEnd",
     [](Folder& f) {
       // Takes off the final CR LF only. The last line counts without its line end, so there are
       // still 19 items and the warning must not come.
       std::string drop = DropFileText("A", "B");
       f.fake.files.AddFile(kDrop, drop.substr(0, drop.size() - 2));
     },
     "",
     "node/tribbs.sys: warning: the drop file holds 19 lines, fewer than the 19 items the run "
     "reads",
     false},
    // A node file shorter than 256 bytes.
    {"NodeFileOf100Bytes", [](Folder& f) { f.fake.files.AddFile(kNode, std::string(100, 'x')); },
     "ON",
     "node/node.dat: warning: the node file holds 100 bytes, less than one record of 256: the run "
     "fills it up to 256 with zero bytes",
     true},
    {"NodeFileOf256Bytes", [](Folder& f) { f.fake.files.AddFile(kNode, std::string(256, 'x')); },
     "ON",
     "node/node.dat: warning: the node file holds 256 bytes, less than one record of 256: the run "
     "fills it up to 256 with zero bytes",
     false},
    // A path component beginning with a dot.
    {"HiddenNodeDirectory", [](Folder& f) { f.Config("bbs/.node/", "NO"); }, "ON",
     "N.CFG:3: warning: the path holds \".node\", a name beginning with a dot, which the run "
     "refuses with error 64 (Bad file name)",
     true},
    {"DotDirectory", [](Folder& f) { f.Config("./node/", "NO"); }, "ON",
     "N.CFG:3: warning: the path holds \".\", a name beginning with a dot, which the run refuses "
     "with error 64 (Bad file name)",
     false},
};
// The names of the rows become the names of the tests, so a failing one can be run alone by
// filter.
INSTANTIATE_TEST_SUITE_P(Table, DryRunWarning, ::testing::ValuesIn(kWarnings),
                         [](const auto& info) { return std::string(info.param.name); });

// A byte-order mark on a line that the run reads and drops (line 1 of the
// configuration file, item 1 of the drop file) changes nothing: a note, and
// status 0. On the first entry of the caller list it is a warning (above).
TEST(DryRun, AByteOrderMarkOnALineThatNothingReadsIsANote) {
  Folder folder;
  folder.fake.files.AddFile(kConfig, "\xEF\xBB\xBFNode 1\r\nx\r\nnode/\r\nNO\r\n");
  // The mark is put before item 1, while the names are items 2 and 19. They stay as they were and
  // still match the list, so the bell goes on.
  folder.fake.files.AddFile(kDrop, "\xEF\xBB\xBF" + DropFileText("John Q Public", "Cool Caller"));
  const CheckResult result = folder.Check();
  EXPECT_TRUE(Holds(result.report,
                    "N.CFG:1: note: the file begins with a UTF-8 byte-order mark, on a line that "
                    "the run reads and drops\n"))
      << result.report;
  EXPECT_TRUE(Holds(result.report,
                    "node/tribbs.sys:1: note: the file begins with a UTF-8 byte-order mark, on a "
                    "line that the run reads and drops\n"))
      << result.report;
  EXPECT_EQ(LastLine(result.report), "result: bell on");
  EXPECT_EQ(CheckStatus(result), kCheckClean);
}

// The configuration's warnings come once it is read, in the order of its
// lines, after its facts.
TEST(DryRun, TellsTheConfigurationsWarningsInLineOrder) {
  Folder folder;
  folder.fake.files.AddFile(kConfig, "x\r\nx\ny\r\nnode\r\nON\r\n2200-0700\r\n");
  const std::string report = folder.Check().report;
  const std::size_t line2 = report.find("N.CFG:2: warning: the line holds an LF");
  const std::size_t line3 = report.find("N.CFG:3: warning: the node directory");
  const std::size_t line4 = report.find("N.CFG:4: warning: \"ON\" is neither YES nor NO");
  const std::size_t facts = report.find("  quiet hours (line 4): off\n");
  ASSERT_NE(line2, std::string::npos) << report;
  EXPECT_LT(facts, line2);
  EXPECT_LT(line2, line3);
  EXPECT_LT(line3, line4);
  EXPECT_NE(line4, std::string::npos) << report;
  EXPECT_LT(line4, report.find("drop file: "));
}

TEST(DryRun, AHiddenConfigurationFileIsWarnedOfWithoutALine) {
  Folder folder;
  const CheckResult result = folder.Check("", ".N.CFG");
  EXPECT_TRUE(
      Holds(result.report,
            ".N.CFG: warning: the path holds \".N.CFG\", a name beginning with a dot, which "
            "the run refuses with error 64 (Bad file name)\n"));
  EXPECT_EQ(LastLine(result.report), "result: error 64 (Bad file name) .N.CFG");
}

}  // namespace
}  // namespace nodebell
