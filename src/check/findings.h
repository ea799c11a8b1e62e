// The judgements behind the dry run's warnings: pure functions of the lines
// as the readers delivered them. None of them decides anything the run does;
// they say why a result may not be the one the sysop meant.
#pragma once

#include <string_view>
#include <vector>

#include "text.h"

namespace nodebell {

// The line holds an LF byte: an LF-only line end, which does not end a line.
bool HoldsLf(std::string_view line);
// The line begins with the UTF-8 byte-order mark EF BB BF.
bool StartsWithByteOrderMark(std::string_view line);

// Line 3, the node directory.
bool EndsInSeparator(std::string_view nodeDir);
// A blank (space or tab) at its start or at its end.
bool HasBlankAtEnds(std::string_view nodeDir);
// The first path component that begins with a dot without being "." or
// "..", which the run refuses with 64; empty when there is none.
std::string_view DotComponent(std::string_view path);

// Line 4 would fold to "YES" but for blanks or tabs around it.
bool ReadsAsYesButForBlanks(std::string_view line);

// A window line of exactly the form HHMM-HHMM, hours 00-24, minutes 00-59.
bool IsWellFormedWindow(std::string_view line);
// The line blocks list mode at some time of day (WindowDecision gives 1 for
// some time value from 0000 to 2400).
bool BlocksAtSomeTime(std::string_view line);

// An empty caller-list entry, or one of spaces only: it matches every caller
// whose name is empty or spaces.
bool IsBlankEntry(std::string_view entry);

// Why `entry` does not match `name` although it would but for tabs, LFs,
// doubled blanks or a byte-order mark: the names of those differences ("a
// tab", "an LF", "a doubled blank", "a byte-order mark"); empty when the
// entry matches, would not match anyway, or the name is empty.
std::vector<std::string_view> NearMatch(std::string_view entry, std::string_view name);

}  // namespace nodebell
