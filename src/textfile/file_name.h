// The refusals of a file name that every open makes before it looks at the
// file system, on the name exactly as given.
#pragma once

#include <string_view>

namespace nodebell {

// True when the name is refused with 64 "Bad file name": a byte below 20h, a
// wildcard, a colon anywhere but directly after a leading drive letter, one of
// the characters " + , ; < = > [ ] |, a path component with a second dot or
// one that begins with a dot without being . or .., or a .. that would climb
// above the root of a rooted name. Backslash and slash both separate.
bool IsBadFileName(std::string_view name);

// Backslash or slash: either separates the components of a path.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace nodebell
