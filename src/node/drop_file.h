// The drop file: the BBS's description of the caller on line.
//
// Data model: a fixed number of items read in order, one a line, each a
// whole line except the integer items (a number field each). Two of the
// text items are the caller's names, kept exactly as read; nothing after the
// last item is read. The layout below is the one place that says which
// items there are: the run reads by it and the check names the items and
// counts the lines by it.
#pragma once

#include <string_view>

#include "node/caller_names.h"

namespace nodebell {

class FileChannels;

struct DropFileLayout {
  int items;           // read in order, from item 1
  int callerNameItem;  // CallerNames::callerName
  int secondNameItem;  // CallerNames::secondName
};

// The layout of the drop file, as drop_file.cpp defines it.
extern const DropFileLayout kDropFileLayout;

// Opens the drop file on channel 1, performs the layout's reads and closes
// channel 1 again; every other channel stays as it was.
CallerNames ReadDropFile(FileChannels& channels, std::string_view dropPath);

}  // namespace nodebell
