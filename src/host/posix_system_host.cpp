#include "host/posix_host.h"
#include "host/system_host.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nodebell {
namespace {

class PosixSystemHost : public SystemHost {
 public:
  PosixSystemHost(int argc, char** argv) : process_(argc, argv) {}
  Host& host() override { return host_; }
  ServiceHost* service() override { return &service_; }

 private:
  PosixClock clock_;
  PosixProcess process_;
  PosixTerminal terminal_;
  PosixFileSystem files_;
  PosixServiceHost service_;
  Host host_{clock_, process_, terminal_, files_};
};

}  // namespace

std::unique_ptr<SystemHost> MakeSystemHost(int argc, char** argv) {
  OpenClosedStandardDescriptors();
#if defined(__GLIBC__)
  // The text files' blocks from the heap, which is kept at their release:
  // fewer system calls in a short run (docs/performance.md).
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
  return std::make_unique<PosixSystemHost>(argc, argv);
}

}  // namespace nodebell
