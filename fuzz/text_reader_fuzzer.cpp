// The text reader on arbitrary bytes.
//
// The input chooses the block size, a cap on how many bytes one host read
// returns, how often its contents are repeated to make the file, and a
// sequence of line reads, integer reads and end-of-file tests. Every result
// is compared with a plain byte-at-a-time reading of the same rules, which
// also keeps the span of the file each operation consumed. Then:
//   - no line holds a NUL;
//   - each line is its span with the NULs and its CR or CR LF ending removed;
//   - the spans follow one another without gap or overlap, so every byte
//     before the first Ctrl-Z is returned or consumed exactly once;
//   - reading lines until the end-of-file test says so reaches the first
//     Ctrl-Z (or the end of the file), and a read there raises 62;
//   - the only errors are 6, 13, 14 and 62.
//
// Input: [block size][read cap][repeat][operation count n][n operations][contents]
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/file_channels.h"
#include "config/text_reader.h"
#include "config/text_to_number.h"
#include "fakes/fake_host.h"
#include "fuzz_check.h"
#include "run_error.h"

namespace nodebell {
namespace {

constexpr int kEnd = -1;
constexpr int kNul = 0x00;
constexpr int kLf = 0x0A;
constexpr int kCr = 0x0D;
constexpr int kBlank = 0x20;
constexpr int kComma = 0x2C;
constexpr std::size_t kLargestFile = 40000;  // past the longest line

enum class Op { kLine, kInteger, kEndTest };

struct Outcome {
  int error = 0;
  Text line;
  std::int16_t integer = 0;
  bool atEnd = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct LongLine {};

// The reading rules, one byte at a time, on the bytes before the first
// Ctrl-Z; `position` is the next unread byte.
class ByteWiseReader {
 public:
  explicit ByteWiseReader(std::string_view file) : data_(file.substr(0, file.find('\x1A'))) {}

  std::size_t position() const { return position_; }
  std::size_t end() const { return data_.size(); }

  Outcome Run(Op op) {
    Outcome outcome;
    try {
      switch (op) {
        case Op::kLine: outcome.line = Line(); break;
        case Op::kInteger: outcome.integer = Integer(); break;
        case Op::kEndTest: outcome.atEnd = position_ >= data_.size(); break;
      }
    } catch (const RunError& error) {
      outcome.error = error.number();
    } catch (const LongLine&) {
      outcome.error = kOutOfStringSpace;
    }
    return outcome;
  }

 private:
  int Take() {
    if (position_ >= data_.size()) return kEnd;
    return static_cast<unsigned char>(data_[position_++]);
  }
  void PutBack() { --position_; }
  static void Append(Text& text, int byte) {
    if (text.size() >= kLongestLine) throw LongLine{};
    text.push_back(static_cast<char>(byte));
  }
  // After a CR that ends something: an LF goes with it, another byte stays.
  void TakeLfAfterCr() {
    const int next = Take();
    if (next != kLf && next != kEnd) PutBack();
  }

  Text Line() {
    int byte = Take();
    if (byte == kEnd) RaiseError(kInputPastEndOfFile);
    Text line;
    bool afterLf = false;
    for (; byte != kEnd; byte = Take()) {
      if (byte == kCr && !afterLf) {
        TakeLfAfterCr();
        break;
      }
      if (byte == kNul) continue;
      Append(line, byte);
      afterLf = byte == kLf;
    }
    return line;
  }

  std::int16_t Integer() {
    int byte = Take();
    while (byte == kBlank) byte = Take();
    if (byte == kEnd) RaiseError(kInputPastEndOfFile);
    Text field;
    bool afterLf = false;
    for (; byte != kEnd && byte != kBlank && byte != kComma; byte = Take()) {
      if (byte == kCr) {
        if (!afterLf) break;
        afterLf = false;  // dropped
      } else if (byte != kNul) {
        Append(field, byte);
        afterLf = byte == kLf;
      }
    }
    if (byte == kCr) {
      TakeLfAfterCr();
    } else if (byte == kBlank) {
      int next = Take();
      while (next == kBlank) next = Take();
      if (next == kCr) {
        TakeLfAfterCr();
      } else if (next != kComma && next != kEnd) {
        PutBack();
      }
    }
    const double value = std::nearbyint(TextToNumber(field));
    if (!(value >= -32768.0 && value <= 32767.0)) RaiseError(kOverflow);
    return static_cast<std::int16_t>(value);
  }

  std::string_view data_;
  std::size_t position_ = 0;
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

}  // namespace
}  // namespace nodebell

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nodebell;
  if (size < 4) return 0;
  const std::size_t blockSize = 1 + data[0] % 32;
  const std::size_t readCap = data[1] % 8;
  const int repeat = data[2];
  const std::size_t operations = data[3];
  if (size < 4 + operations) return 0;
  const std::uint8_t* ops = data + 4;
  const std::string_view contents(reinterpret_cast<const char*>(ops + operations),
                                  size - 4 - operations);

  // Repeat 255 makes the file long enough to pass the longest line.
  std::string file(contents);
  const std::size_t copies = repeat == 255 ? kLargestFile : 1 + repeat % 4;
  while (!contents.empty() && file.size() < contents.size() * copies &&
         file.size() + contents.size() <= kLargestFile) {
    file += contents;
  }

  testing::MemoryFileSystem files;
  files.AddFile("f.txt", file);
  files.readCap = readCap;
  FileChannels channels(files, blockSize);
  OpenTextFile(channels, "f.txt", kMainChannel);
  ByteWiseReader model(file);

  for (std::size_t i = 0; i < operations; ++i) {
    if (!Step(channels, model, file, static_cast<Op>(ops[i] % 3))) return 0;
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
  channels.CloseAllFiles();
  FUZZ_CHECK(files.OpenFiles() == 0, "a file stayed open");
  return 0;
}
