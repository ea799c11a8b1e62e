#include "run/fatal_error.h"

#include <cstdio>

#include "check/check_report.h"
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

Text FailureNotice(int errorNumber, std::string_view hostPath, std::string_view checkCommand) {
  Text line = "nodebell: ";
  if (!hostPath.empty()) line += EscapeText(hostPath) + ": ";
  line += ErrorMessage(errorNumber);
  line += " (error " + std::to_string(errorNumber) + "); run '";
  line += checkCommand;
  line += "' for more\n";
  return line;
}

namespace {

// Bytes that no shell takes apart or expands inside a word.
bool IsPlainInWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("%+,-./:=@_").find(c) != std::string_view::npos;
}

// A word as it is typed again. Inside the double quotes a backslash stays
// as it is, except where sh would take it to escape the next byte.
Text TypedWord(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) plain = plain && IsPlainInWord(c);
  if (plain) return EscapeText(word);
  Text typed = "\"";
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    const bool escapes =
        c == '\\' && (i + 1 == word.size() ||
                      std::string_view("\"$`\\").find(word[i + 1]) != std::string_view::npos);
    if (c == '"' || c == '$' || c == '`' || escapes) typed.push_back('\\');
    typed.push_back(c);
  }
  typed.push_back('"');
  return EscapeText(typed);
}

}  // namespace

Text CheckCommandFor(const std::vector<std::string>& arguments) {
  Text command = "nodebell --check";
  // Appended piece by piece: GCC 12 at -O2 with _FORTIFY_SOURCE takes a
  // literal + std::string&& for an overlapping memcpy (-Wrestrict, GCC bug
  // 105651), a false warning.
  for (const std::string& argument : arguments) {
    command += ' ';
    command += TypedWord(argument);
  }
  return command;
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
