// The drop file: the BBS's description of the caller on line.
//
// Nineteen items are read in a fixed order: whole lines, except items 4, 12
// and 14, which are integer items. Item 2 is the caller name and item 19 the
// second name, both kept exactly as read; nothing after item 19 is read.
#pragma once

#include <string_view>

#include "node/caller_names.h"

namespace nodebell {

class FileChannels;

// Opens the drop file on channel 1, performs the 19 reads and closes channel
// 1 again; every other channel stays as it was.
CallerNames ReadDropFile(FileChannels& channels, std::string_view dropPath);

}  // namespace nodebell
