// The levels of a 64-bit ARM processor: NEON, which every one has, and the
// portable marks, which only the tests and the benchmarks take there.
#include "textfile/scan_kernels.h"

namespace nodebell {
namespace {

bool Always() { return true; }

constexpr ScanLevel kLevels[] = {
    {"NEON", &Always, &ScanBlockNeon, &MarkControlsNeon},
    {"portable", &Always, nullptr, &MarkControlsPortable},
};

}  // namespace

std::span<const ScanLevel> ScanLevels() { return kLevels; }

}  // namespace nodebell
