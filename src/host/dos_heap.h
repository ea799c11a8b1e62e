// The heap of the DOS edition's operator new (dos_runtime.cpp), over the
// memory between the program's data and its stack; pure, so that the normal
// build tests it (dos_heap_test.cpp).
//
// A list of blocks in address order, each with a header of its size; free
// blocks are linked and merged with a free neighbour when released, so
// that a text that grows and shrinks again leaves no holes behind. Every
// block is 8-aligned, which is all a real-mode program's objects need:
// there are no pages to keep a block within, so a request for more
// alignment gets 8.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nodebell {

class DosHeap {
 public:
  // Takes the bytes from `start` to `end`, whatever lies there.
  DosHeap(void* start, void* end);
  DosHeap(const DosHeap&) = delete;
  DosHeap& operator=(const DosHeap&) = delete;

  // The payload of a new block of at least `bytes`, 8-aligned; null when no
  // free block holds it (the heap is never more than a segment).
  void* Allocate(std::size_t bytes);
  // Gives a block of Allocate back; null does nothing.
  void Release(void* payload);

  // The bytes of the free blocks, their headers included, and the largest.
  std::size_t FreeBytes() const;
  std::size_t LargestFree() const;

 private:
  struct FreeBlock {
    std::size_t size;  // with its header
    FreeBlock* next;
  };
  static constexpr std::size_t kHeader = 8;  // the size, and the payload kept 8-aligned
  static constexpr std::size_t kSmallest =
      sizeof(FreeBlock) < kHeader + 8 ? kHeader + 8 : sizeof(FreeBlock);

  FreeBlock* free_ = nullptr;
};

// 64-bit unsigned division by shifts and subtraction alone, for the
// compiler's helpers on a 32-bit processor (__udivdi3 and its kin), where a
// division written with '/' would call itself.
constexpr std::uint64_t DivideUnsigned(std::uint64_t dividend, std::uint64_t divisor,
                                       std::uint64_t* remainder = nullptr) {
  std::uint64_t quotient = 0;
  std::uint64_t rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = (rest << 1) | ((dividend >> bit) & 1);
    if (rest >= divisor) {
      rest -= divisor;
      quotient |= std::uint64_t{1} << bit;
    }
  }
  if (remainder != nullptr) *remainder = rest;
  return quotient;
}

}  // namespace nodebell
