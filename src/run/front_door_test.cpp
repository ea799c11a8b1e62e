#include "run/front_door.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/drop_file_text.h"
#include "fakes/fake_host.h"
#include "run/exit_status.h"

namespace nodebell {
namespace {

using testing::FakeHost;

struct Door {
  FakeHost fake;
  int status = -1;
  explicit Door(std::vector<std::string> arguments) : Door(Joined(arguments), arguments) {}
  // A host whose command-line text is not its arguments joined (Windows
  // keeps the command tail as typed, quotation marks and all).
  Door(std::string text, std::vector<std::string> arguments) {
    fake.files.AddDirectory("node");
    fake.files.AddFile("NODE1.CFG", "x\r\nx\r\nnode/\r\nNO\r\n");
    fake.files.AddFile("node/node.dat", std::string(256, '\0'));
    fake.process.arguments = std::move(text);
    fake.process.argumentList = std::move(arguments);
    status = EnterNodebell(fake.host);
  }
  static std::string Joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += (text.empty() ? "" : " ") + argument;
    return text;
  }
  bool Painted() const { return !fake.terminal.writes.empty(); }
};

TEST(FrontDoor, HelpAndVersionPrintOnStandardOutputAndPaintNothing) {
  for (const char* option : {"--help", "-h"}) {
    Door door({option});
    EXPECT_EQ(door.status, 0);
    EXPECT_EQ(door.fake.process.standardOutput, HelpText());
    EXPECT_TRUE(door.fake.process.standardError.empty());
    EXPECT_TRUE(door.fake.files.log.empty());
    EXPECT_FALSE(door.Painted());
  }
  for (const char* option : {"--version", "-V"}) {
    Door door({option, "ignored"});
    EXPECT_EQ(door.status, 0);
    EXPECT_EQ(door.fake.process.standardOutput, "nodebell " NODEBELL_VERSION "\n");
    EXPECT_FALSE(door.Painted());
  }
}

TEST(FrontDoor, TheHelpNamesTheFormsTheOptionsTheStatusesAndWhereToReadMore) {
  const std::string help(HelpText());
  for (const char* part :
       {"nodebell CFG On|Off", "nodebell CFG ", "nodebell --check CFG [WORD]", "--help",
        "--version", "-h,", "-V,", "Exit status", "2 for a wrong use", "man nodebell"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // Plain text a terminal of 80 columns shows as it is.
  std::size_t start = 0;
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
  }
}

TEST(FrontDoor, AnUnknownOptionIsOneLineOnStandardErrorAndStatus2) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--helpme"},
                                             {"--"},
                                             {"--CHECK", "node1.cfg"},
                                             {"--check", "--help"},
                                             {"--check", "-V"}}) {
    Door door(arguments);
    EXPECT_EQ(door.status, kUsageErrorStatus) << arguments[0];
    const std::string& error = door.fake.process.standardError;
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    EXPECT_EQ(error.rfind("nodebell: ", 0), 0u) << error;
    EXPECT_TRUE(door.fake.process.standardOutput.empty());
    EXPECT_TRUE(door.fake.files.log.empty());
    EXPECT_FALSE(door.Painted());
  }
}

TEST(FrontDoor, AnOptionIsShownEscapedInTheUsageError) {
  Door door({"--\x1b[2J"});
  EXPECT_EQ(door.fake.process.standardError,
            "nodebell: unknown option \"--\\x1b[2J\" (nodebell --help shows the usage)\n");
}

// Anything else is the run as it always was: the screen, the files, the
// statuses. The front door looks at the first argument as given, before the
// run folds it to upper case, so -H and -v are configuration names.
TEST(FrontDoor, EveryOtherCommandLineIsTheRun) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {}, {"node1.cfg", "on"}, {"-x"}, {"-H"}, {"-v"}, {"-"}, {"-h2"}}) {
    Door door(arguments);
    EXPECT_TRUE(door.Painted() || door.fake.terminal.route == ScreenRoute::kNone);
    EXPECT_FALSE(door.fake.process.standardOutput.empty()) << "the final screen as text";
    if (arguments.size() != 1) {
      EXPECT_EQ(door.status, 0);
      EXPECT_TRUE(door.fake.process.standardError.empty());
    }
    if (arguments.size() == 2) {
      EXPECT_EQ(door.fake.files.Contents("node/node.dat")[115], 1);
    }
    if (arguments.size() == 1) {
      // No such configuration file; no terminal shows the screen.
      EXPECT_EQ(door.status, 53) << arguments[0];
      EXPECT_EQ(door.fake.process.standardError, "nodebell: " + UpperCased(arguments[0]) +
                                                     ": File not found (error 53); run "
                                                     "'nodebell --check " +
                                                     arguments[0] + "' for more\n");
    }
  }
}

