// For tests: a test run once at each processor level of the build
// (textfile/scan_level.h).
//
// A suite derived from AtEachScanLevel and instantiated with
// INSTANTIATE_AT_EACH_SCAN_LEVEL (or INSTANTIATE_AT_EACH_SCANNING_LEVEL, for
// the levels that have a block scan) runs each of its tests once for each
// level, named after it (Level/Suite.Test/AVX2). Where this processor does
// not run a level, its tests are skipped with a message that names the
// level, and count as not run.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "textfile/scan_level.h"

namespace nodebell {

// A level in a test's messages: its name.
inline void PrintTo(const ScanLevel* level, std::ostream* out) { *out << level->name; }

}  // namespace nodebell

namespace nodebell::testing {

class AtEachScanLevel : public ::testing::TestWithParam<const ScanLevel*> {
 protected:
  void SetUp() override {
    if (!Level().runsHere()) {
      GTEST_SKIP() << "the " << Level().name << " level: not on this processor, not run";
    }
  }
  const ScanLevel& Level() const { return *GetParam(); }
};

inline std::vector<const ScanLevel*> ScanLevelsOfThisBuild(bool withScanOnly) {
  std::vector<const ScanLevel*> levels;
  for (const ScanLevel& level : ScanLevels()) {
    if (!withScanOnly || level.scan != nullptr) levels.push_back(&level);
  }
  return levels;
}

inline std::string ScanLevelName(const ::testing::TestParamInfo<const ScanLevel*>& info) {
  return std::string(info.param->name);
}

}  // namespace nodebell::testing

#define INSTANTIATE_AT_EACH_SCAN_LEVEL(suite)                                                      \
  INSTANTIATE_TEST_SUITE_P(Level, suite,                                                           \
                           ::testing::ValuesIn(::nodebell::testing::ScanLevelsOfThisBuild(false)), \
                           ::nodebell::testing::ScanLevelName)

// A build whose processor has no block scan has no such tests.
#define INSTANTIATE_AT_EACH_SCANNING_LEVEL(suite)                                                 \
  GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(suite);                                           \
  INSTANTIATE_TEST_SUITE_P(Level, suite,                                                          \
                           ::testing::ValuesIn(::nodebell::testing::ScanLevelsOfThisBuild(true)), \
                           ::nodebell::testing::ScanLevelName)
