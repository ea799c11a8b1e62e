/*
 * Checks IsBadFileName against a table of names, each with its expected verdict. Names that pass
 * come first, many of them close to a refused form, such as a drive colon or a .. that stops at
 * the root; the refused names follow, grouped by the ground of refusal. Each row runs as a test of
 * its own.
 */
#include "textfile/file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace nodebell {
namespace {

struct NameCase {
  // Ends the test's full name, so it must be unique in the table and hold only letters, digits and
  // underscores, as GoogleTest requires.
  const char* name;
  // A std::string, so that a NUL can stand inside the name. The Nul row gives its length, 3,
  // because without it the text would end after the a and pass.
  std::string fileName;
  bool refused;
};

class IsBadFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(IsBadFileNameTest, RefusesOnlyTheListedForms) {
  const NameCase& c = GetParam();
  EXPECT_EQ(IsBadFileName(c.fileName), c.refused) << "\"" << c.fileName << "\"";
}

// In C::x the colon at index 1 follows a letter and passes; the one at index 2 brings the refusal.
// In \a\..\b the depth goes 1, 0, 1, so the name passes.
const NameCase kNameCases[] = {
    // Names that pass.
    {"DosPathWithDrive", "C:\\TRIBBS\\NODE1\\node.dat", false},
    {"RelativeSlashPath", "node1/tribbs.sys", false},
    {"ParentOfARelativeName", "..\\x", false},
    {"RootedPosixPath", "/srv/bbs/node1/node.dat", false},
    {"CommandLineWord", "NODE1.CFG", false},
    {"SingleLetter", "a", false},
    {"CurrentDirectoryComponent", ".\\x", false},
    {"DotComponentsInside", "a\\.\\b\\..\\c", false},
    {"RelativeNameClimbsTwice", "a\\..\\..\\b", false},
    {"RootedNameClimbsBackToTheRoot", "\\a\\..\\b", false},
    {"RootedDotAtTheRoot", "\\.\\x", false},
    {"DriveOnly", "C:", false},
    {"DriveRelative", "C:x.cfg", false},
    {"LowerCaseDrive", "c:\\bbs\\node.dat", false},
    {"DriveRoot", "C:\\", false},
    {"TrailingSeparator", "dir\\", false},
    {"DoubledSeparator", "dir\\\\x", false},
    {"TrailingDot", "x.", false},
    {"BlankInName", "my file.txt", false},
    {"HighBytes", "\x80\xE9t\xE9.txt", false},
    {"DeleteByte", "a\x7F", false},
    {"OtherPunctuation", "a-b_c~d!e@f#g$h%i&j'k(l)m{n}o^p`q.x", false},
    {"DotsInDifferentComponents", "a.b\\c.d/e.f", false},
    // Bytes below 20h.
    {"Nul", std::string("a\0b", 3), true},
    {"Tab", "a\tb", true},
    {"Cr", "node.cfg\r", true},
    {"Lf", "\nx", true},
    {"Escape", "\x1B[2J", true},
    {"UnitSeparator", "a\x1F", true},
    {"ByteOne", "\x01", true},
    // Wildcards and the refused characters.
    {"Star", "*.cfg", true},
    {"Question", "node?.cfg", true},
    {"Quote", "\"a\"", true},
    {"Plus", "a+b", true},
    {"Comma", "a,b", true},
    {"Semicolon", "a;b", true},
    {"Less", "a<b", true},
    {"Equals", "a=b", true},
    {"Greater", "a>b", true},
    {"OpenBracket", "a[b", true},
    {"CloseBracket", "a]b", true},
    {"Bar", "a|b", true},
    {"RefusedCharacterInDirectory", "C:\\BB+S\\node.dat", true},
    // Colons.
    {"ColonInside", "ab:c", true},
    {"ColonInsideAPath", "dir\\a:b", true},
    {"ColonAfterDigit", "1:x", true},
    {"LeadingColon", ":x", true},
    {"ColonAfterTwoLetters", "CC:x", true},
    {"SecondColonAfterDrive", "C::x", true},
    {"ColonLaterInPath", "C:\\a:b", true},
    {"ColonAtTheEnd", "node:", true},
    // Dots.
    {"SecondDotInAComponent", "a.b.c", true},
    {"SecondDotInADirectory", "dir.x.y\\a", true},
    {"LeadingDot", ".profile", true},
    {"LeadingDotInADirectory", "dir\\.hidden\\x", true},
    {"ThreeDots", "...", true},
    {"ThreeDotsInAPath", "a\\...\\b", true},
    {"ParentAboveTheRoot", "\\..\\x", true},
    {"ParentAboveTheSlashRoot", "/..", true},
    {"ParentAboveTheDriveRoot", "C:\\..\\x", true},
    {"ClimbsPastTheRootLater", "\\a\\..\\..\\x", true},
};

// Names each test after its row, so that a failure reads
// Table/IsBadFileNameTest.RefusesOnlyTheListedForms/Nul instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(Table, IsBadFileNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nodebell
