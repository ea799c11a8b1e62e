/*
 * Keeps the report as a list of finished lines, in the order of the calls, and joins them with LFs
 * when Rendered is asked for the text. Warning and Note both go through Diagnostic, and the count
 * goes up in Warning alone. Host paths are escaped here, while roles, kinds and texts are taken as
 * they are, so a caller puts foreign bytes through EscapeText or Quoted before it passes them in.
 */
#include "check/check_report.h"

namespace nodebell {

Text EscapeText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  Text shown;
  shown.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, a byte from 80h up would be negative and its shift would index before
    // kHex. As unsigned, 1Bh gives 1 and 0Bh, shown as \x1b.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      shown.push_back(c);
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0x0F]);
    }
  }
  return shown;
}

// Appended piece by piece: GCC 12 at -O2 with _FORTIFY_SOURCE takes a
// literal + std::string&& for an overlapping memcpy (-Wrestrict, GCC bug
// 105651), a false warning.
Text Quoted(std::string_view text) {
  Text quoted = "\"";
  quoted += EscapeText(text);
  quoted += '"';
  return quoted;
}

void CheckReport::File(std::string_view role, std::string_view hostPath) {
  lines_.push_back(std::string(role) + ": " + EscapeText(hostPath));
}

void CheckReport::Fact(std::string_view text) { lines_.push_back("  " + std::string(text)); }

void CheckReport::Diagnostic(std::string_view kind, std::string_view hostPath, int line,
                             std::string_view text) {
  std::string shown = EscapeText(hostPath);
  if (line > 0) {
    shown += ':';
    shown += std::to_string(line);
  }
  shown += ": ";
  shown += kind;
  shown += ": ";
  shown += text;
  lines_.push_back(std::move(shown));
}

void CheckReport::Warning(std::string_view hostPath, int line, std::string_view text) {
  ++warnings_;
  Diagnostic("warning", hostPath, line, text);
}

void CheckReport::Note(std::string_view hostPath, int line, std::string_view text) {
  Diagnostic("note", hostPath, line, text);
}

void CheckReport::Result(std::string_view text) {
  lines_.push_back("result: " + std::string(text));
}

Text CheckReport::Rendered() const {
  Text all;
  for (const std::string& line : lines_) all += line + "\n";
  return all;
}

}  // namespace nodebell