// What a form writes, and whether it read or painted anything.
struct Outcome {
  int status;
  std::string standardOutput;
  std::string standardError;
  bool touched;
  bool operator==(const Outcome&) const = default;
};

Outcome OutcomeOf(const Door& door) {
  return {door.status, door.fake.process.standardOutput, door.fake.process.standardError,
          !door.fake.files.log.empty() || door.Painted()};
}

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << o.status << " out \"" << o.standardOutput << "\" err \"" << o.standardError << "\""
      << (o.touched ? " touched" : "");
}

// An option after the configuration file, in the place of the switch word
// or after it, is the option first; the run's words keep their order.
TEST(FrontDoor, AKnownOptionAfterTheConfigurationFileMeansTheSameAsFirst) {
  using Arguments = std::vector<std::string>;
  const std::vector<std::pair<Arguments, Arguments>> cases = {
      {{"node1.cfg", "--help"}, {"--help"}},
      {{"node1.cfg", "on", "-h"}, {"-h"}},
      {{"node1.cfg", "--version"}, {"--version"}},
      {{"node1.cfg", "-V", "off"}, {"-V"}},
      {{"node1.cfg", "--check"}, {"--check", "node1.cfg"}},
      {{"node1.cfg", "--check", "on"}, {"--check", "node1.cfg", "on"}},
      {{"node1.cfg", "on", "--check"}, {"--check", "node1.cfg", "on"}},
      {{"other.cfg", "--check"}, {"--check", "other.cfg"}},
      {{"node1.cfg", "--check", "--help"}, {"--check", "node1.cfg", "--help"}},
      {{"node1.cfg", "Off", "extra", "-V"}, {"-V"}},
      {{"node1.cfg", "Off", "extra", "--help", "-V"}, {"--help"}},
      {{"node1.cfg", "Off", "3", "4", "5", "6", "7", "8", "9", "10", "11", "--check"},
       {"--check", "node1.cfg", "Off", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
  };
  for (const auto& [after, first] : cases) {
    SCOPED_TRACE(Door::Joined(after));
    const Door later(after);
    const Door earlier(first);
    EXPECT_EQ(OutcomeOf(later), OutcomeOf(earlier));
    EXPECT_EQ(later.fake.files.Contents("node/node.dat"), std::string(256, '\0'));
  }
}

// A misspelt option where the switch word goes would have been the switch
// word --CHEK and turned the bell off; a switch word with one dash is still
// one.
TEST(FrontDoor, AWordBeginningWithTwoDashesInThePlaceOfTheSwitchWordIsAUsageError) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"node1.cfg", "--chek"}, {"node1.cfg", "--"}, {"node1.cfg", "--CHECK"},
           {"node1.cfg", "--on", "--check"}, {"--check", "node1.cfg", "--on"}}) {
    SCOPED_TRACE(Door::Joined(arguments));
    const Door door(arguments);
    EXPECT_EQ(door.status, kUsageErrorStatus);
    const std::string& error = door.fake.process.standardError;
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    EXPECT_TRUE(door.fake.process.standardOutput.empty());
    EXPECT_TRUE(door.fake.files.log.empty());
    EXPECT_FALSE(door.Painted());
  }
  EXPECT_EQ(Door({"node1.cfg", "--chek"}).fake.process.standardError,
            "nodebell: unknown option \"--chek\" (nodebell --help shows the usage)\n");
  for (const char* word : {"-on", "-", "-H", "-check"}) {
    const Door door({"node1.cfg", word});
    EXPECT_EQ(door.status, 0) << word;
    EXPECT_TRUE(door.fake.process.standardError.empty()) << word;
    EXPECT_EQ(door.fake.files.Contents("node/node.dat")[115], 0) << word << ": switch mode, off";
    EXPECT_FALSE(door.fake.files.log.empty()) << word;
  }
}

