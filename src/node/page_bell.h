// The node record update: the only change Nodebell makes outside its screen.
//
// The node file is opened in place (never replaced), its first 256 bytes read
// into the record image (zero past a short file), the page-bell flag stored
// low byte first, and the result written back: the whole image when the file
// was shorter than 256 bytes, so that it grows to exactly 256; only the two
// flag bytes when it already held 256 or more, so that whatever the BBS wrote
// elsewhere in the record meanwhile is kept. Bytes from 256 on are never read
// or changed, and the file is never shortened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "node_record.h"

namespace nodebell {

class FileChannels;
class Screen;

// 1 when `word` folds to "ON", 0 for every other word.
std::int16_t FlagFromSwitchWord(std::string_view word);

// Updates the page-bell flag of the node file to `flag` on channel 1 and
// returns with every file closed. A failure before the write leaves the file
// as it was.
void UpdatePageBell(FileChannels& channels, std::string_view nodePath, std::int16_t flag);

// The node file as the update would find it.
struct NodeFileView {
  bool exists = false;   // false: the update would create it
  std::size_t held = 0;  // bytes of the record the file holds, up to 256
  NodeRecord record{};   // those bytes, zero past them
};

// Foresees UpdatePageBell without writing or creating anything: the same
// refusal of the name, the host asked (without opening) whether the open for
// reading and writing, or the creation of a missing file, would be allowed,
// and the record read through the file opened for reading only, on channel 1,
// which is closed again. Raises the error the update would raise wherever the
// host can tell it beforehand; a full disk or directory, or a write or close
// that fails, it cannot.
NodeFileView InspectNodeFile(FileChannels& channels, std::string_view nodePath);

// The switch-mode action: the switch line, then the update.
void RunSwitchMode(Screen& screen, FileChannels& channels, std::string_view word,
                   std::string_view nodePath);

}  // namespace nodebell
