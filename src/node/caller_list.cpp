#include "node/caller_list.h"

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

// A line of the list as it is compared: spaces trimmed at both ends. Most
// entries have no spaces at their ends and need no trimming.
std::string_view Trimmed(std::string_view entry) {
  return !entry.empty() && (entry.front() == ' ' || entry.back() == ' ') ? TrimSpaces(entry)
                                                                         : entry;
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
    entry = Trimmed(entry);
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

std::int16_t MatchCallerListTelling(FileChannels& channels, const CallerNames& names,
                                    CallerListObserver& observer) {
  const Text callerName = NormaliseName(names.callerName);
  const Text secondName = NormaliseName(names.secondName);
  std::int16_t found = 0;
  Text spill;
  int lineNumber = 0;
  do {
    const std::string_view entry = ReadTextLineView(channels, kCallerListChannel, spill);
    const std::string_view trimmed = Trimmed(entry);
    EntryMatch match = EntryMatch::kNone;
    if (EqualsNormalised(trimmed, callerName)) {
      match = EntryMatch::kCallerName;
    } else if (EqualsNormalised(trimmed, secondName)) {
      match = EntryMatch::kSecondName;
    }
    if (match != EntryMatch::kNone) found = 1;
    observer.Entry(++lineNumber, entry, match);
  } while (!AtEndOfFile(channels, kCallerListChannel));
  return found;
}

}  // namespace nodebell
