#include "run/after_write.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes/drop_file_text.h"
#include "fakes/fake_host.h"
#include "run/exit_status.h"
#include "run/front_door.h"

namespace nodebell {
namespace {

using testing::DropFileText;
using testing::FakeHost;
using testing::FakeServiceHost;

constexpr const char* kDrop = "node1/tribbs.sys";
constexpr const char* kNode = "node1/node.dat";
const std::string kListed = DropFileText("John Q Public", "Cool Caller");
const std::string kUnlisted = DropFileText("Mary Newcomer", "Mary");

// The example node on the fake host, its drop file written by the BBS, the
// service started by that write.
struct Service {
  FakeHost fake;
  FakeServiceHost service;
  Service() {
    fake.files.AddDirectory("node1");
    fake.files.AddFile("NODE1.CFG", "Nodebell\r\nnode 1\r\nnode1/\r\nNO\r\n");
    fake.files.AddFile("ringlist.txt", "Cool Caller\r\n");
    fake.files.AddFile(kNode, std::string(256, '\0'));
    Write(kListed, 100);
    service.trigger = kDrop;
  }
  // The BBS writes the drop file at the time `modified`.
  void Write(const std::string& text, std::int64_t modified) {
    fake.files.AddFile(kDrop, text);
    service.stamps[kDrop] = FakeServiceHost::Written(text.size(), modified);
  }
  int Run() { return AfterWrite(fake.host, service, "node1.cfg"); }
  int Runs() const {
    int runs = 0;
    const std::string& out = fake.process.standardOutput;
    for (std::size_t at = 0; (at = out.find("Nodebell ver ", at)) != std::string::npos; ++at) {
      ++runs;
    }
    return runs;
  }
  char Bell() const { return fake.files.Contents(kNode)[115]; }
  bool Says(const std::string& line) const {
    return fake.process.standardOutput.find(line) != std::string::npos;
  }
};

TEST(AfterWrite, ASettledWriteIsReadOnceAndRecorded) {
  Service s;
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 1);
  EXPECT_EQ(s.Bell(), 1);
  EXPECT_EQ(s.service.sleeps, std::vector<int>{kSettleMilliseconds});
  EXPECT_EQ(s.service.record, RecordOf(kDrop, s.service.stamps[kDrop]));
  EXPECT_TRUE(s.fake.process.standardError.empty());
}

// The run is list mode on the configuration file alone: its failure line
// suggests the dry run of exactly that.
TEST(AfterWrite, TheRunIsListModeOnTheConfigurationFile) {
  Service s;
  s.fake.files.files.erase("ringlist.txt");
  EXPECT_EQ(s.Run(), 53);
  EXPECT_EQ(s.fake.process.standardError,
            "nodebell: ringlist.txt: File not found (error 53); run 'nodebell --check node1.cfg' "
            "for more\n");
  // A failed run read the file too: the same file unchanged is no new caller.
  EXPECT_EQ(s.service.record, RecordOf(kDrop, s.service.stamps[kDrop]));
}

TEST(AfterWrite, StartedByHandItRunsOnceAtOnce) {
  Service s;
  s.service.trigger.clear();
  s.service.record = RecordOf(kDrop, s.service.stamps[kDrop]);
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 1);
  EXPECT_TRUE(s.service.sleeps.empty());
  EXPECT_EQ(s.service.recordWrites, 0);
}

// A BBS that creates the file and writes it in steps: the run waits until
// two looks half a second apart agree, and reads the whole file.
TEST(AfterWrite, AFileStillBeingWrittenIsWaitedFor) {
  Service s;
  s.Write("", 100);
  int step = 0;
  s.service.onSleep = [&] {
    if (++step == 1) s.Write(kUnlisted.substr(0, 40), 101);
    if (step == 2) s.Write(kListed, 102);
  };
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.service.sleeps.size(), 3u);
  EXPECT_EQ(s.Runs(), 1);
  EXPECT_EQ(s.Bell(), 1);
}

TEST(AfterWrite, AFileThatNeverSettlesEndsTheWaitAfterTheBoundUnread) {
  Service s;
  s.Write(kUnlisted, 100);
  std::int64_t time = 100;
  s.service.onSleep = [&] { s.Write(kListed, ++time); };
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.service.sleeps.size(),
            static_cast<std::size_t>(kSettleBoundMilliseconds / kSettleMilliseconds));
  EXPECT_EQ(s.Runs(), 0);
  EXPECT_EQ(s.Bell(), 0);
  EXPECT_TRUE(s.fake.files.log.empty()) << "nothing opened";
  EXPECT_EQ(s.fake.process.standardOutput,
            "nodebell: node1/tribbs.sys: still changing after 10 s: not read, nothing to do "
            "until it is written again\n");
  EXPECT_EQ(s.service.recordWrites, 0);
}

