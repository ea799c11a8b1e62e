// The few DOS and BIOS calls of the tools run in DOSBox by the tests, as
// inline interrupts. A .COM program: CS = DS = ES = SS, near pointers.
#pragma once

#include <cstdint>

namespace doscall {

// The command tail of the program segment prefix (PSP:80h), as text ended
// by a zero byte in place of its CR.
inline char* CommandTail() {
  // The prefix starts at offset 0 of the segment: its address comes through
  // the assembler so that the compiler sees no null pointer.
  unsigned char* prefix;
  asm("xor %0, %0" : "=r"(prefix));
  auto* tail = reinterpret_cast<char*>(prefix + 0x81);
  const int length = prefix[0x80];
  tail[length] = '\0';
  return tail;
}

// Creates (or truncates) the file named by `name`; -1 on failure.
inline int Create(const char* name) {
  std::uint16_t ax = 0x3C00, carry;
  asm volatile("int $0x21; sbb %1, %1" : "+a"(ax), "=r"(carry) : "c"(0), "d"(name) : "memory");
  return carry ? -1 : ax;
}

// Writes `count` bytes at DS:`data`, or from segment `segment` with
// offset `data` when it is given; true when all were written.
inline bool Write(int handle, const void* data, std::uint16_t count, std::uint16_t segment = 0) {
  std::uint16_t ax = 0x4000, carry;
  if (segment == 0) {
    asm volatile("int $0x21; sbb %1, %1"
                 : "+a"(ax), "=r"(carry)
                 : "b"(handle), "c"(count), "d"(data)
                 : "memory");
  } else {
    asm volatile("pushw %%ds; movw %5, %%ds; int $0x21; popw %%ds; sbb %1, %1"
                 : "+a"(ax), "=r"(carry)
                 : "b"(handle), "c"(count), "d"(data), "r"(segment)
                 : "memory");
  }
  return !carry && ax == count;
}

inline void Close(int handle) {
  std::uint16_t ax = 0x3E00;
  asm volatile("int $0x21" : "+a"(ax) : "b"(handle) : "memory");
}

}  // namespace doscall
