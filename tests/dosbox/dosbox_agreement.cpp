// NODEBELL.EXE in DOSBox, held to the Linux program cell by cell.
//
//   nodebell_dosbox_agreement NODEBELL.EXE TOOLS_DIR WORK_DIR
//
// Lays out a DOS drive in WORK_DIR/c: the program, the tools of the tests
// (SCRCOPY.COM, SETCLOCK.COM, KEYFEED.COM, FAULTRUN.COM from TOOLS_DIR),
// one folder a case under C:\K, and a batch file that runs every case in
// turn: the clock set (SETCLOCK), NODEBELL.EXE on the case's folder, its
// ERRORLEVEL written to a file by a ladder of IF ERRORLEVEL (STATUS.BAT),
// the text screen and the cursor copied to a file (SCRCOPY). DOSBox runs that batch once,
// headless, with libfaketime preloaded so that its clock starts at the
// first case's date and time. Then each case runs again through the Linux
// program (build/nodebell) in a pseudo-terminal read back by libvterm, on
// a copy of the same folder as it was, at the same clock: every cell's
// character and colour, the cursor, the exit status and every file of the
// folder (node.dat byte for byte, nothing else changed) must be the same.
//
// DOSBox's clock: DOS's time of day is the BIOS's count of timer ticks,
// which DOSBox sets from the host's clock at start-up (so from libfaketime)
// and then advances with the emulated timer. A case sets the count itself
// before the program runs, to the first tick of its second (DOS then reads
// hh:mm:ss.00 to .05), and its date through DOS; the program reads the
// clock within that second, and the Linux program runs with its clock
// frozen at the same second.
//
// The cases: a table over the main paths and the errors of a run, a set of
// generated folders in the manner of the dry run's agreement test
// (NODEBELL_DOS_FOLDERS of them, 150 by default, from the seed
// NODEBELL_DOS_SEED, 20270102 by default), and two logon batch files that
// write the drop file with DOS's ECHO and call NODEBELL NODE1.CFG, one
// listed and one unlisted caller, then the unattended logon line of the
// README, NODEBELL NODE1.CFG >>NODEBELL.LOG and its IF ERRORLEVEL 1 line,
// on a failing run. The program
// reads its key from the console: a resident key feeder of the tests
// (KEYFEED.COM) puts a key into the BIOS's keyboard buffer a few ticks after
// the program threw away what was typed before and began to wait, as the
// Linux program gets its key once it waits; a few cases redirect standard
// input from a file or NUL instead, and the report skips its key. Three
// start with a standard handle closed (FAULTRUN.COM) and the read of the
// node record failing: the report must go where the Linux program's goes,
// never into the node file, which took the closed handle's number.
//
// Each case prints one line, "ok ID TITLE" or "FAIL ID TITLE" and the
// differences; the last line counts them in ctest's form. Status 0 when
// every case passed, 1 otherwise or when no case ran.
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/code_page_437_chart.h"
#include "fakes/drop_file_text.h"
#include "fakes/folder_dice.h"
#include "screen_expectations.h"
#include "terminal_harness.h"

namespace nodebell::dosbox {
namespace {

namespace fs = std::filesystem;
using e2e::DosLines;
using e2e::NodeBytes;
using e2e::RunOptions;
using e2e::TerminalRun;
using testing::Cp437CodePointOf;
using testing::Utf8;

constexpr unsigned kSeed = 20270102;
constexpr int kFolders = 150;

template <typename Number>
Number FromEnvironment(const char* name, Number fallback) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0'
             ? fallback
             : static_cast<Number>(std::strtoull(value, nullptr, 10));
}

struct Clock {
  int year = 2026, month = 12, day = 23, hour = 12, minute = 0, second = 0;

  std::string Local() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
  }
  std::string SetClockWords() const {
    return std::to_string(year) + " " + std::to_string(month) + " " + std::to_string(day) + " " +
           std::to_string(hour) + " " + std::to_string(minute) + " " + std::to_string(second);
  }
};

// One case: a folder, a command line, a clock.
struct Case {
  std::string id;  // the folder's name under C:\K, and the name of its outputs
  std::string title;
  std::vector<std::string> words;
  Clock clock;
  std::map<std::string, std::string> files;  // relative path with '/' -> bytes
  std::vector<std::string> directories;
  std::vector<std::string> readOnly;  // files the program may not write
  // Standard input: empty for the console, where KEYFEED types a key once
  // the program waits for one; else a file or device the batch redirects
  // it from (C:\KEY.TXT, NUL), and the report skips its key.
  std::string input;
  // For a line longer than NODEBELL.EXE's memory holds but within the
  // Linux program's limit: the folder with that line one byte past the
  // limit. DOS may end there as the Linux program does on this folder
  // (error 14, a text past its limit), the DOS edition's rule for a line
  // its memory cannot hold.
  std::map<std::string, std::string> pastLimit;
  // A standard handle (0, 1 or 2) the program starts with closed, the node
  // record's read failing (FAULTRUN.COM; on Linux a node file that may be
  // written but not read); negative: none.
  int closedHandle = -1;
};

// ---- Files -----------------------------------------------------------------

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// A path as DOS stores it: each name cut to its eight letters and its
// extension to three (DOS cuts a longer name it is given, without an
// error: the program's "node1node.dat" is NODE1NOD.DAT there).
std::string DosName(const std::string& path) {
  std::string dos;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    const std::size_t dot = name.find('.');
    dos += dot == std::string::npos || dot == 0
               ? name.substr(0, 8)
               : name.substr(0, std::min<std::size_t>(dot, 8)) + "." + name.substr(dot + 1, 3);
    if (end < path.size()) dos += '/';
    start = end + 1;
  }
  return dos;
}

// Every file and directory under `root`: the relative path in lower case
// and in DOS's 8.3 form (DOS names are matched without regard to case; the
// program may write a name in either) to the bytes, a directory with a '/'
// after its name.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = DosName(Lower(fs::relative(entry.path(), root).generic_string()));
    if (entry.is_directory()) {
      found[relative + "/"] = "";
    } else {
      found[relative] = ReadFile(entry.path());
    }
  }
  return found;
}

