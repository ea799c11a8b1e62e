#include "run/fatal_error.h"

#include <cstdint>

#include "console/console.h"
#include "text.h"
#include "textfile/file_channels.h"

namespace nodebell {

namespace {

// Four upper-case hexadecimal digits, as "%04X" writes a 16-bit value.
void AppendHexWord(Text& text, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4)
    text.push_back("0123456789ABCDEF"[(value >> shift) & 0xF]);
}

}  // namespace

Text FatalErrorLine(const RunError& error) {
  Text line(ErrorMessage(error.number()));
  line += " in ";
  line += "module ";
  line += "NODEBELL";
  line += " at address ";
  AppendHexWord(line, error.address().segment);
  line += ':';
  AppendHexWord(line, error.address().offset);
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

// A word as it is typed again, so that a POSIX shell reads it back exactly
// and no byte of it reaches the terminal as a control. A word of plain bytes
// stays as it is. One with a byte outside 20h-7Eh goes between $' and ',
// every such byte (and a !) as an escape the shell reads back (\t, \xHH,
// ...), where double quotes would have passed the escape on as a backslash
// and letters.
// One with a ! goes between single quotes, where an interactive shell does
// not take it for a history expansion. Any other between double quotes,
// which both sh and cmd keep C:\BBS in; a backslash there stays as it is,
// except where sh would take it to escape the next byte.
Text TypedWord(std::string_view word) {
  static constexpr char kHex[] = "0123456789abcdef";
  bool plain = !word.empty();
  bool control = false;
  for (const char c : word) {
    plain = plain && IsPlainInWord(c);
    control =
        control || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E;
  }
  if (plain) return Text(word);
  Text typed;
  if (control) {
    typed = "$'";
    for (const char c : word) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\\' || c == '\'') {
        typed.push_back('\\');
        typed.push_back(c);
      } else if (byte >= 0x20 && byte <= 0x7E && c != '!') {
        typed.push_back(c);
      } else if (c == '\t') {
        typed += "\\t";
      } else if (c == '\n') {
        typed += "\\n";
      } else if (c == '\r') {
        typed += "\\r";
      } else {
        typed += "\\x";
        typed.push_back(kHex[byte >> 4]);
        typed.push_back(kHex[byte & 0x0F]);
      }
    }
    typed.push_back('\'');
    return typed;
  }
  if (word.find('!') != std::string_view::npos) {
    typed = "'";
    for (const char c : word) {
      if (c == '\'') {
        typed += "'\\''";
      } else {
        typed.push_back(c);
      }
    }
    typed.push_back('\'');
    return typed;
  }
  typed = "\"";
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    const bool escapes =
        c == '\\' && (i + 1 == word.size() ||
                      std::string_view("\"$`\\").find(word[i + 1]) != std::string_view::npos);
    if (c == '"' || c == '$' || c == '`' || escapes) typed.push_back('\\');
    typed.push_back(c);
  }
  typed.push_back('"');
  return typed;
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
