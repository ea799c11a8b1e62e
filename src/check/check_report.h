// The report of a dry run: plain text, one line at a time, in the order the
// run would read its files.
//
//   config file: node1.cfg                  a file looked at, by its host path
//     node directory (line 3): "node1/"     a fact that decides the outcome
//   node1.cfg:4: warning: ...               a problem, in the compilers' form
//   node1/node.dat: note: ...               a remark that is no problem
//   result: bell on                         the last line, always
//
// Every text that came from a file, the command line or the host is shown
// through EscapeText, so no byte of it reaches the terminal as a control.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace nodebell {

class CheckReport {
 public:
  // "ROLE: PATH".
  void File(std::string_view role, std::string_view hostPath);
  // A fact, indented under the file it belongs to.
  void Fact(std::string_view text);
  // "FILE:LINE: warning: TEXT", or "FILE: warning: TEXT" with line 0.
  void Warning(std::string_view hostPath, int line, std::string_view text);
  void Note(std::string_view hostPath, int line, std::string_view text);
  // The last line: "result: TEXT".
  void Result(std::string_view text);

  int warnings() const { return warnings_; }
  // Every line so far, each ended by LF.
  Text Rendered() const;

 private:
  void Diagnostic(std::string_view kind, std::string_view hostPath, int line,
                  std::string_view text);

  std::vector<std::string> lines_;
  int warnings_ = 0;
};

}  // namespace nodebell
