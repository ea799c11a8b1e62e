// Symbolic links in a run as root. Whoever can write the node directory
// (the BBS's user, a door) could plant a link there that points at any file
// of the system; a run as root refuses every link that root does not own,
// on any component of the four files' paths, with 75 and the file named,
// and --check says why. A link that root made still works. The links of
// another user are made here by giving them a numeric owner (lchown), so
// these tests run as root only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_checks.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kBbsUser = kOtherUser;  // the BBS's user of these tests

// A list-mode node whose caller is listed, every file in its place.
void WriteNode(const TempDir& dir, std::string_view nodeDirectory = "node1/") {
  dir.Write("node1.cfg", DosLines({"x", "x", nodeDirectory, "NO"}));
  dir.Write("ringlist.txt", DosLines({"Jane Caller"}));
  dir.Write("node1/tribbs.sys", DropFile("Jane Caller", "Jane"));
  dir.Write("node1/node.dat", NodeBytes(256));
}

// Moves the file or directory at `relative` to elsewhere/ and leaves in its
// place a link to it, owned by `owner`.
void ReplaceByLink(const TempDir& dir, const fs::path& relative, uid_t owner) {
  const fs::path elsewhere = dir.MakeDirectory("elsewhere") / relative.filename();
  fs::rename(dir.Path() / relative, elsewhere);
  fs::create_symlink(elsewhere, dir.Path() / relative);
  ASSERT_EQ(lchown((dir.Path() / relative).c_str(), owner, owner), 0);
}

struct LinkCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* link;   // what is replaced by a link of the BBS's user
  const char* named;  // the file the failure line names
  const char* nodeDirectory = "node1/";
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LinkOfAnotherUser : public ::testing::TestWithParam<LinkCase> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the run refuses links as root only";
  }
};

TEST_P(LinkOfAnotherUser, IsRefusedByARunAsRootWith75AndTheFileNamed) {
  const LinkCase& c = GetParam();
  TempDir dir;
  WriteNode(dir, c.nodeDirectory);
  ASSERT_NO_FATAL_FAILURE(ReplaceByLink(dir, c.link, kBbsUser));
  const std::string nodeFile = dir.Exists("elsewhere/node.dat") ? "elsewhere/node.dat"
                               : dir.Exists("elsewhere/node1")  ? "elsewhere/node1/node.dat"
                                                                : "node1/node.dat";

  const PlainRun run = RunWithoutTerminal(RealClockOptionsIn(dir, c.arguments));
  ASSERT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitStatus, 75);
  EXPECT_EQ(run.standardError.rfind(std::string("nodebell: ") + c.named +
                                        ": Path/File access error (error 75); run 'nodebell "
                                        "--check ",
                                    0),
            0u)
      << run.standardError;
  EXPECT_EQ(dir.Read(nodeFile), NodeBytes(256));

  std::vector<std::string> check = {"--check"};
  check.insert(check.end(), c.arguments.begin(), c.arguments.end());
  const PlainRun dry = RunWithoutTerminal(RealClockOptionsIn(dir, check));
  EXPECT_EQ(dry.exitStatus, 1);
  EXPECT_NE(dry.standardOutput.find(" is a symbolic link of user 65534, not of root: a run as "
                                    "root (or with the right to override file permissions) "
                                    "refuses to follow it"),
            std::string::npos)
      << dry.standardOutput;
  EXPECT_NE(dry.standardOutput.find(std::string("\nresult: error 75 (Path/File access error) ") +
                                    c.named + "\n"),
            std::string::npos)
      << dry.standardOutput;
  EXPECT_EQ(dir.Read(nodeFile), NodeBytes(256));
}