// Sets or clears the immutable attribute (chattr +i); false where the file
// system or the user may not.
bool SetImmutable(const fs::path& path, bool on) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Makes `path` refuse writing to the programs that open it: its write
// permission taken away, and for root, whom permissions do not stop, the
// immutable attribute as well. False when it cannot be done here.
bool MakeReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (geteuid() != 0) return true;
  return SetImmutable(path, true);
}

void MakeWritable(const fs::path& path) {
  if (!fs::exists(path)) return;
  if (geteuid() == 0) SetImmutable(path, false);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

void LayOut(const Case& test, const fs::path& folder, bool& readOnlyMade) {
  fs::create_directories(folder);
  for (const std::string& directory : test.directories) fs::create_directories(folder / directory);
  for (const auto& [path, bytes] : test.files) WriteFile(folder / path, bytes);
  readOnlyMade = true;
  for (const std::string& path : test.readOnly) readOnlyMade &= MakeReadOnly(folder / path);
}

void Release(const Case& test, const fs::path& folder) {
  for (const std::string& path : test.readOnly) MakeWritable(folder / path);
}

// ---- The cases ---------------------------------------------------------------

// The folder of node 1 as a sysop sets it up: the configuration, the drop
// file of a listed caller, the caller list, the node file.
Case Node1(std::string id, std::string title, std::vector<std::string> words) {
  Case test;
  test.id = std::move(id);
  test.title = std::move(title);
  test.words = std::move(words);
  test.directories = {"NODE1"};
  test.files["NODE1.CFG"] = DosLines({"Nodebell configuration for node 1", "x", "NODE1\\", "NO"});
  test.files["NODE1/TRIBBS.SYS"] = testing::DropFileText("Jane Caller", "Jane Caller");
  test.files["RINGLIST.TXT"] = DosLines({"Sysop", "Jane Caller", "Cool Caller"});
  test.files["NODE1/NODE.DAT"] = NodeBytes(256);
  return test;
}

Case WithQuietHours(Case test, std::initializer_list<std::string_view> windows, int hour,
                    int minute, int second) {
  std::string config = DosLines({"Nodebell configuration for node 1", "x", "NODE1\\", "YES"});
  for (const std::string_view window : windows) config += std::string(window) + "\r\n";
  test.files["NODE1.CFG"] = config;
  test.clock.hour = hour;
  test.clock.minute = minute;
  test.clock.second = second;
  return test;
}

std::vector<Case> TableCases() {
  std::vector<Case> cases;
  cases.push_back(Node1("USAGE", "no command line: the usage screen", {}));
  cases.push_back(Node1("USAGEB", "blanks alone: the usage screen", {"  "}));
  cases.push_back(Node1("SWON", "switch On", {"NODE1.CFG", "On"}));
  {
    Case test = Node1("SWOFF", "switch Off of a bell that was on", {"node1.cfg", "OFF"});
    test.files["NODE1/NODE.DAT"] = e2e::WithPageBell(NodeBytes(256), 1);
    cases.push_back(test);
  }
  cases.push_back(Node1("SWBAD", "a switch word neither ON nor OFF", {"NODE1.CFG", "ONE"}));
  cases.push_back(Node1("SWX", "a switch word X", {"NODE1.CFG", "X"}));
  cases.push_back(Node1("LISTED", "list mode, the caller listed", {"NODE1.CFG"}));
  {
    Case test = Node1("UNLISTED", "list mode, the caller not listed", {"NODE1.CFG"});
    test.files["NODE1/TRIBBS.SYS"] = testing::DropFileText("Karl Kaller", "Karl Kaller");
    test.files["NODE1/NODE.DAT"] = e2e::WithPageBell(NodeBytes(300), 1);
    cases.push_back(test);
  }
  cases.push_back(Node1("NOCFG", "a missing configuration file", {"MISSING.CFG"}));
  // The first file a run opens takes the number of a standard handle that
  // was closed; the node record's read fails while it is open.
  for (const int handle : {0, 1, 2}) {
    const char* names[] = {"input", "output", "error"};
    Case test = Node1("CLOSED" + std::to_string(handle),
                      std::string("standard ") + names[handle] +
                          " closed, the node record's read failing: the report goes where "
                          "the Linux program's goes, the node file keeps its bytes",
                      {"NODE1.CFG", "ON"});
    test.closedHandle = handle;
    cases.push_back(test);
  }
  {
    Case test = Node1("NODROP", "a missing drop file", {"NODE1.CFG"});
    test.files.erase("NODE1/TRIBBS.SYS");
    cases.push_back(test);
    test.id = "NODROPF";
    test.title = "a missing drop file, standard input from a file: no key";
    test.input = "C:\\KEY.TXT";
    cases.push_back(test);
    test.id = "NODROPN";
    test.title = "a missing drop file, standard input from NUL: no key";
    test.input = "NUL";
    cases.push_back(test);
  }
  {
    Case test = Node1("NOLIST", "a missing caller list", {"NODE1.CFG"});
    test.files.erase("RINGLIST.TXT");
    cases.push_back(test);
  }
  {
    Case test = Node1("NODIR", "a missing node directory", {"NODE1.CFG", "ON"});
    test.files["NODE1.CFG"] = DosLines({"x", "x", "GONE\\", "NO"});
    cases.push_back(test);
  }
  cases.push_back(Node1("DOTCFG", "a configuration name beginning with a dot", {".N.CFG"}));
  cases.push_back(Node1("WILDCFG", "a wildcard in the configuration name", {"NODE?.CFG"}));
  cases.push_back(Node1("LONGCFG", "a configuration name of nine letters", {"NODE12345.CFG"}));
  {
    Case test = Node1("BADDIR", "a wildcard in the node directory", {"NODE1.CFG", "ON"});
    test.files["NODE1.CFG"] = DosLines({"x", "x", "NO*DE1\\", "NO"});
    cases.push_back(test);
  }
  // A blank at the edge of a part of a name: DOS would drop it and reach
  // NODE1\TRIBBS.SYS; the Linux program looks for the name as it is.
  {
    Case test = Node1("BLANKDIR", "line 3 beginning with a blank", {"NODE1.CFG"});
    test.files["NODE1.CFG"] = DosLines({"x", "x", " NODE1\\", "NO"});
    cases.push_back(test);
    test.id = "BLANKFIL";
    test.title = "line 3 ending with a blank, before the drop file's name";
    test.files["NODE1.CFG"] = DosLines({"x", "x", "NODE1\\ ", "NO"});
    cases.push_back(test);
  }
  {
    Case test = Node1("NOSEP", "line 3 without its backslash", {"NODE1.CFG", "ON"});
    test.files["NODE1.CFG"] = DosLines({"x", "x", "NODE1", "NO"});
    cases.push_back(test);
  }
  {
    Case test = Node1("EMPTY3", "an empty line 3", {"NODE1.CFG"});
    test.files["NODE1.CFG"] = DosLines({"x", "x", "", "NO"});
    cases.push_back(test);
  }
  {
    Case test = Node1("SHORTCFG", "a configuration of two lines", {"NODE1.CFG"});
    test.files["NODE1.CFG"] = DosLines({"x", "x"});
    cases.push_back(test);
  }
  {
    Case test = Node1("RONODE", "a read-only node.dat", {"NODE1.CFG", "ON"});
    test.readOnly = {"NODE1/NODE.DAT"};
    cases.push_back(test);
  }
  {
    Case test = Node1("SHORTDAT", "a node.dat of 100 bytes", {"NODE1.CFG", "ON"});
    test.files["NODE1/NODE.DAT"] = NodeBytes(100);
    cases.push_back(test);
  }
  {
    Case test = Node1("EMPTYDAT", "an empty node.dat", {"NODE1.CFG"});
    test.files["NODE1/NODE.DAT"] = "";
    cases.push_back(test);
  }
  {
    Case test = Node1("NODAT", "no node.dat", {"NODE1.CFG", "ON"});
    test.files.erase("NODE1/NODE.DAT");
    cases.push_back(test);
  }
  {
    Case test = Node1("DROPSHRT", "a drop file of 5 lines", {"NODE1.CFG"});
    test.files["NODE1/TRIBBS.SYS"] = e2e::FirstLines(testing::DropFileText("Jane Caller", "x"), 5);
    cases.push_back(test);
  }
  {
    Case test = Node1("DROPNUM", "a drop file whose number line is no number", {"NODE1.CFG"});
    std::string drop = testing::DropFileText("Jane Caller", "x");
    drop.replace(drop.find("12\r\n"), 2, "12 x");
    test.files["NODE1/TRIBBS.SYS"] = drop;
    cases.push_back(test);
  }
  {
    Case test = Node1("DROPBIG", "a drop file whose number line overflows", {"NODE1.CFG"});
    std::string drop = testing::DropFileText("Jane Caller", "x");
    drop.replace(drop.find("12\r\n"), 2, "40000");
    test.files["NODE1/TRIBBS.SYS"] = drop;
    cases.push_back(test);
  }
  // Quiet hours: the edges of a window by day and of one across midnight.
  const Case listed = Node1("", "", {"NODE1.CFG"});
  struct Quiet {
    const char* id;
    const char* window;
    int hour, minute, second;
  };
  for (const Quiet& quiet :
       {Quiet{"Q0759", "0800-1700", 7, 59, 59}, Quiet{"Q0800", "0800-1700", 8, 0, 0},
        Quiet{"Q1659", "0800-1700", 16, 59, 59}, Quiet{"Q1700", "0800-1700", 17, 0, 0},
        Quiet{"Q2159", "2200-0700", 21, 59, 59}, Quiet{"Q2200", "2200-0700", 22, 0, 0},
        Quiet{"Q2359", "2200-0700", 23, 59, 59}, Quiet{"Q0000", "2200-0700", 0, 0, 0},
        Quiet{"Q0659", "2200-0700", 6, 59, 59}, Quiet{"Q0700", "2200-0700", 7, 0, 0},
        Quiet{"QCOLON", "22:00-06:00", 23, 30, 0}, Quiet{"QALLDAY", "0000-0000", 13, 0, 0},
        Quiet{"QBAD", "abc", 13, 0, 0}}) {
    Case test = WithQuietHours(listed, {quiet.window}, quiet.hour, quiet.minute, quiet.second);
    test.id = quiet.id;
    test.title = std::string("quiet hours ") + quiet.window + " at " + test.clock.Local();
    cases.push_back(test);
  }
  {
    Case test = WithQuietHours(listed, {"0800-1200", "1300-1700", "2200-0600"}, 12, 30, 0);
    test.id = "QTHREE";
    test.title = "three windows, between two of them";
    cases.push_back(test);
  }
  // The longest line the run reads, and one byte more: in the caller list
  // (read block by block) and in the drop file.
  for (const std::size_t length :
       {std::size_t{8000}, std::size_t{16000}, std::size_t{32767}, std::size_t{32768}}) {
    Case test = Node1("L" + std::to_string(length),
                      "a caller-list line of " + std::to_string(length) + " bytes", {"NODE1.CFG"});
    test.files["RINGLIST.TXT"] = DosLines({"Sysop", std::string(length, 'x'), "Jane Caller"});
    if (length < 32768) {
      test.pastLimit = test.files;
      test.pastLimit["RINGLIST.TXT"] = DosLines({"Sysop", std::string(32768, 'x'), "Jane Caller"});
    }
    cases.push_back(test);
    test.id = "D" + std::to_string(length);
    test.title = "a drop-file name of " + std::to_string(length) + " bytes";
    test.files["RINGLIST.TXT"] = DosLines({"Sysop", "Jane Caller"});
    test.files["NODE1/TRIBBS.SYS"] = testing::DropFileText(std::string(length, 'y'), "x");
    if (length < 32768) {
      test.pastLimit = test.files;
      test.pastLimit["NODE1/TRIBBS.SYS"] = testing::DropFileText(std::string(32768, 'y'), "x");
    }
    cases.push_back(test);
  }
  {
    Case test = Node1("BIGLIST", "a caller list of 2,000 names, the caller last", {"NODE1.CFG"});
    std::string list;
    for (int i = 0; i < 2000; ++i) list += "Caller Number " + std::to_string(i) + "\r\n";
    test.files["RINGLIST.TXT"] = list + "Jane Caller\r\n";
    cases.push_back(test);
  }
  // The date line in every month, and the turn of the year.
  const int days[] = {1, 28, 31, 30, 15, 30, 4, 31, 9, 31, 11, 24};
  for (int month = 1; month <= 12; ++month) {
    Case test = Node1("M" + std::to_string(month), "", {"NODE1.CFG", "ON"});
    test.clock = Clock{
        month % 2 == 0 ? 2027 : 2026, month, days[month - 1], month + 6, month * 4, month * 3};
    test.title = "the date line on " + test.clock.Local();
    cases.push_back(test);
  }
  {
    Case test = Node1("Y1999", "", {"NODE1.CFG", "ON"});
    test.clock = Clock{1999, 12, 31, 23, 59, 59};
    test.title = "the date line on " + test.clock.Local();
    cases.push_back(test);
  }
  return cases;
}

// Folders made at random with the dice and texts of the dry run's agreement
// test (folder_dice.h), from the mistakes a sysop makes that a DOS drive can
// hold: no failing host operations, links or directories that refuse
// writing, and DOS names.
class Generator : private testing::FolderDice {
 public:
  explicit Generator(unsigned seed) : FolderDice(seed) {}

  Case Make(int number) {
    Case test;
    test.id = "G" + std::to_string(number);
    test.clock.hour = Below(24);
    test.clock.minute = Below(60);
    test.clock.second = Below(60);
    test.clock.month = 1 + Below(12);
    test.clock.day = 1 + Below(28);
    test.directories = {"NODE"};
    if (!Chance(3)) {
      test.words.push_back(Chance(5) ? Pick({"MISSING.CFG", ".N.CFG", "N?.CFG"}) : "N.CFG");
      if (Chance(40)) test.words.push_back(Pick({"ON", "OFF", "ONE", "X", "OF", "1", "on"}));
    }
    test.files["N.CFG"] = ConfigurationText(
        {"node/", "node\\", "node", "node/ ", " node/", "", "gone/", ".node/", "NODE/", "NODE\\"});
    if (const std::optional<std::string> drop = DropFile()) {
      test.files["NODE/TRIBBS.SYS"] = *drop;
      test.files["TRIBBS.SYS"] = *drop;
    }
    if (const std::optional<std::string> list = CallerList()) test.files["RINGLIST.TXT"] = *list;
    if (const int state = NodeFileState(); state != 0) {
      const std::string record = NodeRecord(state);
      test.files["NODE/NODE.DAT"] = record;
      test.files["NODE.DAT"] = record;
      if (Chance(10)) test.readOnly.push_back("NODE/NODE.DAT");
    }
    test.title = "generated: " + Joined(test.words) + " at " + test.clock.Local();
    return test;
  }

 private:
  static std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text.empty() ? "(no command line)" : text;
  }
};

