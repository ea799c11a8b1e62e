// Run-time errors: the one way a failure travels in Nodebell.
//
// A failing operation raises a RunError where the failure happens, carrying
// the error number that selects its message and the code address of the
// raising place. The run engine catches it, once, around the steps of a run,
// and tells its observer (the status screen writes the fatal-error report,
// the dry run its result line); the dry run's own second readings catch it
// too, since the run's result is already known there. The straight-line
// procedures in between never test for failure: when an operation returns,
// it succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace nodebell {

// The place in the source where an error is raised. clang 14 with
// libstdc++ has no std::source_location; the compiler builtins give the same
// two facts there.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
};
#endif

// The error numbers that Nodebell raises.
enum ErrorNumber : int {
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// The message of an error number, as the fatal-error report shows it;
// "Unprintable error" for a number without one.
constexpr std::string_view ErrorMessage(int number) {
  switch (number) {
    case kOverflow: return "Overflow";
    case kOutOfMemory: return "Out of memory";
    case kTypeMismatch: return "Type mismatch";
    case kOutOfStringSpace: return "Out of string space";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kFileAlreadyOpen: return "File already open";
    case kDiskFull: return "Disk full";
    case kInputPastEndOfFile: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kPermissionDenied: return "Permission denied";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

// Where a failure was raised, as a segment and an offset. The segment names
// the source file (a hash of its base name, stable across checkouts) and the
// offset its line, so one address always points at one raising place.
struct CodeAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  static constexpr CodeAddress Of(const SourceLocation& where) {
    std::string_view file = where.file_name();
    if (const std::size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos) {
      file.remove_prefix(slash + 1);
    }
    std::uint32_t hash = 2166136261u;  // FNV-1a over the base name
    for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return CodeAddress{static_cast<std::uint16_t>(hash ^ (hash >> 16)),
                       static_cast<std::uint16_t>(where.line())};
  }
};

class RunError : public std::exception {
 public:
  RunError(int number, CodeAddress address) : number_(number), address_(address) {}

  int number() const { return number_; }
  CodeAddress address() const { return address_; }
  const char* what() const noexcept override { return "nodebell run-time error"; }

 private:
  int number_;
  CodeAddress address_;
};

// The error path, in two sibling sources of which a build takes one: with
// exceptions (src/host/error_path_exceptions.cpp), RaiseRunError throws the
// error and CatchRunErrors catches it, and turns the standard library's
// exhaustion (std::bad_alloc, std::length_error) into the error it stands
// for; where exceptions cannot run (the DOS edition,
// src/host/dos_error_path.cpp), the raise jumps back to the catching point,
// and the standard library's exhaustion is raised as that error by the
// run-time itself. Either way one catching point ends a run: the engine's.

// Raises `error`: control never returns to the raising place.
[[noreturn]] void RaiseRunError(const RunError& error);

// Calls body(context) and returns the error that ended it, or nothing when it
// returned. `where` is the address of a standard-library exhaustion, where
// no address of the failing operation is known. What `body` left undone
// when an error ended it (destructors of its objects included, where the
// raise jumps) stays undone: the caller only ends the run after it.
std::optional<RunError> CatchRunErrors(void (*body)(void*), void* context, CodeAddress where);

template <class Body>
std::optional<RunError> CatchRunErrors(Body&& body,
                                       SourceLocation where = SourceLocation::current()) {
  return CatchRunErrors([](void* context) { (*static_cast<Body*>(context))(); },
                        static_cast<void*>(&body), CodeAddress::Of(where));
}

// Raises the run-time error `number` at the caller's place. Kept out of the
// hot paths that call it.
[[noreturn, gnu::cold, gnu::noinline]] inline void RaiseError(
    int number, SourceLocation where = SourceLocation::current()) {
  RaiseRunError(RunError(number, CodeAddress::Of(where)));
}

}  // namespace nodebell
