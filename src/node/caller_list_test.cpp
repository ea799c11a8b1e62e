/*
 * Tests name normalisation, both scans of the caller list and one whole list-mode run on files
 * held in memory; the example node's contents come from disk. Fixed tables state their results by
 * hand, while random lists are judged by a plain reader here that takes one line at a time. Both
 * scans must give the same answer for the same list, an error number included. A scan needs its
 * list opened on kCallerListChannel and leaves the channel at the end, so a second scan closes and
 * opens it again.
 */
#include "node/caller_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fakes/drop_file_text.h"
#include "fakes/error_number_of.h"
#include "fakes/fake_host.h"
#include "fakes/scan_levels.h"
#include "node/node_record.h"
#include "run/driver.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

using testing::FakeHost;
using testing::MemoryFileSystem;

using testing::ErrorNumberOf;

// ---- NormaliseName ---------------------------------------------------------

struct NormaliseCase {
  // Becomes the last part of the test's name, so it must be unique within the table and hold only
  // letters, digits or underscores.
  const char* name;
  std::string text;
  std::string normalised;
};

class NormaliseNameTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseNameTest, TrimsSpacesAndFoldsAsciiLetters) {
  EXPECT_EQ(NormaliseName(GetParam().text), GetParam().normalised);
}

// Only spaces are trimmed, so a tab stops the trimming: "  \tJo \t  " loses two spaces at each end
// and keeps the one before its second tab. The characters beside the letter ranges, such as ` and
// { around a-z, catch a fold that reaches one too far.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormaliseNameTest,
    ::testing::Values(NormaliseCase{"Empty", "", ""}, NormaliseCase{"SpacesOnly", "    ", ""},
                      NormaliseCase{"LeadingAndTrailingSpaces", "  jOhN sMiTh  ", "JOHN SMITH"},
                      NormaliseCase{"InnerDoubleSpaceKept", "John  Smith", "JOHN  SMITH"},
                      NormaliseCase{"TabsKeptAtTheEnds", "\tJohn Smith\t", "\tJOHN SMITH\t"},
                      NormaliseCase{"SpacesOutsideTabsTrimmed", "  \tJo \t  ", "\tJO \t"},
                      NormaliseCase{"BytesAbove127Unchanged", "\x84sa \xe9t\xe9",
                                    "\x84SA \xe9T\xe9"},
                      NormaliseCase{"OnlyAToZFolded", "a-z{|}~`@[", "A-Z{|}~`@["},
                      NormaliseCase{"LineEndBytesKept", "a\nb\r", "A\nB\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- MatchCallerList -------------------------------------------------------

struct MatchCase {
  const char* name;
  std::string list;
  std::string callerName;
  std::string secondName;
  std::int16_t found;
};

// What the telling scan tells: each entry, its line number and its match.
struct ToldEntry {
  int line;
  std::string entry;
  EntryMatch match;
  bool operator==(const ToldEntry&) const = default;
};

class EntryRecorder final : public CallerListObserver {
 public:
  void Entry(int lineNumber, std::string_view entry, EntryMatch match) override {
    // The entry is copied because its view ends with the call, while the tests compare the entries
    // after the scan.
    told.push_back(ToldEntry{lineNumber, std::string(entry), match});
  }
  std::vector<ToldEntry> told;
};

class MatchCallerListTest : public ::testing::TestWithParam<MatchCase> {};

// Each row of the table goes through both scans, so a new case covers the two of them at once.
TEST_P(MatchCallerListTest, ScansTheWholeList) {
  const MatchCase& c = GetParam();
  MemoryFileSystem fs;
  fs.AddFile("ringlist.txt", c.list);
  FileChannels channels(fs);
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  EXPECT_EQ(MatchCallerList(channels, CallerNames{c.callerName, c.secondName}), c.found);
  // A match does not stop the scan: the list is read to its end.
  EXPECT_TRUE(AtEndOfFile(channels, kCallerListChannel));
  // Opening again starts from the first line. Without it the next scan would begin at the end of
  // the list, and since a scan reads before it tests for the end, it would raise
  // kInputPastEndOfFile.
  channels.CloseAllFiles();

  // The scan that tells each entry finds the same, and tells every line.
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  EntryRecorder recorder;
  EXPECT_EQ(MatchCallerListTelling(channels, CallerNames{c.callerName, c.secondName}, recorder),
            c.found);
  EXPECT_TRUE(AtEndOfFile(channels, kCallerListChannel));
  // back() on an empty vector is undefined, so the test stops here if nothing was told.
  ASSERT_FALSE(recorder.told.empty());
  EXPECT_EQ(recorder.told.back().line, static_cast<int>(recorder.told.size()));
}

TEST(MatchCallerListTelling, TellsEachEntryByItsLineWithTheNameItMatches) {
  MemoryFileSystem fs;
  fs.AddFile("ringlist.txt", "Anna\r\n john smith\r\nCool Caller\r\n\r\nJOHN SMITH");
  FileChannels channels(fs);
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  EntryRecorder recorder;
  EXPECT_EQ(MatchCallerListTelling(channels, CallerNames{"John Smith", "cool caller"}, recorder),
            1);
  EXPECT_EQ(recorder.told, (std::vector<ToldEntry>{
                               {1, "Anna", EntryMatch::kNone},
                               {2, " john smith", EntryMatch::kCallerName},
                               {3, "Cool Caller", EntryMatch::kSecondName},
                               {4, "", EntryMatch::kNone},
                               {5, "JOHN SMITH", EntryMatch::kCallerName},
                           }));

  // Where both names are the same, the entry matches the caller name.
  channels.CloseAllFiles();
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  // The recorder only appends: without this, front() would still be "Anna" from the first scan,
  // told as kNone.
  recorder.told.clear();
  MatchCallerListTelling(channels, CallerNames{"Anna", "anna"}, recorder);
  EXPECT_EQ(recorder.told.front().match, EntryMatch::kCallerName);
}

// A row about one name fills the other with a word its list lacks: "x" mostly, but "y" in
// ListedSeveralTimes, whose list has a line x that would match by itself.
// NoExtraEntryAfterTheLastLineEnd leaves both names empty because an invented empty entry after
// "Anna" would then give 1. A bare line feed ends no line, so "John Smith\nAnna\n" is a single
// entry: neither name matches alone, but the whole text does.
INSTANTIATE_TEST_SUITE_P(
    Names, MatchCallerListTest,
    ::testing::Values(
        MatchCase{"ExactEntry", "John Smith\r\n", "John Smith", "x", 1},
        MatchCase{"TrimmedAndFoldedEntry", "Other\r\n  jOhN sMiTh  \r\n", "John Smith", "x", 1},
        MatchCase{"TrimmedAndFoldedCaller", "JOHN SMITH\r\n", "   john smith ", "x", 1},
        MatchCase{"InnerDoubleSpace", "John  Smith\r\n", "John Smith", "x", 0},
        MatchCase{"TabAtTheEndOfTheEntry", "John Smith\t\r\n", "John Smith", "x", 0},
        MatchCase{"TabAtTheEndOfTheName", "John Smith\r\n", "John Smith\t", "x", 0},
        MatchCase{"BytesAbove127NotFolded", "\x84SA\r\n", "\x94sa", "x", 0},
        MatchCase{"BytesAbove127SameBytes", "\x84sa\r\n", "\x84SA", "x", 1},
        MatchCase{"NoEntryMatches", "Anna\r\nBert\r\n", "Carl", "Dora", 0},
        MatchCase{"PrefixIsNoMatch", "John\r\n", "John Smith", "x", 0},
        MatchCase{"SecondNameAlone", "Anna\r\n  cool caller\r\nBert\r\n", "John Smith",
                  "Cool Caller", 1},
        MatchCase{"ListedSeveralTimes", "John Smith\r\nx\r\njohn smith\r\nJOHN SMITH\r\n",
                  "John Smith", "y", 1},
        MatchCase{"MatchOnTheFirstLine", "John Smith\r\nAnna\r\nBert\r\n", "John Smith", "y", 1},
        MatchCase{"OneEmptyLineMatchesEmptyName", "\r\n", "", "x", 1},
        MatchCase{"OneEmptyLineMatchesSpacesOnly", "\r\n", "x", "   ", 1},
        MatchCase{"OneEmptyLineAndARealName", "\r\n", "John Smith", "Cool Caller", 0},
        MatchCase{"SpacesLineMatchesEmptyName", "Anna\r\n    \r\nBert\r\n", "", "x", 1},
        MatchCase{"LastLineWithoutLineEnd", "Anna\r\nJohn Smith", "John Smith", "x", 1},
        MatchCase{"NoExtraEntryAfterTheLastLineEnd", "Anna\r\n", "", "", 0},
        MatchCase{"LinesAfterCtrlZNotCompared", "Anna\r\n\x1aJohn Smith\r\n", "John Smith", "x", 0},
        MatchCase{"CtrlZAfterTheLastLineEnd", "John Smith\r\n\x1a", "John Smith", "x", 1},
        MatchCase{"BareLineFeedsMakeOneEntry", "John Smith\nAnna\n", "John Smith", "Anna", 0},
        MatchCase{"BareLineFeedListMatchedWhole", "John Smith\nAnna\n", "x", "John Smith\nAnna\n",
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// The list read one line at a time, each entry normalised and compared: 1,
// 0, or "!" and the error number.
std::string FoundOneLineAtATime(const std::string& list, const CallerNames& names) {
  // The model for the random test: it uses neither the block scan nor the early length check of
  // the real comparison, just equality of normalised text. An error is returned as text too, so a
  // scan that raises can be compared like one that returns.
  MemoryFileSystem fs;
  fs.AddFile("ringlist.txt", list);
  // Block size 1 and one fixed scan level, whatever the round under test uses, keep the expected
  // result independent of both.
  FileChannels channels(fs, 1, ScanLevels().back());
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  bool found = false;
  try {
    do {
      const Text entry = NormaliseName(ReadTextLine(channels, kCallerListChannel));
      // A match does not end the loop: an error raised by a later line must still replace the "1",
      // as it does in the scans.
      found |= entry == NormaliseName(names.callerName) || entry == NormaliseName(names.secondName);
    } while (!AtEndOfFile(channels, kCallerListChannel));
  } catch (const RunError& error) {
    return "!" + std::to_string(error.number());
  }
  return found ? "1" : "0";
}

// Once for each processor level of this build.
class MatchCallerListModel : public testing::AtEachScanLevel {};
INSTANTIATE_AT_EACH_SCAN_LEVEL(MatchCallerListModel);

TEST_P(MatchCallerListModel, RandomListsMatchAsTheirLinesReadOneAtATime) {
  // Several spellings normalise alike ("Jo Q", "jo q" and "  JO Q " to "JO Q", "" and "   " to
  // nothing), beside near misses such as "Jo  Q" and "Jo\tQ". The names are drawn from the same
  // set.
  const std::vector<std::string> entries = {"Jo Q",     "jo q", "  JO Q ", "Jo",    "Q",
                                            "Jo  Q",    "",     "   ",     "Jo\tQ", "Ann Lee",
                                            "ann lee ", "J",    "x"};
  // The fixed seed makes a failing round come back on the next run. Adding or moving a draw
  // changes every list after it.
  std::mt19937 random(1225);
  // With size 1 even an empty line's CR LF is split between two blocks; the larger sizes move the
  // block edges to other places in the lines.
  const std::size_t blockSizes[] = {1, 7, 64, 200, kDefaultBlockSize};
  for (int round = 0; round < 1500; ++round) {
    std::string list;
    // Zero lines is a wanted outcome: both sides must then report the same error.
    const std::size_t lines = random() % 300;
    for (std::size_t i = 0; i < lines; ++i) {
      list += entries[random() % entries.size()];
      // About one line in fifty gets a line feed, NUL, Ctrl-Z or extra CR before its CR LF. The
      // index stays below 4, so it reaches the NUL inside the literal but never the terminator.
      if (random() % 50 == 0) list += "\n\0\x1A\r"[random() % 4];
      list += "\r\n";
    }
    const CallerNames names{entries[random() % entries.size()], entries[random() % entries.size()]};
    const std::size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    MemoryFileSystem fs;
    fs.AddFile("ringlist.txt", list);
    FileChannels channels(fs, blockSize, Level());
    OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
    std::string got;
    try {
      got = std::to_string(MatchCallerList(channels, names));
    } catch (const RunError& error) {
      got = "!" + std::to_string(error.number());
    }
    const std::string expected = FoundOneLineAtATime(list, names);
    ASSERT_EQ(got, expected) << "round " << round << ", block " << blockSize << ", names \""
                             << names.callerName << "\", \"" << names.secondName << "\", list "
                             << ::testing::PrintToString(list);
    // The scan that tells each entry, as the dry run takes it, alike.
    channels.CloseAllFiles();
    OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
    EntryRecorder recorder;
    try {
      got = std::to_string(MatchCallerListTelling(channels, names, recorder));
    } catch (const RunError& error) {
      got = "!" + std::to_string(error.number());
    }
    ASSERT_EQ(got, expected) << "telling, round " << round << ", block " << blockSize;
  }
}

class MatchCallerListEndTest : public ::testing::TestWithParam<std::string> {};

// The first entry is read before the list is tested at all.
TEST_P(MatchCallerListEndTest, ListWithoutEntriesIsReadPastItsEnd) {
  MemoryFileSystem fs;
  fs.AddFile("ringlist.txt", GetParam());
  FileChannels channels(fs);
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  // Both names are empty so that a scan which took an empty list for one empty entry would return
  // 1 instead of raising.
  EXPECT_EQ(ErrorNumberOf([&] {
              MatchCallerList(channels, CallerNames{"", ""});
            }),
            kInputPastEndOfFile);
}

INSTANTIATE_TEST_SUITE_P(Lists, MatchCallerListEndTest,
                         ::testing::Values(std::string(), std::string("\x1a"),
                                           std::string("\x1a"
                                                       "John Smith\r\n")));

// ---- The example node ------------------------------------------------------

std::string ExampleFile(const std::string& name) {
  // Climbs from src/node to the directory that holds examples. If the compiler was given a
  // relative source path, this one is relative too and depends on the working directory.
  const std::filesystem::path examples =
      std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples";
  std::ifstream in(examples / name, std::ios::binary);
  // ASSERT_TRUE cannot be used in a function that returns a value; a missing file yields an empty
  // string, which the callers' size checks catch.
  EXPECT_TRUE(in) << "missing example file " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text files of the example are CR LF throughout, last line included.
TEST(ExampleNode, TextFilesEndTheirLinesWithCrLf) {
  for (const char* name : {"node1.cfg", "ringlist.txt", "node1/tribbs.sys"}) {
    SCOPED_TRACE(name);
    const std::string text = ExampleFile(name);
    // Below two bytes, size() - 2 would wrap round and substr would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool lf = text[i] == '\n';
      const bool cr = text[i] == '\r';
      // The edge tests come first so that no index leaves the text. In "a\rb\n" this reports the
      // LF at 3 and the next check the CR at 1.
      EXPECT_FALSE(lf && (i == 0 || text[i - 1] != '\r')) << "bare LF at " << i;
      EXPECT_FALSE(cr && (i + 1 == text.size() || text[i + 1] != '\n')) << "bare CR at " << i;
    }
  }
}

// The demo runs list mode on the example: its caller is in the list, so the
// found line and the bell-on line show and the flag is set.
TEST(ExampleNode, ListModeFindsTheCallerAndTurnsTheBellOn) {
  FakeHost host;
  host.process.arguments = "node1.cfg";
  // The command line arrives in upper case; the fake looks names up exactly.
  host.files.AddFile("NODE1.CFG", ExampleFile("node1.cfg"));
  host.files.AddFile("ringlist.txt", ExampleFile("ringlist.txt"));
  host.files.AddDirectory("node1");
  host.files.AddFile("node1/tribbs.sys", ExampleFile("node1/tribbs.sys"));
  const std::string nodeBefore = ExampleFile("node1/node.dat");
  // A file of exactly one record takes the update's short path, which writes only the two flag
  // bytes; a shorter one would grow and could not equal nodeAfter.
  ASSERT_EQ(nodeBefore.size(), kNodeRecordSize);
  host.files.AddFile("node1/node.dat", nodeBefore);

  EXPECT_EQ(RunNodebell(host.host), 0);
  const std::string& screen = host.process.standardOutput;
  EXPECT_NE(screen.find(" has been found in the ringlist.txt"), std::string::npos) << screen;
  EXPECT_NE(screen.find("and the bell has been turned ON"), std::string::npos) << screen;
  std::string nodeAfter = nodeBefore;
  // The flag 1 stored low byte first: 01 at offset 115, 00 at 116. Comparing the whole file also
  // proves the other 254 bytes unchanged.
  nodeAfter[kPageBellOffset] = '\x01';
  nodeAfter[kPageBellOffset + 1] = '\x00';
  EXPECT_EQ(host.files.Contents("node1/node.dat"), nodeAfter);
}

}  // namespace
}  // namespace nodebell
