// The parts of the POSIX host that are Linux's own (posix_host.h).
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "host/posix_host.h"

namespace nodebell {

// Asks the kernel about a path's attributes and the process's effective rights; a query that fails
// counts as no.
bool IsAppendOnly(const std::string& path) {
  struct statx info {};
  // The mask says whether the file system reports this attribute at all.
  return statx(AT_FDCWD, path.c_str(), 0, 0, &info) == 0 &&
         (info.stx_attributes_mask & STATX_ATTR_APPEND) != 0 &&
         (info.stx_attributes & STATX_ATTR_APPEND) != 0;
}

bool OverridesPermissions() {
  if (geteuid() == 0) return true;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  // Capabilities 1, 2 and 3 make the mask 14, all within the first 32-bit word; any one suffices.
  return (data[0].effective & mask) != 0;
}

}  // namespace nodebell
