#include "run/after_write.h"
#include "run/exit_status.h"

namespace nodebell {

// The DOS edition has no service manager, so its host has no service part
// and the front door refuses --after-write before it comes here; this
// sibling of after_write.cpp keeps the mode out of its code segment.
int AfterWrite(Host& host, ServiceHost&, const std::string&) {
  host.process.WriteStandardError("nodebell: --after-write is not in the DOS edition\n");
  return kUsageErrorStatus;
}

}  // namespace nodebell
