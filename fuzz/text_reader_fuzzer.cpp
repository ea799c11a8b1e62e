// The text reader on arbitrary bytes.
//
// The input chooses the block size, a pattern of short reads by the host and
// whether it says when a read reaches the end, how often its contents are
// repeated to make the file, and a series of line reads, integer reads, end-of-file
// tests and bulk readings of the lines that may equal a name (the caller
// list's reading; the names are the first two lines of the contents,
// trimmed and folded). Every result is compared with a plain
// byte-at-a-time reading of the same rules, which also keeps the span of
// the file each operation consumed. Then:
//   - no line holds a NUL;
//   - each line is its span with the NULs and its CR or CR LF ending removed;
//   - the spans follow one another without gap or overlap, so every byte
//     before the first Ctrl-Z is returned or consumed exactly once;
//   - a bulk reading consumes whole plain lines only (ordinary bytes ended
//     by CR LF, none past the longest line), and hands over, in order, some
//     of them, among them every one that equals a name;
//   - reading lines until the end-of-file test says so reaches the first
//     Ctrl-Z (or the end of the file), and a read there raises 62;
//   - the only errors are 6, 13, 14 and 62.
//
// Input: [block size][read sizes: 3+3+2 bits][repeat, 40h: the end is said][operation count n]
//        [n operations][contents]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "byte_wise_reader.h"
#include "fakes/fake_host.h"
#include "fuzz_check.h"
#include "run_error.h"
#include "textfile/block_scan.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"
#include "textfile/text_to_number.h"

namespace nodebell {
namespace {

using fuzzing::ByteWiseReader;
using fuzzing::Op;
using fuzzing::Outcome;

constexpr std::size_t kLargestFile = 33000;  // past the longest line

// The file as the host gives it: reads of sizes that follow a pattern.
class PatternFile : public HostFile {
 public:
  PatternFile(std::string_view data, std::array<std::size_t, 3> caps, bool saysEnd)
      : data_(data), caps_(caps), saysEnd_(saysEnd) {}
  IoResult Read(std::span<std::uint8_t> buffer) override {
    std::size_t count = std::min(buffer.size(), data_.size() - position_);
    if (const std::size_t cap = caps_[reads_++ % caps_.size()]; cap != 0)
      count = std::min(count, cap);
    std::copy_n(data_.data() + position_, count, buffer.data());
    position_ += count;
    return {count, FileError::kNone, saysEnd_ && count != 0 && position_ == data_.size()};
  }
  IoResult ReadAt(std::uint64_t, std::span<std::uint8_t>) override {
    return {0, FileError::kOther};
  }
  IoResult WriteAt(std::uint64_t, std::span<const std::uint8_t>) override {
    return {0, FileError::kOther};
  }
  FileError Close() override { return FileError::kNone; }

