// The parts of the POSIX host that are Linux's own (posix_host.h).
#include <fcntl.h>
#include <sys/stat.h>

#include "host/posix_host.h"

namespace nodebell {

bool IsAppendOnly(const std::string& path) {
  struct statx info {};
  return statx(AT_FDCWD, path.c_str(), 0, 0, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
         (info.stx_attributes & STATX_ATTR_APPEND) != 0;
}

}  // namespace nodebell
