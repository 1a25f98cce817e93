// Value tables of the attribute parsers: length units, on/off words, width
// types, theme colour names, frame anchors and alignments, shading patterns
// with their shares, border types, highlight, preset and system colour names,
// and language tags. Like every vocabulary table they are sorted by UTF-16
// code unit; the row is the value the parsers give unless the table has a
// value column.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/util/sorted_search.h"
#include "foundation/vocabulary/vocabulary_types.h"

inline constexpr int kUnitCount = 9;
inline constexpr int kOnOffWordCount = 6;
inline constexpr int kWidthTypeCount = 4;
inline constexpr int kThemeColorCount = 17;
inline constexpr int kFrameAnchorCount = 3;
inline constexpr int kFrameAlignmentCount = 5;
inline constexpr int kShadingPatternCount = 38;
inline constexpr int kBorderTypeCount = 191;
inline constexpr int kHighlightColorCount = 17;
inline constexpr int kPresetColorCount = 140;
inline constexpr int kSystemColorNameCount = 30;
inline constexpr int kLanguageTagCount = 246;

extern const char16_t* const kUnitNames[kUnitCount];
extern const char16_t* const kOnOffWords[kOnOffWordCount];
extern const char16_t* const kWidthTypes[kWidthTypeCount];
extern const char16_t* const kThemeColorNames[kThemeColorCount];
extern const char16_t* const kFrameAnchors[kFrameAnchorCount];
extern const char16_t* const kFrameAlignments[kFrameAlignmentCount];
extern const char16_t* const kShadingPatterns[kShadingPatternCount];
// Per-mille share of the pattern colour of each shading pattern (0 for the
// patterns that are no percentage or solid).
extern const std::uint16_t kShadingShares[kShadingPatternCount];
extern const char16_t* const kBorderTypes[kBorderTypeCount];
// Values are 0xRRGGBB as written in the markup's own colour notation; the
// highlight "none" is the automatic colour 0xFF000000.
extern const NAMED_VALUE kHighlightColors[kHighlightColorCount];
extern const NAMED_VALUE kPresetColors[kPresetColorCount];
// Values are the platform's system colour indexes.
extern const NAMED_VALUE kSystemColorNames[kSystemColorNameCount];
// Values are language ids.
extern const NAMED_VALUE kLanguageTags[kLanguageTagCount];

// Length units by row; the negative values are the parsers' pseudo units.
enum LengthUnit : int {
  UNIT_EMU = -3,    // English metric units (a plain number of them)
  UNIT_PLAIN = -2,  // a plain number; a unit suffix is ignored
  UNIT_NONE = -1,   // no usable unit: the length is 0
  UNIT_PERCENT = 0,
  UNIT_CM = 1,
  UNIT_EM = 2,
  UNIT_EX = 3,
  UNIT_IN = 4,
  UNIT_MM = 5,
  UNIT_PC = 6,
  UNIT_PT = 7,
  UNIT_PX = 8,
};

enum OnOffWord : int { ONOFF_0 = 0, ONOFF_1, ONOFF_FALSE, ONOFF_OFF, ONOFF_ON, ONOFF_TRUE };

enum WidthType : int { WIDTH_AUTO = 0, WIDTH_DXA = 1, WIDTH_NIL = 2, WIDTH_PCT = 3 };

enum ThemeColorIndex : int {
  THEME_ACCENT1 = 0,
  THEME_ACCENT2,
  THEME_ACCENT3,
  THEME_ACCENT4,
  THEME_ACCENT5,
  THEME_ACCENT6,
  THEME_BACKGROUND1,
  THEME_BACKGROUND2,
  THEME_DARK1,
  THEME_DARK2,
  THEME_FOLLOWED_HYPERLINK,
  THEME_HYPERLINK,
  THEME_LIGHT1,
  THEME_LIGHT2,
  THEME_NONE,  // 14: no theme colour
  THEME_TEXT1,
  THEME_TEXT2,
};

enum FrameAnchor : int { FRAME_ANCHOR_MARGIN = 0, FRAME_ANCHOR_PAGE = 1, FRAME_ANCHOR_TEXT = 2 };

enum FrameAlignment : int {
  FRAME_ALIGN_CENTER = 0,
  FRAME_ALIGN_INSIDE,
  FRAME_ALIGN_LEFT,
  FRAME_ALIGN_OUTSIDE,
  FRAME_ALIGN_RIGHT,
};

// Shading patterns the code names; -1 is a value not in the table, -2 a
// pattern not given at this level.
enum ShadingPattern : int {
  SHADING_NOT_GIVEN = -2,
  SHADING_UNKNOWN = -1,
  SHADING_CLEAR = 0,
  SHADING_NIL = 5,
  SHADING_SOLID = 30,
};

// Border types the code names; -2 is a side not given at this level.
enum BorderType : int {
  BORDER_NOT_GIVEN = -2,
  BORDER_DASH_DOT_STROKED = 50,
  BORDER_DASH_SMALL_GAP = 51,
  BORDER_DASHED = 52,
  BORDER_DOT_DASH = 57,
  BORDER_DOT_DOT_DASH = 58,
  BORDER_DOTTED = 59,
  BORDER_DOUBLE = 60,
  BORDER_DOUBLE_WAVE = 63,
  BORDER_INSET = 94,
  BORDER_NIL = 106,
  BORDER_NONE = 107,
  BORDER_OUTSET = 109,
  BORDER_SINGLE = 139,
  BORDER_THICK = 152,
  BORDER_THICK_THIN_LARGE_GAP = 153,   // 153..161: the nine thick-thin and thin-thick styles
  BORDER_THIN_THICK_THIN_SMALL_GAP = 161,
  BORDER_THREE_D_EMBOSS = 162,
  BORDER_THREE_D_ENGRAVE = 163,
  BORDER_TRIPLE = 175,
  BORDER_WAVE = 179,
};

inline constexpr std::uint32_t kNoLanguage = 1024;

// Row of `name` in a table of names, -1 when it is not there.
template <int N>
int FindValueName(std::u16string_view name, const char16_t* const (&table)[N]) {
  return FindSortedString(name, table, N);
}

// Row of `tag` in the language table with A-Z folded to a-z on both sides,
// -1 when it is not there. Every row is found by its own tag in any case.
int FindLanguageTagNoCase(std::u16string_view tag);
