/*
 * Judges lines, caller-list entries and leading file bytes that were already read, and words the
 * result for a report. The yes-or-no tests look at the raw text, while DescribeWindow, NearMatch
 * and LineFindings build on such tests and on the helpers at the top to explain what was found.
 * Questions about windows go to WindowDecision and ReadWindowTimes, and questions about names to
 * NormaliseName, so a change in those changes the answers here. Nothing is kept between calls, so
 * their order is free.
 */
#include "check/findings.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "code_page_437.h"
#include "config/configuration.h"
#include "config/quiet_hours.h"
#include "node/caller_list.h"
#include "node/page_bell.h"
#include "textfile/file_name.h"

namespace nodebell {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Needs two characters that are both digits and checks neither; IsTime makes sure of that before
// it calls.
int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

// Expects at least four characters, which IsWellFormedWindow guarantees by its length test. Hour
// and minute are checked apart, so 2400 and 2430 pass while 2500 and 0860 do not.
bool IsTime(std::string_view hhmm) {
  for (const char c : hhmm) {
    if (!IsDigit(c)) return false;
  }
  return TwoDigits(hhmm.substr(0, 2)) <= 24 && TwoDigits(hhmm.substr(2, 2)) <= 59;
}

// A name with the differences NearMatch forgives taken out: byte-order marks
// dropped, tabs made blanks, runs of blanks made one, blanks trimmed, a-z
// folded.
Text Loosened(std::string_view text) {
  Text loose;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, kByteOrderMark.size()) == kByteOrderMark) {
      // Moves on by two only, because the loop's own increment passes the third byte of the mark.
      i += kByteOrderMark.size() - 1;
      continue;
    }
    const char c = text[i] == '\t' ? ' ' : text[i];
    // A blank is kept only after a non-blank, so leading blanks vanish and a run shrinks to one.
    // Since the test looks at the output, two blanks with a byte-order mark between them also
    // become one.
    if (c == ' ' && (loose.empty() || loose.back() == ' ')) continue;
    loose.push_back(FoldToUpper(c));
  }
  if (!loose.empty() && loose.back() == ' ') loose.pop_back();
  return loose;
}

// Trims first, so blanks at the ends do not count. Only two spaces in a row are found; a space
// beside a tab is left to NearMatch's own test for tabs.
bool HoldsDoubledBlank(std::string_view text) {
  const std::string_view inner = TrimBlanks(text);
  return inner.find("  ") != std::string_view::npos;
}

constexpr int kMinutesPerDay = 24 * 60;

// Takes 1440 as well, the end of a run that lasts to midnight, and shows it as 24:00.
Text ClockOfMinute(int minute) {
  Text shown;
  AppendZeroPadded(shown, minute / 60, 2);
  shown.push_back(':');
  AppendZeroPadded(shown, minute % 60, 2);
  return shown;
}

// When the line blocks: the minutes of the day at which WindowDecision gives
// 1, as runs of [first, end) minutes.
std::vector<std::pair<int, int>> BlockedRuns(std::string_view line) {
  std::vector<std::pair<int, int>> runs;
  for (int minute = 0; minute < kMinutesPerDay; ++minute) {
    // Integer division turns a minute count into the hours x 100 + minutes form: minute 390 gives
    // 6 * 100 + 30 = 630.
    const double now = minute / 60 * 100 + minute % 60;
    if (WindowDecision(line, now) != 1) continue;
    // The end of a run is exclusive, so a run that ends at this minute is continued by it. The
    // runs therefore come out in ascending order with at least one free minute between them.
    if (!runs.empty() && runs.back().second == minute) {
      runs.back().second = minute + 1;
    } else {
      runs.emplace_back(minute, minute + 1);
    }
  }
  return runs;
}

// The text as code page 437, when it is UTF-8 whose every character code
// page 437 has; bytes below 80h stay as they are.
std::optional<Text> Cp437FromUtf8(std::string_view text) {
  Text converted;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      converted.push_back(text[i++]);
      continue;
    }
    // The lead byte gives the length of the character. 80h to BFh can only continue a character,
    // so as a lead it yields 0 and the whole text is refused.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    const std::string_view character = text.substr(i, length);
    std::optional<char> byte;
    // The bytes after the lead are not checked on their own: a malformed sequence equals no glyph
    // and ends in nullopt below.
    for (int high = 0x80; high <= 0xFF && !byte; ++high) {
      if (kCp437Glyphs[high] == character) byte = static_cast<char>(high);
    }
    if (!byte) return std::nullopt;
    converted.push_back(*byte);
    i += length;
  }
  return converted;
}

