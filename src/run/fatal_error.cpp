#include "run/fatal_error.h"

#include <cstdio>

#include "console/console.h"
#include "textfile/file_channels.h"

namespace nodebell {

std::string_view ErrorMessage(int number) {
  switch (number) {
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kTypeMismatch: return "Type mismatch";
    case kOutOfStringSpace: return "Out of string space";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kFileAlreadyOpen: return "File already open";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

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
    console.WriteStandardOutput("\r\nHit any key to return to system");
    console.Show();
    process.Pause();
    process.WaitForKey();
    console.WriteStandardOutput("\r\n");
  }
}

}  // namespace nodebell
