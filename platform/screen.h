// The screen's resolution in logical pixels per inch.
#pragma once

namespace platform {

// What a test has set; otherwise the system's screen (Windows), or 96 x 96
// where there is no screen to ask.
void GetScreenResolution(int* horizontal, int* vertical);
// Values for GetScreenResolution to report; 0 x 0 asks the system again.
void SetScreenResolutionForTesting(int horizontal, int vertical);

// The system's backend: the screen's resolution; false without a screen.
bool SystemScreenResolution(int* horizontal, int* vertical);

}  // namespace platform
