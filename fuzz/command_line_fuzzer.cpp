// CommandText and SplitCommandLine on arbitrary argument bytes and every
// word limit from 0 to 15:
//   - the command-line text has no leading space, ends before the first CR
//     or NUL, and holds no letter a to z; every other byte is kept;
//   - every word is non-empty and free of spaces and tabs, there are at most
//     maxWords of them, the slots after the last word stay empty;
//   - the words joined are the text with its separators removed, up to the
//     first byte of word maxWords + 1.
//
// Input: [maxWords][argument bytes]
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "run/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nodebell;
  if (size < 1) return 0;
  const auto maxWords = static_cast<std::int16_t>(data[0] % (kCommandLineSlots + 1));
  const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);

  const Text text = CommandText(raw);
  std::string expected;
  std::size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;
  for (; i < raw.size() && raw[i] != '\r' && raw[i] != '\0'; ++i) {
    const char c = raw[i];
    expected.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  FUZZ_CHECK(text == expected, "the command-line text is not the arguments as taken");

  CommandLine line;
  SplitCommandLine(text, line.count, line.words, maxWords);
  FUZZ_CHECK(line.count >= 0 && line.count <= maxWords, "more words than maxWords");

  // Where word maxWords + 1 begins, and the words before it.
  std::string joined;
  int words = 0;
  bool inWord = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const bool separator = text[k] == ' ' || text[k] == '\t';
    if (!separator && !inWord) {
      if (words == maxWords) break;  // the cut
      ++words;
    }
    inWord = !separator;
    if (!separator) joined.push_back(text[k]);
  }
  FUZZ_CHECK(line.count == words, "the word count differs from the words in the text");

  std::string stored;
  for (int slot = 1; slot <= kCommandLineSlots; ++slot) {
    const Text& word = line.words[static_cast<std::size_t>(slot)];
    if (slot > line.count) {
      FUZZ_CHECK(word.empty(), "a slot after the last word is not empty");
      continue;
    }
    FUZZ_CHECK(!word.empty(), "an empty word");
    FUZZ_CHECK(word.find_first_of(" \t") == Text::npos, "a word holds a separator");
    stored += word;
  }
  FUZZ_CHECK(stored == joined, "the words are not the text without separators up to the cut");
  FUZZ_CHECK(line.words[0].empty(), "slot 0 was written");
  return 0;
}
