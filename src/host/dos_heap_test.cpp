/*
 * Exercises DosHeap over a 4096-byte array, and DivideUnsigned against the compiler's own
 * division. The fixture gives each heap test a fresh heap. Overlap is detected by filling blocks
 * with known bytes and reading them back later, and lost or unmerged memory by comparing the free
 * figures with those taken at the start.
 */
#include "host/dos_heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace nodebell {
namespace {

class DosHeapTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kBytes = 4096;
  alignas(8) std::uint8_t memory_[kBytes];
  // Declared after memory_ because the constructor writes the first free block into that array.
  DosHeap heap_{memory_, memory_ + kBytes};
};

TEST_F(DosHeapTest, BlocksAreAlignedApartAndWithinTheMemory) {
  std::vector<std::uint8_t*> blocks;
  for (std::size_t bytes : {1u, 7u, 8u, 9u, 100u, 0u}) {
    auto* block = static_cast<std::uint8_t*>(heap_.Allocate(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
    EXPECT_GE(block, memory_);
    EXPECT_LE(block + bytes, memory_ + kBytes);
    std::fill(block, block + bytes, static_cast<std::uint8_t>(bytes));
    blocks.push_back(block);
  }
  // No block overlaps another: each still holds what was written into it.
  const std::size_t sizes[] = {1, 7, 8, 9, 100, 0};
  // `sizes` repeats the order of the allocations above, as each block was filled with its own
  // size.
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (std::size_t j = 0; j < sizes[i]; ++j) EXPECT_EQ(blocks[i][j], sizes[i]);
  }
}

TEST_F(DosHeapTest, WhatIsReleasedIsMergedSoThatTheWholeHeapIsFreeAgain) {
  const std::size_t whole = heap_.FreeBytes();
  EXPECT_EQ(heap_.LargestFree(), whole);
  void* a = heap_.Allocate(100);
  void* b = heap_.Allocate(200);
  void* c = heap_.Allocate(300);
  // Released in every order of neighbours: after, before, between.
  heap_.Release(b);
  heap_.Release(a);
  // c lies between the 320 bytes already merged from a and b and the untouched 3464 at the end, so
  // its 312 bytes must join on both sides to restore 4096.
  heap_.Release(c);
  EXPECT_EQ(heap_.FreeBytes(), whole);
  EXPECT_EQ(heap_.LargestFree(), whole);
  heap_.Release(nullptr);
  EXPECT_EQ(heap_.FreeBytes(), whole);
}

TEST_F(DosHeapTest, AGrowingTextLeavesNoHolesBehind) {
  // As a string grows: the new block, then the old one released.
  const std::size_t whole = heap_.FreeBytes();
  void* text = heap_.Allocate(16);
  void* other = heap_.Allocate(24);  // something kept meanwhile
  for (std::size_t size = 32; size <= 1024; size *= 2) {
    void* grown = heap_.Allocate(size);
    ASSERT_NE(grown, nullptr) << size;
    heap_.Release(text);
    text = grown;
  }
  heap_.Release(text);
  heap_.Release(other);
  // The largest block is compared, not the sum: free bytes scattered in holes would add up to the
  // same total.
  EXPECT_EQ(heap_.LargestFree(), whole);
}

TEST_F(DosHeapTest, ARequestThatNoFreeBlockHoldsGivesNull) {
  // With its header this needs 4104 bytes, more than the whole heap.
  EXPECT_EQ(heap_.Allocate(kBytes), nullptr);
  EXPECT_EQ(heap_.Allocate(0x10000), nullptr);
  // Takes 4040 bytes with the header and leaves 56, too few for the 72 that a request for 64
  // needs.
  void* most = heap_.Allocate(kBytes - 64);
  ASSERT_NE(most, nullptr);
  EXPECT_EQ(heap_.Allocate(64), nullptr);
  heap_.Release(most);
  EXPECT_NE(heap_.Allocate(kBytes - 64), nullptr);
}

TEST_F(DosHeapTest, RandomAllocationsAndReleasesKeepEveryBlockWhole) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(20270102);
  struct Held {
    std::uint8_t* block;
    std::size_t size;
    std::uint8_t mark;
  };
  std::vector<Held> held;
  const std::size_t whole = heap_.FreeBytes();
  for (int step = 0; step < 5000; ++step) {
    // About two steps in three allocate, so the heap tends to fill up; a null is then an expected
    // answer and the step is skipped.
    if (held.empty() || random() % 3 != 0) {
      const std::size_t size = random() % 300;
      auto* block = static_cast<std::uint8_t*>(heap_.Allocate(size));
      if (block == nullptr) continue;
      const auto mark = static_cast<std::uint8_t>(step);
      std::fill(block, block + size, mark);
      held.push_back({block, size, mark});
    } else {
      const std::size_t at = random() % held.size();
      // The mark is checked just before release, so damage done by any step since the block was
      // filled shows here.
      for (std::size_t i = 0; i < held[at].size; ++i) ASSERT_EQ(held[at].block[i], held[at].mark);
      heap_.Release(held[at].block);
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  for (const Held& h : held) heap_.Release(h.block);
  EXPECT_EQ(heap_.LargestFree(), whole);
}

// The cases include a dividend below its divisor, equal operands, and dividends with the top bit
// set, which use the full 64 steps.
TEST(DosDivision, GivesTheQuotientAndTheRemainder) {
  const struct {
    std::uint64_t dividend, divisor;
  } cases[] = {
      {0, 1},
      {1, 1},
      {10, 3},
      {0xFFFFFFFFFFFFFFFFu, 1},
      {0xFFFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu},
      {0xFFFFFFFFFFFFFFFFu, 10},
      {1ull << 63, 3},
      {123456789012345678ull, 1000000007ull},
      {5, 7},
  };
  for (const auto& c : cases) {
    std::uint64_t rest = 0;
    EXPECT_EQ(DivideUnsigned(c.dividend, c.divisor, &rest), c.dividend / c.divisor);
    EXPECT_EQ(rest, c.dividend % c.divisor);
  }
}

}  // namespace
}  // namespace nodebell
