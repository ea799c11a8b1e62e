// The judgements behind the dry run's warnings: pure functions of the lines
// as the readers delivered them. None of them decides anything the run does;
// they say why a result may not be the one the sysop meant.
#pragma once

#include <string_view>
#include <vector>

#include "check/check_report.h"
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
// Line 4 is one of the words a sysop writes there on purpose: YES or NO in
// any letter case, or nothing.
bool IsQuietHoursWord(std::string_view line);

// The switch word is ON or OFF in any letter case.
bool IsOnOrOff(std::string_view word);

// A window line of exactly the form HHMM-HHMM, hours 00-24, minutes 00-59.
bool IsWellFormedWindow(std::string_view line);
// The line blocks list mode at some time of day (WindowDecision gives 1 for
// some time value from 0000 to 2400).
bool BlocksAtSomeTime(std::string_view line);
// A time value (hours x 100 + minutes, as a window's start or end, or the
// time of day the run takes) as the sysop would write it: HH:MM for a whole
// number of four digits at most (8 is 00:08, 860 is 08:60), the number
// itself otherwise.
Text TimeOrNumber(double value);

// How a window line reads, its start and end as times of day where they are
// whole numbers, and when it blocks, taken minute by minute over the day:
// "reads as 00:22 to 00:06: blocks all day but 00:06 to 00:22" for
// 22:00-06:00, "reads as 00:08 to 00:08, which has no effect" for 8-17.
Text DescribeWindow(std::string_view line);

// An empty caller-list entry, or one of spaces only: it matches every caller
// whose name is empty or spaces.
bool IsBlankEntry(std::string_view entry);

// Why `entry` does not match `name` although it would but for tabs, LFs,
// doubled blanks or a byte-order mark: the names of those differences ("a
// tab", "an LF", "a doubled blank", "a byte-order mark"); empty when the
// entry matches, would not match anyway, or the name is empty.
std::vector<std::string_view> NearMatch(std::string_view entry, std::string_view name);

// The code page in which the caller list holds an entry that matches `name`
// only once converted: kUtf8 when the entry is UTF-8 and the name code page
// 437 (the list wants iconv -f UTF-8 -t CP437), kCp437 the other way round;
// kNone when the two match as they are or not even then.
enum class ListCodePage { kNone, kUtf8, kCp437 };
ListCodePage MatchOnceConverted(std::string_view entry, std::string_view name);

// A file in UTF-16, told from its first bytes as they lie on disk: by its
// byte-order mark, or by a NUL beside every byte (two bytes at least), the
// form of ASCII and Latin letters in UTF-16. The text reader drops the NULs,
// so such a file reads as its letters with an LF at the start of every line
// but the first.
enum class Utf16Order { kNone, kLittleEndian, kBigEndian };
struct Utf16Form {
  Utf16Order order = Utf16Order::kNone;
  bool mark = false;
};
Utf16Form DetectUtf16(std::string_view head);
// The name iconv knows the form by: "UTF-16" with a mark, else
// "UTF-16LE" or "UTF-16BE".
std::string_view IconvName(const Utf16Form& form);

// The sentences of a byte-order mark at the start of a file (`unused`: on a
// line that the run reads and drops) and of an LF within a line.
Text ByteOrderMarkText(bool unused);
Text LfText();

// The findings of the bytes of a line of a text file: a UTF-8 byte-order
// mark at the start of line 1 (a note when the run reads the line and drops
// it, `unused`), an LF within the line.
std::vector<Finding> LineFindings(std::string_view hostPath, int lineNumber, std::string_view line,
                                  bool unused);

}  // namespace nodebell
