#include "textfile/processor_features.h"

#include <gtest/gtest.h>

namespace nodebell {
namespace {

// The compiler's own detection is the reference: the run does without it
// only for what it costs at start-up.
TEST(ProcessorFeatures, BothWaysAgreeWithTheCompilersDetection) {
  ProcessorFeatures want;
  want.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
              __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  want.avx512Bytes = want.avx2 && __builtin_cpu_supports("avx512f") &&
                     __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  for (const ProcessorFeatures& got : {FeaturesOfThisProcessor(), AskTheProcessor()}) {
    EXPECT_EQ(got.avx2, want.avx2);
    EXPECT_EQ(got.avx512Bytes, want.avx512Bytes);
  }
}

}  // namespace
}  // namespace nodebell