// ---- The DOS side ------------------------------------------------------------

// STATUS.BAT FILE: writes the ERRORLEVEL that stands, 0 to 255, into FILE.
// The tens first, then the units within them: some 35 lines run of it.
std::string StatusBatch() {
  std::string batch = "@ECHO OFF\r\n";
  for (int tens = 25; tens >= 1; --tens) {
    batch +=
        "IF ERRORLEVEL " + std::to_string(tens * 10) + " GOTO T" + std::to_string(tens) + "\r\n";
  }
  batch += "GOTO T0\r\n";
  for (int tens = 25; tens >= 0; --tens) {
    batch += ":T" + std::to_string(tens) + "\r\n";
    for (int units = tens == 25 ? 5 : 9; units >= 0; --units) {
      const std::string value = std::to_string(tens * 10 + units);
      batch += "IF ERRORLEVEL " + value + " ECHO " + value + ">%1\r\n";
      batch += "IF ERRORLEVEL " + value + " GOTO END\r\n";
    }
  }
  batch += ":END\r\n";
  return batch;
}

std::string CaseLines(const Case& test) {
  std::string words;
  for (const std::string& word : test.words) words += " " + word;
  const std::string program =
      test.closedHandle < 0
          ? "C:\\NODEBELL.EXE"
          : "C:\\FAULTRUN " + std::to_string(test.closedHandle) + "R C:\\NODEBELL.EXE";
  return "CD \\K\\" + test.id + "\r\n" + "C:\\SETCLOCK " + test.clock.SetClockWords() + "\r\n" +
         program + words + (test.input.empty() ? "" : " <" + test.input) + "\r\n" +
         "CALL C:\\STATUS.BAT C:\\OUT\\" + test.id + ".ST\r\n" + "C:\\SCRCOPY C:\\OUT\\" + test.id +
         ".SCR\r\n";
}

