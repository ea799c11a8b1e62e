// Runs that meet the limits of their host: a FIFO or a socket where a file
// should be, standard output a pipe nobody reads any more, a file-size
// limit. None of them may make the run wait for ever or end it by a signal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

const std::string kConfig = DosLines({"x", "x", "node1/", "NO"});

// A list-mode node whose caller is listed, so that the run writes the node
// file when nothing stops it.
void WriteListNode(const TempDir& dir) {
  dir.Write("node1.cfg", kConfig);
  dir.Write("ringlist.txt", DosLines({"Jane Caller"}));
  dir.Write("node1/tribbs.sys", DropFile("Jane Caller", "Jane"));
  dir.Write("node1/node.dat", NodeBytes(256));
}

// ---- A FIFO or a socket in place of a file -------------------------------

struct SpecialFileCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string path;  // relative to the node's folder
  bool socket;
};

void PrintTo(const SpecialFileCase& c, std::ostream* os) { *os << c.name; }

class SpecialFile : public ::testing::TestWithParam<SpecialFileCase> {};

void MakeSocket(const std::filesystem::path& path) {
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path.string();
  ASSERT_LT(name.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(server);
}

// Nobody ever writes to the FIFO: the run must refuse it at once (access
// refused, 75) instead of waiting in the open for a writer.
TEST_P(SpecialFile, IsRefusedAtOnce) {
  const SpecialFileCase& c = GetParam();
  TempDir dir;
  WriteListNode(dir);
  const std::filesystem::path path = dir.Path() / c.path;
  std::filesystem::remove(path);
  if (c.socket) {
    MakeSocket(path);
  } else {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  }
  RunOptions options = OptionsIn(dir, c.arguments);
  options.timeout = std::chrono::milliseconds(3000);
  const PlainRun run = RunWithoutTerminal(options);
  ASSERT_FALSE(run.timedOut) << "the run waited in the open";
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_NE(run.standardOutput.find("Path/File access error in module NODEBELL"), std::string::npos)
      << run.standardOutput;
  EXPECT_EQ(run.standardError, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpecialFile,
    ::testing::Values(SpecialFileCase{"ConfigurationFifo", {"node1.cfg"}, "node1.cfg", false},
                      SpecialFileCase{"CallerListFifo", {"node1.cfg"}, "ringlist.txt", false},
                      SpecialFileCase{"DropFileFifo", {"node1.cfg"}, "node1/tribbs.sys", false},
                      SpecialFileCase{"DropFileSocket", {"node1.cfg"}, "node1/tribbs.sys", true},
                      SpecialFileCase{"NodeFileFifo", {"node1.cfg", "On"}, "node1/node.dat", false},
                      SpecialFileCase{
                          "NodeFileSocket", {"node1.cfg", "On"}, "node1/node.dat", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell::e2e
