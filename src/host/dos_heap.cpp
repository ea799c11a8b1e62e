/*
 * Hands out memory first-fit from a single list of free blocks kept in address order. The list
 * lives inside the free memory itself: each block begins with its size, and a free one also holds
 * the link to the next. Allocate unlinks a block or splits off its front; Release finds the
 * block's place by address and joins it to the free neighbours it touches.
 */
#include "host/dos_heap.h"

namespace nodebell {

DosHeap::DosHeap(void* start, void* end) {
  const auto first = (reinterpret_cast<std::uintptr_t>(start) + 7) & ~std::uintptr_t{7};
  const auto last = reinterpret_cast<std::uintptr_t>(end) & ~std::uintptr_t{7};
  // A range too small for one block leaves the list empty, and Allocate then gives null.
  if (last < first + kSmallest) return;
  free_ = reinterpret_cast<FreeBlock*>(first);
  free_->size = last - first;
  free_->next = nullptr;
}

void* DosHeap::Allocate(std::size_t bytes) {
  if (bytes > 0xFFFF) return nullptr;
  // Header added, then rounded up to 8: 100 bytes need 112. A request for 0 still takes kSmallest,
  // 16, so that the block can hold a FreeBlock once released.
  std::size_t needed = (bytes + kHeader + 7) & ~std::size_t{7};
  if (needed < kSmallest) needed = kSmallest;
  for (FreeBlock** link = &free_; *link != nullptr; link = &(*link)->next) {
    FreeBlock* block = *link;
    if (block->size < needed) continue;
    // A remainder too small to be a block goes along with this one; its size still counts those
    // bytes, so Release brings them back.
    if (block->size - needed >= kSmallest) {
      // The front is taken; the rest stays free in its place.
      auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<char*>(block) + needed);
      rest->size = block->size - needed;
      rest->next = block->next;
      *link = rest;
      block->size = needed;
    } else {
      *link = block->next;
    }
    return reinterpret_cast<char*>(block) + kHeader;
  }
  return nullptr;
}

void DosHeap::Release(void* payload) {
  if (payload == nullptr) return;
  auto* block = reinterpret_cast<FreeBlock*>(static_cast<char*>(payload) - kHeader);
  FreeBlock* before = nullptr;
  FreeBlock* after = free_;
  while (after != nullptr && after < block) {
    before = after;
    after = after->next;
  }
  block->next = after;
  // The following block is merged first, so that the one before, if it touches, takes in the
  // joined size.
  if (after != nullptr &&
      reinterpret_cast<char*>(block) + block->size == reinterpret_cast<char*>(after)) {
    block->size += after->size;
    block->next = after->next;
  }
  if (before == nullptr) {
    free_ = block;
  } else if (reinterpret_cast<char*>(before) + before->size == reinterpret_cast<char*>(block)) {
    before->size += block->size;
    before->next = block->next;
  } else {
    before->next = block;
  }
}

std::size_t DosHeap::FreeBytes() const {
  std::size_t bytes = 0;
  for (const FreeBlock* block = free_; block != nullptr; block = block->next) bytes += block->size;
  return bytes;
}

std::size_t DosHeap::LargestFree() const {
  std::size_t largest = 0;
  for (const FreeBlock* block = free_; block != nullptr; block = block->next) {
    if (block->size > largest) largest = block->size;
  }
  return largest;
}

}  // namespace nodebell