struct DosBoxRun {
  bool started = false;
  bool timedOut = false;
  int status = -1;
  double seconds = 0;
};

// Runs DOSBox headless on `conf`, its clock starting at `start` through
// libfaketime, its output into `log`; killed (by its own process id) when it
// has not ended within `timeout`.
DosBoxRun RunDosBox(const fs::path& conf, const Clock& start, const fs::path& log,
                    std::chrono::seconds timeout) {
  DosBoxRun run;
  const auto began = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (in >= 0) dup2(in, 0);
    setsid();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::string faketime = e2e::LibFaketimePath();
    if (!faketime.empty()) {
      setenv("LD_PRELOAD", faketime.c_str(), 1);
      // '@': the clock starts there and runs on, as DOSBox's timing needs.
      setenv("FAKETIME", ("@" + start.Local()).c_str(), 1);
      setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    }
    setenv("TZ", "UTC", 1);
    // DOSBox writes its own configuration under $HOME/.dosbox: the work
    // folder's, not the developer's.
    setenv("HOME", conf.parent_path().c_str(), 1);
    execlp("dosbox", "dosbox", "-conf", conf.c_str(), "-exit", static_cast<char*>(nullptr));
    _exit(127);
  }
  run.started = true;
  int status = 0;
  while (true) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() - began > timeout) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return run;
}

std::string DosBoxConf(const fs::path& drive, const std::string& cycles) {
  return "[sdl]\noutput=surface\n[dosbox]\nmachine=svga_s3\nmemsize=16\n[cpu]\ncore=auto\ncycles=" +
         cycles + "\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[autoexec]\nmount c \"" +
         drive.string() + "\"\nc:\ncall C:\\RUN.BAT\nexit\n";
}

