// For tests: the bytes of a drop file for a given caller.
#pragma once

#include <string>
#include <string_view>

namespace nodebell::testing {

// The 19 CR LF lines of a drop file: the caller name on line 2, the second
// name on line 19, numbers on the integer lines 4, 12 and 14, and filler
// text on the others.
inline std::string DropFileText(std::string_view callerName, std::string_view secondName) {
  std::string text;
  for (int line = 1; line <= 19; ++line) {
    if (line == 2) {
      text += callerName;
    } else if (line == 19) {
      text += secondName;
    } else if (line == 4 || line == 12 || line == 14) {
      text += std::to_string(line * 3);
    } else {
      text += "item " + std::to_string(line);
    }
    text += "\r\n";
  }
  return text;
}

}  // namespace nodebell::testing
