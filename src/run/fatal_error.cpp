#include "run/fatal_error.h"

#include <cstdio>

#include "console/console.h"
#include "textfile/file_channels.h"

namespace nodebell {

Text FatalErrorLine(const RunError& error) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", error.address().segment,
                error.address().offset);
  Text line(ErrorMessage(error.number()));
  line += " in ";
  line += "module ";
  line += "NODEBELL";
  line += " at address ";
  line += address;
  return line;
}

void ReportFatalError(const RunError& error, Console& console, FileChannels& channels,
                      Process& process) {
  console.WriteStandardOutput("\r\n" + FatalErrorLine(error) + "\r\n");
  channels.CloseAllFiles();
  if (process.StandardInputIsConsole() && process.StandardOutputIsConsole()) {
    // Raw mode first: a key typed once the prompt shows is neither echoed
    // after it nor taken as a signal.
    process.BeginKeyWait();
    console.WriteStandardOutput("\r\nHit any key to return to system");
    console.Show();
    process.WaitForKey();
    console.WriteStandardOutput("\r\n");
  }
}

}  // namespace nodebell
