// The parts of the POSIX host that differ from Linux (posix_host.h), for
// every other POSIX system.
#include <unistd.h>

#include "host/posix_host.h"

namespace nodebell {

// No attribute is known that refuses a write in place: a file the system
// keeps append-only (the BSDs' st_flags UF_APPEND and SF_APPEND) fails at
// the open for writing instead, with the error of that open, and the check
// does not foresee it. A port that knows its system's flag tells it here.
bool IsAppendOnly(const std::string&) { return false; }

// Root alone: a port whose system gives those rights to other processes too
// (capabilities, privileges) tells them here.
bool OverridesPermissions() { return geteuid() == 0; }

}  // namespace nodebell
