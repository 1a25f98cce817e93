#include "platform/window_messages.h"

#include <cstddef>

#include <windows.h>
// The system's macro would rename the method of WindowMessages.
#undef SendMessage

namespace platform {

// The import hands its MINMAXINFO to the system's SendMessageA as it is.
static_assert(sizeof(MINMAXINFO) == sizeof(::MINMAXINFO));
static_assert(offsetof(MINMAXINFO, ptMinTrackSize) == offsetof(::MINMAXINFO, ptMinTrackSize));
static_assert(kWmGetMinMaxInfo == WM_GETMINMAXINFO);

namespace {

class SystemWindows final : public WindowMessages {
 public:
  bool IsWindow(HWND window) override { return ::IsWindow(window) != FALSE; }
  std::intptr_t SendMessage(HWND window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) override {
    return ::SendMessageA(window, message, wparam, lparam);
  }
};

}  // namespace

WindowMessages* SystemWindowMessages() {
  static SystemWindows windows;
  return &windows;
}

}  // namespace platform