// ---- Comparing -----------------------------------------------------------------

// What DOS showed: 25 x 80 cells of character and attribute, the cursor.
struct DosScreen {
  bool present = false;
  std::string cells;  // 4,000 bytes
  int cursorRow = 0;  // from 1
  int cursorColumn = 0;
  bool cursorVisible = false;

  static DosScreen Read(const fs::path& path) {
    DosScreen screen;
    const std::string bytes = ReadFile(path);
    if (bytes.size() != 4004) return screen;
    screen.present = true;
    screen.cells = bytes.substr(0, 4000);
    screen.cursorRow = static_cast<unsigned char>(bytes[4000]) + 1;
    screen.cursorColumn = static_cast<unsigned char>(bytes[4001]) + 1;
    // Bit 5 of the cursor's start line hides it.
    screen.cursorVisible = (static_cast<unsigned char>(bytes[4002]) & 0x20) == 0;
    return screen;
  }
  unsigned char Character(int row, int column) const {
    return static_cast<unsigned char>(cells[((row - 1) * 80 + column - 1) * 2]);
  }
  unsigned char Attribute(int row, int column) const {
    return static_cast<unsigned char>(cells[((row - 1) * 80 + column - 1) * 2 + 1]);
  }
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= 80; ++column) {
      text += Utf8(Cp437CodePointOf(Character(row, column)));
    }
    return text;
  }
};

// The differences between the screen DOS showed and the one the Linux
// program left in the terminal: every cell (character, foreground,
// background, blink), the cursor's place and visibility.
std::string CompareScreens(const DosScreen& dos, const e2e::VirtualTerminal& shown) {
  std::ostringstream differences;
  int count = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const e2e::VtCell cell = shown.At(row, column);
      const unsigned char attribute = dos.Attribute(row, column);
      const char32_t character = Cp437CodePointOf(dos.Character(row, column));
      const int foreground = attribute & 0x0F;
      const int background = (attribute >> 4) & 0x07;
      const bool blink = (attribute & 0x80) != 0;
      if (cell.character == character && cell.foreground == foreground &&
          cell.background == background && cell.blink == blink && !cell.bold) {
        continue;
      }
      if (++count <= 6) {
        differences << "  cell " << row << "," << column << ": DOS '" << Utf8(character)
                    << "' attribute " << static_cast<int>(attribute) << ", Linux '"
                    << Utf8(cell.character) << "' colour " << cell.foreground << " on "
                    << cell.background << (cell.blink ? " blink" : "") << (cell.bold ? " bold" : "")
                    << "\n";
      }
    }
  }
  if (count > 0) {
    differences << "  " << count << " cells differ; the rows that differ, DOS then Linux:\n";
    for (int row = 1; row <= 25; ++row) {
      if (dos.Row(row) == shown.Text(row)) continue;
      differences << "  D" << row << " |" << dos.Row(row) << "|\n";
      differences << "  L" << row << " |" << shown.Text(row) << "|\n";
    }
  }
  if (dos.cursorRow != shown.CursorRow() || dos.cursorColumn != shown.CursorColumn()) {
    differences << "  cursor: DOS " << dos.cursorRow << "," << dos.cursorColumn << ", Linux "
                << shown.CursorRow() << "," << shown.CursorColumn() << "\n";
  }
  if (dos.cursorVisible != shown.CursorVisible()) {
    differences << "  cursor " << (dos.cursorVisible ? "shown" : "hidden") << " on DOS, "
                << (shown.CursorVisible() ? "shown" : "hidden") << " on Linux\n";
  }
  return differences.str();
}

std::string Printable(const std::string& bytes, std::size_t limit = 40) {
  std::ostringstream out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out << bytes[i];
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out << hex;
    }
  }
  if (bytes.size() > limit) out << "... (" << bytes.size() << " bytes)";
  return out.str();
}

