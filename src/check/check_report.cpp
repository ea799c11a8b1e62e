#include "check/check_report.h"

namespace nodebell {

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
