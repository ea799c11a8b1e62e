/*
 * Checks the reader against fixed tables, against a plain model of the same rules, and on an
 * in-memory host that can cut reads short or fail them. Most tests put bytes into a
 * MemoryFileSystem, build FileChannels on it with a chosen block size, open the file on a channel
 * and compare what the reads give. RunStep and ModelReader::Step turn a line, a number, an end
 * test or an error into one text form, so that reader and model compare as strings. The bulk tests
 * run the caller list's loop: a single line read, a bulk read, then an end test. The file system
 * has to stay alive as long as the channels built on it.
 */
#include "textfile/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "fakes/error_number_of.h"
#include "fakes/fake_host.h"
#include "fakes/scan_levels.h"
#include "run_error.h"
#include "textfile/block_scan.h"
#include "textfile/file_channels.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

using testing::FileFault;
using testing::FileOperation;
using testing::MemoryFileSystem;

// The block sizes every table runs with: a byte at a time, blocks that split
// CR LF and put-back bytes at every alignment, the classic 512 and the default.
const std::size_t kBlockSizes[] = {1, 2, 3, 512, kDefaultBlockSize};

using testing::ErrorNumberOf;

// ---- Lines -----------------------------------------------------------------

struct LineCase {
  // Becomes the first part of the test's name, so it has to be unique in its table and hold only
  // letters, digits and underscores, as gtest demands.
  const char* name;
  // A std::string and not a char pointer, because some cases hold NUL bytes. Those are built with
  // an explicit length, which would otherwise stop at the first NUL.
  std::string bytes;
  std::vector<std::string> lines;  // then the next read raises 62
};

// Pairs one case with one block size. The file is in place before the test body runs, and the body
// builds its own channels, since the block size is fixed when they are made.
class ReadTextLineTest
    : public ::testing::TestWithParam<std::tuple<LineCase, std::size_t>> {
 protected:
  void SetUp() override {
    files_.AddFile("t.txt", std::get<0>(GetParam()).bytes);
  }
  // A member, so that it outlives the FileChannels that a test body builds on it.
  MemoryFileSystem files_;
};

// Reads until something is raised, so the error that ends the loop is checked as well as the
// lines. A wrong error after the right lines still fails.
TEST_P(ReadTextLineTest, GivesTheLinesThenInputPastEnd) {
  const auto& [c, blockSize] = GetParam();
  FileChannels channels(files_, blockSize);
  OpenTextFile(channels, "t.txt", 1);
  std::vector<std::string> lines;
  int error = 0;
  while (error == 0) {
    // ErrorNumberOf gives 0 when nothing is raised, which keeps the loop going. A read that raises
    // does so before push_back runs, so the failing read adds no line.
    error = ErrorNumberOf([&] { lines.push_back(ReadTextLine(channels, 1)); });
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_EQ(error, kInputPastEndOfFile);
}

// The end-of-file test between reads changes nothing of what is read, and is
// true exactly when the next read would raise 62.
TEST_P(ReadTextLineTest, EndOfFileTestAgreesWithTheReads) {
  const auto& [c, blockSize] = GetParam();
  FileChannels channels(files_, blockSize);
  OpenTextFile(channels, "t.txt", 1);
  std::vector<std::string> lines;
  while (!AtEndOfFile(channels, 1)) {
    ASSERT_FALSE(AtEndOfFile(channels, 1)) << "a second test in a row must agree";
    lines.push_back(ReadTextLine(channels, 1));
    // Bounds the loop: if the end test stayed false, the test would fail one line past the
    // expected count instead of running on.
    ASSERT_LE(lines.size(), c.lines.size() + 1);
  }
  EXPECT_EQ(lines, c.lines);
  EXPECT_TRUE(AtEndOfFile(channels, 1));
  EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels, 1); }), kInputPastEndOfFile);
}

// Longer than one block of 512 bytes, so the line has to be put together from two.
const std::string k600(600, 'x');
// One byte short of a 512-byte block: a CR after it is the block's last byte, and the LF or text
// that follows is the first byte of the next block.
const std::string k511(511, 'a');
// Fills a 512-byte block exactly, so that whatever follows it is met only after another block is
// read.
const std::string k512(512, 'b');

// "a\n\r\rb" shows the CR rule: the first CR comes directly after an LF and stays in the line, the
// second comes after a CR and ends it, giving "a\n\r" and "b". Literals such as "abc\x1A" "def"
// are written in two pieces because a hex escape takes in all hex digits that follow, and d, e and
// f are such digits.
const LineCase kLineCases[] = {
    {"EmptyFile", "", {}},
    {"LastLineWithoutCrLf", "abc", {"abc"}},
    {"TwoLines", "abc\r\ndef\r\n", {"abc", "def"}},
    {"CrCrLfGivesAnEmptyLine", "abc\r\r\n", {"abc", ""}},
    {"CrLfAtTheEndAddsNoLine", "abc\r\n", {"abc"}},
    {"CrLfCrLfAddsOneEmptyLine", "abc\r\n\r\n", {"abc", ""}},
    {"OnlyCrLf", "\r\n", {""}},
    {"OnlyCr", "\r", {""}},
    {"TwoCrs", "\r\r", {"", ""}},
    {"CrAloneEndsTheLine", "abc\rdef", {"abc", "def"}},
    {"CrTakesOnlyOneLf", "abc\r\n\ndef", {"abc", "\ndef"}},
    {"CtrlZEndsTheData", std::string("abc\x1A" "def", 7), {"abc"}},
    {"CtrlZAfterCrLf", std::string("abc\r\n\x1A", 6), {"abc"}},
    {"CtrlZRightAfterCr", std::string("abc\r\x1A" "def\r\n", 10), {"abc"}},
    {"CtrlZAlone", std::string("\x1A", 1), {}},
    {"CtrlZFirstThenText", std::string("\x1A" "abc\r\n", 6), {}},
    {"LineBeginningWithLf", "\nabc\r\n", {"\nabc"}},
    {"LfOnlyFileIsOneLine", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
    {"CrAfterLfStaysInTheLine", "a\n\rb\r\n", {"a\n\rb"}},
    {"CrAfterSeveralLfsStays", "a\n\n\rb\r\n", {"a\n\n\rb"}},
    {"SecondCrAfterLfEndsTheLine", "a\n\r\rb", {"a\n\r", "b"}},
    {"LfCrAtTheEnd", "\n\r", {"\n\r"}},
    {"LfCrLfStaysInTheLine", "a\n\r\nb", {"a\n\r\nb"}},
    {"NulIsDropped", std::string("a\0b\r\n", 5), {"ab"}},
    {"NulsOnlyGiveAnEmptyLine", std::string("\0\0", 2), {""}},
    {"NulBeforeCrLf", std::string("\0\r\nx", 4), {"", "x"}},
    {"TabAndBlanksStay", " a\tb \r\n", {" a\tb "}},
    {"HighBytesStay", "\x80\xB0\xFF\r\n", {"\x80\xB0\xFF"}},
    {"ControlBytesStay", "\x01\x07\x1B\x7F\r\n", {"\x01\x07\x1B\x7F"}},
    {"LineOf600Bytes", k600 + "\r\n" + "end\r\n", {k600, "end"}},
    {"LineOf600BytesAtTheEnd", k600, {k600}},
    {"CrLfSplitAcrossBlocks", k511 + "\r\nnext", {k511, "next"}},
    {"CrEndsABlockAndTheNextStartsWithText", k511 + "\rnext", {k511, "next"}},
    {"CtrlZFirstByteOfABlock", k512 + "\x1A" + "never", {k512}},
    {"CtrlZFirstOfSecondSmallBlock", std::string("ab\x1A" "cd", 5), {"ab"}},
    {"CtrlZFirstOfSecondBlockOfThree", std::string("abc\x1A" "d", 5), {"abc"}},
    {"LineOfExactlyOneBlock", k512 + "\r\n" + "x", {k512, "x"}},
    {"LineOfTwoBlocksAndABit", k512 + k512 + "z\r\n", {k512 + k512 + "z"}},
    {"NulAtABlockBoundary", k511 + std::string("\0c\r\n", 4), {k511 + "c"}},
    {"ManyShortLines", "1\r\n22\r\n333\r\n\r\n4444\r\n", {"1", "22", "333", "", "4444"}},
};

// Combine runs the whole table at each block size. The expected lines do not depend on the size,
// so a case that fails at some sizes only points to the joins between blocks.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTextLineTest,
    ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::ValuesIn(kBlockSizes)),
    [](const auto& info) {
      // The size has to be in the name, because each case occurs once per size and gtest refuses
      // duplicate names. The first case at size 1 is EmptyFile_Block1.
      return std::string(std::get<0>(info.param).name) + "_Block" +
             std::to_string(std::get<1>(info.param));
    });

// ---- Mixed reads: lines, integer items and end-of-file tests ---------------

