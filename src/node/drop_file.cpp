/*
 * Reads the drop file item by item on the main channel, since the names are reached only by
 * passing the items before them, and publishes the same positions as kDropFileLayout for other
 * code.
 */
#include "node/drop_file.h"

#include "textfile/file_channels.h"
#include "textfile/text_reader.h"

namespace nodebell {
namespace {

// Nineteen items: item 2 the caller name, item 19 the second name, items 4,
// 12 and 14 integer items.
constexpr int kItems = 19;
constexpr int kCallerNameItem = 2;
constexpr int kSecondNameItem = 19;

constexpr bool IsIntegerItem(int item) { return item == 4 || item == 12 || item == 14; }

}  // namespace

const DropFileLayout kDropFileLayout{kItems, kCallerNameItem, kSecondNameItem};

CallerNames ReadDropFile(FileChannels& channels, std::string_view dropPath) {
  OpenTextFile(channels, dropPath, kMainChannel);
  CallerNames names;
  Text line;
  for (int item = 1; item <= kItems; ++item) {
    if (IsIntegerItem(item)) {
      // The number is dropped; the read matters because it moves the channel on to item 5, 13 or
      // 15.
      ReadIntegerItem(channels, kMainChannel);
      continue;
    }
    ReadTextLineInto(channels, kMainChannel, line);
    if (item == kCallerNameItem) names.callerName = line;
    if (item == kSecondNameItem) names.secondName = line;
  }
  channels.CloseChannel(kMainChannel);
  return names;
}

}  // namespace nodebell
