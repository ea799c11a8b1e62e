#include "textfile/block_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/scan_levels.h"
#include "textfile/scan_level.h"

namespace nodebell {
namespace {

constexpr std::size_t kLongest = 32767;

// A block as the byte source holds it: 64-byte aligned, readable past its
// end, with bytes there that are not part of it.
class Block {
 public:
  explicit Block(const std::string& bytes)
      : size_(bytes.size()),
        memory_(static_cast<std::uint8_t*>(::operator new (Room(), std::align_val_t{64}))) {
    std::fill_n(memory_.get(), Room(), static_cast<std::uint8_t>('J'));
    std::copy(bytes.begin(), bytes.end(), memory_.get());
  }
  const std::uint8_t* Data() const { return memory_.get(); }
  std::size_t Size() const { return size_; }

 private:
  struct Release {
    void operator()(std::uint8_t* p) const { ::operator delete (p, std::align_val_t{64}); }
  };
  std::size_t Room() const { return (size_ + 63) / 64 * 64 + kScanReadsPast + 64; }
  std::size_t size_;
  std::unique_ptr<std::uint8_t[], Release> memory_;
};

struct Scanned {
  std::size_t plainEnd;
  std::vector<CandidateWord> candidates;
};

Scanned Scan(const ScanLevel& level, const Block& block, std::size_t from, const ScanKeys& keys,
             std::size_t room = 1024) {
  std::vector<CandidateWord> candidates(room);
  const ScanResult result = ScanBlock(level, block.Data(), from, block.Size(), kLongest, keys,
                                      {candidates.data(), candidates.size()});
  candidates.resize(result.candidateWords);
  return {result.plainEnd, candidates};
}

// Where the plain lines from `from` end, byte by byte: the first byte that
// is a control byte other than the CR and LF of a line end, a CR without its
// LF, or an LF without its CR (a CR as the last byte waits for its LF).
std::size_t PlainEnd(std::string_view bytes, std::size_t from) {
  for (std::size_t i = from; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == '\r') {
      if (i + 1 == bytes.size()) return i;
      if (bytes[i + 1] != '\n') return i + 1;
      ++i;
    } else if (byte <= kLastControl) {
      return i;
    }
  }
  return bytes.size();
}

std::string Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(' ');
  std::string text(line.substr(first, last - first + 1));
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return text;
}

bool Candidate(const Scanned& scanned, std::size_t at) {
  for (const CandidateWord& word : scanned.candidates) {
    if (word.word == at / 64) return (word.bits >> (at % 64) & 1) != 0;
  }
  return false;
}

// Every line between `from` and the end of the plain lines that equals a
// key, trimmed and folded, holds a candidate (its CR counts as in it).
void ExpectCandidatesInMatchingLines(std::string_view bytes, std::size_t from,
                                     const Scanned& scanned, const std::vector<std::string>& keys,
                                     const std::string& trace) {
  std::size_t start = from;
  while (start < scanned.plainEnd) {
    const std::size_t end = bytes.find('\r', start);
    if (end == std::string_view::npos || end >= scanned.plainEnd) break;
    const std::string text = Trimmed(bytes.substr(start, end - start));
    if (std::find(keys.begin(), keys.end(), text) != keys.end()) {
      bool seen = false;
      for (std::size_t i = start; i <= end; ++i) seen |= Candidate(scanned, i);
      EXPECT_TRUE(seen) << trace << ", line at " << start;
    }
    start = end + 2;
  }
  for (const CandidateWord& word : scanned.candidates) {
    EXPECT_EQ(word.bits & (word.word * 64 < from ? ~(~std::uint64_t{0} << (from % 64)) : 0), 0u)
        << trace << ": a candidate before the start";
  }
}

// Random lists: short names of a few letters in either case, spaces round
// them, and now and then a byte that ends the plain lines.
std::string RandomList(std::mt19937& random, std::size_t lines,
                       const std::vector<std::string>& keys) {
  static const std::string kLetters = "abjpqJPQ ";
  std::string list;
  for (std::size_t n = 0; n < lines; ++n) {
    std::string line;
    if (random() % 5 == 0 && !keys.empty()) {
      line = keys[random() % keys.size()];
      for (char& c : line) {
        if (c >= 'A' && c <= 'Z' && random() % 2 == 0) c = static_cast<char>(c + 32);
      }
      line = std::string(random() % 3, ' ') + line + std::string(random() % 3, ' ');
    } else {
      const std::size_t length = random() % 12;
      for (std::size_t i = 0; i < length; ++i) line.push_back(kLetters[random() % kLetters.size()]);
    }
    list += line;
    switch (random() % 60) {
      case 0: list += '\t'; break;
      case 1: list += '\n'; break;
      case 2: list += '\r'; break;
      case 3: list += std::string(1, '\0'); break;
      case 4: list += '\x1A'; break;
      default: break;
    }
    list += "\r\n";
  }
  return list;
}

