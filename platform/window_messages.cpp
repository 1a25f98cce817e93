#include "platform/window_messages.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<WindowMessages*> g_messages{nullptr};

WindowMessages* Installed() {
  WindowMessages* messages = g_messages.load();
  return messages != nullptr ? messages : SystemWindowMessages();
}
}  // namespace

WindowMessages* SetWindowMessages(WindowMessages* messages) { return g_messages.exchange(messages); }

bool IsWindow(HWND window) {
  WindowMessages* messages = Installed();
  return messages != nullptr && window != nullptr && messages->IsWindow(window);
}

std::intptr_t SendMessageA(HWND window, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  WindowMessages* messages = Installed();
  return messages != nullptr ? messages->SendMessage(window, message, wparam, lparam) : 0;
}

}  // namespace platform
