#include "check/check_report.h"

#include <utility>

namespace nodebell {
namespace {

// "FILE:LINE: KIND: FOUND: TODO", without ":LINE" for line 0 and without
// ": TODO" when there is nothing to do.
void AppendDiagnostic(Text& text, std::string_view kind, const Finding& finding) {
  text += EscapeText(finding.file);
  if (finding.line > 0) {
    text += ':';
    text += std::to_string(finding.line);
  }
  text += ": ";
  text += kind;
  text += ": ";
  text += finding.found;
  if (!finding.todo.empty()) {
    text += ": ";
    text += finding.todo;
  }
}

}  // namespace

Text FormatReport(const std::vector<Finding>& findings) {
  Text text;
  for (const Finding& finding : findings) {
    switch (finding.kind) {
      case Finding::Kind::kFile:
        text += finding.found;
        text += ": ";
        text += EscapeText(finding.file);
        break;
      case Finding::Kind::kFact:
        text += "  ";
        text += finding.found;
        break;
      case Finding::Kind::kWarning: AppendDiagnostic(text, "warning", finding); break;
      case Finding::Kind::kNote: AppendDiagnostic(text, "note", finding); break;
      case Finding::Kind::kResult:
        text += "result: ";
        text += finding.found;
        break;
    }
    text += '\n';
  }
  return text;
}

void CheckReport::File(std::string_view role, std::string_view hostPath) {
  Add(Finding{Finding::Kind::kFile, FindingTopic::kNone, Text(hostPath), 0, 0, Text(role), {}});
}

void CheckReport::Fact(std::string_view text, int item) {
  Add(Finding{Finding::Kind::kFact, FindingTopic::kNone, {}, 0, item, Text(text), {}});
}

void CheckReport::Warning(FindingTopic topic, std::string_view hostPath, int line,
                          std::string_view found, std::string_view todo, int item) {
  Add(Finding{Finding::Kind::kWarning, topic, Text(hostPath), line, item, Text(found), Text(todo)});
}

void CheckReport::Note(FindingTopic topic, std::string_view hostPath, int line,
                       std::string_view found, std::string_view todo, int item) {
  Add(Finding{Finding::Kind::kNote, topic, Text(hostPath), line, item, Text(found), Text(todo)});
}

void CheckReport::Add(Finding finding) {
  if (finding.kind == Finding::Kind::kWarning) ++warnings_;
  findings_.push_back(std::move(finding));
}

void CheckReport::Result(std::string_view text) {
  Add(Finding{Finding::Kind::kResult, FindingTopic::kNone, {}, 0, 0, Text(text), {}});
}

}  // namespace nodebell
