// The DOS edition's own run-time, beside its host: what a C and C++
// run-time would give a program and none gives one in real mode.
//
//   dos_start.S       the MZ header, the start-up (segments, stack, BSS,
//                     constructors, main, the exit status), the calls into
//                     DOS and the BIOS, and the jump of the error path
//   dos_runtime.cpp   the heap of operator new in the data segment, the
//                     memory functions the compiler calls, its 64-bit
//                     arithmetic, the functions the standard library's
//                     headers call for their errors, std::string's code
//   dos_error_path.cpp the run's error path without exceptions
//   dos.ld            the layout of the program
#pragma once

namespace nodebell {

// Raises the error that the standard library's exhaustion stands for (7 for
// memory, 14 for a text past what a string can hold) at the address of the
// catching point, as the hosted error path reports it.
[[noreturn]] void RaiseExhaustion(int number);

}  // namespace nodebell
