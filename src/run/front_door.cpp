#include "run/front_door.h"

#include <string>
#include <vector>

#include "check/check_report.h"
#include "check/dry_run.h"
#include "console/status_screen.h"
#include "run/driver.h"
#include "run_state.h"

namespace nodebell {

const std::string_view kHelpText =
    "Usage: nodebell CFG On|Off\n"
    "       nodebell CFG\n"
    "       nodebell\n"
    "       nodebell --check CFG [WORD]\n"
    "       nodebell --help | --version\n"
    "\n"
    "Sets the page-bell flag (bytes 115-116) of a Tribbs BBS node's node.dat.\n"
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
    "  -h, --help           shows this text\n"
    "  -V, --version        shows the version\n"
    "\n"
    "Exit status: 0 done (switch mode, list mode, quiet hours, usage screen);\n"
    "the error number (6-76) of a fatal error. With --check: 0 when the run would\n"
    "succeed and nothing was found, 1 for a warning or a predicted error.\n"
    "2 for a wrong use of the options.\n"
    "\n"
    "More: man nodebell, and /usr/share/doc/nodebell/README.md.\n";

namespace {

bool IsOption(std::string_view argument) {
  return argument.substr(0, 2) == "--" || argument == "-h" || argument == "-V";
}

// The command-line text of the run that --check stands for: the host's own
// text after the option's word, so that the dry run takes the words as the
// run would (on Windows the command tail keeps its quotation marks, which
// the host's arguments have lost).
std::string_view TextAfterFirstWord(std::string_view text) {
  const std::size_t word = text.find_first_not_of(" \t");
  if (word == std::string_view::npos) return {};
  const std::size_t end = text.find_first_of(" \t", word);
  return end == std::string_view::npos ? std::string_view() : text.substr(end);
}

int UsageError(Process& process, std::string_view what) {
  process.WriteStandardError("nodebell: " + std::string(what) +
                             " (nodebell --help shows the usage)\n");
  return kUsageErrorStatus;
}

int Check(Host& host, const std::vector<std::string>& arguments) {
  if (arguments.size() > 1 && IsOption(arguments[1])) {
    return UsageError(host.process, "--check takes the command line of a run, not the option " +
                                        Quoted(arguments[1]));
  }
  RunState planned;
  const bool hasCommandLine =
      PrepareCommandLine(TextAfterFirstWord(host.process.ArgumentText()), planned);
  const CheckResult result = CheckRun(host.clock, host.files, planned, hasCommandLine);
  host.process.WriteStandardOutput(result.report);
  return CheckStatus(result);
}

}  // namespace

int EnterNodebell(Host& host) {
  const std::vector<std::string> arguments = host.process.Arguments();
  if (arguments.empty() || !IsOption(arguments[0])) return RunNodebell(host);
  const std::string_view option = arguments[0];
  if (option == "--help" || option == "-h") {
    host.process.WriteStandardOutput(kHelpText);
    return 0;
  }
  if (option == "--version" || option == "-V") {
    host.process.WriteStandardOutput("nodebell " + std::string(kVersionText) + "\n");
    return 0;
  }
  if (option == "--check") return Check(host, arguments);
  return UsageError(host.process, "unknown option " + Quoted(option));
}

}  // namespace nodebell
