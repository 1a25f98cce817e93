/*
 * Holds the resolution as two separate atomics, so readers need no lock, though a pair read during
 * a change may mix old and new values.
 */
#include "platform/screen.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<int> g_horizontal{96};
std::atomic<int> g_vertical{96};
}  // namespace

void GetScreenResolution(int* horizontal, int* vertical) {
  *horizontal = g_horizontal.load(std::memory_order_relaxed);
  *vertical = g_vertical.load(std::memory_order_relaxed);
}

void SetScreenResolutionForTesting(int horizontal, int vertical) {
  g_horizontal.store(horizontal, std::memory_order_relaxed);
  g_vertical.store(vertical, std::memory_order_relaxed);
}

}  // namespace platform