// One step of a script: 'L' reads a line, 'I' an integer item, 'E' tests for
// the end. The expectation is the line, the integer in decimal, "T"/"F", or
// "!N" when the step raises error N (which ends the script).
struct Step {
  // Letters other than 'L' and 'I' are taken as the end test, by the default branch in RunStep.
  char kind;
  std::string expect;
};

// The steps share one open channel, so each expectation also fixes how far the step before it
// read.
struct ScriptCase {
  const char* name;
  std::string bytes;
  std::vector<Step> steps;
};

// Needs no members: the test body builds the file system and the channels itself.
class ReaderScriptTest
    : public ::testing::TestWithParam<std::tuple<ScriptCase, std::size_t>> {};

// Works on channel 1, where the caller must have opened the file. Errors come back as text instead
// of being thrown, so that a step that fails can be compared like one that succeeds.
std::string RunStep(FileChannels& channels, char kind) {
  std::string result;
  const int error = ErrorNumberOf([&] {
    switch (kind) {
      case 'L':
        result = ReadTextLine(channels, 1);
        break;
      case 'I':
        result = std::to_string(ReadIntegerItem(channels, 1));
        break;
      default:
        result = AtEndOfFile(channels, 1) ? "T" : "F";
        break;
    }
  });
  // An error wins over the result, which is still empty then. Error 62 gives "!62" and error 6
  // gives "!6".
  return error != 0 ? "!" + std::to_string(error) : result;
}

TEST_P(ReaderScriptTest, EachReadContinuesWhereTheLastStopped) {
  const auto& [c, blockSize] = GetParam();
  MemoryFileSystem files;
  files.AddFile("t.txt", c.bytes);
  FileChannels channels(files, blockSize);
  OpenTextFile(channels, "t.txt", 1);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const std::string got = RunStep(channels, c.steps[i].kind);
    // An ASSERT, because a wrong step may leave the channel at the wrong place, and the steps
    // after it would then fail for the same cause.
    ASSERT_EQ(got, c.steps[i].expect) << "step " << i << " (" << c.steps[i].kind << ")";
    if (got.front() == '!') {
      // Guards the table itself: steps listed after an expected error would claim a behaviour that
      // this test does not set out to check.
      ASSERT_EQ(i + 1, c.steps.size()) << "an error ends the run";
    }
  }
}

// In "5 ,,6" the blank ends the 5 and the first comma still belongs to that item; the next field
// starts at the second comma, is empty and gives 0, and then comes 6. Rounding comes before the
// range check: 32767.5 goes to the even 32768 and overflows, while -32768.5 goes to the even
// -32768 and fits. "40000%" raises 13 but "40000&" raises 6, since the mark is judged before the
// 16-bit range.
const ScriptCase kScriptCases[] = {
    // Fields and how an item is finished.
    {"BlankSeparatedItems", "12 34\r\n", {{'I', "12"}, {'I', "34"}, {'E', "T"}}},
    {"CommaSeparatedItems", "12,34\r\n", {{'I', "12"}, {'I', "34"}, {'E', "T"}}},
    {"ItemThenRestOfLine", "12 abc\r\nnext\r\n", {{'I', "12"}, {'L', "abc"}, {'L', "next"}}},
    {"ItemEndedByCommaLeavesTheRest", "7,abc\r\n", {{'I', "7"}, {'L', "abc"}, {'E', "T"}}},
    {"ItemEndedByCrLfConsumesBoth", "7\r\nabc", {{'I', "7"}, {'L', "abc"}, {'E', "T"}}},
    {"ItemEndedByCrAlonePutsBackTheNext", "7\rabc", {{'I', "7"}, {'L', "abc"}}},
    {"ItemEndedByCrAtTheEnd", "7\r", {{'I', "7"}, {'E', "T"}, {'I', "!62"}}},
    {"ItemEndedByCrTakesOneLfOnly", "7\r\n\r\n", {{'I', "7"}, {'L', ""}, {'E', "T"}}},
    {"BlankThenCommaIsConsumed", "5  ,7", {{'I', "5"}, {'I', "7"}, {'E', "T"}}},
    {"BlankThenCrLfIsConsumed", "5  \r\nabc", {{'I', "5"}, {'L', "abc"}}},
    {"BlankThenCrAlonePutsBackTheNext", "5 \rabc", {{'I', "5"}, {'L', "abc"}}},
    {"BlankThenCrLfLeavesTheNextLf", "5 \r\n\nx", {{'I', "5"}, {'L', "\nx"}}},
    {"BlankThenOtherIsPutBack", "5   x\r\n", {{'I', "5"}, {'L', "x"}}},
    {"BlankThenEndFinishesTheItem", "5   ", {{'I', "5"}, {'E', "T"}, {'I', "!62"}}},
    {"BlankThenCtrlZ", "5 \x1A" "9", {{'I', "5"}, {'E', "T"}}},
    {"BlankThenCommaThenCommaGivesZero", "5 ,,6", {{'I', "5"}, {'I', "0"}, {'I', "6"}}},
    {"LeadingBlanksPassedOver", "   42", {{'I', "42"}, {'E', "T"}}},
    {"EmptyLineGivesZeroAndConsumesIt", "\r\nabc\r\n", {{'I', "0"}, {'L', "abc"}, {'E', "T"}}},
    {"BlanksThenCrGiveZero", "   \r\n", {{'I', "0"}, {'E', "T"}}},
    {"CommaAloneGivesZero", ",", {{'I', "0"}, {'E', "T"}}},
    {"TwoCommasGiveTwoZeros", ",,", {{'I', "0"}, {'I', "0"}, {'I', "!62"}}},
    {"BlanksOnlyThenEnd", "    ", {{'I', "!62"}}},
    {"BlanksOnlyThenCtrlZ", "  \x1A" "12", {{'I', "!62"}}},
    {"ItemOnEmptyFile", "", {{'I', "!62"}}},
    {"ItemAfterTheLastLine", "12\r\n", {{'I', "12"}, {'I', "!62"}}},
    {"ItemStopsAtCtrlZ", "12\x1A" "34", {{'I', "12"}, {'E', "T"}, {'I', "!62"}}},
    {"LfGoesIntoTheField", "1\n2\r\n", {{'I', "12"}, {'E', "T"}}},
    {"LeadingLfGoesIntoTheField", "\n5,6", {{'I', "5"}, {'I', "6"}}},
    {"CrAfterLfIsDropped", "1\n\r2\r\n", {{'I', "12"}, {'E', "T"}}},
    {"SecondCrAfterLfEndsTheField", "1\n\r\r2", {{'I', "1"}, {'L', "2"}}},
    {"NulIsDroppedFromTheField", std::string("1\0" "2,3", 5), {{'I', "12"}, {'I', "3"}}},
    {"TabStaysInTheField", "7\t8 9", {{'I', "78"}, {'I', "9"}}},
    {"LeadingTabIsPartOfTheField", "\t7", {{'I', "7"}}},
    {"TextFieldGivesZero", "abc,5", {{'I', "0"}, {'I', "5"}}},
    {"NumberThenTextInOneField", "12abc 5", {{'I', "12"}, {'I', "5"}}},
    {"SignAloneGivesZero", "-,+", {{'I', "0"}, {'I', "0"}}},
    // Conversion and range.
    {"LargestItem", "32767", {{'I', "32767"}}},
    {"SmallestItem", "-32768", {{'I', "-32768"}}},
    {"JustAboveTheRange", "32768", {{'I', "!6"}}},
    {"JustBelowTheRange", "-32769", {{'I', "!6"}}},
    {"FortyThousandOverflows", "40000\r\n", {{'I', "!6"}}},
    {"HalfGoesToEvenDown", "12.5", {{'I', "12"}}},
    {"HalfGoesToEvenUp", "13.5", {{'I', "14"}}},
    {"HalfOfZero", "0.5,1.5,2.5", {{'I', "0"}, {'I', "2"}, {'I', "2"}}},
    {"NegativeHalves", "-0.5,-1.5,-2.5", {{'I', "0"}, {'I', "-2"}, {'I', "-2"}}},
    {"RoundsToNearest", "2.4999,2.5001,-7.6", {{'I', "2"}, {'I', "3"}, {'I', "-8"}}},
    {"RoundingUpPastTheTopOverflows", "32767.5", {{'I', "!6"}}},
    {"RoundingIntoTheRangeIsFine", "32767.49,-32768.5", {{'I', "32767"}, {'I', "-32768"}}},
    {"RoundingDownPastTheBottomOverflows", "-32768.51", {{'I', "!6"}}},
    {"ExponentForm", "1E4,2.5D1", {{'I', "10000"}, {'I', "25"}}},
    {"HexItem", "&HFF,&HFFFF,&H8000", {{'I', "255"}, {'I', "-1"}, {'I', "-32768"}}},
    {"HexBeyondSixteenBitsOverflows", "&H10000", {{'I', "!6"}}},
    {"PercentMarkThatFits", "5%,-32768%", {{'I', "5"}, {'I', "-32768"}}},
    {"PercentMarkThatDoesNotFit", "40000%", {{'I', "!13"}}},
    {"PercentMarkOnAFraction", "1.5%", {{'I', "!13"}}},
    {"AmpersandMarkThatFitsButOverflows", "40000&", {{'I', "!6"}}},
    {"BangAndHashMarks", "7!,8#", {{'I', "7"}, {'I', "8"}}},
    {"VeryLargeOverflows", "1E400", {{'I', "!6"}}},
    // End-of-file test.
    {"EndTestOnEmptyFile", "", {{'E', "T"}, {'L', "!62"}}},
    {"EndTestDoesNotConsume", "abc", {{'E', "F"}, {'E', "F"}, {'L', "abc"}, {'E', "T"}}},
    {"EndTestAfterCrLfCtrlZ", "abc\r\n\x1A", {{'L', "abc"}, {'E', "T"}}},
    {"EndTestAfterCrLfCrLf", "abc\r\n\r\n", {{'L', "abc"}, {'E', "F"}, {'L', ""}, {'E', "T"}}},
    {"EndTestSeesCtrlZFirst", "\x1A" "abc", {{'E', "T"}, {'E', "T"}, {'L', "!62"}}},
    {"EndTestBeforeAPutBackByte", "7\rx", {{'I', "7"}, {'E', "F"}, {'L', "x"}, {'E', "T"}}},
    {"EndTestBeforeAnItem", "9", {{'E', "F"}, {'I', "9"}, {'E', "T"}}},
    {"LineAfterItemAtBlockEdge", "1,2\r\n34", {{'I', "1"}, {'I', "2"}, {'L', "34"}}},
};

