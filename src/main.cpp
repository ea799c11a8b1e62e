// nodebell: sets the page-bell flag of a BBS node.
#include "host/posix_host.h"
#include "run/front_door.h"

int main(int argc, char** argv) {
  nodebell::PosixClock clock;
  nodebell::PosixProcess process(argc, argv);
  nodebell::PosixTerminal terminal;
  nodebell::PosixFileSystem files;
  nodebell::Host host{clock, process, terminal, files};
  return nodebell::EnterNodebell(host);
}
