// The levels of an x86-64 processor: AVX-512 and AVX2 where it has them,
// SSE2, which every one has, and the portable marks, which only the tests
// and the benchmarks take here.
#include "textfile/processor_features.h"
#include "textfile/scan_kernels.h"

namespace nodebell {
namespace {

bool HasAvx512() { return FeaturesOfThisProcessor().avx512Bytes; }
bool HasAvx2() { return FeaturesOfThisProcessor().avx2; }
bool Always() { return true; }

// The 64-byte scan leaves the marks, and the lines where other control
// bytes are, to the 32-byte kernels.
constexpr ScanLevel kLevels[] = {
    {"AVX512", &HasAvx512, &ScanBlockAvx512, &MarkControlsAvx2},
    {"AVX2", &HasAvx2, &ScanBlockAvx2, &MarkControlsAvx2},
    {"SSE2", &Always, nullptr, &MarkControlsSse2},
    {"portable", &Always, nullptr, &MarkControlsPortable},
};

}  // namespace

std::span<const ScanLevel> ScanLevels() { return kLevels; }

}  // namespace nodebell
