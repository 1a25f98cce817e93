// The result code of a call that may throw CFError.
#pragma once

#include <functional>

#include "foundation/entry/error.h"

namespace testsupport {

// The code of the CFError that `call` throws; 0 when it returns.
inline int FilterCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CFError& error) {
    return error.code;
  }
  return 0;
}

}  // namespace testsupport
