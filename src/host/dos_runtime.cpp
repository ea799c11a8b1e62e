// The DOS edition's run-time in C++ (dos_runtime.h). The heap is a DosHeap
// (dos_heap.h) over the memory between the end of the program's data and
// the bottom of the stack, which dos.ld gives.
#include "host/dos_runtime.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "host/dos_calls.h"
#include "host/dos_heap.h"
#include "run_error.h"

extern "C" {
extern char NodebellHeapStart[];
extern char NodebellHeapEnd[];
std::uint16_t NodebellPspSegment;
}

namespace nodebell {
namespace {

DosHeap& Heap() {
  // Made at the first request: before the static constructors, perhaps.
  static DosHeap heap(NodebellHeapStart, NodebellHeapEnd);
  return heap;
}

void* AllocateOrRaise(std::size_t bytes) {
  void* memory = Heap().Allocate(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) RaiseExhaustion(kOutOfMemory);
  return memory;
}

}  // namespace

}  // namespace nodebell

using nodebell::AllocateOrRaise;

void* operator new(std::size_t bytes) { return AllocateOrRaise(bytes); }
void* operator new[](std::size_t bytes) { return AllocateOrRaise(bytes); }
void* operator new(std::size_t bytes, std::align_val_t) { return AllocateOrRaise(bytes); }
void* operator new[](std::size_t bytes, std::align_val_t) { return AllocateOrRaise(bytes); }
void operator delete(void* memory) noexcept { nodebell::Heap().Release(memory); }
void operator delete[](void* memory) noexcept { nodebell::Heap().Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { nodebell::Heap().Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { nodebell::Heap().Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { nodebell::Heap().Release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept {
  nodebell::Heap().Release(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  nodebell::Heap().Release(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  nodebell::Heap().Release(memory);
}

// What the standard library's headers call for their errors, with
// exceptions off: a string asked to grow past what it can hold, or an
// allocator asked for more than its largest object (8 KiB in this build,
// which only a text of the run grows to), are 14 "Out of string space";
// an index out of range the run never asks for.
namespace std {
void __throw_length_error(const char*) { nodebell::RaiseExhaustion(nodebell::kOutOfStringSpace); }
void __throw_bad_alloc() { nodebell::RaiseExhaustion(nodebell::kOutOfStringSpace); }
void __throw_bad_array_new_length() { nodebell::RaiseExhaustion(nodebell::kOutOfMemory); }
void __throw_logic_error(const char*) { nodebell::RaiseExhaustion(nodebell::kOutOfStringSpace); }
void __throw_out_of_range(const char*) { nodebell::RaiseExhaustion(nodebell::kOutOfStringSpace); }
void __throw_out_of_range_fmt(const char*, ...) {
  nodebell::RaiseExhaustion(nodebell::kOutOfStringSpace);
}
void __throw_invalid_argument(const char*) {
  nodebell::RaiseExhaustion(nodebell::kOutOfStringSpace);
}

exception::~exception() noexcept {}
const char* exception::what() const noexcept { return "std::exception"; }

// The code of std::string, which its header declares to be instantiated
// in the library.
template class basic_string<char>;
}  // namespace std

extern "C" {

void* memcpy(void* to, const void* from, std::size_t count) {
  void* const result = to;
  asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
  return result;
}

void* memmove(void* to, const void* from, std::size_t count) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (t <= f || t >= f + count) return memcpy(to, from, count);
  // Backwards, where the ranges overlap with the target above.
  t += count - 1;
  f += count - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(t), "+S"(f), "+c"(count) : : "memory");
  return to;
}

void* memset(void* to, int value, std::size_t count) {
  void* const result = to;
  asm volatile("rep stosb" : "+D"(to), "+c"(count) : "a"(value) : "memory");
  return result;
}

int memcmp(const void* a, const void* b, std::size_t count) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < count; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* memory, int value, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(memory);
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(bytes + i);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

// The x87's own rounding to a whole number, in its mode of rounding to
// nearest, ties to even: nearbyint.
double nearbyint(double value) {
  asm("frndint" : "+t"(value));
  return value;
}

// The compiler's helpers for 64-bit arithmetic on a 32-bit processor.
std::uint64_t __udivdi3(std::uint64_t a, std::uint64_t b) {
  return nodebell::DivideUnsigned(a, b, nullptr);
}
std::uint64_t __umoddi3(std::uint64_t a, std::uint64_t b) {
  std::uint64_t rest = 0;
  nodebell::DivideUnsigned(a, b, &rest);
  return rest;
}
std::int64_t __divdi3(std::int64_t a, std::int64_t b) {
  const bool negative = (a < 0) != (b < 0);
  const std::uint64_t q =
      nodebell::DivideUnsigned(a < 0 ? 0 - static_cast<std::uint64_t>(a) : a,
                               b < 0 ? 0 - static_cast<std::uint64_t>(b) : b, nullptr);
  return negative ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}
std::int64_t __moddi3(std::int64_t a, std::int64_t b) {
  std::uint64_t rest = 0;
  nodebell::DivideUnsigned(a < 0 ? 0 - static_cast<std::uint64_t>(a) : a,
                           b < 0 ? 0 - static_cast<std::uint64_t>(b) : b, &rest);
  return a < 0 ? -static_cast<std::int64_t>(rest) : static_cast<std::int64_t>(rest);
}
int __ctzdi2(std::uint64_t value) {
  const auto low = static_cast<std::uint32_t>(value);
  return low != 0 ? __builtin_ctz(low)
                  : 32 + __builtin_ctz(static_cast<std::uint32_t>(value >> 32));
}
int __clzdi2(std::uint64_t value) {
  const auto high = static_cast<std::uint32_t>(value >> 32);
  return high != 0 ? __builtin_clz(high) : 32 + __builtin_clz(static_cast<std::uint32_t>(value));
}
int __popcountdi2(std::uint64_t value) {
  int count = 0;
  for (; value != 0; value &= value - 1) ++count;
  return count;
}

// Static objects are never destroyed: the program ends through DOS.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;
void __cxa_pure_virtual() { nodebell::NodebellExit(255); }

}  // extern "C"
