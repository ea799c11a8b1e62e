// The check's look at each entry of the caller list, as the list's own scan
// tells them (MatchCallerListTelling): which lines match, and the mistakes of
// the lines that do not. The entries come from the one reading of the run;
// nothing here reads the file.
//
// Its findings are held until the scan has ended, and told then, unless the
// list turns out to be in UTF-16: that warning covers whatever its lines then
// hold. A scan that fails tells nothing of its lines.
#pragma once

#include <string_view>
#include <vector>

#include "check/check_report.h"
#include "node/caller_list.h"
#include "node/caller_names.h"
#include "text.h"

namespace nodebell {

class CallerListSurvey final : public CallerListObserver {
 public:
  // The names the entries are compared with, before the scan.
  void Names(const CallerNames& names) { names_ = names; }

  void Entry(int lineNumber, std::string_view entry, EntryMatch match) override;

  // The findings of the lines against `hostPath` (none when `utf16`), then
  // the fact of the matches.
  void Tell(CheckReport& report, std::string_view hostPath, bool utf16) const;

 private:
  void Held(FindingTopic topic, int line, Text found, Text todo = {}, bool note = false);
  bool NearMatchFinding(int lineNumber, std::string_view entry);
  void CodePageFinding(int lineNumber, std::string_view entry);

  CallerNames names_;
  std::vector<Finding> held_;  // their file set when told
  int matches_ = 0;
  int firstMatch_ = 0;
  EntryMatch firstMatched_ = EntryMatch::kNone;
};

}  // namespace nodebell
