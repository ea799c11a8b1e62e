// The error path without exceptions, for the DOS edition: a raise jumps back
// to the catching point, as longjmp does, and the catching point gives the
// error as the hosted one returns it.
//
// The jump skips the destructors of everything between the raise and the
// catching point. That is sound here because after a failure the run only
// ends: the engine tells the observer and closes every file through the
// channel table, which lives outside the steps and stays whole (a file whose
// open a raise cut short, before the table held it, is closed by DOS at the
// program's end, as every handle is); what the skipped objects held on the
// heap stays taken until the program ends, moments later.
#include "host/dos_calls.h"
#include "host/dos_runtime.h"
#include "run_error.h"

namespace nodebell {
namespace {

// The callee-saved registers, the stack pointer and the place to go on.
struct JumpBuffer {
  std::uint32_t registers[6];
};

extern "C" {
[[gnu::returns_twice]] int NodebellSetJump(JumpBuffer* buffer);
[[noreturn]] void NodebellLongJump(JumpBuffer* buffer);
}

struct CatchingPoint {
  JumpBuffer jump;
  CatchingPoint* outer;
  CodeAddress where;
};

CatchingPoint* innermost = nullptr;
std::optional<RunError> raised;

}  // namespace

void RaiseRunError(const RunError& error) {
  // No catching point (memory spent before the run or after it): the program
  // ends with the error's number, as it would after the report.
  if (innermost == nullptr) NodebellExit(static_cast<std::uint32_t>(error.number()));
  raised = error;
  NodebellLongJump(&innermost->jump);
}

void RaiseExhaustion(int number) {
  RaiseRunError(RunError(number, innermost != nullptr ? innermost->where : CodeAddress{}));
}

std::optional<RunError> CatchRunErrors(void (*body)(void*), void* context, CodeAddress where) {
  CatchingPoint point{{}, innermost, where};
  innermost = &point;
  if (NodebellSetJump(&point.jump) == 0) {
    body(context);
    innermost = point.outer;
    return std::nullopt;
  }
  innermost = point.outer;
  std::optional<RunError> error = raised;
  raised.reset();
  return error;
}

}  // namespace nodebell