// Unlike Cp437FromUtf8 this cannot fail, as each high byte is simply replaced by its table entry;
// the result may be longer than the input.
Text Utf8FromCp437(std::string_view text) {
  Text converted;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      converted.push_back(c);
    } else {
      converted += kCp437Glyphs[byte];
    }
  }
  return converted;
}

bool HoldsHighByte(std::string_view text) {
  for (const char c : text) {
    // Without the cast, a platform with signed char would see high bytes as negative and never
    // find one.
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

Text TimeOrNumber(double value) {
  char shown[32];
  // The range test comes first, so the cast to int is always defined. Negative, fractional and NaN
  // values fail it and are printed as plain numbers.
  if (value >= 0 && value <= 9999 && value == std::floor(value)) {
    const int whole = static_cast<int>(value);
    std::snprintf(shown, sizeof shown, "%02d:%02d", whole / 100, whole % 100);
  } else {
    std::snprintf(shown, sizeof shown, "%.10g", value);
  }
  return shown;
}

bool HoldsLf(std::string_view line) { return line.find('\n') != std::string_view::npos; }

bool StartsWithByteOrderMark(std::string_view line) {
  return line.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

bool EndsInSeparator(std::string_view nodeDir) {
  return !nodeDir.empty() && IsPathSeparator(nodeDir.back());
}

bool HasBlankAtEnds(std::string_view nodeDir) {
  return !nodeDir.empty() && (IsBlank(nodeDir.front()) || IsBlank(nodeDir.back()));
}

// The result is a view into `path` and lives no longer than that string. Doubled separators give
// empty components, which are passed over.
std::string_view DotComponent(std::string_view path) {
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component.front() == '.' && component != "." && component != "..") {
      return component;
    }
    start = end + 1;
  }
  return {};
}

bool IsQuietHoursWord(std::string_view line) {
  return line.empty() || SwitchesQuietHoursOn(line) || UpperCased(line) == "NO";
}

bool IsOnOrOff(std::string_view word) { return ReadSwitchWord(word) != SwitchWord::kOther; }

bool ReadsAsYesButForBlanks(std::string_view line) {
  return !SwitchesQuietHoursOn(line) && SwitchesQuietHoursOn(TrimBlanks(line));
}

// The length is tested first, which makes the index and both substr calls valid and leaves exactly
// four characters for each IsTime.
bool IsWellFormedWindow(std::string_view line) {
  return line.size() == 9 && line[4] == '-' && IsTime(line.substr(0, 4)) && IsTime(line.substr(5));
}

bool BlocksAtSomeTime(std::string_view line) {
  for (int hour = 0; hour <= 24; ++hour) {
    // Hour 24 contributes the single value 2400, which BlockedRuns, stopping at 2359, does not
    // sample.
    for (int minute = 0; minute < (hour == 24 ? 1 : 60); ++minute) {
      if (WindowDecision(line, hour * 100 + minute) == 1) return true;
    }
  }
  return false;
}

Text DescribeWindow(std::string_view line) {
  const WindowTimes times = ReadWindowTimes(line);
  Text text = "reads as " + TimeOrNumber(times.start) + " to " + TimeOrNumber(times.end);
  if (times.start == times.end) return text + ", which has no effect";
  const std::vector<std::pair<int, int>> runs = BlockedRuns(line);
  if (runs.empty()) return text + ": never blocks";
  if (runs.size() == 1 && runs[0] == std::pair(0, kMinutesPerDay)) return text + ": blocks all day";
  // A window across midnight: one run from the start of the day and one to
  // its end, with the one free stretch between them.
  if (runs.size() == 2 && runs.front().first == 0 && runs.back().second == kMinutesPerDay) {
    // The free stretch starts where the first run ends and stops where the last begins: runs [0,
    // 6) and [22, 1440) give "00:06 to 00:22".
    return text + ": blocks all day but " + ClockOfMinute(runs.front().second) + " to " +
           ClockOfMinute(runs.back().first);
  }
  text += ": blocks";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    text += (i == 0 ? " from " : " and from ") + ClockOfMinute(runs[i].first) + " to " +
            ClockOfMinute(runs[i].second);
  }
  return text;
}

bool IsBlankEntry(std::string_view entry) {
  return entry.find_first_not_of(' ') == std::string_view::npos;
}

