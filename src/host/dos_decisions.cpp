/*
 * Turns values that DOS and the BIOS give back, and names and text bound for DOS, into the forms
 * the rest of the program works with. Each function depends on its arguments alone and keeps no
 * state, so they can be called in any order. A command tail passes through two of them:
 * CommandTailText cuts the raw bytes down to the typed text, and CommandTailWords then splits that
 * text. The screen takes two as well: AdapterOfMode tells whether the adapter is monochrome, the
 * case MonochromeAttribute maps colours for.
 */
#include "host/dos_decisions.h"

#include <algorithm>

#include "text.h"

namespace nodebell {

FileError FileErrorOfDos(std::uint16_t code) {
  switch (code) {
    case 0x02:  // file not found
      return FileError::kFileNotFound;
    case 0x03:  // path not found
    case 0x0F:  // invalid drive
      return FileError::kPathNotFound;
    case 0x04:  // too many open files
      return FileError::kNoFreeHandle;
    case 0x05:  // access denied: read-only, a directory, the root directory full
    case 0x13:  // disk write-protected
      return FileError::kAccessDenied;
    case 0x20:  // sharing violation
    case 0x21:  // lock violation
      return FileError::kSharingViolation;
    case 0x27:  // disk full
      return FileError::kDiskFull;
    default: return FileError::kOther;
  }
}

// The view carries its own length, so a NUL can stand inside it; DOS reads only up to the first
// NUL and would see a shorter name.
bool IsNameDosTakes(std::string_view name) {
  return name.size() <= kLongestDosName && name.find('\0') == std::string_view::npos;
}

FileError BlankEdgedPart(std::string_view name) {
  std::size_t start = 0;
  // `start` may equal the size: an empty name, or one ending in a separator, yields a last empty
  // part, which the empty() test keeps away from front() and back().
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (!part.empty() && (part.front() == ' ' || part.back() == ' ')) {
      // A part that reaches the end of the name is the last one. In "node /node.dat" the first
      // part ends at 5 of 14, so it is a directory: kPathNotFound.
      return end == name.size() ? FileError::kFileNotFound : FileError::kPathNotFound;
    }
    start = end + 1;
  }
  return FileError::kNone;
}

bool IsConsoleInput(std::uint16_t deviceInformation) {
  return (deviceInformation & 0x80) != 0 && (deviceInformation & 0x01) != 0;
}

bool IsConsoleOutput(std::uint16_t deviceInformation) {
  return (deviceInformation & 0x80) != 0 && (deviceInformation & 0x02) != 0;
}

std::string CommandTailText(std::span<const std::uint8_t, 128> tail) {
  // At most 127, the last index: a count of 255 reads tail[1] to tail[127].
  const std::size_t count = std::min<std::size_t>(tail[0], tail.size() - 1);
  std::string text;
  for (std::size_t i = 1; i <= count && tail[i] != '\r'; ++i)
    text.push_back(static_cast<char>(tail[i]));
  return text;
}

std::vector<std::string> CommandTailWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    // Blanks at the end of the text lead here, so they add no empty word.
    if (at == text.size()) return words;
    std::size_t end = at;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    words.emplace_back(text.substr(at, end - at));
    at = end;
  }
}

VideoAdapter AdapterOfMode(std::uint8_t mode) {
  switch (mode & 0x7F) {  // bit 7: the mode was set without clearing the screen
    case 2:
    case 3: return VideoAdapter{0xB800, false, false};
    case 7: return VideoAdapter{0xB000, true, false};
    default: return VideoAdapter{0xB800, false, true};
  }
}

std::uint8_t MonochromeAttribute(std::uint8_t attribute) {
  const std::uint8_t blink = attribute & 0x80;
  const std::uint8_t background = (attribute >> 4) & 0x07;
  const std::uint8_t foreground = attribute & 0x0F;
  // Black on colour 4 (40h) becomes 70h; with blink, F0h stays F0h.
  if (foreground == 0) return blink | (background == 0 ? 0x00 : 0x70);
  return blink | (foreground >= 8 ? 0x0F : 0x07);
}

std::string WithDosLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Looks back in the input, not in `out`: in "\n\n" the second LF follows an LF, so it gets its
    // own CR.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace nodebell
