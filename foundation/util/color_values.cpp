// Colours read from attribute text, HSL conversions and shading blends.
#include "foundation/util/color_values.h"

#include <algorithm>

#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "platform/system_colors.h"

namespace {

// The 16 HTML colour names, as rows of the preset table.
constexpr const char16_t* kHtmlColorNames[] = {u"aqua",   u"black",  u"blue", u"fuchsia", u"gray",   u"green",
                                               u"lime",   u"maroon", u"navy", u"olive",   u"purple", u"red",
                                               u"silver", u"teal",   u"white", u"yellow"};

// The table must be sorted by name, because FindSortedRow finds the row through that order. On a
// miss `*out` is left as it was.
bool NamedColor(std::u16string_view name, const NAMED_VALUE* table, int count, COLORREF* out) {
  const int row = FindSortedRow(name, table, sizeof(NAMED_VALUE), count);
  if (row < 0) return false;
  // kAutoColor has to bypass the conversion: RgbToColorRef drops the top byte, so 0xFF000000 would
  // come out as 0, which is plain black.
  const std::uint32_t value = table[row].value;
  *out = value == kAutoColor ? kAutoColor : RgbToColorRef(value);
  return true;
}

std::u16string_view TrimmedOfSpaces(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  // Text made only of spaces ends here; substr would throw std::out_of_range if it were given
  // npos.
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u' ') - first + 1);
}

// Scales 0..1 to 0..255 by truncation, so 0.5 gives 127 (127.5 cut off). Values outside the range
// are clamped.
std::uint32_t Channel(double unit_value) {
  const double scaled = unit_value * 255;
  // Written as a negated comparison so that NaN also ends as 0 instead of reaching the integer
  // cast.
  if (!(scaled > 0)) return 0;
  return scaled >= 255 ? 255 : static_cast<std::uint32_t>(scaled);
}

// Gives one channel from its place `t` on the hue circle: it climbs from p to q over the first
// sixth, stays at q up to one half, falls back to p by two thirds and stays there. The callers
// shift the hue by a third either way, so `t` is wrapped into 0..1 first. With t = 1/12 the result
// lies midway between p and q.
double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
  return p;
}

}  // namespace

bool ParseHexColor(std::u16string_view text, COLORREF* out) {
  if (text.size() < 2) return false;
  if (text[0] == u'#') text.remove_prefix(1);
  std::uint32_t value;
  // Four or five digits fall to the short form below, which reads just the first three: "12345" is
  // taken as "123".
  if (text.size() >= 6) {
    if (!ParseHex(text, &value, 6)) return false;
  } else if (text.size() >= 3) {
    std::uint32_t rgb;
    if (!ParseHex(text, &rgb, 3)) return false;
    // Multiplying a hex digit by 17 repeats it (0xF * 17 = 0xFF, 8 * 17 = 0x88), so "F80" becomes
    // 0xFF8800.
    value = ((rgb >> 8) & 0xF) * 17 << 16 | ((rgb >> 4) & 0xF) * 17 << 8 | (rgb & 0xF) * 17;
  } else {
    return false;
  }
  *out = RgbToColorRef(value);
  return true;
}

bool ParseColor(std::u16string_view text, COLORREF* out) {
  if (text == u"auto") {
    *out = kAutoColor;
    return true;
  }
  return ParseHexColor(text, out);
}

bool ParseVmlColor(std::u16string_view text, COLORREF* out) {
  const std::size_t bracket = text.find(u'[');
  if (bracket != std::u16string_view::npos) {
    // Spaces are trimmed only when a bracket was found: "red [3]" gives "red", while text without
    // a bracket is looked up with its spaces.
    text = TrimmedOfSpaces(text.substr(0, bracket));
    if (text.empty()) return false;
  }
  if (!text.empty() && text[0] == u'#') return ParseHexColor(text, out);
  // The HTML names are tried before the system names, so they win if a name is in both.
  const int row = FindHtmlColorName(text);
  if (row >= 0) {
    *out = RgbToColorRef(kPresetColors[row].value);
    return true;
  }
  return ParseSystemColor(text, out);
}

