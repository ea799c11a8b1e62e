#include "node/caller_list.h"

#include "config/file_channels.h"
#include "config/text_reader.h"
#include "console/status_screen.h"
#include "node/drop_file.h"
#include "node/page_bell.h"

namespace nodebell {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// NormaliseName(entry) == normalised, without building the normalised entry:
// the lengths are compared first, so most entries cost no folding at all.
bool MatchesNormalised(std::string_view entry, std::string_view normalised) {
  const std::string_view trimmed = TrimSpaces(entry);
  if (trimmed.size() != normalised.size()) return false;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (FoldToUpper(trimmed[i]) != normalised[i]) return false;
  }
  return true;
}

}  // namespace

Text NormaliseName(std::string_view name) { return UpperCased(TrimSpaces(name)); }

std::int16_t MatchCallerList(FileChannels& channels, const CallerNames& names) {
  const Text callerName = NormaliseName(names.callerName);
  const Text secondName = NormaliseName(names.secondName);
  std::int16_t found = 0;
  Text entry;
  do {
    ReadTextLineInto(channels, kCallerListChannel, entry);
    if (MatchesNormalised(entry, callerName) || MatchesNormalised(entry, secondName)) found = 1;
  } while (!AtEndOfFile(channels, kCallerListChannel));
  return found;
}

void RunListMode(Screen& screen, FileChannels& channels, std::string_view dropPath,
                 std::string_view nodePath) {
  OpenTextFile(channels, kCallerListName, kCallerListChannel);
  const CallerNames names = ReadDropFile(channels, dropPath);
  const std::int16_t found = MatchCallerList(channels, names);
  channels.CloseAllFiles();
  if (found == 1) {
    ShowFoundLine(screen, names.callerName);
    ShowBellOnLine(screen);
  } else {
    ShowNotFoundLine(screen, names.callerName);
    ShowBellOffLine(screen);
  }
  UpdatePageBell(channels, nodePath, found);
}

}  // namespace nodebell
