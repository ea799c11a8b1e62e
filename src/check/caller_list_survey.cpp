#include "check/caller_list_survey.h"

#include <utility>

#include "check/findings.h"

namespace nodebell {

void CallerListSurvey::Held(FindingTopic topic, int line, Text found, Text todo, bool note) {
  held_.push_back(Finding{note ? Finding::Kind::kNote : Finding::Kind::kWarning,
                          topic,
                          {},
                          line,
                          0,
                          std::move(found),
                          std::move(todo)});
}

void CallerListSurvey::Entry(int lineNumber, std::string_view entry, EntryMatch match) {
  for (Finding& finding : LineFindings({}, lineNumber, entry, false)) {
    held_.push_back(std::move(finding));
  }
  if (IsBlankEntry(entry)) {
    Held(FindingTopic::kBlankEntry, lineNumber,
         "an empty entry: it matches every caller whose name is empty");
  }
  if (match != EntryMatch::kNone) {
    if (++matches_ == 1) {
      firstMatch_ = lineNumber;
      firstMatched_ = match;
    }
    return;
  }
  if (!NearMatchFinding(lineNumber, entry)) CodePageFinding(lineNumber, entry);
}

// Whether it found one.
bool CallerListSurvey::NearMatchFinding(int lineNumber, std::string_view entry) {
  std::string_view which = "the caller name";
  std::string_view name = names_.callerName;
  std::vector<std::string_view> reasons = NearMatch(entry, name);
  if (reasons.empty()) {
    which = "the second name";
    name = names_.secondName;
    reasons = NearMatch(entry, name);
  }
  if (reasons.empty()) return false;
  Text but;
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    if (i > 0) but += i + 1 == reasons.size() ? " and " : ", ";
    but += reasons[i];
  }
  Held(FindingTopic::kNearMatch, lineNumber,
       Quoted(entry) + " would match " + std::string(which) + " " + Quoted(name) + " but for " +
           but);
  return true;
}

// An entry that matches a name once the list is in the drop file's code
// page.
void CallerListSurvey::CodePageFinding(int lineNumber, std::string_view entry) {
  std::string_view which = "the caller name";
  std::string_view name = names_.callerName;
  ListCodePage codePage = MatchOnceConverted(entry, name);
  if (codePage == ListCodePage::kNone) {
    which = "the second name";
    name = names_.secondName;
    codePage = MatchOnceConverted(entry, name);
  }
  if (codePage == ListCodePage::kNone) return;
  const bool utf8 = codePage == ListCodePage::kUtf8;
  Text found = Quoted(entry);
  found += " would match ";
  found += which;
  found += ' ';
  found += Quoted(name);
  found += utf8 ? " if the caller list were in code page 437 like the drop file"
                : " if the caller list were in UTF-8 like the drop file";
  Held(
      FindingTopic::kOtherCodePage, lineNumber, std::move(found),
      utf8 ? "convert it with iconv -f UTF-8 -t CP437" : "convert it with iconv -f CP437 -t UTF-8");
}

void CallerListSurvey::Tell(CheckReport& report, std::string_view hostPath, bool utf16) const {
  if (!utf16) {
    for (Finding finding : held_) {
      finding.file = Text(hostPath);
      report.Add(std::move(finding));
    }
  }
  if (matches_ == 0) {
    report.Fact("no line matches the caller name or the second name");
    return;
  }
  Text fact = "line " + std::to_string(firstMatch_) + " matches ";
  fact += firstMatched_ == EntryMatch::kCallerName ? "the caller name" : "the second name";
  if (matches_ > 1) fact += " (and " + std::to_string(matches_ - 1) + " more lines)";
  report.Fact(fact);
}

}  // namespace nodebell
