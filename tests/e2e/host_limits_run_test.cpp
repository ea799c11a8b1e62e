// Runs that meet the limits of their host: a FIFO, a socket or a device
// where a file should be, standard output a pipe nobody reads any more, a
// file-size limit, a standard descriptor closed. None of them may make the
// run wait for ever or end it by a signal.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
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

// ---- A FIFO, a socket or a device in place of a file ----------------------

enum class Special { kFifo, kSocket, kDevice };

struct SpecialFileCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string path;  // relative to the node's folder
  Special kind;
  const char* device = nullptr;  // the device a link leads to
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

// Nobody ever writes to the FIFO, and /dev/zero never ends: the run must
// refuse them at once (access refused, 75) instead of waiting in the open for
// a writer or reading for ever; a node file on /dev/null would report a
// write that went nowhere.
TEST_P(SpecialFile, IsRefusedAtOnce) {
  const SpecialFileCase& c = GetParam();
  TempDir dir;
  WriteListNode(dir);
  const std::filesystem::path path = dir.Path() / c.path;
  std::filesystem::remove(path);
  switch (c.kind) {
    case Special::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Special::kSocket: MakeSocket(path); break;
    case Special::kDevice: std::filesystem::create_symlink(c.device, path); break;
  }
  RunOptions options = OptionsIn(dir, c.arguments);
  options.timeout = std::chrono::milliseconds(3000);
  const PlainRun run = RunWithoutTerminal(options);
  ASSERT_FALSE(run.timedOut) << "the run waited in the open";
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_NE(run.standardOutput.find("Path/File access error in module NODEBELL"), std::string::npos)
      << run.standardOutput;
  std::string command = "nodebell --check";
  for (const std::string& argument : c.arguments) command += " " + argument;
  EXPECT_EQ(run.standardError, "nodebell: " + std::string(c.path) +
                                   ": Path/File access error (error 75); run '" + command +
                                   "' for more\n");

  // The dry run foresees the refusal, as quickly.
  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), c.arguments.begin(), c.arguments.end());
  RunOptions checkOptions = OptionsIn(dir, check);
  checkOptions.timeout = std::chrono::milliseconds(3000);
  const PlainRun dry = RunWithoutTerminal(checkOptions);
  ASSERT_FALSE(dry.timedOut) << "the dry run waited or read for ever";
  EXPECT_EQ(dry.exitStatus, 1);
  EXPECT_NE(dry.standardOutput.find("\nresult: error 75 (Path/File access error) "),
            std::string::npos)
      << dry.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpecialFile,
    ::testing::Values(
        SpecialFileCase{"ConfigurationFifo", {"node1.cfg"}, "node1.cfg", Special::kFifo},
        SpecialFileCase{"CallerListFifo", {"node1.cfg"}, "ringlist.txt", Special::kFifo},
        SpecialFileCase{"CallerListLinkToZero", {"node1.cfg"}, "ringlist.txt", Special::kDevice,
                        "/dev/zero"},
        SpecialFileCase{"DropFileFifo", {"node1.cfg"}, "node1/tribbs.sys", Special::kFifo},
        SpecialFileCase{"DropFileSocket", {"node1.cfg"}, "node1/tribbs.sys", Special::kSocket},
        SpecialFileCase{"NodeFileFifo", {"node1.cfg", "On"}, "node1/node.dat", Special::kFifo},
        SpecialFileCase{"NodeFileSocket", {"node1.cfg", "On"}, "node1/node.dat", Special::kSocket},
        SpecialFileCase{"NodeFileLinkToNull", {"node1.cfg", "On"}, "node1/node.dat",
                        Special::kDevice, "/dev/null"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Standard output a pipe nobody reads -----------------------------------

// `nodebell node1.cfg | true`, or a log reader that went away: every write to
// standard output fails. The run goes on, draws its screen where it draws it
// and exits with the status it would have had.
struct ClosedOutputCase {
  const char* name;
  bool listed;    // a node whose caller is listed; otherwise no configuration file
  bool terminal;  // a controlling terminal shows the screen
  int status;
};

void PrintTo(const ClosedOutputCase& c, std::ostream* os) { *os << c.name; }

class ClosedStandardOutput : public ::testing::TestWithParam<ClosedOutputCase> {};

TEST_P(ClosedStandardOutput, NeitherStopsTheRunNorChangesItsStatus) {
  const ClosedOutputCase& c = GetParam();
  TempDir dir;
  if (c.listed) WriteListNode(dir);
  RunOptions options = OptionsIn(dir, {"node1.cfg"});
  options.standardOutputClosed = true;
  ExpectedScreen expected;
  expected.StatusScreen(kFixedDateLine, kFixedTimeText);
  expected.ReadingLine("NODE1.CFG");
  if (c.listed) {
    expected.Put(18, 2, "Jane Caller has been found in the ringlist.txt ", kLightCyan);
    expected.Put(19, 2, "and the bell has been turned ON", kLightCyan);
  }
  if (c.terminal) {
    options.standardOutputIsTerminal = false;
    const TerminalRun run = RunInTerminal(options);
    ExpectOrderlyEnd(run, c.status);
    EXPECT_EQ(CompareScreen(*run.screen, expected), "");
  } else {
    const PlainRun run = RunWithoutTerminal(options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, c.status);
    ExpectStandardError(run.standardError, c.status);
  }
  if (c.listed) {
    EXPECT_EQ(dir.Read("node1/node.dat"), WithPageBell(NodeBytes(256), 1));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ClosedStandardOutput,
    ::testing::Values(ClosedOutputCase{"ListModeOnTheTerminal", true, true, 0},
                      ClosedOutputCase{"ErrorOnTheTerminal", false, true, 53},
                      ClosedOutputCase{"ListModeWithoutTerminal", true, false, 0},
                      ClosedOutputCase{"ErrorWithoutTerminal", false, false, 53}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A file-size limit -------------------------------------------------------

// A write of the node file that the limit cuts short, or refuses whole, is
// "Disk full" (61), as on a full disk; SIGXFSZ ends nothing.
struct SizeLimitCase {
  const char* name;
  std::optional<std::size_t> nodeSize;  // nullopt: no node file yet
  long long limit;
  std::size_t sizeAfter;  // of the node file
};

void PrintTo(const SizeLimitCase& c, std::ostream* os) { *os << c.name; }

class FileSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(FileSizeLimit, CutsTheNodeFileWriteShortWithDiskFull) {
  const SizeLimitCase& c = GetParam();
  TempDir dir;
  dir.Write("node1.cfg", kConfig);
  dir.MakeDirectory("node1");
  if (c.nodeSize) dir.Write("node1/node.dat", NodeBytes(*c.nodeSize));
  // On the real clock: libfaketime's own shared memory would meet the limit.
  RunOptions options = RealClockOptionsIn(dir, {"node1.cfg", "On"});
  options.fileSizeLimit = c.limit;
  const PlainRun run = RunWithoutTerminal(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 61);
  EXPECT_EQ(run.standardOutput.find("\r\nDisk full in module NODEBELL at address "), 0u)
      << run.standardOutput;
  EXPECT_EQ(run.standardError,
            "nodebell: node1/node.dat: Disk full (error 61); run 'nodebell --check node1.cfg On' "
            "for more\n");
  ASSERT_TRUE(dir.Exists("node1/node.dat"));
  EXPECT_EQ(dir.Read("node1/node.dat").size(), c.sizeAfter);
  if (c.nodeSize >= c.sizeAfter) {
    EXPECT_EQ(dir.Read("node1/node.dat"), NodeBytes(*c.nodeSize));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(SizeLimitCase{"NewNodeFileUnderALimitOfNothing", std::nullopt, 0, 0},
                      SizeLimitCase{"ShortNodeFileMadeUpPastTheLimit", 100, 200, 200},
                      SizeLimitCase{"FlagBytesPastTheLimit", 300, 100, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A standard descriptor closed at the start -------------------------------

// `nodebell node1.cfg On >&-` from cron: the first file the run opens would
// take the closed number, and the report of a failure, written to standard
// output while the node file is still open, would land in it. Each of the
// three is closed in turn, with a node file that may be written but not
// read (mode 0200, so the read of its record fails): the node file keeps
// every byte, and the report goes where it would go. Root reads any file,
// so a test run as root runs the program as another user, who owns the
// folder.
class ClosedStandardDescriptor : public ::testing::TestWithParam<int> {};

TEST_P(ClosedStandardDescriptor, IsTakenByNoFileOfTheRun) {
  const int closed = GetParam();
  TempDir dir;
  dir.Write("node1.cfg", kConfig);
  dir.Write("node1/node.dat", NodeBytes(256));
  RunOptions options = RealClockOptionsIn(dir, {"node1.cfg", "On"});
  options.closedDescriptor = closed;
  if (geteuid() == 0) {
    options.user = kOtherUser;
    ASSERT_TRUE(GiveTo(dir, kOtherUser));
  }
  ASSERT_EQ(chmod((dir.Path() / "node1/node.dat").c_str(), 0200), 0);
  const PlainRun run = RunWithoutTerminal(options);
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exitStatus, 75);
  ASSERT_EQ(chmod((dir.Path() / "node1/node.dat").c_str(), 0600), 0);
  EXPECT_EQ(dir.Read("node1/node.dat"), NodeBytes(256));
  if (closed == 1) {
    EXPECT_EQ(run.standardOutput, "");
  } else {
    EXPECT_EQ(run.standardOutput.find("\r\nPath/File access error in module NODEBELL at address "),
              0u)
        << run.standardOutput;
  }
  EXPECT_EQ(run.standardError,
            closed == 2 ? ""
                        : "nodebell: node1/node.dat: Path/File access error (error 75); run "
                          "'nodebell --check node1.cfg On' for more\n");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardDescriptor, ::testing::Values(0, 1, 2),
                         [](const auto& info) {
                           return std::string(info.param == 0   ? "StandardInput"
                                              : info.param == 1 ? "StandardOutput"
                                                                : "StandardError");
                         });

}  // namespace
}  // namespace nodebell::e2e
