// The two names of the caller on line, exactly as the drop file holds them.
#pragma once

#include "text.h"

namespace nodebell {

struct CallerNames {
  Text callerName;  // item 2 of the drop file; shown in the result line
  Text secondName;  // item 19; matched, never shown
};

}  // namespace nodebell
