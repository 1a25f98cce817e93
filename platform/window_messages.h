// Messages to a host window. There is no window system here: a host that
// has one installs its own WindowMessages; without it no handle names a
// window and no message is answered.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform {

inline constexpr unsigned kWmGetMinMaxInfo = 0x0024;

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

class WindowMessages {
 public:
  virtual ~WindowMessages() = default;
  virtual bool IsWindow(HWND window) = 0;
  // Sends `message` and waits for the window's answer.
  virtual std::intptr_t SendMessage(HWND window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) = 0;
};

// Installs the window system the calls below use (null: none, the default)
// and returns the one installed before.
WindowMessages* SetWindowMessages(WindowMessages* messages);

// False without a window system.
bool IsWindow(HWND window);
// 0 (no answer) without a window system.
std::intptr_t SendMessageA(HWND window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

}  // namespace platform
