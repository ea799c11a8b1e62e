// SCRCOPY FILE: writes the text screen as it stands (the 4,000 bytes of
// B800:0000, character and attribute of each cell, row by row), then the
// cursor as the BIOS tells it (int 10h, AH=03h: row, column, the first and
// last line of its shape), 4,004 bytes in all. ERRORLEVEL 0, or 1 when the
// file could not be written.
#include <cstdint>

#include "dos_calls.h"

extern "C" int main() {
  char* name = doscall::CommandTail();
  while (*name == ' ') ++name;
  for (char* end = name; *end != '\0'; ++end) {
    if (*end == ' ') *end = '\0';
  }
  std::uint16_t ax = 0x0300, cx, dx;
  asm volatile("int $0x10" : "+a"(ax), "=c"(cx), "=d"(dx) : "b"(0) : "memory");
  const unsigned char cursor[4] = {
      static_cast<unsigned char>(dx >> 8), static_cast<unsigned char>(dx),
      static_cast<unsigned char>(cx >> 8), static_cast<unsigned char>(cx)};
  const int file = doscall::Create(name);
  if (file < 0) return 1;
  const bool written =
      doscall::Write(file, nullptr, 4000, 0xB800) && doscall::Write(file, cursor, 4);
  doscall::Close(file);
  return written ? 0 : 1;
}