// Deleted at logoff, created empty: no caller.
TEST(AfterWrite, AMissingOrEmptyFileIsNoCaller) {
  for (const bool missing : {true, false}) {
    Service s;
    if (missing) {
      s.service.stamps.erase(kDrop);
    } else {
      s.Write("", 100);
    }
    EXPECT_EQ(s.Run(), kSuccessStatus);
    EXPECT_EQ(s.Runs(), 0);
    EXPECT_EQ(s.fake.process.standardOutput,
              "nodebell: node1/tribbs.sys: missing or empty: no caller, nothing to do\n");
    EXPECT_TRUE(s.fake.files.log.empty());
  }
}

// A door opened the file for writing and closed it unchanged; then the file
// is touched, or another file of the same size is moved over it.
TEST(AfterWrite, OnlyAFileChangedSinceTheLastReadStartsARun) {
  Service s;
  ASSERT_EQ(s.Run(), kSuccessStatus);
  s.fake.process.standardOutput.clear();
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 0);
  EXPECT_EQ(s.fake.process.standardOutput,
            "nodebell: node1/tribbs.sys: not written since the last run, nothing to do\n");

  FileStamp& stamp = s.service.stamps[kDrop];
  stamp.modified += 1;
  stamp.changed += 1;
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 1) << "touched";
  stamp.inode += 1;
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 2) << "moved over the old file";
}

// The record names the file: the other spelling of the drop file, written
// with the same stamp, is read.
TEST(AfterWrite, TheRecordIsOfThatFile) {
  Service s;
  s.service.record = RecordOf("node1/TRIBBS.SYS", s.service.stamps[kDrop]);
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 1);
}

// The path unit does not watch while the service runs: a write meanwhile is
// settled and read by a second run, whose file is then the one recorded.
TEST(AfterWrite, AFileWrittenAgainDuringTheRunIsReadAgain) {
  Service s;
  bool written = false;
  s.fake.files.beforeWrite = [&](const std::string&) {
    if (!written) s.Write(kUnlisted, 200);
    written = true;
  };
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 2);
  EXPECT_EQ(s.Bell(), 0);
  EXPECT_EQ(s.service.record, RecordOf(kDrop, s.service.stamps[kDrop]));
}

TEST(AfterWrite, AFileDeletedDuringTheRunEndsWithTheRunsStatus) {
  Service s;
  s.fake.files.beforeWrite = [&](const std::string&) { s.service.stamps.erase(kDrop); };
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 1);
  EXPECT_TRUE(s.Says("missing or empty: no caller, nothing to do"));
  EXPECT_EQ(s.service.recordWrites, 0);
}

TEST(AfterWrite, ARecordThatCannotBeKeptIsSaidAndTheStatusStays) {
  Service s;
  s.service.recordFails = true;
  EXPECT_EQ(s.Run(), kSuccessStatus);
  EXPECT_EQ(s.Runs(), 1);
  EXPECT_EQ(s.fake.process.standardError.rfind("nodebell: cannot keep the record", 0), 0u);
}

// The option at the front door: the configuration file alone after it, and
// only where the host has a service part.
TEST(AfterWrite, TheFrontDoorTakesTheConfigurationFileAlone) {
  struct Case {
    std::vector<std::string> arguments;
    bool hasService;
    int status;
  };
  for (const Case& c : std::vector<Case>{{{"--after-write", "node1.cfg"}, true, 0},
                                         {{"node1.cfg", "--after-write"}, true, 0},
                                         {{"--after-write"}, true, kUsageErrorStatus},
                                         {{"--after-write", "node1.cfg", "On"}, true, 2},
                                         {{"--after-write", "--check"}, true, 2},
                                         {{"--after-write", "node1.cfg"}, false, 2}}) {
    Service s;
    s.fake.process.argumentList = c.arguments;
    EXPECT_EQ(EnterNodebell(s.fake.host, c.hasService ? &s.service : nullptr), c.status)
        << c.arguments[0] << " " << c.arguments.size();
    if (c.status == kUsageErrorStatus) {
      EXPECT_TRUE(s.fake.files.log.empty());
      EXPECT_EQ(s.fake.process.standardError.rfind("nodebell: --after-write ", 0), 0u)
          << s.fake.process.standardError;
    } else {
      EXPECT_EQ(s.Runs(), 1);
    }
  }
}

}  // namespace
}  // namespace nodebell
