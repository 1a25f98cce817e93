// The platform's system colours (window, window text, button face ...) by
// their index. There is no desktop theme to ask here, so a fixed table of the
// usual defaults stands in.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kSystemColorWindow = 5;
inline constexpr int kSystemColorWindowText = 8;

// The colour (0x00BBGGRR) of system colour `index`; 0 for an index without
// a colour.
std::uint32_t GetSysColor(int index);

// Whether the platform has a brush for system colour `index` (every index
// with a colour has one).
bool HasSysColorBrush(int index);

}  // namespace platform
