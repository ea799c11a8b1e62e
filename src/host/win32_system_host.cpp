#include "host/system_host.h"
#include "host/win32_host.h"

namespace nodebell {
namespace {

class Win32SystemHost : public SystemHost {
 public:
  Host& host() override { return host_; }

 private:
  Win32Clock clock_;
  Win32Process process_;
  Win32Terminal terminal_;
  Win32FileSystem files_;
  Host host_{clock_, process_, terminal_, files_};
};

}  // namespace

// The arguments are not used: the command line is taken whole from Windows
// (GetCommandLineW), as the program's command tail.
std::unique_ptr<SystemHost> MakeSystemHost(int, char**) {
  OpenMissingStandardHandles();
  return std::make_unique<Win32SystemHost>();
}

}  // namespace nodebell