std::string CompareFolders(const std::map<std::string, std::string>& dos,
                           const std::map<std::string, std::string>& linux) {
  std::ostringstream differences;
  for (const auto& [path, bytes] : dos) {
    const auto other = linux.find(path);
    if (other == linux.end()) {
      differences << "  " << path << ": on DOS only\n";
    } else if (other->second != bytes) {
      differences << "  " << path << ": DOS \"" << Printable(bytes) << "\", Linux \""
                  << Printable(other->second) << "\"\n";
    }
  }
  for (const auto& [path, bytes] : linux) {
    if (dos.count(path) == 0) differences << "  " << path << ": on Linux only\n";
  }
  return differences.str();
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files a run may change: the node file where the configuration points
// (cut to 8.3, "node1nod.dat" where line 3 lacks its backslash).
bool IsNodeFile(const std::string& path) {
  return EndsWith(path, "node.dat") || EndsWith(path, "nod.dat");
}

std::string ChangedBesideNodeFile(const std::map<std::string, std::string>& before,
                                  const std::map<std::string, std::string>& after) {
  std::ostringstream changed;
  for (const auto& [path, bytes] : after) {
    const auto old = before.find(path);
    if ((old == before.end() || old->second != bytes) && !IsNodeFile(path)) {
      changed << "  " << path << " was " << (old == before.end() ? "made" : "changed")
              << " on DOS\n";
    }
  }
  for (const auto& [path, bytes] : before) {
    if (after.count(path) == 0) changed << "  " << path << " was removed on DOS\n";
  }
  return changed.str();
}

int ReadStatus(const fs::path& path) {
  const std::string text = ReadFile(path);
  if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
  return std::atoi(text.c_str());
}

struct Tally {
  int passed = 0;
  int failed = 0;
  int notRun = 0;

  void Report(const std::string& id, const std::string& title, const std::string& differences) {
    if (differences.rfind("known: ", 0) == 0) {
      ++notRun;
      const std::size_t end = differences.find('\n');
      std::cout << "not run: " << id << " (" << title << "): a known difference, "
                << differences.substr(7, end - 7) << "\n"
                << differences.substr(end + 1);
    } else if (differences.empty()) {
      ++passed;
      std::cout << "ok   " << id << "  " << title << "\n";
    } else {
      ++failed;
      std::cout << "FAIL " << id << "  " << title << "\n" << differences;
    }
    std::cout.flush();
  }
};

// The Linux program on a copy of the folder as the case laid it out.
TerminalRun RunOnLinux(const Case& test, const fs::path& folder, bool standardInputIsTerminal,
                       bool standardOutputIsTerminal, const std::string& keys = "") {
  RunOptions options;
  options.program = e2e::ClockedNodebellPath();
  options.arguments = test.words;
  options.workingDirectory = folder;
  e2e::FreezeClock(options, test.clock.Local());
  options.standardInputIsTerminal = standardInputIsTerminal;
  options.standardOutputIsTerminal = standardOutputIsTerminal;
  // On DOS standard error is the console too.
  options.standardErrorIsTerminal = standardOutputIsTerminal;
  options.keys = keys;
  options.timeout = std::chrono::milliseconds(20000);
  if (test.closedHandle < 0) return e2e::RunInTerminal(options);
  // The node file may be written but not read.
  options.closedDescriptor = test.closedHandle;
  if (geteuid() != 0) {
    const fs::path node = folder / "NODE1" / "NODE.DAT";
    chmod(node.c_str(), 0200);
    TerminalRun run = e2e::RunInTerminal(options);
    chmod(node.c_str(), 0600);
    return run;
  }
  // Root reads any file, so a run as root runs the program as another user,
  // on a copy of the folder that the user owns, in a temporary directory it
  // can reach (the build tree may not be), then copied back.
  const e2e::TempDir reachable;
  const fs::path copy = reachable.Path() / "folder";
  fs::copy(folder, copy, fs::copy_options::recursive);
  if (!e2e::GiveTo(reachable, e2e::kOtherUser))
    std::cerr << test.id << ": the folder could not be given to another user\n";
  const fs::path node = copy / "NODE1" / "NODE.DAT";
  chmod(node.c_str(), 0200);
  options.user = e2e::kOtherUser;
  options.workingDirectory = copy;
  TerminalRun run = e2e::RunInTerminal(options);
  chmod(node.c_str(), 0600);
  fs::remove_all(folder);
  fs::copy(copy, folder, fs::copy_options::recursive);
  return run;
}

// The differences between NODEBELL.EXE in DOSBox and the Linux program
// that are known and reported, each with what causes it: a case showing
// one is named as not run (with the differences), not as passed; a case
// that shows it no longer passes.
std::string KnownDifference(const Case& test, int dosStatus, int linuxStatus) {
  std::string config;
  for (const auto& [path, bytes] : test.files) {
    if (EndsWith(path, ".CFG")) {
      for (const char byte : bytes) {
        if (byte != '\0') config += byte;  // UTF-16 read as its low bytes
      }
    }
  }
  if (config.find("node/ ") != std::string::npos && dosStatus == 75 && linuxStatus == 0) {
    return "a node file to be made under a name that begins with a blank (\"node/ node.dat\"): "
           "the Linux program makes it so, DOS cannot hold such a name (it would drop the "
           "blank) and NODEBELL.EXE refuses it with 75";
  }
  return "";
}

std::string CheckCase(const Case& test, const fs::path& dosFolder, const fs::path& linuxFolder,
                      const fs::path& out, const std::map<std::string, std::string>& before) {
  std::string differences;
  const DosScreen screen = DosScreen::Read(out / (test.id + ".SCR"));
  const int dosStatus = ReadStatus(out / (test.id + ".ST"));
  if (!screen.present || dosStatus < 0) {
    return "  no screen copy or status from DOS: the batch did not reach this case\n";
  }
  bool readOnlyMade = true;
  LayOut(test, linuxFolder, readOnlyMade);
  const TerminalRun linux = RunOnLinux(test, linuxFolder, test.input.empty(), true, "x");
  if (linux.timedOut) differences += "  the Linux program did not end\n";
  if (dosStatus != linux.exitStatus) {
    differences += "  exit status: DOS " + std::to_string(dosStatus) + ", Linux " +
                   std::to_string(linux.exitStatus) + "\n";
  }
  differences += CompareScreens(screen, *linux.screen);
  Release(test, linuxFolder);
  Release(test, dosFolder);
  const auto dosAfter = Snapshot(dosFolder);
  differences += CompareFolders(dosAfter, Snapshot(linuxFolder));
  differences += ChangedBesideNodeFile(before, dosAfter);
  if (!differences.empty() && !test.pastLimit.empty() && dosStatus == 14) {
    // The line is longer than NODEBELL.EXE holds: it must end as the Linux
    // program does one byte past the limit, the node file as it was.
    Case past = test;
    past.files = test.pastLimit;
    const fs::path pastFolder = linuxFolder.string() + "-past";
    LayOut(past, pastFolder, readOnlyMade);
    const TerminalRun limit = RunOnLinux(past, pastFolder, test.input.empty(), true, "x");
    std::string pastDifferences;
    if (limit.exitStatus != 14 || dosStatus != limit.exitStatus) {
      pastDifferences += "  exit status: DOS " + std::to_string(dosStatus) +
                         ", Linux past its limit " + std::to_string(limit.exitStatus) + "\n";
    }
    pastDifferences += CompareScreens(screen, *limit.screen);
    pastDifferences += ChangedBesideNodeFile(before, dosAfter);
    for (const auto& [path, bytes] : dosAfter) {
      if (IsNodeFile(path) && before.count(path) != 0 && before.at(path) != bytes) {
        pastDifferences += "  " + path + " changed on DOS\n";
      }
    }
    if (pastDifferences.empty()) return "";
    differences += "  and against the Linux program one byte past its limit:\n" + pastDifferences;
  }
  if (!differences.empty()) {
    const std::string known = KnownDifference(test, dosStatus, linux.exitStatus);
    if (!known.empty()) return "known: " + known + "\n" + differences;
  }
  return differences;
}

// ---- The logon batch files -----------------------------------------------------

// A logon batch file as a BBS runs one: the drop file written line by line
// with DOS's ECHO, then the program on the node's configuration.
std::string LogonBatch(const std::string& dropFile, const std::string& programLine) {
  std::string batch = "@ECHO OFF\r\n";
  bool first = true;
  std::size_t start = 0;
  while (start < dropFile.size()) {
    const std::size_t end = dropFile.find("\r\n", start);
    batch += "ECHO " + dropFile.substr(start, end - start) + (first ? ">" : ">>") +
             "NODE1\\TRIBBS.SYS\r\n";
    first = false;
    start = end + 2;
  }
  return batch + programLine + "\r\n";
}

// The README's lines for the logon batch file of an unattended BBS.
constexpr const char* kReadmeLogonLine = "NODEBELL NODE1.CFG >>NODEBELL.LOG";
constexpr const char* kReadmeFailureLine =
    "IF ERRORLEVEL 1 ECHO Nodebell failed: see NODEBELL.LOG >>NODEBELL.LOG";
constexpr std::string_view kReadmeFailureText = "Nodebell failed: see NODEBELL.LOG";

Case LogonFolder() {
  Case test = Node1("LOGON", "", {"NODE1.CFG"});
  test.files.erase("NODE1/TRIBBS.SYS");
  test.files["LOGON1.BAT"] =
      LogonBatch(testing::DropFileText("Jane Caller", "Jane Caller"), "NODEBELL NODE1.CFG");
  test.files["LOGON2.BAT"] =
      LogonBatch(testing::DropFileText("Karl Kaller", "Karl Kaller"), "NODEBELL NODE1.CFG");
  // The README's lines for an unattended logon, on a caller list gone
  // missing: the fatal error goes to the log, the batch goes on.
  test.files["LOGON3.BAT"] =
      LogonBatch(testing::DropFileText("Jane Caller", "Jane Caller"),
                 std::string(kReadmeLogonLine) + "\r\n" + kReadmeFailureLine) +
      "ECHO after the program>AFTER.TXT\r\n";
  return test;
}

std::string LogonLines(const Case& logon) {
  std::string lines = "CD \\K\\" + logon.id + "\r\nPATH C:\\;Z:\\\r\n";
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    // No key typed for the unattended logon: a program that waited for
    // one would hold the batch until DOSBox is stopped.
    if (i == 3) lines += "DEL RINGLIST.TXT\r\nC:\\KEYFEED 0\r\n";
    lines += "C:\\SETCLOCK " + logon.clock.SetClockWords() + "\r\n";
    lines += "CALL LOGON" + n + ".BAT\r\n";
    lines += "CALL C:\\STATUS.BAT C:\\OUT\\LOGON" + n + ".ST\r\n";
    lines += "C:\\SCRCOPY C:\\OUT\\LOGON" + n + ".SCR\r\n";
    lines += "COPY NODE1\\NODE.DAT C:\\OUT\\LOGON" + n + ".DAT >NUL\r\n";
    lines += "COPY NODE1\\TRIBBS.SYS C:\\OUT\\LOGON" + n + ".SYS >NUL\r\n";
  }
  return lines;
}

