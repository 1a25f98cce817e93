/*
 * Picks the resolution in order of preference: the pair held in two atomics, else the system
 * backend's answer, else 96 x 96.
 */
#include "platform/screen.h"

#include <atomic>

namespace platform {
namespace {
// 0: not set by a test.
std::atomic<int> g_horizontal{0};
std::atomic<int> g_vertical{0};
}  // namespace

void GetScreenResolution(int* horizontal, int* vertical) {
  const int h = g_horizontal.load(std::memory_order_relaxed);
  const int v = g_vertical.load(std::memory_order_relaxed);
  // Both must be positive: a stored 120 x 0 counts as not set.
  if (h > 0 && v > 0) {
    *horizontal = h;
    *vertical = v;
  } else if (!SystemScreenResolution(horizontal, vertical)) {
    *horizontal = 96;
    *vertical = 96;
  }
}

void SetScreenResolutionForTesting(int horizontal, int vertical) {
  g_horizontal.store(horizontal, std::memory_order_relaxed);
  g_vertical.store(vertical, std::memory_order_relaxed);
}

}  // namespace platform