// An option word further on is never passed over: a misspelt one beyond
// the switch word would have left the run to turn the bell off, and one
// after a known option would have been ignored.
TEST(FrontDoor, AnUnknownOptionAnywhereIsAUsageErrorThatReadsAndWritesNothing) {
  using Arguments = std::vector<std::string>;
  const std::vector<std::pair<Arguments, std::string>> cases = {
      {{"node1.cfg", "Off", "extra", "--bogus"}, "unknown option \"--bogus\""},
      {{"node1.cfg", "on", "--"}, "unknown option \"--\""},
      {{"node1.cfg", "Off", "3", "4", "5", "6", "7", "8", "9", "10", "11", "--bogus"},
       "unknown option \"--bogus\""},
      {{"--help", "--bogus"}, "unknown option \"--bogus\""},
      {{"node1.cfg", "-V", "--versio"}, "unknown option \"--versio\""},
      {{"--check", "node1.cfg", "on", "--bogus"}, "unknown option \"--bogus\""},
      {{"--check", "node1.cfg", "on", "extra", "-V"},
       "--check takes the command line of a run, not the option \"-V\""},
      {{"node1.cfg", "off", "--check", "extra", "--help"},
       "--check takes the command line of a run, not the option \"--help\""},
  };
  for (const auto& [arguments, what] : cases) {
    SCOPED_TRACE(Door::Joined(arguments));
    const Door door(arguments);
    EXPECT_EQ(door.status, kUsageErrorStatus);
    EXPECT_EQ(door.fake.process.standardError,
              "nodebell: " + what + " (nodebell --help shows the usage)\n");
    EXPECT_TRUE(door.fake.process.standardOutput.empty());
    EXPECT_TRUE(door.fake.files.log.empty());
    EXPECT_FALSE(door.Painted());
    EXPECT_EQ(door.fake.files.Contents("node/node.dat"), std::string(256, '\0'));
  }
}

// The option taken out of the host's own text, the rest as the run would
// read it: quotation marks that the host keeps in its text still count.
TEST(FrontDoor, CheckAfterTheConfigurationFileForeseesTheTextAsTheHostGivesIt) {
  const Door quoted("\"node1.cfg\"  --check", {"node1.cfg", "--check"});
  EXPECT_NE(quoted.fake.process.standardOutput.find(
                "\nresult: error 64 (Bad file name) \"NODE1.CFG\"\n"),
            std::string::npos)
      << quoted.fake.process.standardOutput;
  // The option itself quoted: the text holds no word --check, and the other
  // arguments stand in for it.
  const Door option("node1.cfg \"--check\" on", {"node1.cfg", "--check", "on"});
  EXPECT_NE(option.fake.process.standardOutput.find("command line: NODE1.CFG ON (switch mode)\n"),
            std::string::npos)
      << option.fake.process.standardOutput;
}

TEST(FrontDoor, CheckPrintsTheReportAndChangesNothing) {
  Door door({"--check", "node1.cfg", "on"});
  EXPECT_EQ(door.status, 0);
  const std::string& report = door.fake.process.standardOutput;
  EXPECT_EQ(report.rfind("command line: NODE1.CFG ON (switch mode)\n", 0), 0u) << report;
  EXPECT_NE(report.find("\nresult: bell on\n"), std::string::npos) << report;
  EXPECT_EQ(door.fake.files.Contents("node/node.dat"), std::string(256, '\0'));
  EXPECT_FALSE(door.Painted());
  EXPECT_TRUE(door.fake.process.standardError.empty());
}

TEST(FrontDoor, CheckStatusIsOneForAWarningOrAPredictedError) {
  Door missing({"--check", "other.cfg"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.fake.process.standardOutput.find("result: error 53 (File not found) OTHER.CFG"),
            std::string::npos);
  Door usage({"--check"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(usage.fake.process.standardOutput, "command line: (empty)\nresult: usage screen\n");
}

// --check stands for the run of the command-line text after its own word,
// as the host hands the text over: where the host keeps quotation marks in
// it and takes them away from its arguments, the dry run still foresees what
// the run makes of them.
TEST(FrontDoor, CheckForeseesTheRunOfTheCommandTextAsTheHostGivesIt) {
  struct Case {
    std::string text;
    std::vector<std::string> arguments;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"--check \"node1.cfg\"",
       {"--check", "node1.cfg"},
       "result: error 64 (Bad file name) \"NODE1.CFG\""},
      {"--check \"node1.cfg on\"",
       {"--check", "node1.cfg on"},
       "result: error 64 (Bad file name) \"NODE1.CFG"},
      {"--check  node1.cfg\ton", {"--check", "node1.cfg", "on"}, "result: bell on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Door check(c.text, c.arguments);
    const std::string& report = check.fake.process.standardOutput;
    EXPECT_NE(report.find("\n" + c.result + "\n"), std::string::npos) << report;
    Door run(c.text.substr(std::string("--check").size()), {});
    EXPECT_EQ(run.status, c.result == "result: bell on" ? 0 : 64);
  }
}

}  // namespace
}  // namespace nodebell
