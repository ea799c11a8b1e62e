// The real host of the running program: the clock, process, terminal and
// file system of the platform the program was built for.
//
// main builds it once and keeps it for the whole run. Whatever the host
// changed in the console for the run is put back when it goes away.
#pragma once

#include <memory>

#include "host/host.h"

namespace nodebell {

class SystemHost {
 public:
  virtual ~SystemHost() = default;
  virtual Host& host() = 0;
  // The service's part of the host, where the platform has one; null
  // elsewhere (Windows, DOS).
  virtual ServiceHost* service() { return nullptr; }
};

// Built from main's arguments (posix_system_host.cpp, win32_system_host.cpp,
// dos_system_host.cpp).
std::unique_ptr<SystemHost> MakeSystemHost(int argc, char** argv);

}  // namespace nodebell
