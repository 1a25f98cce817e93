// String resources on Windows: the resources of the module that holds this
// code (qmdocx.dll, or a program that links the filter in).
#include "platform/resources.h"

#include <windows.h>

namespace platform {
namespace {

HMODULE OwnModule() {
  static const HMODULE module = [] {
    HMODULE found = nullptr;
    static const char kAnchor = 0;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         &kAnchor, &found);
    return found;
  }();
  return module;
}

}  // namespace

int LoadStringA(unsigned id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  return ::LoadStringA(OwnModule(), id, buffer, size);
}

}  // namespace platform
