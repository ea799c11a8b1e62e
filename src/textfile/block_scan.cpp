#include "textfile/block_scan.h"

#include "textfile/scan_level.h"

namespace nodebell {
namespace {

constexpr std::uint8_t kCaseBit = 0x20;

}  // namespace

ScanKeys::ScanKeys(std::initializer_list<std::string_view> texts) {
  // A text is looked for by its length, its first and its last byte.
  const auto add = [this](std::size_t length, char firstByte, char lastByte) {
    const auto first = static_cast<std::uint8_t>(firstByte | kCaseBit);
    const auto last = static_cast<std::uint8_t>(lastByte | kCaseBit);
    for (int i = 0; i < bytes_.count; ++i) {
      if (bytes_.length[i] == length && bytes_.first[i] == first && bytes_.last[i] == last) return;
    }
    if (bytes_.count == 2) {
      allLines_ = true;
      return;
    }
    bytes_.length[bytes_.count] = length;
    bytes_.first[bytes_.count] = first;
    bytes_.last[bytes_.count] = last;
    ++bytes_.count;
    bytes_.shortKey |= length <= 2;
  };
  for (const std::string_view text : texts) {
    if (text.empty()) {
      // An empty line is found by its CR at the start of a line; a line of
      // spaces by a space followed by a space or its CR, which is a short
      // text of one space as the scan looks for it.
      bytes_.empty = true;
      add(1, ' ', ' ');
      continue;
    }
    bool control = false;
    for (const char c : text) control |= static_cast<std::uint8_t>(c) <= kLastControl;
    if (control) continue;  // never equals a plain line
    if (text.size() > kLongestKey) {
      allLines_ = true;
      continue;
    }
    add(text.size(), text.front(), text.back());
  }
}

ScanResult ScanBlock(const ScanLevel& level, const std::uint8_t* data, std::size_t from,
                     std::size_t count, std::size_t longest, const ScanKeys& keys,
                     ScanOutput output) {
  // A line longer than `longest` holds at least this many whole words
  // without a control byte.
  const std::size_t longRun = longest >= 128 ? (longest + 1 - 64) / 64 : 1;
  return level.scan({data, from, count, longRun, keys.Bytes(), output});
}

const ScanLevel& BestScanLevel() {
  static const ScanLevel& best = []() -> const ScanLevel& {
    const std::span<const ScanLevel> levels = ScanLevels();
    for (const ScanLevel& level : levels) {
      if (level.runsHere()) return level;
    }
    return levels.back();
  }();
  return best;
}

}  // namespace nodebell
