#include "platform/screen.h"

#include <gtest/gtest.h>

namespace {

// The system's screen where there is one (Windows; 96 x 96 under Wine
// without a display), 96 x 96 where there is none, and what a test sets.
TEST(Screen, ResolutionComesFromTheSystemUnlessSet) {
  int system_x = 0, system_y = 0;
  const bool asked = platform::SystemScreenResolution(&system_x, &system_y);
  int x = 0, y = 0;
  platform::GetScreenResolution(&x, &y);
  EXPECT_EQ(x, asked ? system_x : 96);
  EXPECT_EQ(y, asked ? system_y : 96);
  EXPECT_GT(x, 0);
#if defined(_WIN32)
  EXPECT_TRUE(asked);
#else
  EXPECT_FALSE(asked);
#endif
  platform::SetScreenResolutionForTesting(120, 144);
  platform::GetScreenResolution(&x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 144);
  platform::SetScreenResolutionForTesting(0, 0);
  platform::GetScreenResolution(&x, &y);
  EXPECT_EQ(x, asked ? system_x : 96);
}

}  // namespace
