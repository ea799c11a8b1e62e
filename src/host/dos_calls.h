// The DOS edition's calls into DOS and the BIOS, and its far memory
// accesses: assembly (dos_start.S), as no C library of DOS exists here.
//
// The program is a real-mode MZ program whose near data (DS = SS = ES)
// holds everything it addresses; a buffer handed to DOS is given by its
// offset there. The interrupt calls keep every register of the caller.
#pragma once

#include <cstdint>

namespace nodebell {

// The registers a call takes and gives back; flags as they came back (bit 0
// the carry, which DOS sets for a failure and then gives its code in ax).
struct DosRegisters {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  std::uint16_t flags = 0;
  bool Carry() const { return (flags & 1) != 0; }
};

// The offset in the data segment of an object of the program, as DOS takes
// a buffer (DS:DX).
inline std::uint16_t NearOffset(const void* object) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(object));
}

extern "C" {
void NodebellDos(DosRegisters* registers);    // int 21h
void NodebellVideo(DosRegisters* registers);  // int 10h
// Copies between the data segment and another segment's memory (the PSP,
// the BIOS data area, the text screen).
void NodebellReadFar(std::uint32_t segment, std::uint32_t offset, void* to, std::uint32_t count);
void NodebellWriteFar(std::uint32_t segment, std::uint32_t offset, const void* from,
                      std::uint32_t count);
// Ends the program with the exit status (int 21h AH=4Ch), which ERRORLEVEL
// then gives.
[[noreturn]] void NodebellExit(std::uint32_t status);
// The segment of the program segment prefix, noted at start-up.
extern std::uint16_t NodebellPspSegment;
}

// The device information of a handle (int 21h AX=4400h); 0, a file's,
// where DOS refuses the handle.
inline std::uint16_t DosDeviceInformation(std::uint16_t handle) {
  DosRegisters r;
  r.ax = 0x4400;
  r.bx = handle;
  NodebellDos(&r);
  return r.Carry() ? 0 : r.dx;
}

}  // namespace nodebell
