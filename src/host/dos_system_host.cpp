#include "host/dos_host.h"
#include "host/system_host.h"

namespace nodebell {
namespace {

class DosSystemHost : public SystemHost {
 public:
  Host& host() override { return host_; }

 private:
  DosClock clock_;
  DosProcess process_;
  DosTerminal terminal_;
  DosFileSystem files_;
  Host host_{clock_, process_, terminal_, files_};
};

}  // namespace

// The arguments are not used: the command tail is taken from the program
// segment prefix.
std::unique_ptr<SystemHost> MakeSystemHost(int, char**) {
  OpenClosedStandardHandles();
  return std::make_unique<DosSystemHost>();
}

}  // namespace nodebell
