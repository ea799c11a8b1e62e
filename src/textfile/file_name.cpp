/*
 * Judges a name in two passes: first byte by byte, then component by component, with a running
 * depth that catches a climb above the root.
 */
#include "textfile/file_name.h"

#include <algorithm>
#include <string_view>

namespace nodebell {
namespace {

constexpr std::string_view kRefusedCharacters = "*?\"+,;<=>[]|";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsBadComponent(std::string_view component) {
  if (component == "." || component == "..") return false;
  // Reading the front needs a non-empty component, which the caller ensures.
  if (component.front() == '.') return true;
  return std::count(component.begin(), component.end(), '.') > 1;
}

}  // namespace

bool IsBadFileName(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (static_cast<unsigned char>(c) < 0x20) return true;
    if (kRefusedCharacters.find(c) != std::string_view::npos) return true;
    if (c == ':' && !(i == 1 && IsLetter(name[0]))) return true;
  }
  std::string_view path = name;
  // A colon here follows a drive letter, since the loop above has refused any other.
  if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
  const bool rooted = !path.empty() && IsPathSeparator(path.front());
  int depth = 0;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsPathSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    // Doubled or trailing separators give empty components, which count for nothing.
    if (!component.empty()) {
      if (IsBadComponent(component)) return true;
      if (component == "..") {
        // In \a\..\.. the depth goes 1, 0, and the second .. is refused; an unrooted name may
        // climb, its depth staying at 0.
        if (rooted && depth == 0) return true;
        if (depth > 0) --depth;
      } else if (component != ".") {
        ++depth;
      }
    }
    start = end + 1;
  }
  return false;
}

}  // namespace nodebell
