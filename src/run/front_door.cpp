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
    "Usage: nodebell CFG On|Off         switch mode: turn the page bell on or off\n"
    "       nodebell CFG                list mode: bell on when the caller on line is\n"
    "                                   in ringlist.txt, off otherwise, unless a\n"
    "                                   quiet-hours window of CFG blocks\n"
    "       nodebell                    show the usage screen\n"
    "       nodebell --check CFG [WORD] dry run of `nodebell CFG [WORD]`\n"
    "       nodebell --help | --version\n"
    "\n"
    "Sets the page-bell flag (bytes 115-116) of a Tribbs BBS node's node.dat.\n"
    "CFG is the node's configuration file; the node directory is its line 3,\n"
    "ringlist.txt is looked for in the current directory.\n"
    "\n"
    "Options:\n"
    "  --check CFG [WORD]  read what `nodebell CFG [WORD]` would read now, change\n"
    "                      nothing, and report the files, the facts that decide,\n"
    "                      the likely mistakes (FILE:LINE: warning: ...) and the\n"
    "                      result the run would have\n"
    "  -h, --help          show this text\n"
    "  -V, --version       show the version\n"
    "\n"
    "Exit status: 0 done (switch mode, list mode, quiet hours, usage screen);\n"
    "the error number (6-76) of a fatal error; with --check, 0 when the run would\n"
    "succeed and nothing was found, 1 on a warning or a predicted error;\n"
    "2 for a wrong use of the options.\n"
    "\n"
    "More: man nodebell, and /usr/share/doc/nodebell/README.md.\n";

namespace {

bool IsOption(std::string_view argument) {
  return argument.substr(0, 2) == "--" || argument == "-h" || argument == "-V";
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
  // The run's command line, as the host would hand it over: the arguments
  // joined by single spaces.
  std::string argumentText;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (i > 1) argumentText.push_back(' ');
    argumentText += arguments[i];
  }
  RunState planned;
  const bool hasCommandLine = PrepareCommandLine(argumentText, planned);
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
