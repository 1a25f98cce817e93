#pragma once

// Load-time set-up: makes sure the filter heap exists. False when it cannot.
bool ProcessAttach();
// Unload: gives up the heap state.
void ProcessDetach();
// Whether wide-character upper-casing is to be used.
bool IsNtPlatform();
