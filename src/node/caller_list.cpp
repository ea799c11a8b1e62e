#include "node/caller_list.h"

#include "console/status_screen.h"
#include "node/drop_file.h"
#include "node/page_bell.h"
#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

std::string_view TrimSpaces(std::string_view text) {
  std::size_t first = 0;
  std::size_t end = text.size();
  while (first < end && text[first] == ' ') ++first;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

// A trimmed entry equals a normalised name: the lengths are compared first,
// so most entries cost no folding at all.
bool EqualsNormalised(std::string_view trimmed, std::string_view normalised) {
  if (trimmed.size() != normalised.size()) return false;
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    if (FoldToUpper(trimmed[i]) != normalised[i]) return false;
  }
  return true;
}

}  // namespace

Text NormaliseName(std::string_view name) { return UpperCased(TrimSpaces(name)); }

// Kept out of line: inlined into the driver the scan loses its registers to
// the rest of the run.
[[gnu::noinline]] std::int16_t MatchCallerList(FileChannels& channels, const CallerNames& names) {
  const Text callerName = NormaliseName(names.callerName);
  const Text secondName = NormaliseName(names.secondName);
  std::int16_t found = 0;
  const auto compare = [&](std::string_view entry) {
    // Most entries have no spaces at their ends and need no trimming.
    if (!entry.empty() && (entry.front() == ' ' || entry.back() == ' ')) entry = TrimSpaces(entry);
    if (EqualsNormalised(entry, callerName) || EqualsNormalised(entry, secondName)) found = 1;
  };
  // The plain lines in bulk, only those that may match compared; any other
  // line on its own, by the full rules.
  const ScanKeys keys{callerName, secondName};
  Text spill;
  do {
    compare(ReadTextLineView(channels, kCallerListChannel, spill));
    ReadPlainLinesFor(channels, kCallerListChannel, keys, compare);
  } while (!AtEndOfFile(channels, kCallerListChannel));
  return found;
}

CallerMatch FindCaller(FileChannels& channels, std::string_view dropPath,
                       ListModeObserver& observer) {
  observer.Reading(kCallerListName);
  OpenTextFile(channels, kCallerListName, kCallerListChannel);
  observer.Reading(dropPath);
  CallerMatch match;
  match.names = ReadDropFile(channels, dropPath);
  observer.CallerRead(match.names);
  observer.Reading(kCallerListName);
  match.found = MatchCallerList(channels, match.names);
  channels.CloseAllFiles();
  return match;
}

CallerMatch FindCaller(FileChannels& channels, std::string_view dropPath) {
  struct Silent final : ListModeObserver {
    void Reading(std::string_view) override {}
    void CallerRead(const CallerNames&) override {}
  } silent;
  return FindCaller(channels, dropPath, silent);
}

void RunListMode(Screen& screen, FileChannels& channels, std::string_view dropPath,
                 std::string_view nodePath) {
  const auto [names, found] = FindCaller(channels, dropPath);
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
