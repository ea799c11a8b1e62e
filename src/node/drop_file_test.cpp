/*
 * Checks which lines of the drop file end up as the two names, how far the file is read, what
 * happens to the channels, and which error a bad file raises. The cases start from StandardLines,
 * whose lines all differ, so the text returned tells which line a read landed on. With, Joined and
 * WithoutLastLineEnd turn those lines into file contents, which the tests store in an in-memory
 * file system and read through ReadDropFile.
 */
#include "node/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/error_number_of.h"
#include "fakes/fake_host.h"
#include "run_error.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

using testing::FileFault;
using testing::FileOperation;
using testing::MemoryFileSystem;

// Has a directory part, so a test adds "node1" before the file; leaving it out gives the
// missing-directory case.
constexpr const char* kDropPath = "node1/tribbs.sys";

using testing::ErrorNumberOf;

// The lines of a drop file as the BBS writes it: each integer item alone on
// its line, every other line one word, so that a shifted integer read that
// lands on one consumes it whole. Line n (1-based) is lines[n - 1].
std::vector<std::string> StandardLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) {
    if (n == 4 || n == 12 || n == 14) {
      lines.push_back(std::to_string(n * 10));
    } else {
      lines.push_back("line" + std::to_string(n));
    }
  }
  return lines;
}

// Puts `end` after each line, the last one included.
std::string Joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

struct DropFileCase {
  const char* name;
  std::string contents;
  std::string callerName;  // expected when error is 0
  std::string secondName;
  // 0 means that the read succeeds; only then are the names and the closed channel checked.
  int error = 0;
};

class ReadDropFileTest : public ::testing::TestWithParam<DropFileCase> {};

TEST_P(ReadDropFileTest, TakesItemsTwoAndNineteen) {
  const DropFileCase& c = GetParam();
  MemoryFileSystem fs;
  fs.AddDirectory("node1");
  fs.AddFile(kDropPath, c.contents);
  FileChannels channels(fs);
  CallerNames names;
  // The names are assigned inside the lambda so that the error number and the result come from a
  // single call.
  ASSERT_EQ(ErrorNumberOf([&] { names = ReadDropFile(channels, kDropPath); }), c.error);
  if (c.error != 0) return;
  EXPECT_EQ(names.callerName, c.callerName);
  EXPECT_EQ(names.secondName, c.secondName);
  EXPECT_FALSE(channels.IsOpen(kMainChannel));
  EXPECT_EQ(fs.OpenFiles(), 0);
}

// Changes a copy and returns it, so calls can be nested to replace several lines. `line` counts
// from 1 and must lie within the list.
std::vector<std::string> With(std::vector<std::string> lines, int line, std::string text) {
  lines[static_cast<std::size_t>(line - 1)] = std::move(text);
  return lines;
}

