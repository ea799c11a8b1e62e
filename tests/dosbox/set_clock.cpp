// SETCLOCK YYYY MM DD HH MM SS: sets DOS's date (int 21h, AH=2Bh) and the
// BIOS's count of timer ticks since midnight (int 1Ah, AH=01h), from which
// DOSBox's DOS reads the time of day, to the first tick at or after that
// second: a program run next reads that second for most of a second.
// ERRORLEVEL 0, or 1 when the words are not six numbers or DOS refused the
// date.
#include <cstdint>

#include "dos_calls.h"

namespace {

// The next number of the text at `at`, blanks skipped; -1 when none.
long Number(const char*& at) {
  while (*at == ' ') ++at;
  if (*at < '0' || *at > '9') return -1;
  long value = 0;
  while (*at >= '0' && *at <= '9') value = value * 10 + (*at++ - '0');
  return value;
}

}  // namespace

extern "C" int main() {
  const char* at = doscall::CommandTail();
  long words[6];
  for (long& word : words) {
    word = Number(at);
    if (word < 0) return 1;
  }
  std::uint16_t ax = 0x2B00;
  asm volatile("int $0x21"
               : "+a"(ax)
               : "c"(static_cast<std::uint16_t>(words[0])),
                 "d"(static_cast<std::uint16_t>(words[1] << 8 | words[2]))
               : "memory");
  if ((ax & 0xFF) != 0) return 1;
  // 1,193,180 / 65,536 ticks a second: 18 and 13,532 / 65,536.
  const std::uint32_t seconds =
      static_cast<std::uint32_t>(words[3] * 3600 + words[4] * 60 + words[5]);
  const std::uint32_t ticks = seconds * 18 + (seconds * 13532 + 65535) / 65536;
  std::uint16_t set = 0x0100;
  asm volatile("int $0x1A"
               : "+a"(set)
               : "c"(static_cast<std::uint16_t>(ticks >> 16)),
                 "d"(static_cast<std::uint16_t>(ticks))
               : "memory");
  return 0;
}