ScanKeys KeysOf(const std::vector<std::string>& texts) {
  return texts.size() == 2   ? ScanKeys{texts[0], texts[1]}
         : texts.size() == 1 ? ScanKeys{texts[0]}
                             : ScanKeys{};
}

// The candidates the scan sets in a word, byte by byte: where the first
// byte of a text is, its last byte at its distance (each with bit 5 set)
// and, where a text is short, a space or a control byte after it; and with
// the empty text, a CR at the start of a line. The bytes past the block are
// looked at as the scan reads them.
std::uint64_t CandidateBits(const Block& block, std::size_t from, std::size_t word,
                            const ScanKeys& keys) {
  const std::uint8_t* const bytes = block.Data();
  std::uint64_t bits = 0;
  for (std::size_t i = std::max(from, word * 64); i < std::min(block.Size(), word * 64 + 64); ++i) {
    bool candidate =
        keys.Empty() && keys.Short() && bytes[i] == '\r' && (i == from || bytes[i - 1] == '\n');
    for (int k = 0; k < keys.Count(); ++k) {
      const std::size_t length = keys.Length(k);
      candidate |= (bytes[i] | 0x20) == keys.First(k) &&
                   (bytes[i + length - 1] | 0x20) == keys.Last(k) &&
                   (!keys.Short() || bytes[i + length] <= ' ');
    }
    if (candidate) bits |= std::uint64_t{1} << (i % 64);
  }
  return bits;
}

// The byte model, which every level is held to: the plain lines end where
// PlainEnd says, and every word up to the one they end in has exactly the
// candidates that CandidateBits finds below that end (whatever quiet groups
// of words a level passes over, and wherever it judges them one by one).
void ExpectAsTheByteModel(const ScanLevel& level, const std::string& bytes, std::size_t from,
                          const ScanKeys& keys, const std::string& trace) {
  const Block block(bytes);
  const Scanned scanned = Scan(level, block, from, keys, bytes.size() / 64 + 2);
  ASSERT_EQ(scanned.plainEnd, PlainEnd(bytes, from)) << trace;
  std::size_t next = 0;
  while (next < scanned.candidates.size() && scanned.candidates[next].word < from / 64) ++next;
  EXPECT_EQ(next, 0u) << trace << ": a candidate before the start";
  for (std::size_t word = from / 64; word * 64 < scanned.plainEnd; ++word) {
    const std::size_t below = scanned.plainEnd - word * 64;
    const std::uint64_t relevant = below >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} << below);
    const std::uint64_t want = CandidateBits(block, from, word, keys) & relevant;
    std::uint64_t got = 0;
    if (next < scanned.candidates.size() && scanned.candidates[next].word == word) {
      got = scanned.candidates[next++].bits & relevant;
    }
    ASSERT_EQ(got, want) << trace << ", word " << word;
  }
}

// The tests of the block scan, once for each level that has one.
class BlockScan : public testing::AtEachScanLevel {};
INSTANTIATE_AT_EACH_SCANNING_LEVEL(BlockScan);

TEST_P(BlockScan, FindsTheEndOfThePlainLinesAndACandidateInEveryMatchingLine) {
  const std::vector<std::vector<std::string>> keySets = {
      {"JAB", "PQ"}, {"J"}, {"", "JA"}, {"", ""}, {"QQQQ", "J PJ"}, {}};
  std::mt19937 random(1224);
  for (int round = 0; round < 600; ++round) {
    const std::vector<std::string>& texts = keySets[round % keySets.size()];
    const ScanKeys keys = KeysOf(texts);
    std::string bytes = RandomList(random, 1 + random() % 60, texts);
    // Now and then cut in the middle of a line, or just after a CR.
    if (random() % 3 == 0) bytes.resize(random() % (bytes.size() + 1));
    if (bytes.empty()) continue;
    // From the start of some line.
    std::size_t from = 0;
    for (int skip = random() % 5; skip > 0; --skip) {
      const std::size_t lf = bytes.find("\r\n", from);
      if (lf == std::string::npos || lf + 2 >= bytes.size()) break;
      from = lf + 2;
    }
    const Block block(bytes);
    const Scanned scanned = Scan(Level(), block, from, keys);
    const std::string trace = "round " + std::to_string(round) + ", from " + std::to_string(from) +
                              ", bytes " + ::testing::PrintToString(bytes);
    ASSERT_EQ(scanned.plainEnd, PlainEnd(bytes, from)) << trace;
    ExpectCandidatesInMatchingLines(bytes, from, scanned, texts, trace);
  }
}

