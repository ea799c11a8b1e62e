// The fatal-error report: how every failure ends a run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_error.h"
#include "text.h"

namespace nodebell {

class Console;
class FileChannels;
class Process;

// The report line: message, " in ", "module ", "NODEBELL", " at address ",
// and the address as four hex digits, ":", four hex digits.
Text FatalErrorLine(const RunError& error);

// The line a failed run writes on standard error where its screen cannot
// tell a reader what failed (a log, a journal), in the form of the Linux
// tools: "nodebell: PATH: MESSAGE (error N); run 'COMMAND' for more".
// `hostPath` is the file the failing step concerned, as the host found it
// or would create it; empty when the step concerned no file. The path is
// shown as the dry run shows it (EscapeText), so that no byte of it reaches
// a terminal as a control. Ends with LF.
Text FailureNotice(int errorNumber, std::string_view hostPath, std::string_view checkCommand);

// The dry run that explains a run of `arguments`, as the host split them:
// "nodebell --check" and each argument again, quoted where a shell would
// take it apart so that a POSIX shell reads back the same words: in double
// quotes (both sh and cmd keep C:\BBS in them), in single quotes where it
// holds a ! (history expansion), between $' and ' with escapes where it
// holds a byte outside 20h-7Eh. No byte reaches the terminal as a control.
Text CheckCommandFor(const std::vector<std::string>& arguments);

// Writes the report to standard output at the cursor, closes every file and,
// when standard input and standard output are both the console, prompts for
// one key and waits for it. The caller then ends the run.
void ReportFatalError(const RunError& error, Console& console, FileChannels& channels,
                      Process& process);

}  // namespace nodebell
