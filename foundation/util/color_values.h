// Colours read from attribute text, the HSL conversions that theme tints and
// shades use, and the blending of shading patterns. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <string_view>

using COLORREF = std::uint32_t;

// The filter's automatic colour: "auto", and the highlight "none".
inline constexpr COLORREF kAutoColor = 0xFF000000;

constexpr COLORREF RgbToColorRef(std::uint32_t rrggbb) {
  return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}

// "RRGGBB" or "RGB" (each digit doubled), with an optional leading "#";
// further characters are ignored. False for anything else.
bool ParseHexColor(std::u16string_view text, COLORREF* out);
// Exactly "auto" gives kAutoColor; anything else is ParseHexColor.
bool ParseColor(std::u16string_view text, COLORREF* out);
// A VML colour: what stands before a "[" (trimmed of spaces), as "#" and hex
// digits, one of the 16 HTML colour names or a system colour name (names are
// case-sensitive).
bool ParseVmlColor(std::u16string_view text, COLORREF* out);

// Colours by name from their tables (value_tables.h).
bool ParseHighlightColor(std::u16string_view name, COLORREF* out);
bool ParsePresetColor(std::u16string_view name, COLORREF* out);
bool ParseSystemColor(std::u16string_view name, COLORREF* out);
// Row of the preset table for one of the 16 HTML colour names, else -1.
int FindHtmlColorName(std::u16string_view name);
// The platform's system colour index of a row of the system colour names, -1
// for a row outside the table.
int SystemColorIndex(int row);
// The platform's colour for a row of the system colour names; a colour of 0
// counts only when the platform has a brush for it.
bool GetSystemColor(int row, COLORREF* out);

// Hue, saturation and luminance, each 0..1.
void ColorRefToHsl(COLORREF color, double* hue, double* saturation, double* luminance);
COLORREF HslToColorRef(double hue, double saturation, double luminance);

// Blends `pattern_color` into `*fill` by the share of shading `pattern`
// (a row of the shading patterns); false, `*fill` unchanged, for a pattern
// outside the table or one without a share.
bool BlendShadingPattern(COLORREF pattern_color, COLORREF* fill, int pattern);
