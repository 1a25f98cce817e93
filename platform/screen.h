// The screen's resolution in logical pixels per inch.
#pragma once

namespace platform {

// 96 x 96 unless a test has set other values.
void GetScreenResolution(int* horizontal, int* vertical);
void SetScreenResolutionForTesting(int horizontal, int vertical);

}  // namespace platform
