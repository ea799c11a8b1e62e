// The fatal-error report: how every failure ends a run.
#pragma once

#include <string_view>

#include "run_error.h"
#include "text.h"

namespace nodebell {

class Console;
class FileChannels;
class Process;

// The report line: message, " in ", "module ", "NODEBELL", " at address ",
// and the address as four hex digits, ":", four hex digits.
Text FatalErrorLine(const RunError& error);

// Writes the report to standard output at the cursor, closes every file and,
// when standard input and standard output are both the console, prompts for
// one key and waits for it. The caller then ends the run.
void ReportFatalError(const RunError& error, Console& console, FileChannels& channels,
                      Process& process);

}  // namespace nodebell