INSTANTIATE_TEST_SUITE_P(
    Files, LinkOfAnotherUser,
    ::testing::Values(
        LinkCase{"NodeFile", {"node1.cfg", "On"}, "node1/node.dat", "node1/node.dat"},
        LinkCase{"NodeFileInListMode", {"node1.cfg"}, "node1/node.dat", "node1/node.dat"},
        LinkCase{"DropFile", {"node1.cfg"}, "node1/tribbs.sys", "node1/tribbs.sys"},
        LinkCase{"CallerList", {"node1.cfg"}, "ringlist.txt", "ringlist.txt"},
        LinkCase{"ConfigurationFile", {"node1.cfg", "On"}, "node1.cfg", "node1.cfg"},
        // A directory on the way: the first file the run reaches through it.
        LinkCase{"NodeDirectory", {"node1.cfg", "On"}, "node1", "node1/node.dat"},
        LinkCase{"NodeDirectoryInListMode", {"node1.cfg"}, "node1", "node1/tribbs.sys"},
        // Found by the lookup without regard to letter case: NODE1\ is node1.
        LinkCase{"NodeDirectoryFoundByLetterCase",
                 {"node1.cfg", "On"},
                 "node1",
                 "node1/node.dat",
                 "NODE1\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sysop's own links, made as root, are followed as before, however far
// they lead; so is a link of another user in a run as that user.
TEST(LinkOfRoot, IsFollowedByARunAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  TempDir dir;
  WriteNode(dir);
  ASSERT_NO_FATAL_FAILURE(ReplaceByLink(dir, "node1", 0));
  ASSERT_NO_FATAL_FAILURE(ReplaceByLink(dir, "ringlist.txt", 0));
  const PlainRun run = RunWithoutTerminal(RealClockOptionsIn(dir, {"node1.cfg"}));
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(dir.Read("elsewhere/node1/node.dat"), WithPageBell(NodeBytes(256), 1));
}

TEST(LinkOfAnotherUser, IsFollowedByARunAsThatUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  TempDir dir;
  WriteNode(dir);
  ASSERT_NO_FATAL_FAILURE(ReplaceByLink(dir, "node1", kBbsUser));
  ASSERT_TRUE(GiveTo(dir, kBbsUser));
  RunOptions options = RealClockOptionsIn(dir, {"node1.cfg"});
  options.user = kBbsUser;
  const PlainRun run = RunWithoutTerminal(options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(dir.Read("elsewhere/node1/node.dat"), WithPageBell(NodeBytes(256), 1));
}

// --check warns of a link that leads out of the BBS's folder (the folder
// the run starts in), whoever made it; the run follows it.
TEST(LinkOutOfTheFolder, IsAWarningOfTheCheck) {
  TempDir bbs;
  TempDir other;
  WriteNode(bbs);
  other.Write("node.dat", NodeBytes(256));
  fs::remove(bbs.Path() / "node1/node.dat");
  fs::create_symlink(other.Path() / "node.dat", bbs.Path() / "node1/node.dat");
  const PlainRun dry = RunWithoutTerminal(RealClockOptionsIn(bbs, {"--check", "node1.cfg", "On"}));
  EXPECT_EQ(dry.exitStatus, 1);
  EXPECT_NE(
      dry.standardOutput.find("node1/node.dat: warning: node1/node.dat is a symbolic link to \"" +
                              (other.Path() / "node.dat").string() +
                              "\", which leads out of the BBS's folder to "),
      std::string::npos)
      << dry.standardOutput;
  EXPECT_NE(dry.standardOutput.find("\nresult: bell on\n"), std::string::npos);
  // A link that stays inside it is no warning.
  fs::remove(bbs.Path() / "node1/node.dat");
  bbs.Write("node1/real.dat", NodeBytes(256));
  fs::create_symlink("real.dat", bbs.Path() / "node1/node.dat");
  const PlainRun inside =
      RunWithoutTerminal(RealClockOptionsIn(bbs, {"--check", "node1.cfg", "On"}));
  EXPECT_EQ(inside.exitStatus, 0) << inside.standardOutput;
}

}  // namespace
}  // namespace nodebell::e2e
