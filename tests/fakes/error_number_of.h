// For tests: which run-time error an action raises.
#pragma once

#include "run_error.h"

namespace nodebell::testing {

// 0 when `action` returns, else the number of the run-time error it raised.
template <typename Action>
int ErrorNumberOf(Action&& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}

}  // namespace nodebell::testing
