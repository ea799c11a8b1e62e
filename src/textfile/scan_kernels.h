// The kernels of each instruction set, for the dispatch (scan_levels_*.cpp)
// alone. A build defines those of the processor it builds for; each runs
// only where the level it belongs to runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textfile/scan_level.h"

namespace nodebell {

// kernels_avx512.cpp: 64 bytes a step with AVX-512BW and VBMI.
ScanResult ScanBlockAvx512(const ScanJob& job);
// kernels_avx2.cpp: 32 bytes a step.
ScanResult ScanBlockAvx2(const ScanJob& job);
void MarkControlsAvx2(const std::uint8_t* data, std::size_t first, std::size_t last,
                      std::uint64_t* marks);
// kernels_sse2.cpp: 16 bytes a step, marks only.
void MarkControlsSse2(const std::uint8_t* data, std::size_t first, std::size_t last,
                      std::uint64_t* marks);
// kernels_neon.cpp: 16 bytes a step with Advanced SIMD.
ScanResult ScanBlockNeon(const ScanJob& job);
void MarkControlsNeon(const std::uint8_t* data, std::size_t first, std::size_t last,
                      std::uint64_t* marks);
// kernels_portable.cpp: eight bytes a step in a 64-bit word, marks only.
void MarkControlsPortable(const std::uint8_t* data, std::size_t first, std::size_t last,
                          std::uint64_t* marks);

}  // namespace nodebell
