// The node record: bytes 0 to 255 of the BBS's node file.
//
// Nodebell knows one field of it, the page-bell flag, a signed 16-bit
// little-endian integer at byte offset 115 (1 on, 0 off). The other 254 bytes
// belong to the BBS and are carried through untouched.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace nodebell {

inline constexpr std::size_t kNodeRecordSize = 256;
inline constexpr std::size_t kPageBellOffset = 115;

// "bytes 115-116": the field's place, as the help and the check name it.
// Built piece by piece: GCC 12 at -O3 for 32-bit ARM takes the chain of
// operator+ on temporaries for an overlapping copy (-Wrestrict) and stops a
// build that holds warnings as errors.
inline std::string PageBellPlace() {
  std::string place = "bytes ";
  place += std::to_string(kPageBellOffset);
  place += '-';
  place += std::to_string(kPageBellOffset + 1);
  return place;
}

using NodeRecord = std::array<std::uint8_t, kNodeRecordSize>;

// Stores `flag` into the page-bell field, low byte first.
inline void StorePageBell(NodeRecord& record, std::int16_t flag) {
  const auto bits = static_cast<std::uint16_t>(flag);
  record[kPageBellOffset] = static_cast<std::uint8_t>(bits & 0xFF);
  record[kPageBellOffset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

}  // namespace nodebell
