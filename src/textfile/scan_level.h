// The processor variants of a block's bulk work: the block scan
// (block_scan.h) and the marks of its control bytes (byte_source.h).
//
// Each instruction set has a source of its own (kernels_avx512.cpp,
// kernels_avx2.cpp, kernels_sse2.cpp, kernels_neon.cpp, and
// kernels_portable.cpp for every processor), compiled for it; the build
// takes those of the processor it builds for, and one dispatch source per
// processor family (scan_levels_*.cpp) lists them as levels, widest first.
// A run takes the widest level its processor runs, found once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "textfile/block_scan.h"

namespace nodebell {

// What a kernel of the block scan is given: ScanBlock's arguments, with the
// longest line as a count of whole words without a line end.
struct ScanJob {
  const std::uint8_t* data;
  std::size_t from;
  std::size_t count;
  // A line with this many whole words without a control byte is too long.
  std::size_t longRun;
  KeyBytes keys;
  ScanOutput output;
};

struct ScanLevel {
  // The name the tests and the benchmarks give it.
  std::string_view name;
  // Whether this processor runs it.
  bool (*runsHere)();
  // The block scan, or null where the level has none: the bulk reading then
  // takes the plain lines one by one, by the marks.
  ScanResult (*scan)(const ScanJob& job);
  // Marks the control bytes of the whole 64-byte words [first, last) of
  // `data`: bit i of marks[w] is set when byte 64 w + i is 00h-1Ah.
  void (*mark)(const std::uint8_t* data, std::size_t first, std::size_t last, std::uint64_t* marks);
};

// The levels of this build, widest first; the last one runs anywhere.
std::span<const ScanLevel> ScanLevels();

// The widest level this processor runs.
const ScanLevel& BestScanLevel();

}  // namespace nodebell