INSTANTIATE_TEST_SUITE_P(
    Table, ReaderScriptTest,
    ::testing::Combine(::testing::ValuesIn(kScriptCases), ::testing::ValuesIn(kBlockSizes)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_Block" +
             std::to_string(std::get<1>(info.param));
    });

// ---- Agreement with a byte-at-a-time model --------------------------------

// The reading rules written out once more, as plainly as they can be: one byte
// at a time from a string, no blocks, no runs. Random files and random
// sequences of reads must give the same lines, items, end tests and errors
// whatever the block size and however short the host's reads are.
class ModelReader {
 public:
  explicit ModelReader(std::string bytes) : bytes_(std::move(bytes)) {}

  // Gives the same text as RunStep for the same step, errors included, so the two can be compared
  // directly. Only the error's number is kept; the place it was raised at plays no part.
  std::string Step(char kind) {
    try {
      switch (kind) {
        case 'L':
          return Line();
        case 'I':
          return Item();
        default:
          return AtEnd() ? "T" : "F";
      }
    } catch (const RunError& error) {
      return "!" + std::to_string(error.number());
    }
  }

 private:
  // Lies outside 0..255, the values Take gives for bytes, so no byte can be mistaken for the end.
  static constexpr int kEnd = -1;
  // Gives the next byte or kEnd. The first kEnd clears more_, so the end is final. The position
  // moves only when a byte is given out: it stays at the Ctrl-Z or at the size of the string.
  int Take() {
    if (!more_) return kEnd;
    if (position_ == bytes_.size()) {
      more_ = false;
      return kEnd;
    }
    // Without the cast, byte 0xFF would become -1 where char is signed, and would pass for kEnd.
    const int byte = static_cast<unsigned char>(bytes_[position_]);
    if (byte == kCtrlZ) {
      more_ = false;
      return kEnd;
    }
    ++position_;
    return byte;
  }
  // Valid only right after a Take that gave a byte. After kEnd the position has not moved, and
  // stepping back would give out an earlier byte a second time; this is why the callers test for
  // kEnd first.
  void PutBack() { --position_; }
  // The bound is tested before the byte is added, so a text of exactly 32,767 bytes is accepted
  // and the next byte raises 14. Dropped bytes do not come through here and do not count.
  void Append(std::string& text, int byte) {
    if (text.size() == kLongestLine) throw RunError(kOutOfStringSpace, {});
    text.push_back(static_cast<char>(byte));
  }
  std::string Line() {
    int byte = Take();
    // Only an end met by the very first Take is an error. Two NULs alone are data: they are
    // dropped, the end follows, and the result is an empty line.
    if (byte == kEnd) throw RunError(kInputPastEndOfFile, {});
    std::string line;
    // True while the last byte kept was an LF. A dropped NUL leaves it as it is, so in LF, NUL, CR
    // the CR still counts as coming directly after the LF.
    bool afterLf = false;
    for (;; byte = Take()) {
      if (byte == kEnd) return line;
      if (byte == '\r' && !afterLf) {
        // Takes one LF along with the CR and puts back other bytes: in "abc\rdef" the d is taken
        // and returned, so the next line is "def". At the end there is nothing to put back.
        if (const int next = Take(); next != '\n' && next != kEnd) PutBack();
        return line;
      }
      if (byte == 0) continue;
      // A CR after an LF arrives here too and is kept as an ordinary byte. It clears afterLf in
      // the next statement, so a second CR ends the line.
      Append(line, byte);
      afterLf = byte == '\n';
    }
  }
  // Passes over leading blanks, gathers the field up to a blank, comma, CR or the end, then takes
  // what still belongs to the separator before converting. When the conversion or the range check
  // raises an error, the separator is therefore already consumed.
  std::string Item() {
    int byte;
    do byte = Take();
    while (byte == ' ');
    // Blanks alone do not make an item: a file of four blanks raises 62, while a lone comma gives
    // an empty field and so 0.
    if (byte == kEnd) throw RunError(kInputPastEndOfFile, {});
    std::string field;
    bool afterLf = false;
    for (;; byte = Take()) {
      if (byte == kEnd || byte == ' ' || byte == ',') break;
      if (byte == '\r' && !afterLf) break;
      // Unlike in a line, a CR after an LF is dropped from a field. It still clears afterLf: in
      // "1\n\r\r2" the first CR is dropped, the second ends the field, and "2" is left for the
      // next read.
      if (byte == '\r') {
        afterLf = false;
      } else if (byte != 0) {
        Append(field, byte);
        afterLf = byte == '\n';
      }
    }
    // Takes the LF of a CR LF pair. It is needed in two places: for a CR that ends the field
    // itself and for one that comes after the blanks behind it.
    const auto finishCr = [&] {
      if (const int next = Take(); next != '\n' && next != kEnd) PutBack();
    };
    if (byte == '\r') finishCr();
    // Blanks after a field may lead up to its real separator. In "5  ,7" the comma is taken with
    // them, so 7 comes next; in "5   x" the x is put back and starts the next read.
    if (byte == ' ') {
      int next;
      do next = Take();
      while (next == ' ');
      if (next == '\r') {
        finishCr();
      } else if (next != ',' && next != kEnd) {
        PutBack();
      }
    }
    // nearbyint follows the current rounding mode, by default to nearest with halves to even: 1.5
    // and 2.5 both give 2. The conversion from text is called, not written out again, so the fixed
    // scripts above are what pins down its values.
    const double value = std::nearbyint(TextToNumber(field));
    // Checked after rounding, so that 32767.49 fits and 32767.5 does not, and before the cast to
    // int, which is undefined for a double outside int's range.
    if (value < -32768 || value > 32767) throw RunError(kOverflow, {});
    return std::to_string(static_cast<int>(value));
  }
  // Takes one byte and puts it back, so the position is unchanged when data is left. A NUL counts
  // as data here, although the line read that follows drops it.
  bool AtEnd() {
    if (!more_) return true;
    if (Take() == kEnd) return true;
    PutBack();
    return false;
  }

  std::string bytes_;
  // Index of the next byte to give out. It does not pass a Ctrl-Z.
  std::size_t position_ = 0;
  // Goes from true to false once, when the end is first met, and is not set again.
  bool more_ = true;
};

// The reading rules, and the bulk reading below, once for each level of
// this build: the marks of every level, and the scans of those with one.
class TextReaderModel : public testing::AtEachScanLevel {};
// Runs the tests of this fixture once per scan level. Level() gives a test body the level of the
// run, and the body has to hand it to FileChannels for it to take effect.
INSTANTIATE_AT_EACH_SCAN_LEVEL(TextReaderModel);
class TextReaderBulk : public testing::AtEachScanLevel {};
INSTANTIATE_AT_EACH_SCAN_LEVEL(TextReaderBulk);