// Cuts the two bytes of the final CR LF, so `lines` must not be empty.
std::string WithoutLastLineEnd(const std::vector<std::string>& lines) {
  std::string text = Joined(lines);
  text.resize(text.size() - 2);
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadDropFileTest,
    ::testing::Values(
        DropFileCase{"NineteenLines", Joined(StandardLines(19)), "line2", "line19"},
        DropFileCase{
            "NamesKeptExactlyAsRead",
            Joined(With(With(StandardLines(19), 2, "  jOhN  sMiTh \t "), 19, " \x8e\x94 Second  ")),
            "  jOhN  sMiTh \t ", " \x8e\x94 Second  "},
        DropFileCase{"EmptyNames", Joined(With(With(StandardLines(19), 2, ""), 19, "")), "", ""},
        DropFileCase{"LastLineWithoutLineEnd", WithoutLastLineEnd(StandardLines(19)), "line2",
                     "line19"},
        DropFileCase{"EighteenLines", Joined(StandardLines(18)), "", "", kInputPastEndOfFile},
        DropFileCase{"EighteenLinesAndCtrlZ", Joined(StandardLines(18)) + "\x1aline 19\r\n", "", "",
                     kInputPastEndOfFile},
        DropFileCase{"FortyLines", Joined(StandardLines(40)), "line2", "line19"},
        DropFileCase{"BareLineFeeds", Joined(StandardLines(19), "\n"), "", "", kInputPastEndOfFile},
        DropFileCase{"EmptyFile", "", "", "", kInputPastEndOfFile},
        // The integer read takes only the number; the next line read gets the
        // rest of that line, and every later item comes one line early.
        DropFileCase{"BlankAndTextAfterItemFour",
                     Joined(With(StandardLines(19), 4, "40 more text")), "line2", "line18"},
        DropFileCase{"CommaAndTextAfterItemFour",
                     Joined(With(StandardLines(19), 4, "40,more text")), "line2", "line18"},
        DropFileCase{"TextAfterItemTwelve", Joined(With(StandardLines(19), 12, "120 x")), "line2",
                     "line18"},
        DropFileCase{"TextAfterItemFourteen", Joined(With(StandardLines(19), 14, "140,x")), "line2",
                     "line18"},
        // After the first shift item 14 is read from line 13.
        DropFileCase{"TextAfterTwoIntegerItems",
                     Joined(With(With(StandardLines(19), 4, "40 a"), 13, "130 b")), "line2",
                     "line17"},
        // Eighteen lines are enough once the reads have shifted by one.
        DropFileCase{"ShiftedEighteenLines", Joined(With(StandardLines(18), 4, "40 more")), "line2",
                     "line18"},
        // Letters straight after the number belong to the field: no shift.
        DropFileCase{"LettersJoinedToTheNumber", Joined(With(StandardLines(19), 4, "12abc")),
                     "line2", "line19"},
        DropFileCase{"EmptyIntegerLine", Joined(With(StandardLines(19), 12, "")), "line2",
                     "line19"},
        DropFileCase{"IntegerItemsAtTheirLimits",
                     Joined(With(With(StandardLines(19), 4, "-32768"), 12, "32767")), "line2",
                     "line19"},
        DropFileCase{"IntegerItemWithTypeMarks",
                     Joined(With(With(With(StandardLines(19), 4, "12%"), 12, "7#"), 14, "9&")),
                     "line2", "line19"},
        DropFileCase{"IntegerItemOverflows", Joined(With(StandardLines(19), 4, "40000")), "", "",
                     kOverflow},
        DropFileCase{"IntegerItemBelowRange", Joined(With(StandardLines(19), 14, "-32769")), "", "",
                     kOverflow},
        DropFileCase{"IntegerItemTooBigForItsPercentMark",
                     Joined(With(StandardLines(19), 12, "40000%")), "", "", kTypeMismatch},
        DropFileCase{"FractionWithPercentMark", Joined(With(StandardLines(19), 4, "1.5%")), "", "",
                     kTypeMismatch}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDropFile, ReadsNothingAfterItemNineteen) {
  MemoryFileSystem fs;
  fs.AddDirectory("node1");
  const std::vector<std::string> lines = StandardLines(40);
  fs.AddFile(kDropPath, Joined(lines));
  // One byte per read: the reads counted are the bytes taken from the file.
  FileChannels channels(fs, 1);
  ReadDropFile(channels, kDropPath);
  std::size_t reads = 0;
  // rfind with position 0 can match only at the start of the entry, so this counts the log lines
  // that begin with "read ".
  for (const std::string& entry : fs.log) reads += entry.rfind("read ", 0) == 0 ? 1 : 0;
  const std::size_t firstNineteen =
      Joined(std::vector<std::string>(lines.begin(), lines.begin() + 19)).size();
  EXPECT_LE(reads, firstNineteen + 1);
}

TEST(ReadDropFile, ClosesChannelOneAndLeavesTheCallerListWhereItWas) {
  MemoryFileSystem fs;
  fs.AddDirectory("node1");
  fs.AddFile(kDropPath, Joined(StandardLines(19)));
  fs.AddFile("ringlist.txt", "first\r\nsecond\r\n");
  FileChannels channels(fs);
  OpenTextFile(channels, "ringlist.txt", kCallerListChannel);
  // Moves the list off its start, so that the later read of "second" shows that it was neither
  // rewound nor read further.
  ASSERT_EQ(ReadTextLine(channels, kCallerListChannel), "first");

  ReadDropFile(channels, kDropPath);

  EXPECT_FALSE(channels.IsOpen(kMainChannel));
  ASSERT_TRUE(channels.IsOpen(kCallerListChannel));
  EXPECT_EQ(fs.OpenFiles(), 1);
  EXPECT_EQ(ReadTextLine(channels, kCallerListChannel), "second");
  // The list must appear only once: closing it and opening it again would add an entry here, even
  // if its position were restored.
  const std::vector<std::string> expected = {"open ringlist.txt r", "open node1/tribbs.sys r"};
  std::vector<std::string> opens;
  for (const std::string& entry : fs.log) {
    if (entry.rfind("open ", 0) == 0) opens.push_back(entry);
  }
  EXPECT_EQ(opens, expected);
}

TEST(ReadDropFile, OpensOnChannelOne) {
  MemoryFileSystem fs;
  fs.AddDirectory("node1");
  fs.AddFile(kDropPath, Joined(StandardLines(19)));
  fs.AddFile("other.txt", "x\r\n");
  FileChannels channels(fs);
  // Occupies channel 1 with another file. The drop file itself exists and is well formed, so the
  // error can come only from ReadDropFile wanting that same channel.
  OpenTextFile(channels, "other.txt", kMainChannel);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDropFile(channels, kDropPath); }), kFileAlreadyOpen);
}