 private:
  std::string_view data_;
  std::array<std::size_t, 3> caps_;
  bool saysEnd_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
};

Outcome RunReal(FileChannels& channels, Op op) {
  Outcome outcome;
  try {
    switch (op) {
      case Op::kLine: outcome.line = ReadTextLine(channels, kMainChannel); break;
      case Op::kInteger: outcome.integer = ReadIntegerItem(channels, kMainChannel); break;
      case Op::kEndTest: outcome.atEnd = AtEndOfFile(channels, kMainChannel); break;
    }
  } catch (const RunError& error) {
    outcome.error = error.number();
  }
  return outcome;
}

bool IsListedError(int error) {
  return error == kOverflow || error == kTypeMismatch || error == kOutOfStringSpace ||
         error == kInputPastEndOfFile;
}

std::string WithoutNul(std::string_view bytes) {
  std::string kept;
  for (char c : bytes) {
    if (c != '\0') kept.push_back(c);
  }
  return kept;
}

// A line and the span it came from: the span less its NULs is the line, or
// the line and the CR (and LF) that ended it.
bool LineMatchesSpan(const Text& line, std::string_view span) {
  const std::string kept = WithoutNul(span);
  return kept == line || kept == line + "\r" || kept == line + "\r\n";
}

// Runs one operation on both readers and checks what holds for it; nothing
// once the run would have ended with an error.
std::optional<Outcome> Step(FileChannels& channels, ByteWiseReader& model, std::string_view file,
                            Op op) {
  const std::size_t start = model.position();
  const Outcome expected = model.Run(op);
  const Outcome actual = RunReal(channels, op);
  FUZZ_CHECK(actual == expected, "the reader differs from the byte-wise reading");
  FUZZ_CHECK(actual.line.find('\0') == Text::npos, "a line holds a NUL");
  if (actual.error != 0) {
    FUZZ_CHECK(IsListedError(actual.error), "an error the reader never raises");
    return std::nullopt;
  }
  if (op == Op::kLine) {
    FUZZ_CHECK(LineMatchesSpan(actual.line, file.substr(start, model.position() - start)),
               "a line is not the bytes it consumed");
  }
  return actual;
}

// A name as the caller list compares it: spaces trimmed, a-z folded.
Text Normalised(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  Text folded(text.substr(first, text.find_last_not_of(' ') - first + 1));
  for (char& c : folded) c = FoldToUpper(c);
  return folded;
}

// A line as a bulk reading may take it: ordinary bytes, then CR LF.
bool IsPlainLine(std::string_view span) {
  if (span.size() < 2 || span.size() - 2 > kLongestLine || !span.ends_with("\r\n")) return false;
  for (const char c : span.substr(0, span.size() - 2)) {
    if (static_cast<std::uint8_t>(c) <= kLastControl) return false;
  }
  return true;
}

// One bulk reading, checked against the lines the byte-wise reading takes
// from the same place to where the bulk reading stopped.
void BulkStep(FileChannels& channels, ByteWiseReader& model, std::string_view file,
              const std::array<Text, 2>& names) {
  ByteSource& source = channels.TextSource(kMainChannel);
  FUZZ_CHECK(source.Consumed() == model.position(), "the reader is not where the reading is");
  std::vector<Text> handed;
  ReadPlainLinesFor(channels, kMainChannel, ScanKeys{names[0], names[1]},
                    [&](std::string_view line) { handed.emplace_back(line); });
  const std::uint64_t end = source.Consumed();
  FUZZ_CHECK(end >= model.position(), "a bulk reading went back");
  std::size_t next = 0;
  while (model.position() < end) {
    const std::size_t start = model.position();
    const Outcome line = model.Run(Op::kLine);
    FUZZ_CHECK(line.error == 0 && IsPlainLine(file.substr(start, model.position() - start)),
               "a bulk reading took a line that is not plain");
    if (next < handed.size() && handed[next] == line.line) {
      ++next;
    } else {
      const Text normal = Normalised(line.line);
      FUZZ_CHECK(normal != names[0] && normal != names[1],
                 "a bulk reading passed over a line that equals a name");
    }
  }
  FUZZ_CHECK(model.position() == end, "a bulk reading stopped within a line");
  FUZZ_CHECK(next == handed.size(), "a bulk reading handed over a line it did not take");
}

}  // namespace
}  // namespace nodebell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nodebell;
  if (size < 4) return 0;
  // Repeat 255 makes the file long enough to pass the longest line; it is
  // read in whole blocks, which keeps such runs quick.
  const int repeat = data[2];
  const bool longFile = repeat == 255;
  // Small blocks put every line end on a block boundary somewhere; blocks of
  // 64 bytes and more take the byte source's word-wise search for controls;
  // blocks of 640 bytes and more the bulk scan's quiet groups of words, and
  // a long file read in the block of a run is scanned all in one block.
  const std::size_t blockSize = longFile && data[0] % 8 == 7 ? kDefaultBlockSize
                                : longFile                   ? 512 * (1 + data[0] % 8)
                                : data[0] < 128              ? 1 + data[0] % 32
                                                             : 64 + (data[0] - 128) * 7;
  const unsigned readCaps = longFile ? 0 : data[1];
  const std::size_t operations = data[3];
  if (size < 4 + operations) return 0;
  const std::uint8_t* ops = data + 4;
  const std::string_view contents(reinterpret_cast<const char*>(ops + operations),
                                  size - 4 - operations);

  std::string file(contents);
  const std::size_t copies = longFile ? kLargestFile : 1 + repeat % 4;
  while (!contents.empty() && file.size() < contents.size() * copies &&
         file.size() + contents.size() <= kLargestFile) {
    file += contents;
  }

  // Short reads in a pattern of three sizes (0: as many as asked, 7: 100).
  const auto cap = [](unsigned bits) -> std::size_t { return bits == 7 ? 100 : bits; };
  const std::array<std::size_t, 3> caps = {cap(readCaps & 7u), cap((readCaps >> 3) & 7u),
                                           cap(readCaps >> 6)};
  testing::MemoryFileSystem files;  // the channel table needs one; the file is attached directly
  FileChannels channels(files, blockSize);
  channels.AttachText(kMainChannel, std::make_unique<PatternFile>(file, caps, repeat & 0x40));
  ByteWiseReader model(file);

  // The names looked for in bulk: the first two lines of the contents.
  std::array<Text, 2> names;
  std::string_view rest = contents;
  for (Text& name : names) {
    const std::size_t cr = rest.find('\r');
    name = Normalised(rest.substr(0, cr));
    rest = cr == std::string_view::npos ? std::string_view() : rest.substr(cr + 1);
  }

  for (std::size_t i = 0; i < operations; ++i) {
    if (ops[i] % 4 == 3) {
      BulkStep(channels, model, file, names);
    } else if (!Step(channels, model, file, static_cast<Op>(ops[i] % 4))) {
      return 0;
    }
  }
  // Read lines to the end: it is where the end-of-file test says it is.
  for (;;) {
    const std::optional<Outcome> test = Step(channels, model, file, Op::kEndTest);
    if (!test) return 0;
    if (test->atEnd) break;
    if (!Step(channels, model, file, Op::kLine)) return 0;
  }
  FUZZ_CHECK(model.position() == model.end(), "the end of the data is not the first Ctrl-Z");
  FUZZ_CHECK(RunReal(channels, Op::kLine).error == kInputPastEndOfFile,
             "a line read at the end did not raise 62");
  FUZZ_CHECK(RunReal(channels, Op::kInteger).error == kInputPastEndOfFile,
             "an integer read at the end did not raise 62");
  return 0;
}
