// Node files for the tests of the node record update: recognisable bytes,
// and what an update makes of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "node/node_record.h"

namespace nodebell::testing {

// A node file of `size` bytes that no two neighbouring offsets share, with
// the flag bytes 01 01 where the file reaches them.
inline std::string NodeBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  if (size > kPageBellOffset) bytes[kPageBellOffset] = '\x01';
  if (size > kPageBellOffset + 1) bytes[kPageBellOffset + 1] = '\x01';
  return bytes;
}

// The node file after an update with nobody else writing: made up to 256
// bytes with zeros, never shortened, the flag bytes 01 00 or 00 00.
inline std::string AfterUpdate(const std::optional<std::string>& before, std::int16_t flag) {
  std::string after = before.value_or(std::string());
  if (after.size() < kNodeRecordSize) after.resize(kNodeRecordSize, '\0');
  after[kPageBellOffset] = flag == 1 ? '\x01' : '\x00';
  after[kPageBellOffset + 1] = '\x00';
  return after;
}

}  // namespace nodebell::testing
