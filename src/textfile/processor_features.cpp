#include "textfile/processor_features.h"

#include <cpuid.h>

// The C library's header is written for C (its functions return _Bool,
// which GCC's C++ takes and clang's does not): clang asks the processor.
#if __has_include(<sys/platform/x86.h>) && !defined(__clang__)
#include <sys/platform/x86.h>
#define NODEBELL_LIBC_CPU_FEATURES 1
#endif

namespace nodebell {

ProcessorFeatures AskTheProcessor() {
  ProcessorFeatures features;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid_max(0, nullptr) < 7) return features;
  __cpuid(1, a, b, c, d);
  if ((c & bit_OSXSAVE) == 0) return features;
  const bool popcnt = (c & bit_POPCNT) != 0;
  // The register states the operating system keeps: SSE and AVX (bits 1
  // and 2), AVX-512's masks and upper registers (bits 5 to 7).
  unsigned low = 0, high = 0;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  __cpuid_count(7, 0, a, b, c, d);
  features.avx2 = (low & 0x06) == 0x06 && (b & bit_AVX2) != 0 && (b & bit_BMI) != 0 &&
                  (b & bit_BMI2) != 0 && popcnt;
  features.avx512Bytes = features.avx2 && (low & 0xE0) == 0xE0 && (b & bit_AVX512F) != 0 &&
                         (b & bit_AVX512BW) != 0 && (c & bit_AVX512VBMI) != 0;
  return features;
}

const ProcessorFeatures& FeaturesOfThisProcessor() {
  static const ProcessorFeatures features = [] {
#if defined(NODEBELL_LIBC_CPU_FEATURES)
    ProcessorFeatures found;
    found.avx2 = CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1) && CPU_FEATURE_ACTIVE(BMI2) &&
                 CPU_FEATURE_ACTIVE(POPCNT);
    found.avx512Bytes = found.avx2 && CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) &&
                        CPU_FEATURE_ACTIVE(AVX512_VBMI);
    return found;
#else
    return AskTheProcessor();
#endif
  }();
  return features;
}

}  // namespace nodebell