// Random lists, cut anywhere and scanned from the start of any line, with
// a byte now and then that breaks the plain lines.
TEST_P(BlockScan, RandomListsScanAsTheByteModel) {
  const std::vector<std::vector<std::string>> keySets = {{"JAB", ""}, {"JAB", "PQ"}, {"J"}, {}};
  std::mt19937 random(77);
  for (int round = 0; round < 400; ++round) {
    const std::vector<std::string>& texts = keySets[round % keySets.size()];
    std::string bytes = RandomList(random, 1 + random() % 200, texts);
    if (random() % 3 == 0) bytes.resize(1 + random() % bytes.size());
    std::size_t from = 0;
    for (int skip = random() % 8; skip > 0; --skip) {
      const std::size_t lf = bytes.find("\r\n", from);
      if (lf == std::string::npos || lf + 2 >= bytes.size()) break;
      from = lf + 2;
    }
    ExpectAsTheByteModel(Level(), bytes, from, KeysOf(texts),
                         "round " + std::to_string(round) + ", from " + std::to_string(from) +
                             ", bytes " + ::testing::PrintToString(bytes));
    if (HasFailure()) return;
  }
}

TEST_P(BlockScan, ControlBytesOtherThanTheLineEndStopThePlainLines) {
  for (int byte = 0; byte <= kLastControl; ++byte) {
    if (byte == '\r' || byte == '\n') continue;
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{5}, std::size_t{63}, std::size_t{64}, std::size_t{130}}) {
      std::string bytes;
      while (bytes.size() < 200) bytes += "abcd\r\n";
      bytes[at] = static_cast<char>(byte);
      const Block block(bytes);
      EXPECT_EQ(Scan(Level(), block, 0, ScanKeys{"X"}).plainEnd, at)
          << "byte " << byte << " at " << at;
    }
  }
}

TEST_P(BlockScan, ALongRunWithoutALineEndStopsThePlainLinesAtItsLineOrBefore) {
  for (const std::size_t length : {kLongest - 200, kLongest, kLongest + 1, kLongest + 500}) {
    const std::string bytes = "ab\r\ncd\r\n" + std::string(length, 'x') + "\r\nef\r\n";
    const Block block(bytes);
    const std::size_t end = Scan(Level(), block, 0, ScanKeys{"X"}).plainEnd;
    // The start of the line that the end of the plain lines is in.
    const std::size_t lf = end == 0 ? std::string::npos : bytes.rfind('\n', end - 1);
    const std::size_t lineStart = lf == std::string::npos ? 0 : lf + 1;
    if (length > kLongest) {
      EXPECT_EQ(lineStart, 8u) << "length " << length;
    } else if (end != bytes.size()) {
      // It may end early, but only in that line.
      EXPECT_EQ(lineStart, 8u) << "length " << length;
    }
  }
}

// The run of words without a line end counts from `from`'s word, whose bytes
// before `from` are not looked at: the plain lines end at `from` at the
// earliest, never before it.
TEST_P(BlockScan, ALongLineFromTheStartEndsThePlainLinesNoEarlierThanTheStart) {
  for (const std::size_t from : {3, 40, 63, 64, 100}) {
    const std::string bytes =
        std::string(from - 2, 'a') + "\r\n" + std::string(kLongest + 1, 'x') + "\r\n";
    const Block block(bytes);
    EXPECT_EQ(Scan(Level(), block, from, ScanKeys{"X"}).plainEnd, from) << "from " << from;
  }
}

TEST_P(BlockScan, CandidatesThatFillTheirRoomEndThePlainLinesEarly) {
  std::string bytes;
  while (bytes.size() < 64 * 40) bytes += "j\r\nx\r\n";
  const Block block(bytes);
  const Scanned scanned = Scan(Level(), block, 0, ScanKeys{"J"}, 3);
  EXPECT_EQ(scanned.candidates.size(), 3u);
  EXPECT_EQ(scanned.plainEnd, 3 * 64u);
}

