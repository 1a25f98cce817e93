/*
 * Reads the whole screen's pixels per inch from a device context held only for the two queries.
 */
#include "platform/screen.h"

#include <windows.h>

namespace platform {

bool SystemScreenResolution(int* horizontal, int* vertical) {
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return false;
  const int h = ::GetDeviceCaps(screen, LOGPIXELSX);
  const int v = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // Failure leaves both outputs unwritten.
  if (h <= 0 || v <= 0) return false;
  *horizontal = h;
  *vertical = v;
  return true;
}

}  // namespace platform
