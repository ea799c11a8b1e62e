// The one level of a processor without a vector kernel of its own: the
// portable marks, and no block scan.
#include "textfile/scan_kernels.h"

namespace nodebell {
namespace {

bool Always() { return true; }

constexpr ScanLevel kLevels[] = {
    {"portable", &Always, nullptr, &MarkControlsPortable},
};

}  // namespace

std::span<const ScanLevel> ScanLevels() { return kLevels; }

}  // namespace nodebell