// A text written to a log, in the Linux program's plain form: code page
// 437 read as Unicode in UTF-8 (the line ends are CR LF in both).
std::string LogAsLinuxText(const std::string& dos) {
  std::string text;
  for (const char byte : dos) {
    const auto code = static_cast<unsigned char>(byte);
    // Below 80h the text is ASCII, its line ends controls, not glyphs.
    text += code < 0x80 ? std::string(1, byte) : Utf8(Cp437CodePointOf(code));
  }
  return text;
}

void CheckLogons(const Case& logon, const fs::path& dosFolder, const fs::path& scratch,
                 const fs::path& out, Tally& tally) {
  const char* callers[] = {"Jane Caller", "Karl Kaller", "Jane Caller"};
  const char* titles[] = {
      "logon batch, a listed caller: ECHO writes the drop file, the bell goes on",
      "logon batch, an unlisted caller next: the bell goes off",
      "the README's unattended logon lines, NODEBELL NODE1.CFG >>NODEBELL.LOG and IF "
      "ERRORLEVEL 1 ECHO ..., on a "
      "failing run: no key waited for, the report in the log, the batch goes on"};
  std::string node = logon.files.at("NODE1/NODE.DAT");
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    std::string differences;
    const DosScreen screen = DosScreen::Read(out / ("LOGON" + n + ".SCR"));
    const int dosStatus = ReadStatus(out / ("LOGON" + n + ".ST"));
    const std::string drop = testing::DropFileText(callers[i - 1], callers[i - 1]);
    if (!screen.present || dosStatus < 0) {
      tally.Report("LOGON" + n, titles[i - 1],
                   "  no screen copy or status from DOS: the batch did not reach this logon\n");
      continue;
    }
    if (ReadFile(out / ("LOGON" + n + ".SYS")) != drop) {
      differences += "  the drop file ECHO wrote: \"" +
                     Printable(ReadFile(out / ("LOGON" + n + ".SYS")), 400) + "\"\n";
    }
    // The Linux program on the folder as it stood before this logon.
    Case linuxCase = logon;
    linuxCase.files.clear();
    linuxCase.files["NODE1.CFG"] = logon.files.at("NODE1.CFG");
    if (i != 3) linuxCase.files["RINGLIST.TXT"] = logon.files.at("RINGLIST.TXT");
    linuxCase.files["NODE1/TRIBBS.SYS"] = drop;
    linuxCase.files["NODE1/NODE.DAT"] = node;
    const fs::path folder = scratch / ("logon" + n);
    bool made = true;
    LayOut(linuxCase, folder, made);
    const TerminalRun linux = RunOnLinux(linuxCase, folder, true, i != 3, "x");
    if (linux.timedOut) differences += "  the Linux program did not end\n";
    if (dosStatus != linux.exitStatus) {
      differences += "  exit status: DOS " + std::to_string(dosStatus) + ", Linux " +
                     std::to_string(linux.exitStatus) + "\n";
    }
    const std::string dosNode = ReadFile(out / ("LOGON" + n + ".DAT"));
    if (dosNode != ReadFile(folder / "NODE1/NODE.DAT")) {
      differences += "  node.dat: DOS \"" + Printable(dosNode) + "\", Linux \"" +
                     Printable(ReadFile(folder / "NODE1/NODE.DAT")) + "\"\n";
    }
    if (i == 1 && (dosNode.size() < 117 || dosNode[115] != 1 || dosNode[116] != 0)) {
      differences += "  the bell is not on after the listed caller's logon\n";
    }
    if (i == 2 && (dosNode.size() < 117 || dosNode[115] != 0 || dosNode[116] != 0)) {
      differences += "  the bell is not off after the unlisted caller's logon\n";
    }
    if (i != 3) {
      differences += CompareScreens(screen, *linux.screen);
    } else {
      if (linux.sawKeyWait) differences += "  the Linux program waited for a key\n";
      const std::string log = ReadFile(dosFolder / "NODEBELL.LOG");
      // The report as the Linux program writes it, then the line of the
      // README's IF ERRORLEVEL 1 (its blank before ">>" kept or not, as
      // DOS shells differ there: DOSBox's drops it).
      const std::string failure = std::string(kReadmeFailureText);
      const std::size_t echoed = log.rfind(failure);
      if (echoed == std::string::npos || log.find("\r\n", echoed) != log.size() - 2) {
        differences += "  NODEBELL.LOG does not end with the README's line \"" + failure + "\"\n";
      } else if (LogAsLinuxText(log.substr(0, echoed)) != linux.standardOutput) {
        differences += "  NODEBELL.LOG: DOS \"" + Printable(log, 2400) + "\",\n  Linux \"" +
                       Printable(linux.standardOutput, 2400) + "\"\n";
      }
      if (ReadFile(dosFolder / "AFTER.TXT") != "after the program\r\n") {
        differences += "  the logon batch did not go on after the program\n";
      }
      if (dosStatus == 0) differences += "  ERRORLEVEL 0 after a failed run\n";
    }
    node = dosNode;
    tally.Report("LOGON" + n, titles[i - 1], differences);
  }
}

