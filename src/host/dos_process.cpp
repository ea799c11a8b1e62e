// The clock and the process on DOS.
#include <array>

#include "host/dos_calls.h"
#include "host/dos_decisions.h"
#include "host/dos_host.h"

namespace nodebell {
namespace {

void WriteHandle(std::uint16_t handle, std::string_view bytes) {
  const std::string text = WithDosLineEnds(bytes);
  std::size_t done = 0;
  while (done < text.size()) {
    DosRegisters r;
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = static_cast<std::uint16_t>(std::min<std::size_t>(text.size() - done, 0x4000));
    r.dx = NearOffset(text.data() + done);
    NodebellDos(&r);
    if (r.Carry() || r.ax == 0) return;  // a write that fails is dropped
    done += r.ax;
  }
}

// The BIOS's timer ticks since midnight (0040:006Ch), 18.2 a second.
std::uint16_t TimerTicks() {
  std::uint16_t ticks = 0;
  NodebellReadFar(0x0040, 0x006C, &ticks, sizeof ticks);
  return ticks;
}

std::uint8_t ReadKeyWithoutEcho(std::uint16_t function) {
  DosRegisters r;
  r.ax = function;
  NodebellDos(&r);
  return static_cast<std::uint8_t>(r.ax);
}

}  // namespace

// A closed handle is opened on NUL, moved to its number where DOS gave
// another.
void OpenClosedStandardHandles() {
  static constexpr char kNull[] = "NUL";
  for (std::uint16_t handle = 0; handle <= 2; ++handle) {
    DosRegisters query;
    query.ax = 0x4400;
    query.bx = handle;
    NodebellDos(&query);
    if (!query.Carry()) continue;
    DosRegisters open;
    open.ax = 0x3D02;
    open.dx = NearOffset(kNull);
    NodebellDos(&open);
    if (open.Carry() || open.ax == handle) continue;
    DosRegisters move;
    move.ax = 0x4600;
    move.bx = open.ax;
    move.cx = handle;
    NodebellDos(&move);
    DosRegisters close;
    close.ax = 0x3E00;
    close.bx = open.ax;
    NodebellDos(&close);
  }
}

ClockReading DosClock::Read() {
  for (;;) {
    DosRegisters date;
    date.ax = 0x2A00;
    NodebellDos(&date);
    DosRegisters time;
    time.ax = 0x2C00;
    NodebellDos(&time);
    DosRegisters again;
    again.ax = 0x2A00;
    NodebellDos(&again);
    if (again.cx != date.cx || again.dx != date.dx) continue;  // midnight passed in between
    ClockReading reading;
    reading.year = date.cx;
    reading.month = date.dx >> 8;
    reading.day = date.dx & 0xFF;
    reading.hour = time.cx >> 8;
    reading.minute = time.cx & 0xFF;
    reading.second = time.dx >> 8;
    reading.hundredths = time.dx & 0xFF;
    return reading;
  }
}

DosProcess::DosProcess() {
  std::array<std::uint8_t, 128> tail{};
  NodebellReadFar(NodebellPspSegment, 0x80, tail.data(), tail.size());
  argumentText_ = CommandTailText(tail);
  arguments_ = CommandTailWords(argumentText_);
  DosRegisters r;
  r.ax = 0x3000;
  NodebellDos(&r);
  // DOS 1 leaves AL 0.
  const int major = r.ax & 0xFF;
  version_ = major == 0 ? OsVersion{1, 0} : OsVersion{major, r.ax >> 8};
  inputIsConsole_ = IsConsoleInput(DosDeviceInformation(0));
  outputIsConsole_ = IsConsoleOutput(DosDeviceInformation(1));
}

bool DosProcess::ExtendedBreak() const {
  DosRegisters r;
  r.ax = 0x3300;
  NodebellDos(&r);
  return (r.dx & 0xFF) != 0;
}

void DosProcess::SetExtendedBreak(bool on) {
  DosRegisters r;
  r.ax = 0x3301;
  r.dx = on ? 1 : 0;
  NodebellDos(&r);
}

void DosProcess::WriteStandardOutput(std::string_view bytes) { WriteHandle(1, bytes); }

void DosProcess::WriteStandardError(std::string_view bytes) { WriteHandle(2, bytes); }

void DosProcess::WaitForKey() {
  // The short pause: two ticks (110 ms) of the BIOS timer, which
  // counts on where the program waits.
  const std::uint16_t start = TimerTicks();
  while (static_cast<std::uint16_t>(TimerTicks() - start) < 2) {
  }
  // Function 0Ch empties the keyboard buffer, then 07h waits for a key
  // without echo and without taking Ctrl-C or Ctrl-Break as a break. A key
  // of two codes (a function or cursor key) gives 0 first: its second code
  // is taken too, so that it does not reach the shell.
  if (ReadKeyWithoutEcho(0x0C07) == 0) ReadKeyWithoutEcho(0x0700);
}

}  // namespace nodebell
