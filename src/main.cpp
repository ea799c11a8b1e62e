// nodebell: sets the page-bell flag of a BBS node.
#include "host/system_host.h"
#include "run/front_door.h"

int main(int argc, char** argv) {
  const std::unique_ptr<nodebell::SystemHost> system = nodebell::MakeSystemHost(argc, argv);
  return nodebell::EnterNodebell(system->host(), system->service());
}
