// The small formatting records that the attribute readers fill (a theme
// colour reference, a border side, shading, a width) and the theme colour
// table entry, with the computations on them that several readers share.
// Colours are 0x00BBGGRR; kAutoColor is the automatic colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/util/color_values.h"
#include "foundation/vocabulary/value_tables.h"

// A colour of the theme with an optional shade and tint (0..255 each, -1
// none). `index` is a ThemeColorIndex; THEME_NONE for no theme colour.
struct THEME_COLOR_REF {
  int index = THEME_NONE;
  int shade = -1;
  int tint = -1;

  friend bool operator==(const THEME_COLOR_REF&, const THEME_COLOR_REF&) = default;
};

// One border side. `type` is a row of the border types (BORDER_NONE none,
// BORDER_NOT_GIVEN a side a level does not state); `size` as written (eighths
// of a point for line borders, points for art borders); `space` in twips.
struct BORDER_LINE {
  int type = BORDER_NONE;
  int size = 0;
  int space = 0;
  COLORREF color = kAutoColor;
  THEME_COLOR_REF theme;

  friend bool operator==(const BORDER_LINE&, const BORDER_LINE&) = default;
};

// Shading. `pattern` is a row of the shading patterns, SHADING_UNKNOWN for a
// value not in the table, SHADING_NOT_GIVEN for a level that does not state
// it; `color` is the pattern colour.
struct SHADING_PROPS {
  int pattern = SHADING_NIL;
  COLORREF color = kAutoColor;
  COLORREF fill = kAutoColor;
  THEME_COLOR_REF color_theme;
  THEME_COLOR_REF fill_theme;

  friend bool operator==(const SHADING_PROPS&, const SHADING_PROPS&) = default;
};

// A table, row or cell width: `type` a WidthType, `value` as written.
struct WIDTH_VALUE {
  int type = WIDTH_DXA;
  int value = 0;

  friend bool operator==(const WIDTH_VALUE&, const WIDTH_VALUE&) = default;
};

// One colour of the theme. Hue, saturation and luminance (0..1) always
// describe `color`; kAutoColor means the theme does not define it. `model`
// is the element id of the colour element that set it, -1 none.
struct THEME_COLOR_ENTRY {
  double hue = 0;
  double saturation = 0;
  double luminance = 0;
  COLORREF color = kAutoColor;
  int model = -1;
};

// A theme shade or tint: the first two hex digits of `text`, -1 when they
// do not parse.
int ParseThemeShade(std::u16string_view text);

// The host's width in twips of a border side; `art` says that an art border
// gives its size in points. Nil, none and sides not given have width 0.
int BorderSizeToTwips(const BORDER_LINE& line, bool art);

// Whether a border type is one of the 25 line styles (not nil, none or an
// art border).
bool IsLineBorderStyle(int type);
