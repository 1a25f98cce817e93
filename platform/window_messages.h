// Messages to a host window. On Windows they go to the system's windows; on
// Linux there is no window system, so that no handle names a window and no
// message is answered unless a host installs its own WindowMessages.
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

// The system's own windows; null where there is no window system.
WindowMessages* SystemWindowMessages();

// Installs the window system the calls below use (null: the system's, the
// default) and returns the one installed before.
WindowMessages* SetWindowMessages(WindowMessages* messages);

// False without a window system.
bool IsWindow(HWND window);
// 0 (no answer) without a window system.
std::intptr_t SendMessageA(HWND window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam);

}  // namespace platform
