#include "check/findings.h"

#include "config/quiet_hours.h"
#include "node/caller_list.h"

namespace nodebell {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int TwoDigits(std::string_view text) { return (text[0] - '0') * 10 + (text[1] - '0'); }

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
      i += kByteOrderMark.size() - 1;
      continue;
    }
    const char c = text[i] == '\t' ? ' ' : text[i];
    if (c == ' ' && (loose.empty() || loose.back() == ' ')) continue;
    loose.push_back(FoldToUpper(c));
  }
  if (!loose.empty() && loose.back() == ' ') loose.pop_back();
  return loose;
}

bool HoldsDoubledBlank(std::string_view text) {
  const std::string_view inner = TrimBlanks(text);
  return inner.find("  ") != std::string_view::npos;
}

}  // namespace

bool HoldsLf(std::string_view line) { return line.find('\n') != std::string_view::npos; }

bool StartsWithByteOrderMark(std::string_view line) {
  return line.substr(0, kByteOrderMark.size()) == kByteOrderMark;
}

bool EndsInSeparator(std::string_view nodeDir) {
  return !nodeDir.empty() && IsSeparator(nodeDir.back());
}

bool HasBlankAtEnds(std::string_view nodeDir) {
  return !nodeDir.empty() && (IsBlank(nodeDir.front()) || IsBlank(nodeDir.back()));
}

std::string_view DotComponent(std::string_view path) {
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component.front() == '.' && component != "." && component != "..") {
      return component;
    }
    start = end + 1;
  }
  return {};
}

bool ReadsAsYesButForBlanks(std::string_view line) {
  return UpperCased(line) != "YES" && UpperCased(TrimBlanks(line)) == "YES";
}

bool IsWellFormedWindow(std::string_view line) {
  return line.size() == 9 && line[4] == '-' && IsTime(line.substr(0, 4)) && IsTime(line.substr(5));
}

bool BlocksAtSomeTime(std::string_view line) {
  for (int hour = 0; hour <= 24; ++hour) {
    for (int minute = 0; minute < (hour == 24 ? 1 : 60); ++minute) {
      if (WindowDecision(line, hour * 100 + minute) == 1) return true;
    }
  }
  return false;
}

bool IsBlankEntry(std::string_view entry) {
  return entry.find_first_not_of(' ') == std::string_view::npos;
}

std::vector<std::string_view> NearMatch(std::string_view entry, std::string_view name) {
  const Text wanted = Loosened(name);
  if (wanted.empty() || NormaliseName(entry) == NormaliseName(name)) return {};
  // An LF does not end a line, so the entry may hold several lines of the
  // file; any of them may be the name.
  bool near = false;
  std::size_t start = 0;
  while (!near && start <= entry.size()) {
    std::size_t end = entry.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = entry.size();
    near = Loosened(entry.substr(start, end - start)) == wanted;
    start = end + 1;
  }
  if (!near) return {};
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

}  // namespace nodebell
