// The node record update: the only change Nodebell makes outside its screen.
//
// The node file is opened in place (never replaced), its first 256 bytes read
// into the record image (zero past a short file), the page-bell flag stored
// low byte first, and the result written back: the whole image when the file
// was shorter than 256 bytes, so that it grows to exactly 256; only the two
// flag bytes when it already held 256 or more, so that whatever the BBS wrote
// elsewhere in the record meanwhile is kept. Bytes from 256 on are never read
// or changed, and the file is never shortened.
//
// The run's last step is a seam with two sides over one decision of the
// open (the refusals, 70 or 75, the errors of the create): updating, which
// opens, creates and writes, and inspecting, which asks the host what the
// same open would meet and reads the record without writing anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "node/node_record.h"

namespace nodebell {

class FileChannels;

// The switch word of switch mode, in any letter case: ON turns the bell on,
// OFF and every other word turn it off.
enum class SwitchWord { kOn, kOff, kOther };
SwitchWord ReadSwitchWord(std::string_view word);

// 1 when `word` reads as ON, 0 for every other word.
std::int16_t FlagFromSwitchWord(std::string_view word);

// The node-file step of a run: sets the page-bell flag of the node file to
// `flag`, or says what doing so would meet, and returns with every file
// closed. Raises the error that ends the run there.
class NodeFileStep {
 public:
  virtual void SetPageBell(FileChannels& channels, std::string_view nodePath,
                           std::int16_t flag) = 0;

 protected:
  ~NodeFileStep() = default;
};

// Updates the page-bell flag of the node file to `flag` on channel 1 and
// returns with every file closed. A failure before the write leaves the file
// as it was.
void UpdatePageBell(FileChannels& channels, std::string_view nodePath, std::int16_t flag);

class UpdatingNodeFile final : public NodeFileStep {
 public:
  void SetPageBell(FileChannels& channels, std::string_view nodePath, std::int16_t flag) override;
};

// The node file as the update would find it.
struct NodeFileView {
  bool exists = false;   // false: the update would create it
  std::size_t held = 0;  // bytes of the record the file holds, up to 256
  NodeRecord record{};   // those bytes, zero past them
};

// Foresees UpdatePageBell without writing or creating anything: the same refusal
// of the name, the same decision of the open taken on what the host says
// (without opening) the open for reading and writing, the creation of a
// missing file and the open after it would meet, and the record read through
// the file opened for reading only, on channel 1, which is closed again.
// Raises the error the update would raise wherever the host can tell it
// beforehand; a full disk or directory, or a write or close that fails, it
// cannot.
NodeFileView InspectNodeFile(FileChannels& channels, std::string_view nodePath);

class InspectingNodeFile final : public NodeFileStep {
 public:
  void SetPageBell(FileChannels& channels, std::string_view nodePath, std::int16_t flag) override;
  // What the last inspection found.
  const NodeFileView& view() const { return view_; }

 private:
  NodeFileView view_;
};

}  // namespace nodebell