TEST_P(TextReaderModel, RandomFilesReadAsTheModelReadsThem) {
  // Few kinds of byte, so that every rule meets every other often.
  const std::string alphabet = std::string("ab 5,\r\n\t.-\0\x1A", 13);
  // The fixed seed makes a failing round come back on each run. mt19937 gives the same numbers
  // with every standard library, which the standard distributions do not promise, so the values
  // are cut down with % instead.
  std::mt19937 random(20261223);
  const std::size_t blockSizes[] = {1, 2, 3, 5, 64, 512, kDefaultBlockSize};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) {
      // Ctrl-Z now and then only, so that most files are read some way.
      char c = alphabet[random() % alphabet.size()];
      // Ctrl-Z is one draw in 13 and is kept one time in four, so about one byte in 52 in files of
      // at most 39 bytes.
      if (c == '\x1A' && random() % 4 != 0) c = 'a';
      bytes.push_back(c);
    }
    std::string kinds;
    // Picks one letter of the literal by index, which gives twelve steps of mixed kinds.
    for (int i = 0; i < 12; ++i) kinds.push_back("LIE"[random() % 3]);
    const std::size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    // One round in three caps the host's reads at 1 to 4 bytes, so that a block may be filled by
    // several reads; the other rounds leave the cap at 0.
    const std::size_t readCap = random() % 3 == 0 ? 1 + random() % 4 : 0;
    const bool reportsEnd = random() % 2 == 0;

    MemoryFileSystem files;
    files.AddFile("t.txt", bytes);
    files.readCap = readCap;
    files.reportsEnd = reportsEnd;
    FileChannels channels(files, blockSize, Level());
    OpenTextFile(channels, "t.txt", 1);
    ModelReader model(bytes);
    for (const char kind : kinds) {
      const std::string want = model.Step(kind);
      const std::string got = RunStep(channels, kind);
      // The message carries everything needed to rebuild the round by hand: block size, cap, end
      // reporting, steps and bytes.
      ASSERT_EQ(got, want) << "round " << round << ", block " << blockSize << ", cap " << readCap
                           << (reportsEnd ? ", end reported" : "") << ", reads \"" << kinds
                           << "\", step " << kind << ", bytes " << ::testing::PrintToString(bytes);
      // The round ends at the first error, on which both sides have just agreed. What either
      // reader does after an error is not compared.
      if (want.front() == '!') break;
    }
  }
}

// The caller list is scanned with plain lines taken in bulk between single
// line reads. The lines, the errors and where the reading ends must be those
// of reading one line at a time with an end test before each.
std::vector<std::string> LinesInBulk(FileChannels& channels) {
  // The first line is read without an end test before it, so an empty file gives "!62" and not an
  // empty list. LinesOneAtATime keeps the same order, and the two have to stay alike.
  std::vector<std::string> lines;
  Text spill;
  try {
    do {
      // The line is copied at once, because the view is good only until the next read on the
      // channel, and the bulk read follows directly.
      lines.emplace_back(ReadTextLineView(channels, 1, spill));
      // Takes plain lines only. It stops before a line of another kind, and the single read of the
      // next pass gets over that line, so the loop moves on.
      channels.TextSource(1).TakeCrLfLines(
          kLongestLine, [&](std::string_view line) { lines.emplace_back(line); });
    } while (!AtEndOfFile(channels, 1));
  } catch (const RunError& error) {
    // The error goes last in the list, after the lines read before it, so one comparison covers
    // both.
    lines.push_back("!" + std::to_string(error.number()));
  }
  return lines;
}

// The model's side of the bulk comparisons: read a line, then test for the end. "a\r\nb" gives "a"
// and "b", and an empty file gives "!62" alone.
std::vector<std::string> LinesOneAtATime(const std::string& bytes) {
  ModelReader model(bytes);
  std::vector<std::string> lines;
  do {
    lines.push_back(model.Step('L'));
    if (lines.back().front() == '!') return lines;
  } while (model.Step('E') == "F");
  return lines;
}

TEST_P(TextReaderBulk, PlainLinesInBulkAreTheLinesReadOneAtATime) {
  // Mostly plain CR LF lines, with every kind of line end and control byte
  // among them, so that bulk runs stop and start at every kind of line.
  const std::string alphabet = std::string("abcdef  \r\n\r\n\r\n\t\0\x1A", 17);
  std::mt19937 random(1223);
  // Sizes of 63, 64 and 65 move the block ends by a byte at a time against the same kinds of text;
  // those of 1 to 5 leave hardly a line whole in one block.
  const std::size_t blockSizes[] = {1, 2, 3, 5, 63, 64, 65, 512, kDefaultBlockSize};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const std::size_t length = random() % 300;
    for (std::size_t i = 0; i < length; ++i) {
      char c = alphabet[random() % alphabet.size()];
      // Each of the three bytes is one draw in 17 and is kept one time in eight, so about one byte
      // in 136. More of them would cut the plain runs too short for the bulk read to have work.
      if ((c == '\x1A' || c == '\0' || c == '\t') && random() % 8 != 0) c = 'x';
      bytes.push_back(c);
    }
    const std::size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    MemoryFileSystem files;
    files.AddFile("t.txt", bytes);
    FileChannels channels(files, blockSize, Level());
    OpenTextFile(channels, "t.txt", 1);
    ASSERT_EQ(LinesInBulk(channels), LinesOneAtATime(bytes))
        << "round " << round << ", block " << blockSize << ", bytes "
        << ::testing::PrintToString(bytes);
    // Holds for both ways the loop can end. The files are under 300 bytes, so the bound cannot be
    // passed and the only error is 62, which itself means the end.
    EXPECT_TRUE(AtEndOfFile(channels, 1));
  }
}

// The short line comes first so that the bulk read is what meets the long one. It has to stop
// there without an error and leave it to the single read, which raises 14; "b" is not reached.
TEST_P(TextReaderBulk, PlainLineBeyondTheBoundIsOutOfStringSpace) {
  const std::string bytes = "a\r\n" + std::string(kLongestLine + 1, 'q') + "\r\nb\r\n";
  MemoryFileSystem files;
  files.AddFile("t.txt", bytes);
  FileChannels channels(files, kDefaultBlockSize, Level());
  OpenTextFile(channels, "t.txt", 1);
  const std::vector<std::string> want = {"a", "!14"};
  EXPECT_EQ(LinesInBulk(channels), want);
}

// The caller list is read the same way with only the lines that may equal a
// name handed over in bulk. What is handed over, one line at a time or in
// bulk, must be the lines read one at a time, some left out, in order, none
// left out that equals a name; and the errors and the end must be the same.
std::vector<std::string> LinesInBulkFor(FileChannels& channels, const ScanKeys& keys) {
  // Only the bulk part leaves lines out. The line read singly in each pass is added whether it
  // equals a key or not, so the result also holds lines that match nothing.
  std::vector<std::string> lines;
  Text spill;
  try {
    do {
      lines.emplace_back(ReadTextLineView(channels, 1, spill));
      ReadPlainLinesFor(channels, 1, keys,
                        [&](std::string_view line) { lines.emplace_back(line); });
    } while (!AtEndOfFile(channels, 1));
  } catch (const RunError& error) {
    lines.push_back("!" + std::to_string(error.number()));
  }
  return lines;
}

// Brings a line into the form of the keys. Only spaces are trimmed, not tabs: "  jOhN q PuBlIc "
// becomes "JOHN Q PUBLIC".
std::string Normalised(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  // A line of spaces alone becomes empty and so equals an empty key. Without this return, substr
  // would be called with npos and throw.
  if (first == std::string_view::npos) return {};
  // Both ends are included, hence the + 1: in " ab " the first letter is at 1 and the last at 2,
  // which makes two bytes.
  std::string text(line.substr(first, line.find_last_not_of(' ') - first + 1));
  for (char& c : text) c = FoldToUpper(c);
  return text;
}