struct OpenFailureCase {
  const char* name;
  bool directoryExists;
  bool fileExists;
  // Failures that the file system is to report for a given operation on a given path; empty when
  // the missing file or directory is itself the cause.
  std::vector<FileFault> faults;
  int error;
};

class ReadDropFileOpenTest : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(ReadDropFileOpenTest, FailsAsTextFilesDo) {
  const OpenFailureCase& c = GetParam();
  MemoryFileSystem fs;
  if (c.directoryExists) fs.AddDirectory("node1");
  if (c.fileExists) fs.AddFile(kDropPath, Joined(StandardLines(19)));
  // The contents are valid whenever the file exists, so in those cases the expected error comes
  // from the fault set here.
  fs.faults = c.faults;
  FileChannels channels(fs);
  EXPECT_EQ(ErrorNumberOf([&] { ReadDropFile(channels, kDropPath); }), c.error);
}

// "Missing" keeps the directory so that the answer is file not found and not path not found. A
// refused access and a sharing conflict both stop the open but raise different numbers. In
// "ReadFails" the open succeeds and the error comes from reading, with the same number as a
// refused access.
INSTANTIATE_TEST_SUITE_P(
    Failures, ReadDropFileOpenTest,
    ::testing::Values(
        OpenFailureCase{"Missing", true, false, {}, kFileNotFound},
        OpenFailureCase{"DirectoryMissing", false, false, {}, kPathNotFound},
        OpenFailureCase{"AccessRefused",
                        true,
                        true,
                        {FileFault{FileOperation::kOpen, kDropPath, {}, FileError::kAccessDenied}},
                        kPathFileAccessError},
        OpenFailureCase{
            "SharingConflict",
            true,
            true,
            {FileFault{FileOperation::kOpen, kDropPath, {}, FileError::kSharingViolation}},
            kPermissionDenied},
        OpenFailureCase{"ReadFails",
                        true,
                        true,
                        {FileFault{FileOperation::kRead, kDropPath, {}, FileError::kOther}},
                        kPathFileAccessError}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
