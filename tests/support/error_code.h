// The result code of a piece of code that may raise CFError.
#pragma once

#include "foundation/entry/error.h"

namespace testsupport {

// The code of the CFError that `f` raises, 0 when it returns.
template <class F>
int CodeOf(F&& f) {
  try {
    f();
  } catch (const CFError& e) {
    return e.code;
  }
  return 0;
}

}  // namespace testsupport
