#include "check/check_report.h"

#include <gtest/gtest.h>

namespace nodebell {
namespace {

TEST(EscapeText, EscapesEveryByteOutsideBlankToTilde) {
  struct Case {
    std::string text;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{
           {"John Q Public", "John Q Public"},
           {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
           {std::string("\x00\x1b\x7f\x80\xff", 5), "\\x00\\x1b\\x7f\\x80\\xff"},
           {"~ \\\"", "~ \\\""},
           // A backslash that would read as an escape is doubled: the name
           // a\tb (backslash, t) is not the name a<tab>b.
           {"a\\tb", "a\\\\tb"},
           {"\\n\\r\\x1b\\\\", "\\\\n\\\\r\\\\x1b\\\\\\"},
           {"C:\\BBS\\NODE1\\", "C:\\BBS\\NODE1\\"},
           {"\\\t", "\\\\\\t"},
           {"", ""},
       }) {
    EXPECT_EQ(EscapeText(c.text), c.shown);
  }
  EXPECT_EQ(Quoted("a\x1b"), "\"a\\x1b\"");
}

TEST(CheckReport, WritesFilesFactsDiagnosticsAndTheResultInOrder) {
  CheckReport report;
  report.File("config file", "node1.cfg");
  report.Fact("quiet hours (line 4): off");
  report.Warning(FindingTopic::kNeitherYesNorNo, "node1.cfg", 4, "text");
  report.Note(FindingTopic::kNodeFileMissing, "node1/node.dat", 0, "remark");
  report.Warning(FindingTopic::kUtf16, "node1/\x1b.dat", 0, "other", "convert it");
  report.Result("bell on");
  EXPECT_EQ(report.Rendered(),
            "config file: node1.cfg\n"
            "  quiet hours (line 4): off\n"
            "node1.cfg:4: warning: text\n"
            "node1/node.dat: note: remark\n"
            "node1/\\x1b.dat: warning: other: convert it\n"
            "result: bell on\n");
  EXPECT_EQ(report.warnings(), 2);
  // The value keeps the path's raw bytes: the formatter escapes it.
  EXPECT_EQ(report.findings()[4],
            (Finding{Finding::Kind::kWarning, FindingTopic::kUtf16, "node1/\x1b.dat", 0, 0, "other",
                     "convert it"}));
}

}  // namespace
}  // namespace nodebell
