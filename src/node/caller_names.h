// The two names of the caller on line, exactly as the drop file holds them.
#pragma once

#include "text.h"

namespace nodebell {

struct CallerNames {
  // The items of the drop file's layout (drop_file.cpp) that hold them.
  Text callerName;  // shown in the result line
  Text secondName;  // matched, never shown
};

}  // namespace nodebell
