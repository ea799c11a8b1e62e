#include "textfile/byte_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fakes/scan_levels.h"

namespace nodebell {
namespace {

// A file of fixed bytes, read in pieces of at most `cap` bytes.
class BytesFile : public HostFile {
 public:
  BytesFile(std::vector<std::uint8_t> bytes, std::size_t cap)
      : bytes_(std::move(bytes)), cap_(cap) {}
  IoResult Read(std::span<std::uint8_t> buffer) override {
    const std::size_t count = std::min({buffer.size(), cap_, bytes_.size() - position_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), count, buffer.begin());
    position_ += count;
    return {count, FileError::kNone};
  }
  IoResult ReadAt(std::uint64_t, std::span<std::uint8_t>) override { return {}; }
  IoResult WriteAt(std::uint64_t, std::span<const std::uint8_t>) override { return {}; }
  FileError Close() override { return FileError::kNone; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t cap_;
  std::size_t position_ = 0;
};

// Mostly letters, with control bytes (and bytes just above them) sprinkled
// in at random, sometimes in long runs without any.
std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uniform_int_distribution<int> pick(0, 99);
  const int controlShare = pick(random) % 3 == 0 ? 0 : 1 + pick(random) / 10;
  for (auto& byte : bytes) {
    const int roll = pick(random);
    if (roll < controlShare) {
      byte = static_cast<std::uint8_t>(pick(random) % (kLastControl + 1));
    } else if (roll < controlShare + 2) {
      byte = static_cast<std::uint8_t>(kLastControl + 1 + pick(random) % 6);
    } else if (roll < controlShare + 4) {
      byte = static_cast<std::uint8_t>(0x80 + pick(random));
    } else {
      byte = static_cast<std::uint8_t>('a' + pick(random) % 26);
    }
  }
  return bytes;
}

// The marks, once for each level of this build.
class ByteSourceMarks : public testing::AtEachScanLevel {};
INSTANTIATE_AT_EACH_SCAN_LEVEL(ByteSourceMarks);

// NextControl agrees with a byte-by-byte search at every offset of every
// block, whatever the block size, the piece size of the reads and the
// position within the block: words of marks are crossed at every alignment,
// blocks end in part-filled words, and a short block follows a long one.
TEST_P(ByteSourceMarks, NextControlFindsTheFirstControlByteFromEveryOffset) {
  std::mt19937 random(20261223);
  const std::size_t blockSizes[] = {1, 2, 63, 64, 65, 127, 128, 200, 512, 4096};
  for (const std::size_t blockSize : blockSizes) {
    for (int round = 0; round < 8; ++round) {
      const std::size_t size = 1 + random() % (3 * blockSize + 300);
      const std::vector<std::uint8_t> bytes = RandomBytes(random, size);
      const std::size_t cap = 1 + random() % (blockSize + 70);
      BytesFile file(bytes, cap);
      ByteSource source(file, blockSize, Level());
      std::size_t consumed = 0;
      for (;;) {
        const auto available = source.Available();
        if (available.empty()) break;
        // The answer for every offset, from the end backwards.
        std::vector<std::size_t> next(available.size() + 1, available.size());
        for (std::size_t i = available.size(); i-- > 0;) {
          next[i] = available[i] <= kLastControl ? i : next[i + 1];
        }
        for (std::size_t offset = 0; offset <= available.size(); ++offset) {
          ASSERT_EQ(source.NextControl(offset), next[offset])
              << "block " << blockSize << ", piece " << cap << ", at byte " << consumed << " + "
              << offset;
        }
        // Move on by a random step, so that later searches start mid-block.
        const std::size_t step = std::min<std::size_t>(available.size(), 1 + random() % 97);
        const bool ctrlZ = available[0] == kCtrlZ;
        if (ctrlZ) {
          EXPECT_EQ(source.Take(), ByteSource::kEndOfData);
          break;
        }
        const std::size_t upToCtrlZ =
            std::find(available.begin(), available.begin() + static_cast<std::ptrdiff_t>(step),
                      kCtrlZ) -
            available.begin();
        source.Skip(upToCtrlZ);
        consumed += upToCtrlZ;
      }
    }
  }
}

// Every byte value, at every place in a word of marks: the values 00h-FFh
// and one more in turn, so that each comes at every place over 64 turns.
TEST_P(ByteSourceMarks, EveryByteValueIsMarkedAtEveryPlaceInAWord) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < 257 * 64; ++i) {
    bytes.push_back(i % 257 == 256 ? 'x' : static_cast<std::uint8_t>(i % 257));
  }
  BytesFile file(bytes, bytes.size());
  ByteSource source(file, bytes.size(), Level());
  const auto available = source.Available();
  ASSERT_EQ(available.size(), bytes.size());
  std::size_t next = bytes.size();
  for (std::size_t offset = bytes.size(); offset-- > 0;) {
    if (bytes[offset] <= kLastControl) next = offset;
    ASSERT_EQ(source.NextControl(offset), next)
        << "byte " << int{bytes[offset]} << " at " << offset;
  }
}

// Bytes come out unchanged, the Ctrl-Z stays unread and ends the data for
// good, and one byte can be put back, across block ends.
TEST(ByteSource, TakeGivesEveryByteUpToTheFirstCtrlZ) {
  std::string text("ab\0\x1B\x7F\xFF", 6);
  text += std::string(130, 'x');
  text += std::string("\x1A") + "after";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  for (const std::size_t blockSize : {1, 3, 64, 4096}) {
    BytesFile file(bytes, 1000);
    ByteSource source(file, blockSize);
    std::string taken;
    for (int byte = source.Take(); byte != ByteSource::kEndOfData; byte = source.Take()) {
      taken.push_back(static_cast<char>(byte));
      source.PutBack();
      ASSERT_EQ(source.Take(), byte);
    }
    EXPECT_EQ(taken, text.substr(0, text.find('\x1A')));
    EXPECT_FALSE(source.MoreData());
    EXPECT_EQ(source.Take(), ByteSource::kEndOfData);
    EXPECT_TRUE(source.Available().empty());
  }
}

}  // namespace
}  // namespace nodebell