// Names as a list holds them: about 20 bytes a line, CR LF.
std::string NameList(std::size_t bytes) {
  static const char* const kFirst[] = {"Mary", "Linda", "Robert", "Patricia", "Michael", "Susan"};
  static const char* const kSurname[] = {"Smith", "Brown", "Garcia", "Miller", "Davis", "Moore"};
  std::string list;
  for (std::size_t i = 0; list.size() < bytes; ++i) {
    list +=
        std::string(kFirst[i % 6]) + " " + kSurname[i / 6 % 6] + " " + std::to_string(i) + "\r\n";
  }
  return list;
}

// The scan's result is the one of judging every word on its own, wherever
// in a long list of plain lines a byte breaks them, a line may match or a
// line is too long.
TEST_P(BlockScan, ALongListScansAsWordByWordWhereverItsPlainLinesBreak) {
  const std::vector<std::vector<std::string>> keySets = {
      {"JOHN Q PUBLIC", "JQP"}, {"", "JQP"}, {"QP", "MARY"}, {"ZZZZ"}, {}};
  const std::string list = NameList(2100);
  for (const std::vector<std::string>& texts : keySets) {
    const ScanKeys keys = KeysOf(texts);
    const std::string keyTrace = "texts " + ::testing::PrintToString(texts);
    ExpectAsTheByteModel(Level(), list, 0, keys, keyTrace + ", the list as it is");
    // Any byte made a control byte, a lone CR or LF, or a first letter.
    for (std::size_t at = 0; at < list.size(); ++at) {
      for (const char byte : {'\0', '\t', '\x1A', '\r', '\n', 'J'}) {
        std::string bytes = list;
        bytes[at] = byte;
        ExpectAsTheByteModel(
            Level(), bytes, 0, keys,
            keyTrace + ", byte " + std::to_string(byte) + " at " + std::to_string(at));
        if (HasFailure()) return;
      }
    }
    // A line that matches, with and without spaces round it, at any line.
    for (std::size_t at = 0; at < list.size(); at = list.find('\n', at) + 1) {
      for (const char* line : {"jqp", "  John Q Public ", "", "   ", "qp", "Mary "}) {
        std::string bytes = list;
        bytes.insert(at, std::string(line) + "\r\n");
        ExpectAsTheByteModel(Level(), bytes, 0, keys,
                             keyTrace + ", \"" + line + "\" at " + std::to_string(at));
        if (HasFailure()) return;
      }
    }
  }
}

TEST_P(BlockScan, ALineTooLongEndsThePlainLinesWhereverItStarts) {
  const std::string list = NameList(1200);
  // Lines that start anywhere within a few groups of words.
  for (std::size_t start = 0; start < 1100; start = list.find('\n', start) + 1) {
    for (const std::size_t length : {kLongest + 1, kLongest + 64}) {
      std::string bytes = list;
      bytes.insert(start, std::string(length, 'x') + "\r\n");
      const Block block(bytes);
      const std::size_t end = Scan(Level(), block, 0, ScanKeys{"JQP"}).plainEnd;
      const std::size_t lf = end == 0 ? std::string::npos : bytes.rfind('\n', end - 1);
      EXPECT_EQ(lf == std::string::npos ? 0 : lf + 1, start)
          << "length " << length << " from " << start;
    }
  }
}

TEST(ScanKeys, KeepsWhatTheScanCanLookFor) {
  const ScanKeys two{"JOHN", "JQP"};
  EXPECT_EQ(two.Count(), 2);
  EXPECT_FALSE(two.AllLines());
  EXPECT_FALSE(two.Short());
  const ScanKeys same{"JOHN", "JOHN"};
  EXPECT_EQ(same.Count(), 1);
  const ScanKeys control{"JO\tHN", "A\nB"};
  EXPECT_EQ(control.Count(), 0);  // such names never equal a plain line
  EXPECT_FALSE(control.AllLines());
  const ScanKeys empty{"", "JOHN"};
  EXPECT_TRUE(empty.Empty());
  EXPECT_TRUE(empty.Short());
  const ScanKeys longKey{std::string(ScanKeys::kLongestKey + 1, 'A')};
  EXPECT_TRUE(longKey.AllLines());
}

}  // namespace
}  // namespace nodebell
