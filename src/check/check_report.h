// The report of a dry run: the findings of the check as values, in the order
// the run would read its files, and the one formatter that turns them into
// the plain text that --check prints.
//
// Data model: a report is a list of findings, each one of five kinds.
//   kFile      a file looked at: its role ("config file") and its host path
//   kFact      a fact that decides the outcome, under the file it belongs to
//   kWarning   a problem: the file, the line (0 for the file as a whole), the
//              drop file's item where it is about one, what was found (a
//              topic and its sentence) and what to do about it
//   kNote      a remark that is no problem, in the warning's form
//   kResult    the last finding, always: what the run would do
// A finding keeps its file's host path as the host gave it, which the
// formatter escapes; its sentences (what was found, what to do) hold the
// texts they quote from the files already escaped (Quoted, EscapeText).
// Another form of the report (one a script reads) is a second formatter
// over the same findings.
//
// The text form, FormatReport:
//   config file: node1.cfg                  a file looked at, by its host path
//     node directory (line 3): "node1/"     a fact
//   node1.cfg:4: warning: ...               a problem, in the compilers' form
//   node1/node.dat: note: ...               a remark
//   result: bell on                         the last line
// Every text that came from a file, the command line or the host is shown
// through EscapeText, so no byte of it reaches the terminal as a control.
#pragma once

#include <string_view>
#include <vector>

#include "text.h"

namespace nodebell {

// What a warning or a note is about.
enum class FindingTopic {
  kNone,  // files, facts and the result
  kByteOrderMark,
  kLfLineEnd,
  kUtf16,
  kCaseTwins,
  kLinkRefused,
  kLinkLeavesFolder,
  kDotInPath,
  kNodeDirectoryWithoutSeparator,
  kNodeDirectoryBlankAtEnds,
  kUnknownDriveLetter,
  kYesButForBlanks,
  kNeitherYesNorNo,
  kMalformedWindow,
  kWindowWithoutEffect,
  kSwitchWordNeitherOnNorOff,
  kDropFileShort,
  kEmptyCallerList,
  kBlankEntry,
  kNearMatch,
  kOtherCodePage,
  kNodeFileMissing,
  kNodeFileShort,
};

struct Finding {
  enum class Kind { kFile, kFact, kWarning, kNote, kResult };
  Kind kind = Kind::kFact;
  FindingTopic topic = FindingTopic::kNone;
  Text file;     // the host path (kFile, kWarning, kNote); "nodebell" for the command line
  int line = 0;  // kWarning, kNote: the line, 0 for the file as a whole
  int item = 0;  // the drop file's item the finding is about, 0 for none
  Text found;    // kFile: the role; kFact, kResult: the text; else what was found
  Text todo;     // kWarning, kNote: what to do about it, empty for nothing

  bool operator==(const Finding&) const = default;
};

// The text form of the findings, one line each, each ended by LF.
Text FormatReport(const std::vector<Finding>& findings);

// Gathers the findings of a dry run in order.
class CheckReport {
 public:
  void File(std::string_view role, std::string_view hostPath);
  void Fact(std::string_view text, int item = 0);
  void Warning(FindingTopic topic, std::string_view hostPath, int line, std::string_view found,
               std::string_view todo = {}, int item = 0);
  void Note(FindingTopic topic, std::string_view hostPath, int line, std::string_view found,
            std::string_view todo = {}, int item = 0);
  void Add(Finding finding);
  void Result(std::string_view text);

  int warnings() const { return warnings_; }
  const std::vector<Finding>& findings() const { return findings_; }
  Text Rendered() const { return FormatReport(findings_); }

 private:
  std::vector<Finding> findings_;
  int warnings_ = 0;
};

}  // namespace nodebell