TEST_P(TextReaderBulk, LinesThatMayMatchInBulkAreTheMatchingLinesReadOneAtATimeAndMaybeMore) {
  // Names of a few letters, in either case and with spaces round them, and
  // every kind of line end and control byte among them now and then.
  const std::vector<std::string> words = {"ab",   "AB", " ab ", "b",   "B",  "a b",
                                          "ab  ", "",   "  ",   "aab", "ba", "abab"};
  // Sets with an empty name are matched by empty and blank lines. Sets that hold the same name
  // twice check that two equal keys do no harm.
  const std::vector<std::vector<std::string>> nameSets = {
      {"AB", "B"}, {"AB", ""}, {"", ""}, {"A B", "ABAB"}, {"A\tB", "X"}, {"AB", "AB"}};
  std::mt19937 random(2412);
  const std::size_t blockSizes[] = {1, 2, 3, 5, 63, 64, 65, 100, 512, 700, 4096, kDefaultBlockSize};
  for (int round = 0; round < 2500; ++round) {
    std::string bytes;
    const std::size_t count = random() % 60;
    for (std::size_t i = 0; i < count; ++i) {
      // Now and then a long run of plain lines, which the widest scan
      // passes over in groups of words where none of them may match.
      if (random() % 16 == 0) {
        const std::string& word = words[random() % words.size()];
        for (std::size_t run = 20 + random() % 100; run > 0; --run) {
          // One line in eight is the word chosen for this run; the others begin with "Name" and
          // equal no key, so long stretches without a match have single candidates among them.
          bytes += random() % 8 == 0 ? word : "Name " + std::to_string(random() % 1000);
          bytes += "\r\n";
        }
      }
      bytes += words[random() % words.size()];
      switch (random() % 40) {
        case 0: bytes += '\t'; break;
        case 1: bytes += '\n'; break;
        case 2: bytes += '\r'; break;
        case 3: bytes += std::string(1, '\0'); break;
        case 4: bytes += '\x1A'; break;
        case 5: bytes += '\x01'; break;
        default: break;
      }
      // One time in eight the line end is left out and the next word joins on: "ab" and "AB" make
      // "abAB", which equals the name ABAB.
      if (random() % 8 != 0) bytes += "\r\n";
    }
    const std::vector<std::string>& names = nameSets[random() % nameSets.size()];
    const ScanKeys keys{names[0], names[1]};
    const std::size_t blockSize = blockSizes[random() % std::size(blockSizes)];
    MemoryFileSystem files;
    files.AddFile("t.txt", bytes);
    files.readCap = random() % 4 == 0 ? 1 + random() % 70 : 0;
    files.reportsEnd = random() % 2 == 0;
    FileChannels channels(files, blockSize, Level());
    OpenTextFile(channels, "t.txt", 1);
    const std::vector<std::string> got = LinesInBulkFor(channels, keys);
    const std::vector<std::string> want = LinesOneAtATime(bytes);
    const std::string trace =
        "round " + std::to_string(round) + ", block " + std::to_string(blockSize) + ", names " +
        ::testing::PrintToString(names) + ", bytes " + ::testing::PrintToString(bytes);
    // The same end: the error, or none.
    ASSERT_EQ(got.back().front() == '!', want.back().front() == '!') << trace;
    if (want.back().front() == '!') {
      // Error texts are compared whole, so the number has to agree and not just the fact that an
      // error came.
      ASSERT_EQ(got.back(), want.back()) << trace;
    }
    // In order, every line that equals a name handed over.
    std::size_t next = 0;
    // Walks the full list with one index into the shorter one. A line equal to the next one handed
    // over moves the index on; another line may be missing only if it equals no name. With names
    // AB and B, the lines "ab", "ba", "B" against "ab", "B" move the index to 1, pass over "ba"
    // and end at 2.
    for (const std::string& line : want) {
      // The error text is not a line. Only the last entry can be one, so the entry is told apart
      // by its address and not by its text alone.
      if (line.front() == '!' && &line == &want.back()) break;
      const bool matching = Normalised(line) == names[0] || Normalised(line) == names[1];
      if (next < got.size() && got[next] == line) {
        ++next;
      } else {
        ASSERT_FALSE(matching) << trace << ": \"" << line << "\" not handed over";
      }
    }
    const std::size_t handedOver = got.back().front() == '!' ? got.size() - 1 : got.size();
    // The index reaches the count only if each line handed over was found in the full list, and in
    // the same order. A line that was made up, repeated or out of place would stop it short.
    ASSERT_EQ(next, handedOver) << trace << ": a line handed over that was never read";
    EXPECT_TRUE(AtEndOfFile(channels, 1)) << trace;
    if (want.back().front() != '!') {
      // The Ctrl-Z itself is not counted as consumed: with one at offset 4 the count is 4. Without
      // one, find gives npos, the largest value, and min picks the size of the file.
      EXPECT_EQ(channels.TextSource(1).Consumed(), std::min(bytes.find('\x1A'), bytes.size()))
          << trace;
    }
  }
}

// A line beyond the bound right after a short first line: the bulk reading
// stops before it, where it stands, and reading it is out of string space.
// (It once went back to the start of the block, so that the caller list
// read its first line again and again without end.)
TEST_P(TextReaderBulk, LinesThatMayMatchStopBeforeALineBeyondTheBoundWhereverItStarts) {
  // The different lengths put the start of the long line at different offsets in the block: 3, 9,
  // 62, 72 and 202.
  for (const std::size_t first : {1, 7, 60, 70, 200}) {
    const std::string bytes =
        std::string(first, 'a') + "\r\n" + std::string(kLongestLine + 1, 'q') + "\r\nb\r\n";
    MemoryFileSystem files;
    files.AddFile("t.txt", bytes);
    FileChannels channels(files, kDefaultBlockSize, Level());
    OpenTextFile(channels, "t.txt", 1);
    Text spill;
    EXPECT_EQ(ReadTextLineView(channels, 1, spill), std::string(first, 'a'));
    // The keys equal none of these lines, and the callback ignores whatever is handed over. Only
    // the place where the reading stops matters here.
    ReadPlainLinesFor(channels, 1, ScanKeys{"B", "JQP"}, [](std::string_view) {});
    // The first line and its CR LF, and nothing of the long line: for 7 bytes that is 9. The
    // single read that follows therefore starts at the long line and raises 14.
    EXPECT_EQ(channels.TextSource(1).Consumed(), first + 2) << "first line of " << first;
    EXPECT_EQ(ErrorNumberOf([&] { ReadTextLineView(channels, 1, spill); }), kOutOfStringSpace);
  }
}

// A name's first byte with bit 5 set may be what an LF is ('*' for LF, '-'
// for CR): such a candidate stands for the line the LF ends, never for the
// line after it, which may not be plain.
TEST_P(TextReaderBulk, ACandidateOnALineEndIsTheLineItEnds) {
  // LF is 0x0A and '*' is 0x2A, CR is 0x0D and '-' is 0x2D: each pair differs in bit 5 alone. The
  // LF that ends "ab", together with the "AB" after it, can therefore pass for the key "*AB". The
  // line "AB" ends in a lone CR, so it is not plain and must not be handed over in bulk.
  MemoryFileSystem files;
  files.AddFile("t.txt", "x\r\nab\r\nAB\r*AB\r\n");
  FileChannels channels(files, 512, Level());
  OpenTextFile(channels, "t.txt", 1);
  EXPECT_EQ(ReadTextLine(channels, 1), "x");
  std::vector<std::string> lines;
  ReadPlainLinesFor(channels, 1, ScanKeys{"*AB", "-AB"},
                    [&](std::string_view line) { lines.emplace_back(line); });
  // Also passes when nothing is handed over, since "ab" equals neither key and is only allowed,
  // not required.
  for (const std::string& line : lines) EXPECT_EQ(line, "ab");
  // Shows that the bulk read stopped before "AB" and left it whole for the line read.
  EXPECT_EQ(ReadTextLine(channels, 1), "AB");
}

TEST_P(TextReaderBulk, LinesThatMayMatchReadOnFromBlockToBlock) {
  // Far more lines than a block holds (3 MiB): all of them go by in bulk
  // but for the line at the end of each block that the next block
  // completes, and even that one is read on where it fits. Matching lines
  // and lines that are not plain stand here and there.
  std::string bytes;
  std::vector<std::string> matching;
  for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i) {
    bytes += "Name " + std::to_string(i) + "\r\n";
    // After each 40,000 name lines comes one matching line, "jqp" and the spaced name in turn,
    // then a line with a tab and one with an LF. These two make the bulk read meet lines that are
    // not plain right after a match.
    if (i % 40000 == 39999) {
      matching.push_back(i % 80000 == 79999 ? "  jOhN q PuBlIc " : "jqp");
      bytes += matching.back() + "\r\nTab\tName\r\nLf\nName\r\n";
    }
  }
  // Puts a match at the very end of the file, so that stopping one line early would show.
  bytes += "  jOhN q PuBlIc \r\n";
  matching.push_back("  jOhN q PuBlIc ");
  // Applied to lines from both kinds of read: the single read gives whatever line comes next, and
  // the bulk read may hand over more than the matches. Only after this filter can the result equal
  // the list exactly.
  const auto keep = [](std::string_view line) {
    return Normalised(line) == "JOHN Q PUBLIC" || Normalised(line) == "JQP";
  };
  MemoryFileSystem files;
  files.AddFile("t.txt", bytes);
  FileChannels channels(files, kDefaultBlockSize, Level());
  OpenTextFile(channels, "t.txt", 1);
  std::vector<std::string> lines;
  Text spill;
  do {
    // The view is tested and copied before the bulk read, which ends its validity.
    if (const std::string_view line = ReadTextLineView(channels, 1, spill); keep(line)) {
      lines.emplace_back(line);
    }
    ReadPlainLinesFor(channels, 1, ScanKeys{"JOHN Q PUBLIC", "JQP"}, [&](std::string_view line) {
      if (keep(line)) lines.emplace_back(line);
    });
  } while (!AtEndOfFile(channels, 1));
  EXPECT_EQ(lines, matching);
  // The count shows that the bytes passed over unseen are counted too, and none of them twice.
  EXPECT_EQ(channels.TextSource(1).Consumed(), bytes.size());
}

// ---- The longest line ------------------------------------------------------

class LongestLineTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  // Each call writes the file anew and builds new channels, then makes one read. Returns the error
  // number, or 0 on success, and puts the text into result. The channel stays open, so a test can
  // read on from where this read stopped.
  int Read(const std::string& bytes, char kind, std::string* result = nullptr) {
    files_.AddFile("t.txt", bytes);
    channels_ = std::make_unique<FileChannels>(files_, GetParam());
    OpenTextFile(*channels_, "t.txt", 1);
    const std::string got = RunStep(*channels_, kind);
    if (result) *result = got;
    // Drops the "!" and converts the rest: "!14" gives 14.
    return got.front() == '!' ? std::stoi(got.substr(1)) : 0;
  }
  MemoryFileSystem files_;
  // Built in Read, once the file is there, with the block size of the test. Declared after files_,
  // so it is destroyed before the file system it uses.
  std::unique_ptr<FileChannels> channels_;
};

TEST_P(LongestLineTest, LineOfTheBoundIsReturnedWhole) {
  const std::string longest(kLongestLine, 'q');
  std::string line;
  ASSERT_EQ(Read(longest + "\r\nnext\r\n", 'L', &line), 0);
  EXPECT_EQ(line, longest);
  // The CR LF after a line of full length has to be consumed without counting towards the bound;
  // otherwise this line would come out wrong.
  EXPECT_EQ(ReadTextLine(*channels_, 1), "next");
}

// Here the end of the data, not a CR, comes straight after the last byte allowed. It has to end
// the line just as well.
TEST_P(LongestLineTest, LineOfTheBoundAtTheEndOfTheFile) {
  const std::string longest(kLongestLine, 'q');
  std::string line;
  ASSERT_EQ(Read(longest, 'L', &line), 0);
  EXPECT_EQ(line, longest);
}

TEST_P(LongestLineTest, OneByteMoreIsOutOfStringSpace) {
  EXPECT_EQ(Read(std::string(kLongestLine + 1, 'q') + "\r\n", 'L'), kOutOfStringSpace);
}

TEST_P(LongestLineTest, FarLongerLineIsOutOfStringSpace) {
  EXPECT_EQ(Read(std::string(100000, 'q'), 'L'), kOutOfStringSpace);
}

TEST_P(LongestLineTest, LfOnlyFileBeyondTheBoundIsOutOfStringSpace) {
  std::string bytes;
  while (bytes.size() <= kLongestLine) bytes += "a line\n";
  // Without a CR the whole file is one line. 4,681 times 7 bytes is exactly 32,767, which is still
  // within the bound, so the loop adds one more piece and the line has 32,774 bytes.
  EXPECT_EQ(Read(bytes, 'L'), kOutOfStringSpace);
}

// The line takes 32,777 bytes in the file, but only the 32,767 that are kept count.
TEST_P(LongestLineTest, DroppedNulsDoNotCount) {
  const std::string longest(kLongestLine, 'q');
  std::string line;
  ASSERT_EQ(Read(std::string(10, '\0') + longest + "\r\n", 'L', &line), 0);
  EXPECT_EQ(line, longest);
}

TEST_P(LongestLineTest, IntegerFieldOfTheBound) {
  std::string value;
  // The field is 1 + 32,766 bytes, exactly the bound. The letters after the 7 do not change its
  // value, and the comma is consumed, so the next item is 8.
  ASSERT_EQ(Read("7" + std::string(kLongestLine - 1, 'x') + ",8", 'I', &value), 0);
  EXPECT_EQ(value, "7");
  EXPECT_EQ(ReadIntegerItem(*channels_, 1), 8);
}

TEST_P(LongestLineTest, IntegerFieldBeyondTheBoundIsOutOfStringSpace) {
  // 1 + 32,767 bytes, one over the bound.
  EXPECT_EQ(Read("7" + std::string(kLongestLine, 'x'), 'I'), kOutOfStringSpace);
}

INSTANTIATE_TEST_SUITE_P(Blocks, LongestLineTest, ::testing::Values(1, 512, kDefaultBlockSize),
                         [](const auto& info) { return "Block" + std::to_string(info.param); });

// A host whose memory holds less than the text layer's bound gives its own
// (the DOS edition: 4,095 bytes, in blocks of 2 KiB): the bound of every
// read, lines, the caller list's scan and integer fields alike; none above
// the text layer's own, and 0 is the text layer's.
class HostBoundFileSystem : public MemoryFileSystem {
 public:
  // The figure is given back as it stands, even 0 or one above the reader's own bound, so that
  // LongestLine has to settle it.
  explicit HostBoundFileSystem(std::size_t longest) : longest_(longest) {}
  std::size_t LongestTextLine() const override { return longest_; }

 private:
  std::size_t longest_;
};

TEST(HostLongestLine, IsTheBoundOfEveryReadOnThatHost) {
  constexpr std::size_t kHost = 4095;
  for (const std::size_t block : {std::size_t{1}, std::size_t{2048}, kDefaultBlockSize}) {
    HostBoundFileSystem files(kHost);
    const std::string bound(kHost, 'q');
    // Two lines of exactly the bound, the first ended by CR LF and the second by the end of the
    // file. Both have to be accepted.
    files.AddFile("ok.txt", bound + "\r\n" + bound);
    files.AddFile("long.txt", "a\r\n" + std::string(kHost + 1, 'q') + "\r\n");
    // A field of 1 + 4,095 bytes, one over this host's bound although far below 32,767.
    files.AddFile("field.txt", "7" + std::string(kHost, 'x') + ",8");
    FileChannels channels(files, block);
    EXPECT_EQ(LongestLine(channels), kHost);
    OpenTextFile(channels, "ok.txt", 1);
    EXPECT_EQ(ReadTextLine(channels, 1), bound) << block;
    EXPECT_EQ(ReadTextLine(channels, 1), bound) << block;
    OpenTextFile(channels, "long.txt", 2);
    EXPECT_EQ(ReadTextLine(channels, 2), "a");
    EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels, 2); }), kOutOfStringSpace) << block;
    OpenTextFile(channels, "field.txt", 3);
    EXPECT_EQ(ErrorNumberOf([&] { ReadIntegerItem(channels, 3); }), kOutOfStringSpace) << block;
    // Frees channel 2, so that the same file can be opened there again and read from its start;
    // opening it while in use would raise 55.
    channels.CloseAllFiles();
    // The caller list's loop: the scan stops before a line past the bound,
    // which the line read after it refuses.
    OpenTextFile(channels, "long.txt", 2);
    // Here the scan comes before the first line read. It passes "a", stops at the long line and
    // raises nothing; the end test is false, and the line read raises 14, which ends the loop.
    EXPECT_EQ(ErrorNumberOf([&] {
                Text spill;
                do {
                  ReadPlainLinesFor(channels, 2, ScanKeys{"A", "B"}, [](std::string_view) {});
                  // The scan may have reached the end of the data, and a read there would raise 62
                  // instead of letting the loop finish.
                  if (!AtEndOfFile(channels, 2)) ReadTextLineView(channels, 2, spill);
                } while (!AtEndOfFile(channels, 2));
              }),
              kOutOfStringSpace)
        << block;
  }
  // 0 and values from 32,767 up all give 32,767: the host can only lower the bound.
  for (const std::size_t host :
       {std::size_t{0}, kLongestLine, kLongestLine + 1, std::size_t{100000}}) {
    HostBoundFileSystem files(host);
    FileChannels channels(files);
    EXPECT_EQ(LongestLine(channels), kLongestLine) << host;
  }
}


// ---- Channels --------------------------------------------------------------

class TextChannelTest : public ::testing::Test {
 protected:
  TextChannelTest() { files_.AddFile("t.txt", "first\r\nsecond\r\n"); }
  MemoryFileSystem files_;
  // Built from files_, so it has to stay declared after it. It uses the default block size.
  FileChannels channels_{files_};
};

// 0, 256 and -1 lie outside the range of 1 to 255; 2 and 255 lie within it but are not open. Both
// kinds raise 52.
TEST_F(TextChannelTest, ReadsOnAChannelOutOfRangeOrNotOpenAreBadFileNumber) {
  OpenTextFile(channels_, "t.txt", 1);
  for (const ChannelNumber channel : {ChannelNumber{0}, ChannelNumber{256}, ChannelNumber{-1},
                                      ChannelNumber{2}, ChannelNumber{255}}) {
    SCOPED_TRACE(channel);
    EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels_, channel); }), kBadFileNameOrNumber);
    EXPECT_EQ(ErrorNumberOf([&] { ReadIntegerItem(channels_, channel); }), kBadFileNameOrNumber);
    EXPECT_EQ(ErrorNumberOf([&] { AtEndOfFile(channels_, channel); }), kBadFileNameOrNumber);
  }
  // The refused calls must not have moved or closed the channel that is open.
  EXPECT_EQ(ReadTextLine(channels_, 1), "first");
}