bool ParseHighlightColor(std::u16string_view name, COLORREF* out) {
  return NamedColor(name, kHighlightColors, kHighlightColorCount, out);
}

bool ParsePresetColor(std::u16string_view name, COLORREF* out) {
  return NamedColor(name, kPresetColors, kPresetColorCount, out);
}

bool ParseSystemColor(std::u16string_view name, COLORREF* out) {
  return GetSystemColor(FindNamedValueRow(name, kSystemColorNames), out);
}

int FindHtmlColorName(std::u16string_view name) {
  // The first lookup only restricts the name to the 16; the row returned is one of kPresetColors,
  // not of kHtmlColorNames.
  if (FindValueName(name, kHtmlColorNames) < 0) return -1;
  return FindNamedValueRow(name, kPresetColors);
}

int SystemColorIndex(int row) {
  return row >= 0 && row < kSystemColorNameCount ? static_cast<int>(kSystemColorNames[row].value) : -1;
}

bool GetSystemColor(int row, COLORREF* out) {
  const int index = SystemColorIndex(row);
  if (index < 0) return false;
  const COLORREF color = platform::GetSysColor(index);
  // On Windows GetSysColor returns 0 both for black and for an index it does not support, so the
  // brush has to settle which one it is.
  if (color == 0 && !platform::HasSysColorBrush(index)) return false;
  *out = color;
  return true;
}

void ColorRefToHsl(COLORREF color, double* hue, double* saturation, double* luminance) {
  const double r = static_cast<double>(color & 0xFF) / 255;
  const double g = static_cast<double>((color >> 8) & 0xFF) / 255;
  const double b = static_cast<double>((color >> 16) & 0xFF) / 255;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double l = (max + min) / 2;
  *luminance = l;
  // Greys have no hue, and the zero range would be a divisor in the hue formulas below.
  if (max == min) {
    *hue = 0;
    *saturation = 0;
    return;
  }
  const double range = max - min;
  *saturation = l < 0.5 ? range / (max + min) : range / (2 - max - min);
  double h;
  if (r == max) {
    // The hue is counted in sixths of the circle from red, with green at 2/6 and blue at 4/6. It
    // is negative here when blue exceeds green: magenta gives (0 - 1) / 1 / 6 = -1/6, which the
    // last line turns into 5/6.
    h = ((g - b) / range) / 6;
  } else if (g == max) {
    h = ((b - r) / range + 2) / 6;
  } else {
    h = ((r - g) / range + 4) / 6;
  }
  *hue = h < 0 ? h + 1 : h;
}

COLORREF HslToColorRef(double hue, double saturation, double luminance) {
  if (saturation == 0) {
    const std::uint32_t grey = Channel(luminance);
    return grey | grey << 8 | grey << 16;
  }
  // q is the upper and p the lower channel level, with the luminance halfway between them. For hue
  // 0, saturation 1 and luminance 0.5, q is 1 and p is 0, which gives pure red.
  const double q = luminance <= 0.5 ? luminance * (1 + saturation) : luminance + saturation - luminance * saturation;
  const double p = 2 * luminance - q;
  const std::uint32_t red = Channel(HueToChannel(p, q, hue + 1.0 / 3.0));
  const std::uint32_t green = Channel(HueToChannel(p, q, hue));
  const std::uint32_t blue = Channel(HueToChannel(p, q, hue - 1.0 / 3.0));
  return red | green << 8 | blue << 16;
}

bool BlendShadingPattern(COLORREF pattern_color, COLORREF* fill, int pattern) {
  if (pattern < 0 || pattern >= kShadingPatternCount) return false;
  // Shares are in thousandths. The subtraction from 1000 below is unsigned, so no table entry may
  // exceed 1000.
  const std::uint32_t share = kShadingShares[pattern];
  if (share == 0) return false;
  COLORREF blended = 0;
  // Blends red, green and blue separately, rounding down: a fill of 255 under a pattern colour of
  // 0 with share 250 gives 191. The top byte is not carried into the result.
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t f = (*fill >> shift) & 0xFF;
    const std::uint32_t c = (pattern_color >> shift) & 0xFF;
    blended |= ((f * (1000 - share) + c * share) / 1000) << shift;
  }
  *fill = blended;
  return true;
}
