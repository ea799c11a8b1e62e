#include "run/front_door.h"

#include <string>
#include <vector>

#include "check/check_report.h"
#include "console/status_screen.h"
#include "node/node_record.h"
#include "run/after_write.h"
#include "run/check_option.h"
#include "run/driver.h"
#include "run/exit_status.h"

namespace nodebell {

namespace {

std::string MakeHelpText() {
  std::string text =
      "Usage: nodebell CFG On|Off\n"
      "       nodebell CFG\n"
      "       nodebell\n"
      "       nodebell --check CFG [WORD]\n"
      "       nodebell --after-write CFG\n"
      "       nodebell --help | --version\n"
      "\n"
      "Sets the page-bell flag (";
  text += PageBellPlace();
  text +=
      ") of a Tribbs BBS node's node.dat.\n"
      "CFG is the node's configuration file, whose line 3 names the node directory.\n"
      "\n"
      "  nodebell CFG On|Off  switch mode: turns the bell on or off\n"
      "  nodebell CFG         list mode: turns the bell on when the caller on line\n"
      "                       (the node's tribbs.sys) is in ringlist.txt in the\n"
      "                       current directory, off otherwise, unless a\n"
      "                       quiet-hours window of CFG blocks\n"
      "  nodebell             shows the usage screen\n"
      "\n"
      "Options:\n"
      "  --check CFG [WORD]   dry run: reads what `nodebell CFG [WORD]` would read\n"
      "                       now, changes nothing, and reports the files, the facts\n"
      "                       that decide, the likely mistakes (FILE:LINE: warning:)\n"
      "                       and the result the run would have\n"
      "  --after-write CFG    list mode as the systemd service runs it when the BBS\n"
      "                       has written the drop file: waits until the file has\n"
      "                       settled, and runs nothing for a file that is missing,\n"
      "                       empty, or unchanged since the run that last read it\n"
      "  -h, --help           shows this text\n"
      "  -V, --version        shows the version\n"
      "\n"
      "Exit status: 0 done (switch mode, list mode, quiet hours, usage screen);\n"
      "the error number (6-76) of a fatal error. With --check: 0 when the run would\n"
      "succeed and nothing was found, 1 for a warning or a predicted error.\n"
      "2 for a wrong use of the options.\n"
      "\n"
      "More: the manual page (man nodebell; in a release folder, man ./nodebell.1)\n"
      "and README.md: in /usr/share/doc/nodebell/ from the Debian package, in\n"
      "share/doc/nodebell/ under the prefix of cmake --install, beside the program\n"
      "in a release folder.\n";
  text += kCheckOptionNote;
  return text;
}

}  // namespace

std::string_view HelpText() {
  static const std::string text = MakeHelpText();
  return text;
}

namespace {

bool IsOption(std::string_view argument) {
  return argument.substr(0, 2) == "--" || argument == "-h" || argument == "-V";
}

bool IsKnownOption(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version" || argument == "-V" ||
         argument == "--check" || argument == "--after-write";
}

// The command-line text of the run that an option stands for: the host's own
// text without the option's word, so that the dry run takes the words as the
// run would (on Windows the command tail keeps its quotation marks, which
// the host's arguments have lost). The option is the first word, or the
// first word after it that is spelt exactly so; where the text holds no such
// word (the option in quotation marks), the other arguments joined stand in.
std::string TextWithoutOption(std::string_view text, std::string_view option, bool first,
                              const std::vector<std::string>& others) {
  std::size_t word = 0;
  for (bool firstWord = true;; firstWord = false) {
    while (word < text.size() && IsBlank(text[word])) ++word;
    if (word == text.size()) break;
    std::size_t end = word;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    if (first || (!firstWord && text.substr(word, end - word) == option)) {
      return std::string(text.substr(0, word)) + std::string(text.substr(end));
    }
    word = end;
  }
  std::string joined;
  for (const std::string& argument : others) joined += (joined.empty() ? "" : " ") + argument;
  return joined;
}

int UsageError(Process& process, std::string_view what) {
  process.WriteStandardError("nodebell: " + std::string(what) +
                             " (nodebell --help shows the usage)\n");
  return kUsageErrorStatus;
}

// `words` are the run's words that --check stands for, `text` its
// command-line text. An option anywhere among them is no command line of a
// run: the run would take it as an option too.
int Check(Host& host, const std::vector<std::string>& words, const std::string& text) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (IsOption(words[i])) {
      return UsageError(host.process, "--check takes the command line of a run, not the option " +
                                          Quoted(words[i]));
    }
  }
  return CheckCommandLine(host, text);
}

}  // namespace

int CheckStatus(const CheckResult& result) {
  return result.outcome == RunOutcome::kFailed || result.warnings > 0 ? kCheckFindings
                                                                      : kCheckClean;
}

int EnterNodebell(Host& host, ServiceHost* service) {
  std::vector<std::string> words = host.process.Arguments();
  // A word that looks like an option is one wherever it stands: the first of
  // them is the option, meaning what it means as the first word (`nodebell
  // node1.cfg --check` is `nodebell --check node1.cfg`), as users of other
  // tools type it. A misspelt one anywhere is a usage error, so that it can
  // never become a switch word that turns the bell off, nor be passed over.
  std::size_t at = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!IsOption(words[i])) continue;
    if (!IsKnownOption(words[i])) {
      return UsageError(host.process, "unknown option " + Quoted(words[i]));
    }
    if (at == words.size()) at = i;
  }
  if (at == words.size()) return RunNodebell(host);
  const std::string option = words[at];
  words.erase(words.begin() + static_cast<std::ptrdiff_t>(at));
  if (option == "--help" || option == "-h") {
    host.process.WriteStandardOutput(HelpText());
    return kSuccessStatus;
  }
  if (option == "--version" || option == "-V") {
    // Appended, not a literal + string: GCC 12 takes that for an
    // overlapping memcpy (-Wrestrict) where it inlines it.
    std::string line = "nodebell ";
    line.append(kVersionText).append("\n");
    host.process.WriteStandardOutput(line);
    return kSuccessStatus;
  }
  if (option == "--check") {
    return Check(host, words,
                 TextWithoutOption(host.process.ArgumentText(), option, at == 0, words));
  }
  if (option == "--after-write") {
    if (service == nullptr) {
      return UsageError(host.process, "--after-write is the mode of the systemd service, which "
                                      "this system has not");
    }
    if (words.size() != 1 || IsOption(words[0])) {
      return UsageError(host.process, "--after-write takes the configuration file alone");
    }
    return AfterWrite(host, *service, words[0]);
  }
  return UsageError(host.process, "unknown option " + Quoted(option));
}

}  // namespace nodebell
