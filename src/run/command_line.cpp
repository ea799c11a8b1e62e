/*
 * Turns raw argument text into run state: CommandText trims and folds it, SplitCommandLine cuts it
 * into words, and PrepareCommandLine assigns their roles.
 */
#include "run/command_line.h"

namespace nodebell {
namespace {

constexpr std::int16_t kMaxWords = 10;

}  // namespace

Text CommandText(std::string_view raw) {
  std::size_t start = 0;
  while (start < raw.size() && raw[start] == ' ') ++start;
  std::string_view text = raw.substr(start);
  // The explicit length 2 keeps the NUL in the search set; a view built from the pointer alone
  // would end before it.
  if (const std::size_t cut = text.find_first_of(std::string_view("\r\0", 2));
      cut != std::string_view::npos) {
    text = text.substr(0, cut);
  }
  return UpperCased(text);
}

void SplitCommandLine(std::string_view commandText, std::int16_t& count, CommandLine::Words& words,
                      const std::int16_t& maxWords) {
  count = 0;
  bool inWord = false;
  for (const char c : commandText) {
    if (IsBlank(c)) {
      inWord = false;
      continue;
    }
    if (!inWord) {
      if (count == maxWords) return;
      ++count;
      inWord = true;
    }
    words[static_cast<std::size_t>(count)].push_back(c);
  }
}

bool PrepareCommandLine(std::string_view argumentText, RunState& state) {
  const Text commandText = CommandText(argumentText);
  if (commandText.empty()) return false;
  state.maxWords = kMaxWords;
  SplitCommandLine(commandText, state.commandLine.count, state.commandLine.words, state.maxWords);
  // Tabs alone pass the empty test but give no words, so a fresh state ends up with an empty
  // configuration name in list mode.
  state.configPath = state.commandLine.words[1];
  state.switchWord = state.commandLine.words[2];
  if (state.switchWord.empty()) state.listMode = 1;
  return true;
}

}  // namespace nodebell
