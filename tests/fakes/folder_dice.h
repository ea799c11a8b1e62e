// For tests: the dice of the generated BBS folders, and the texts of a
// folder that the agreement tests share (the dry run's against the run, the
// DOS program's against the Linux program's): the mistakes a sysop makes in
// the configuration file, the drop file, the caller list and the node file.
//
// Each text takes its numbers from the one stream in a fixed order, so a
// seed names one set of folders; a change to the order here changes every
// generated folder of both tests.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fakes/drop_file_text.h"

namespace nodebell::testing {

class FolderDice {
 public:
  explicit FolderDice(unsigned seed) : random_(seed) {}

  int Below(std::size_t n) { return static_cast<int>(random_() % n); }
  bool Chance(int oneIn) { return Below(static_cast<std::size_t>(oneIn)) == 0; }
  template <typename T>
  T Pick(std::initializer_list<T> choices) {
    return *(choices.begin() + Below(choices.size()));
  }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Below(choices.size()));
  }
  std::string Pick(const std::vector<std::string>& choices) {
    return choices[Below(choices.size())];
  }

  // The configuration file, its node directory one of `directories`: the
  // lines with their mistakes, now and then in UTF-16 or cut short.
  std::string ConfigurationText(std::initializer_list<const char*> directories) {
    std::vector<std::string> lines = {Pick({"Node 1", "", "\xEF\xBB\xBFNode 1"}), "x",
                                      Pick(directories),
                                      Pick({"YES", "yes", "YES ", "\tYES", "NO", "", "Y", "ON"})};
    const int windows = Below(4);
    for (int i = 0; i < windows; ++i) {
      lines.push_back(Pick({"2200-0700", "0800-1700", "22:00-07:00", "0800-1700  ", "0000-0000", "",
                            "abc", "1300-1700", "8-17", "0000-2400", "0800-1200", "0800-1.5%",
                            "2400-0000", "22:00-06:00"}));
    }
    std::string text = Text(lines, Below(8) == 0 ? 4 : 0);
    if (Chance(40)) text = Utf16(text);
    if (Chance(6)) text.resize(Below(12));  // cut short anywhere
    return text;
  }

  // The drop file, or none: names with blanks, tabs, letter case and a byte
  // of code page 437, now and then cut short, without CRs or with a bad
  // number.
  std::optional<std::string> DropFile() {
    if (Chance(12)) return std::nullopt;
    const std::vector<std::string> names = {
        "John Q Public",  "Cool Caller",  "Jane Caller", "",
        "  jane caller ", "Jane\tCaller", "Sysop",       "Andr\x82"};
    std::string drop = DropFileText(Pick(names), Pick(names));
    if (Chance(10)) drop.resize(Below(drop.size()));
    if (Chance(12)) Erase(drop, '\r');
    if (Chance(15))
      drop.replace(drop.find("12\r\n") == std::string::npos ? 0 : drop.find("12\r\n"), 2,
                   Pick({"40000", "12 x", "12,7"}));
    return drop;
  }

  // The caller list, or none: up to four entries, near matches among them,
  // now and then without CRs or in UTF-16.
  std::optional<std::string> CallerList() {
    if (Chance(12)) return std::nullopt;
    std::vector<std::string> entries;
    const int count = Below(5);
    for (int i = 0; i < count; ++i) {
      entries.push_back(
          Pick({"Sysop", "Cool Caller", "Jane  Caller", "Jane\tCaller", "   ", "", "JOHN Q PUBLIC",
                "John Q Public\n", "\xEF\xBB\xBFJane Caller", "Other", "andr\xC3\xA9",
                "\x1A"
                "Sysop"}));
    }
    std::string list = Text(entries, Below(6) == 0 ? 2 : 0);
    if (Chance(8)) Erase(list, '\r');
    if (Chance(15)) list = Utf16(list);
    return list;
  }

  // The state of the node file, 0 to 5 (0: none), and its record for a
  // state other than 0: empty, short, whole or longer, the bell now and
  // then on.
  int NodeFileState() { return Below(6); }
  std::string NodeRecord(int state) {
    std::string record(state == 1 ? 0 : state == 2 ? 100 : state == 3 ? 256 : 300, '\0');
    if (record.size() > 116 && Chance(2)) record[115] = 1;
    return record;
  }

 private:
  // The text in UTF-16, little-endian, with its byte-order mark or without.
  std::string Utf16(const std::string& text) {
    std::string bytes = Chance(2) ? std::string("\xFF\xFE") : std::string();
    for (const char c : text) {
      bytes.push_back(c);
      bytes.push_back('\0');
    }
    return bytes;
  }
  static void Erase(std::string& text, char c) {
    for (std::size_t at; (at = text.find(c)) != std::string::npos;) text.erase(at, 1);
  }
  // The lines with CR LF ends; `bareLast` 2 or more leaves the last line end
  // off, 4 ends the last line with LF alone.
  static std::string Text(const std::vector<std::string>& lines, int bareLast) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      text += lines[i];
      if (i + 1 < lines.size() || bareLast == 0) {
        text += "\r\n";
      } else if (bareLast == 4) {
        text += "\n";
      }
    }
    return text;
  }

  std::mt19937 random_;
};

}  // namespace nodebell::testing
