// The error path with exceptions: a raised error is thrown as it is, and
// caught at the one catching point with the standard library's exhaustion.
#include <new>
#include <stdexcept>

#include "run_error.h"

namespace nodebell {

void RaiseRunError(const RunError& error) { throw error; }

std::optional<RunError> CatchRunErrors(void (*body)(void*), void* context, CodeAddress where) {
  try {
    body(context);
  } catch (const RunError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    // Memory ran out inside the standard library, where no address of the
    // failing operation is known: the report names the catching place.
    return RunError(kOutOfMemory, where);
  } catch (const std::length_error&) {
    // A text grown past what a string can hold: the text storage is spent.
    // Left uncaught it would end the process with a message on standard
    // error and the break setting never restored.
    return RunError(kOutOfStringSpace, where);
  }
  return std::nullopt;
}

}  // namespace nodebell