std::vector<std::string_view> NearMatch(std::string_view entry, std::string_view name) {
  const Text wanted = Loosened(name);
  // A name of blanks alone loosens to nothing and would equal any blank piece of the entry, so it
  // is turned away here, as is an entry that already matches.
  if (wanted.empty() || NormaliseName(entry) == NormaliseName(name)) return {};
  // An LF does not end a line, so the entry may hold several lines of the
  // file; any of them may be the name.
  bool near = false;
  std::size_t start = 0;
  // Each piece between CRs and LFs is compared alone. CR LF yields an empty piece, which cannot
  // match because `wanted` is not empty; `start` passes the size after the last piece and ends the
  // loop.
  while (!near && start <= entry.size()) {
    std::size_t end = entry.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = entry.size();
    near = Loosened(entry.substr(start, end - start)) == wanted;
    start = end + 1;
  }
  if (!near) return {};
  // The differences are looked for in the whole entry, not just in the piece that matched, so one
  // from a neighbouring line is named too.
  std::vector<std::string_view> reasons;
  const auto holds = [](std::string_view text, char c) {
    return text.find(c) != std::string_view::npos;
  };
  if (holds(entry, '\t') || holds(name, '\t')) reasons.push_back("a tab");
  if (HoldsLf(entry)) reasons.push_back("an LF");
  if (HoldsDoubledBlank(entry) || HoldsDoubledBlank(name)) reasons.push_back("a doubled blank");
  if (entry.find(kByteOrderMark) != std::string_view::npos) reasons.push_back("a byte-order mark");
  return reasons;
}

// Only the entry is converted, the name is compared as it stands. An entry holding C3h A9h (e
// acute in UTF-8) becomes 82h, and matches a name with that byte as kUtf8.
ListCodePage MatchOnceConverted(std::string_view entry, std::string_view name) {
  // Bytes below 80h are the same in both encodings, so converting could not change the outcome.
  if (!HoldsHighByte(entry)) return ListCodePage::kNone;
  const Text wanted = NormaliseName(name);
  if (NormaliseName(entry) == wanted) return ListCodePage::kNone;
  if (const std::optional<Text> converted = Cp437FromUtf8(entry);
      converted && NormaliseName(*converted) == wanted) {
    return ListCodePage::kUtf8;
  }
  if (NormaliseName(Utf8FromCp437(entry)) == wanted) return ListCodePage::kCp437;
  return ListCodePage::kNone;
}

Utf16Form DetectUtf16(std::string_view head) {
  if (head.substr(0, 2) == "\xFF\xFE") return {Utf16Order::kLittleEndian, true};
  if (head.substr(0, 2) == "\xFE\xFF") return {Utf16Order::kBigEndian, true};
  const std::size_t pairs = head.size() / 2;
  // Both flags below start out true, so with no pairs the text would pass as little-endian; asking
  // for two pairs also keeps a single chance NUL from deciding.
  if (pairs < 2) return {};
  bool little = true;
  bool big = true;
  // One pair of the wrong shape clears a flag for good. 41h 00h 42h 00h leaves only `little` set;
  // an odd last byte is ignored.
  for (std::size_t i = 0; i < pairs; ++i) {
    const bool firstNul = head[2 * i] == '\0';
    const bool secondNul = head[2 * i + 1] == '\0';
    little = little && !firstNul && secondNul;
    big = big && firstNul && !secondNul;
  }
  if (little) return {Utf16Order::kLittleEndian, false};
  if (big) return {Utf16Order::kBigEndian, false};
  return {};
}

// Meaningful only for a form that DetectUtf16 recognised, since the order kNone without a mark
// also gives "UTF-16LE". With a mark the order need not be named, because iconv takes it from the
// mark.
std::string_view IconvName(const Utf16Form& form) {
  if (form.mark) return "UTF-16";
  return form.order == Utf16Order::kBigEndian ? "UTF-16BE" : "UTF-16LE";
}

namespace {

constexpr std::string_view kLfText =
    "the line holds an LF: only CR or CR LF ends a line, so LF-only line ends join lines into "
    "one (convert with unix2dos)";

}  // namespace

Text ByteOrderMarkText(bool unused) {
  Text text = "the file begins with a UTF-8 byte-order mark";
  text += unused ? ", on a line that the run reads and drops"
                 : ", which is read as part of the first line";
  return text;
}

Text LfText() { return Text(kLfText); }

std::vector<Finding> LineFindings(std::string_view hostPath, int lineNumber, std::string_view line,
                                  bool unused) {
  std::vector<Finding> findings;
  if (lineNumber == 1 && StartsWithByteOrderMark(line)) {
    findings.push_back(Finding{unused ? Finding::Kind::kNote : Finding::Kind::kWarning,
                               FindingTopic::kByteOrderMark,
                               Text(hostPath),
                               1,
                               0,
                               ByteOrderMarkText(unused),
                               {}});
  }
  if (HoldsLf(line)) {
    findings.push_back(Finding{Finding::Kind::kWarning,
                               FindingTopic::kLfLineEnd,
                               Text(hostPath),
                               lineNumber,
                               0,
                               LfText(),
                               {}});
  }
  return findings;
}

}  // namespace nodebell
