// TICKS FILE: writes the BIOS's count of timer ticks since midnight
// (0040:006Ch, 1,193,180 / 65,536 ticks a second, advanced by DOSBox's
// emulated timer) into FILE, as a decimal number and CR LF: the clock of
// the benchmark of the DOS program in DOSBox. ERRORLEVEL 0, or 1 when the
// file could not be written.
#include <cstdint>

#include "dos_calls.h"

extern "C" int main() {
  char* name = doscall::CommandTail();
  while (*name == ' ') ++name;
  for (char* end = name; *end != '\0'; ++end) {
    if (*end == ' ') *end = '\0';
  }
  std::uint16_t low, high;
  asm volatile(
      "pushw %%es; movw $0x40, %%ax; movw %%ax, %%es; movw %%es:0x6C, %0;"
      "movw %%es:0x6E, %1; popw %%es"
      : "=r"(low), "=r"(high)
      :
      : "ax", "memory");
  std::uint32_t ticks = static_cast<std::uint32_t>(high) << 16 | low;
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + ticks % 10);
    ticks /= 10;
  } while (ticks != 0);
  char text[14];
  int length = 0;
  while (count > 0) text[length++] = digits[--count];
  text[length++] = '\r';
  text[length++] = '\n';
  const int file = doscall::Create(name);
  if (file < 0) return 1;
  const bool written = doscall::Write(file, text, static_cast<std::uint16_t>(length));
  doscall::Close(file);
  return written ? 0 : 1;
}