int Main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: nodebell_dosbox_agreement NODEBELL.EXE TOOLS_DIR WORK_DIR\n";
    return 2;
  }
  const fs::path program = argv[1];
  const fs::path tools = argv[2];
  const fs::path work = fs::absolute(argv[3]);
  const unsigned seed = FromEnvironment("NODEBELL_DOS_SEED", kSeed);
  const int folders = FromEnvironment("NODEBELL_DOS_FOLDERS", kFolders);
  const std::string cycles =
      std::getenv("NODEBELL_DOS_CYCLES") != nullptr ? std::getenv("NODEBELL_DOS_CYCLES") : "max";

  if (fs::exists(work)) {
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
      if (entry.is_regular_file()) MakeWritable(entry.path());
    }
    fs::remove_all(work);
  }
  const fs::path drive = work / "c";
  const fs::path out = drive / "OUT";
  const fs::path scratch = work / "linux";
  fs::create_directories(out);
  fs::create_directories(scratch);
  fs::copy_file(program, drive / "NODEBELL.EXE");
  fs::copy_file(tools / "SCRCOPY.COM", drive / "SCRCOPY.COM");
  fs::copy_file(tools / "SETCLOCK.COM", drive / "SETCLOCK.COM");
  fs::copy_file(tools / "KEYFEED.COM", drive / "KEYFEED.COM");
  fs::copy_file(tools / "FAULTRUN.COM", drive / "FAULTRUN.COM");
  WriteFile(drive / "STATUS.BAT", StatusBatch());
  WriteFile(drive / "KEY.TXT", "x");

  std::vector<Case> cases = TableCases();
  Generator generator(seed);
  for (int i = 0; i < folders; ++i) cases.push_back(generator.Make(i + 1));
  std::cout << "DOSBox agreement: " << cases.size() - folders << " cases of the table, " << folders
            << " generated folders (seed " << seed << "), 3 logons; cycles=" << cycles << "\n";

  Tally tally;
  // A key every 3 ticks (a sixth of a second) to a program that waits.
  std::string batch = "@ECHO OFF\r\nC:\\KEYFEED 3\r\n";
  std::vector<std::map<std::string, std::string>> before;
  std::vector<bool> runnable;
  for (const Case& test : cases) {
    if (test.id.size() > 8) {
      std::cerr << "case " << test.id << ": a DOS folder's name has eight letters at most\n";
      return 2;
    }
    bool readOnlyMade = true;
    LayOut(test, drive / "K" / test.id, readOnlyMade);
    runnable.push_back(readOnlyMade);
    before.push_back(Snapshot(drive / "K" / test.id));
    if (readOnlyMade) batch += CaseLines(test);
  }
  const Case logon = LogonFolder();
  bool made = true;
  LayOut(logon, drive / "K" / logon.id, made);
  batch += LogonLines(logon);
  WriteFile(drive / "RUN.BAT", batch);
  WriteFile(work / "dosbox.conf", DosBoxConf(drive, cycles));

  // A minute, and half a second a case: a program that waits for ever stops
  // the batch, and the cases after it fail.
  const auto timeout = std::chrono::seconds(60 + cases.size() / 2);
  const DosBoxRun run =
      RunDosBox(work / "dosbox.conf", cases.front().clock, work / "dosbox.log", timeout);
  std::cout << "DOSBox ran " << run.seconds << " s";
  if (!run.started) std::cout << ", or rather could not be started";
  if (run.timedOut)
    std::cout << ", and was stopped: it had not ended after " << timeout.count() << " s";
  std::cout << "\n";

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& test = cases[i];
    if (!runnable[i]) {
      ++tally.notRun;
      std::cout << "not run: " << test.id << " (" << test.title
                << "): no file can be made read-only on this machine\n";
      continue;
    }
    tally.Report(test.id, test.title,
                 CheckCase(test, drive / "K" / test.id, scratch / test.id, out, before[i]));
  }
  CheckLogons(logon, drive / "K" / logon.id, scratch, out, tally);

  const int total = tally.passed + tally.failed;
  if (total == 0) {
    std::cout << "no case ran\n";
    return 1;
  }
  if (tally.notRun > 0) std::cout << tally.notRun << " cases not run, named above\n";
  std::cout << (tally.passed * 100 / total) << "% tests passed, " << tally.failed
            << " tests failed out of " << total << "\n";
  return tally.failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace nodebell::dosbox

int main(int argc, char** argv) { return nodebell::dosbox::Main(argc, argv); }