TEST_F(TextChannelTest, OpensForReadingOnly) {
  OpenTextFile(channels_, "t.txt", 1);
  EXPECT_EQ(files_.log.front(), "open t.txt r");
  EXPECT_EQ(files_.Contents("t.txt"), "first\r\nsecond\r\n");
}

// The refusal is about the channel, not the file: CloseAllFiles below has the same file open on
// two channels at once.
TEST_F(TextChannelTest, ChannelInUseIsAlreadyOpen) {
  OpenTextFile(channels_, "t.txt", 1);
  EXPECT_EQ(ErrorNumberOf([&] { OpenTextFile(channels_, "t.txt", 1); }), kFileAlreadyOpen);
  // The channel in use is untouched by the refusal.
  EXPECT_EQ(ReadTextLine(channels_, 1), "first");
}

// A binary channel counts as taken when a text file is to be opened on it, which gives 55, but as
// not open when text is to be read from it, which gives 52.
TEST_F(TextChannelTest, BinaryChannelIsInUseAndNotReadAsText) {
  OpenResult opened = files_.Open("t.txt", FileAccess::kReadWrite);
  channels_.AttachBinary(1, std::move(opened.file));
  EXPECT_EQ(ErrorNumberOf([&] { OpenTextFile(channels_, "t.txt", 1); }), kFileAlreadyOpen);
  EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels_, 1); }), kBadFileNameOrNumber);
}

// The reads alternate, so a position or buffer shared between channels would mix up the lines or
// the ends.
TEST_F(TextChannelTest, TwoChannelsReadIndependently) {
  files_.AddFile("u.txt", "alpha\r\nbeta\r\n");
  OpenTextFile(channels_, "t.txt", 1);
  OpenTextFile(channels_, "u.txt", 4);
  EXPECT_EQ(ReadTextLine(channels_, 4), "alpha");
  EXPECT_EQ(ReadTextLine(channels_, 1), "first");
  EXPECT_EQ(ReadTextLine(channels_, 4), "beta");
  EXPECT_TRUE(AtEndOfFile(channels_, 4));
  EXPECT_FALSE(AtEndOfFile(channels_, 1));
  EXPECT_EQ(ReadTextLine(channels_, 1), "second");
}

TEST_F(TextChannelTest, CloseChannelDropsUnreadDataAndFreesTheChannel) {
  OpenTextFile(channels_, "t.txt", 1);
  EXPECT_EQ(ReadTextLine(channels_, 1), "first");
  channels_.CloseChannel(1);
  EXPECT_FALSE(channels_.IsOpen(1));
  EXPECT_EQ(files_.OpenFiles(), 0);
  EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels_, 1); }), kBadFileNameOrNumber);
  OpenTextFile(channels_, "t.txt", 1);
  // "first" again and not "second": the bytes buffered before the close are gone, and the file is
  // read from its start.
  EXPECT_EQ(ReadTextLine(channels_, 1), "first");
}

TEST_F(TextChannelTest, ABlockHandedOnShowsNothingOfTheFileBefore) {
  // The next text file gets the closed one's block memory as it was left.
  files_.AddFile("long.txt", std::string(700, 'x') + "\r\n" + std::string(700, 'y') + "\r\n");
  files_.AddFile("short.txt", "b");
  OpenTextFile(channels_, "long.txt", 1);
  EXPECT_EQ(ReadTextLine(channels_, 1), std::string(700, 'x'));
  channels_.CloseChannel(1);
  OpenTextFile(channels_, "short.txt", 4);
  // Only one byte was read into the block. A reader that went by the block's size, not by the
  // count of bytes read, would go on into the old text.
  EXPECT_EQ(ReadTextLine(channels_, 4), "b");
  EXPECT_TRUE(AtEndOfFile(channels_, 4));
  EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels_, 4); }), kInputPastEndOfFile);
}

// Closing a channel out of range is no error either, unlike reading from it, and the host is not
// called.
TEST_F(TextChannelTest, ClosingAChannelThatIsNotOpenDoesNothing) {
  for (const ChannelNumber channel : {ChannelNumber{0}, ChannelNumber{1}, ChannelNumber{256},
                                      ChannelNumber{-5}}) {
    EXPECT_EQ(channels_.CloseChannel(channel), FileError::kNone);
  }
  EXPECT_TRUE(files_.log.empty());
}

TEST_F(TextChannelTest, CloseAllFilesClosesTextAndBinaryChannels) {
  files_.AddFile("node.dat", std::string(256, '\0'));
  OpenTextFile(channels_, "t.txt", 1);
  // 1 and 255 are the two ends of the channel range, so a loop over the table that misses either
  // end leaves a file open.
  OpenTextFile(channels_, "t.txt", 255);
  channels_.AttachBinary(4, files_.Open("node.dat", FileAccess::kReadWrite).file);
  ASSERT_EQ(files_.OpenFiles(), 3);
  channels_.CloseAllFiles();
  EXPECT_EQ(files_.OpenFiles(), 0);
  for (const ChannelNumber channel : {1, 4, 255}) EXPECT_FALSE(channels_.IsOpen(channel));
  channels_.CloseAllFiles();  // nothing open: nothing happens
  EXPECT_EQ(files_.OpenFiles(), 0);
}

TEST_F(TextChannelTest, LineStorageIsReused) {
  files_.AddFile("v.txt", "a long first line\r\nab\r\n");
  OpenTextFile(channels_, "v.txt", 1);
  // Starts with text in it, so that a read that appends instead of replacing would show. The
  // second line is shorter than the first for the same reason: nothing of the longer one may
  // remain behind "ab".
  Text line = "left over";
  ReadTextLineInto(channels_, 1, line);
  EXPECT_EQ(line, "a long first line");
  ReadTextLineInto(channels_, 1, line);
  EXPECT_EQ(line, "ab");
}

// ---- Opening: the refusals in their order ----------------------------------

struct OpenCase {
  const char* name;
  std::string fileName;
  ChannelNumber channel;
  bool channelInUse;     // channel 1 already holds a file
  // Without a value the file system decides for itself, as it does for the missing file and the
  // missing directory.
  std::optional<FileError> hostError;  // the host refuses the open with this
  // 0 means that the open succeeds.
  int error;
  bool reachesHost;      // the file system is asked at all
};

class OpenTextFileTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTextFileTest, RefusesInOrder) {
  const OpenCase& c = GetParam();
  MemoryFileSystem files;
  files.AddFile("t.txt", "x\r\n");
  files.AddFile("other.txt", "y\r\n");
  files.AddDirectory("dir");
  files.AddFile("dir/in.txt", "z\r\n");
  FileChannels channels(files);
  if (c.channelInUse) OpenTextFile(channels, "other.txt", 1);
  // Forgets the open of other.txt, so that an entry found later can come only from the open under
  // test.
  files.log.clear();
  if (c.hostError) {
    files.faults.push_back(FileFault{FileOperation::kOpen, "", std::nullopt, *c.hostError});
  }
  EXPECT_EQ(ErrorNumberOf([&] { OpenTextFile(channels, c.fileName, c.channel); }), c.error);
  // An empty log proves that the refusal came from the checks on name and channel, before the host
  // was asked.
  EXPECT_EQ(!files.log.empty(), c.reachesHost) << (files.log.empty() ? "" : files.log.front());
  // Asked only where the answer is meant to be no: a channel out of range has no state to check,
  // and one in use stays open with its earlier file.
  if (c.error != 0 && c.channel >= 1 && c.channel <= 255 && !c.channelInUse) {
    EXPECT_FALSE(channels.IsOpen(c.channel)) << "a refused open leaves the channel free";
  }
  // In the cases with channel 1 in use the open is refused, so other.txt alone stays open.
  // Otherwise one file is open after a success and none after a refusal.
  EXPECT_EQ(files.OpenFiles(), c.channelInUse ? 1 : (c.error == 0 ? 1 : 0));
}

