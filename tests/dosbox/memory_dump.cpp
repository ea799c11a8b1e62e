// MEMDUMP FILE: writes what the resident key feeder (KEYFEED.COM) noted of
// DOS's memory blocks when it last typed a key: the number of blocks, then
// the owner and the size in paragraphs of each, as text, one block a line
// ("OWNER PARAGRAPHS", hexadecimal owner). ERRORLEVEL 0, or 1 when no
// feeder is resident or the file could not be written.
#include <cstdint>

#include "dos_calls.h"

namespace {

char* Hex(char* at, std::uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) *at++ = "0123456789ABCDEF"[(value >> shift) & 15];
  return at;
}

char* Decimal(char* at, std::uint16_t value) {
  char digits[6];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// A word of the feeder's segment at `offset`.
std::uint16_t Word(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t value;
  asm volatile("pushw %%es; movw %1, %%es; movw %%es:(%2), %0; popw %%es"
               : "=a"(value)
               : "d"(segment), "b"(offset)
               : "memory");
  return value;
}

}  // namespace

extern "C" int main() {
  char* name = doscall::CommandTail();
  while (*name == ' ') ++name;
  for (char* end = name; *end != '\0'; ++end) {
    if (*end == ' ') *end = '\0';
  }
  std::uint16_t ax = 0x351C, segment;
  asm volatile("pushw %%es; int $0x21; movw %%es, %1; popw %%es"
               : "+a"(ax), "=r"(segment)
               :
               : "bx", "memory");
  // The feeder's signature, "NBKEYFD1", at offset 103h; the number of
  // blocks at 115h, the blocks from 117h on.
  if (Word(segment, 0x103) != ('B' << 8 | 'N') || Word(segment, 0x109) != ('1' << 8 | 'D')) {
    return 1;
  }
  static char text[32 * 12 + 8];
  const std::uint16_t blocks = Word(segment, 0x115);
  char* at = Decimal(text, blocks);
  *at++ = '\r';
  *at++ = '\n';
  for (std::uint16_t i = 0; i < blocks && i < 32; ++i) {
    at = Hex(at, Word(segment, static_cast<std::uint16_t>(0x117 + i * 4)));
    *at++ = ' ';
    at = Decimal(at, Word(segment, static_cast<std::uint16_t>(0x119 + i * 4)));
    *at++ = '\r';
    *at++ = '\n';
  }
  const int file = doscall::Create(name);
  if (file < 0) return 1;
  const bool written = doscall::Write(file, text, static_cast<std::uint16_t>(at - text));
  doscall::Close(file);
  return written ? 0 : 1;
}
