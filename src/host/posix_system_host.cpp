#include "host/posix_host.h"
#include "host/system_host.h"

namespace nodebell {
namespace {

class PosixSystemHost : public SystemHost {
 public:
  PosixSystemHost(int argc, char** argv) : process_(argc, argv) {}
  Host& host() override { return host_; }

 private:
  PosixClock clock_;
  PosixProcess process_;
  PosixTerminal terminal_;
  PosixFileSystem files_;
  Host host_{clock_, process_, terminal_, files_};
};

}  // namespace

std::unique_ptr<SystemHost> MakeSystemHost(int argc, char** argv) {
  return std::make_unique<PosixSystemHost>(argc, argv);
}

}  // namespace nodebell