// Several cases break two rules at once to fix which one is reported: "t?.txt" on channel 0 gives
// 64 and not 52, and a missing file on a channel in use gives 55 and not 53. Of the host's own
// refusals, path, sharing and access errors have numbers of their own and the rest become 53.
// "dir\\in.txt" opens the file added as dir/in.txt.
const OpenCase kOpenCases[] = {
    {"Opens", "t.txt", 1, false, std::nullopt, 0, true},
    {"OpensInADirectory", "dir\\in.txt", 4, false, std::nullopt, 0, true},
    {"OpensOnChannel255", "t.txt", 255, false, std::nullopt, 0, true},
    {"EmptyName", "", 1, false, std::nullopt, kBadFileNameOrNumber, false},
    {"EmptyNameBeforeBadChannel", "", 0, false, std::nullopt, kBadFileNameOrNumber, false},
    {"EmptyNameOnChannelInUse", "", 1, true, std::nullopt, kBadFileNameOrNumber, false},
    {"WildcardName", "a*b", 1, false, std::nullopt, kBadFileName, false},
    {"BadNameBeforeBadChannel", "t?.txt", 0, false, std::nullopt, kBadFileName, false},
    {"BadNameBeforeChannelInUse", "a<b", 1, true, std::nullopt, kBadFileName, false},
    {"BadNameOfAMissingFile", "no|such", 2, false, std::nullopt, kBadFileName, false},
    {"ChannelZero", "t.txt", 0, false, std::nullopt, kBadFileNameOrNumber, false},
    {"Channel256", "t.txt", 256, false, std::nullopt, kBadFileNameOrNumber, false},
    {"NegativeChannel", "t.txt", -1, false, std::nullopt, kBadFileNameOrNumber, false},
    {"BadChannelOfAMissingFile", "missing.txt", 300, false, std::nullopt,
     kBadFileNameOrNumber, false},
    {"ChannelInUse", "t.txt", 1, true, std::nullopt, kFileAlreadyOpen, false},
    {"ChannelInUseBeforeMissingFile", "missing.txt", 1, true, std::nullopt, kFileAlreadyOpen,
     false},
    {"MissingFile", "missing.txt", 1, false, std::nullopt, kFileNotFound, true},
    {"MissingDirectory", "nodir\\t.txt", 1, false, std::nullopt, kPathNotFound, true},
    {"DirectoryOpenedAsFile", "dir", 1, false, std::nullopt, kPathFileAccessError, true},
    {"HostPathNotFound", "t.txt", 1, false, FileError::kPathNotFound, kPathNotFound, true},
    {"HostSharingConflict", "t.txt", 1, false, FileError::kSharingViolation, kPermissionDenied,
     true},
    {"HostAccessRefused", "t.txt", 1, false, FileError::kAccessDenied, kPathFileAccessError,
     true},
    {"HostFileNotFound", "t.txt", 1, false, FileError::kFileNotFound, kFileNotFound, true},
    {"HostNoFreeHandle", "t.txt", 1, false, FileError::kNoFreeHandle, kFileNotFound, true},
    {"HostDirectoryFull", "t.txt", 1, false, FileError::kDirectoryFull, kFileNotFound, true},
    {"HostDiskFull", "t.txt", 1, false, FileError::kDiskFull, kFileNotFound, true},
    {"HostOtherRefusal", "t.txt", 1, false, FileError::kOther, kFileNotFound, true},
};

INSTANTIATE_TEST_SUITE_P(Table, OpenTextFileTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failing reads ---------------------------------------------------------

struct ReadFaultCase {
  const char* name;
  FileError hostError;
  int error;
};

// Combines a host error, the kind of read ('L' or 'I') and the number of reads that succeed before
// the failing one.
class ReadFaultTest
    : public ::testing::TestWithParam<std::tuple<ReadFaultCase, char, int>> {};

// The read of the first block, or of a later one, fails on the host.
TEST_P(ReadFaultTest, FailingReadRaisesItsError) {
  const auto& [c, kind, skip] = GetParam();
  MemoryFileSystem files;
  files.AddFile("t.txt", "1234567890\r\n");
  // Blocks of 4 bytes split the 12-byte file in three. The ten digits run into the third block, so
  // a line and an item both need all three reads, and a failure in each of them is met.
  FileChannels channels(files, 4);
  OpenTextFile(channels, "t.txt", 1);
  files.faults.push_back(FileFault{FileOperation::kRead, "t.txt", std::nullopt, c.hostError,
                                   0, skip});
  // The item 1234567890 would overflow, but its end lies in the third block, so the read error
  // comes before the value is converted.
  EXPECT_EQ(RunStep(channels, kind), "!" + std::to_string(c.error));
}

// Only a sharing conflict gives 70; the other errors here give 75. That includes kFileNotFound,
// which gives 53 when it comes from an open.
const ReadFaultCase kReadFaults[] = {
    {"SharingConflict", FileError::kSharingViolation, kPermissionDenied},
    {"AccessRefused", FileError::kAccessDenied, kPathFileAccessError},
    {"Other", FileError::kOther, kPathFileAccessError},
    {"DiskFull", FileError::kDiskFull, kPathFileAccessError},
    {"FileNotFound", FileError::kFileNotFound, kPathFileAccessError},
};

INSTANTIATE_TEST_SUITE_P(
    Table, ReadFaultTest,
    ::testing::Combine(::testing::ValuesIn(kReadFaults), ::testing::Values('L', 'I'),
                       ::testing::Values(0, 1, 2)),
    [](const auto& info) {
      // Counts blocks from 1: a case that lets 0 reads pass first is named Block1.
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param) +
             "_Block" + std::to_string(std::get<2>(info.param) + 1);
    });

TEST(TextReaderReadFault, EndOfFileTestRaisesTheReadError) {
  MemoryFileSystem files;
  files.AddFile("t.txt", "abc\r\nx");
  // "abc\r\n" fills the first block exactly, so the line is complete after one read. The end test
  // then has to fetch the next block, and that is the read that fails.
  FileChannels channels(files, 5);
  OpenTextFile(channels, "t.txt", 1);
  EXPECT_EQ(ReadTextLine(channels, 1), "abc");
  files.faults.push_back(FileFault{FileOperation::kRead, "t.txt", std::nullopt,
                                   FileError::kSharingViolation});
  EXPECT_EQ(ErrorNumberOf([&] { AtEndOfFile(channels, 1); }), kPermissionDenied);
}

TEST(TextReaderEnd, EndReportedWithTheLastBytesNeedsNoFurtherRead) {
  for (const bool reportsEnd : {false, true}) {
    SCOPED_TRACE(reportsEnd);
    MemoryFileSystem files;
    files.AddFile("t.txt", "abc\r\ndef\r\n");
    files.reportsEnd = reportsEnd;
    FileChannels channels(files, 512);
    OpenTextFile(channels, "t.txt", 1);
    EXPECT_EQ(ReadTextLine(channels, 1), "abc");
    EXPECT_EQ(ReadTextLine(channels, 1), "def");
    EXPECT_TRUE(AtEndOfFile(channels, 1));
    EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels, 1); }), kInputPastEndOfFile);
    const auto reads = std::count(files.log.begin(), files.log.end(), "read t.txt");
    // Without the report, a second read that brings no bytes is needed to learn of the end. With
    // it, the one read that brought the data is enough, and the end test and the refused line read
    // ask for nothing more.
    EXPECT_EQ(reads, reportsEnd ? 1 : 2);
  }
}

TEST(TextReaderReadFault, NoReadAfterTheEndOfTheData) {
  MemoryFileSystem files;
  files.AddFile("t.txt", "ab\x1A" "cd");
  FileChannels channels(files, 1);
  OpenTextFile(channels, "t.txt", 1);
  // The Ctrl-Z is what ends this line, so the end of the data is already met before the fault is
  // set up, although "cd" still follows in the file.
  EXPECT_EQ(ReadTextLine(channels, 1), "ab");
  // Once the end is met, the file is never asked again: a failing read
  // cannot surface.
  files.faults.push_back(FileFault{FileOperation::kRead, "", std::nullopt, FileError::kOther,
                                   0, 0, false});
  EXPECT_TRUE(AtEndOfFile(channels, 1));
  EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels, 1); }), kInputPastEndOfFile);
  EXPECT_EQ(ErrorNumberOf([&] { ReadIntegerItem(channels, 1); }), kInputPastEndOfFile);
}

TEST(TextReaderEnd, EndOfDataStaysForGoodWhenTheFileGrows) {
  MemoryFileSystem files;
  files.AddFile("t.txt", "abc\r\n");
  FileChannels channels(files, 512);
  OpenTextFile(channels, "t.txt", 1);
  EXPECT_EQ(ReadTextLine(channels, 1), "abc");
  EXPECT_TRUE(AtEndOfFile(channels, 1));
  // Puts more text behind the bytes already read. The end has been met, so neither the test nor
  // the read may look at the file again.
  files.AddFile("t.txt", "abc\r\nmore\r\n");
  EXPECT_TRUE(AtEndOfFile(channels, 1));
  EXPECT_EQ(ErrorNumberOf([&] { ReadTextLine(channels, 1); }), kInputPastEndOfFile);
}

TEST(TextReaderShortReads, HostReturningFewerBytesThanAskedChangesNothing) {
  MemoryFileSystem files;
  files.AddFile("t.txt", "abc\r\ndef\r\n12 34\r\n");
  // One byte per read, though blocks of 512 are asked for. A short read must not be taken for the
  // end of the file, and each CR arrives without its LF.
  files.readCap = 1;
  FileChannels channels(files, 512);
  OpenTextFile(channels, "t.txt", 1);
  EXPECT_EQ(ReadTextLine(channels, 1), "abc");
  EXPECT_EQ(ReadTextLine(channels, 1), "def");
  EXPECT_EQ(ReadIntegerItem(channels, 1), 12);
  EXPECT_EQ(ReadIntegerItem(channels, 1), 34);
  EXPECT_TRUE(AtEndOfFile(channels, 1));
}

}  // namespace
}  // namespace nodebell
