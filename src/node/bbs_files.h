// The names of the BBS's own files. The caller list is opened by its bare
// name in the current directory; the drop file and the node file are
// appended to the node directory with nothing put between.
#pragma once

#include <string_view>

namespace nodebell {

inline constexpr std::string_view kCallerListName = "ringlist.txt";
inline constexpr std::string_view kDropFileName = "tribbs.sys";
inline constexpr std::string_view kNodeFileName = "node.dat";

}  // namespace nodebell
