// The import's own formatting records: the current run and paragraph
// properties, border sets and tab stops, as the property readers state them
// before they become host records. They build on the small records of
// property_values.h (THEME_COLOR_REF, BORDER_LINE, SHADING_PROPS), which hold
// the same sentinels.
//
// Sentinels:
//   kAutoColor (0xFF000000)  any colour field: automatic, or nothing stated
//   THEME_NONE (14)          theme colour index: no theme colour
//   -1                       shade, tint, theme font: none
//   BORDER_NONE (107)        border type: no border (BORDER_NIL 106 is "nil")
//   BORDER_NOT_GIVEN (-2)    border type of table and cell records: the level
//                            does not state the side (MergeBorderSet keeps the
//                            target's side)
//   SHADING_NOT_GIVEN (-2)   shading pattern not stated at this level
//   SHADING_UNKNOWN (-1)     a shading pattern name not in the table
//   SHADING_NIL (5)          shading pattern "nil"
//   kNoLanguage (1024)       language id: none
//   UNDERLINE_NONE (11)      underline kind "none"
//
// Every record is plain data. A value-initialised record holds its defaults:
// RUN_PROPS{} is a record after InitRunProps, PARA_PROPS{} one after
// InitParaProps. Integers are signed 32-bit unless a field says otherwise,
// colours 0x00BBGGRR, lengths twips.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/vocabulary/value_tables.h"
#include "foundation/xml/property_values.h"

// ---- Value tables ---------------------------------------------------------
// Each table is sorted by UTF-16 code unit; a value is its row. The lookups
// give the stated default for a name that is not in the table.

enum UnderlineKind : int {
  UNDERLINE_DASH = 0,
  UNDERLINE_DASH_DOT_DOT_HEAVY,
  UNDERLINE_DASH_DOT_HEAVY,
  UNDERLINE_DASH_LONG,
  UNDERLINE_DASH_LONG_HEAVY,
  UNDERLINE_DASHED_HEAVY,
  UNDERLINE_DOT_DASH,
  UNDERLINE_DOT_DOT_DASH,
  UNDERLINE_DOTTED,
  UNDERLINE_DOTTED_HEAVY,
  UNDERLINE_DOUBLE,
  UNDERLINE_NONE,  // 11: the default
  UNDERLINE_SINGLE,
  UNDERLINE_THICK,
  UNDERLINE_WAVE,
  UNDERLINE_WAVY_DOUBLE,
  UNDERLINE_WAVY_HEAVY,
  UNDERLINE_WORDS,
};
inline constexpr int kUnderlineKindCount = 18;

enum Justification : int {
  JUSTIFY_BOTH = 0,
  JUSTIFY_CENTER,
  JUSTIFY_DISTRIBUTE,
  JUSTIFY_HIGH_KASHIDA,
  JUSTIFY_LEFT,  // 4: the default
  JUSTIFY_LOW_KASHIDA,
  JUSTIFY_MEDIUM_KASHIDA,
  JUSTIFY_NUM_TAB,
  JUSTIFY_RIGHT,
  JUSTIFY_THAI_DISTRIBUTE,
};
inline constexpr int kJustificationCount = 10;

enum LineRule : int { LINE_RULE_AT_LEAST = 0, LINE_RULE_AUTO = 1, LINE_RULE_EXACT = 2 };
inline constexpr int kLineRuleCount = 3;

enum FontHint : int { FONT_HINT_CS = 0, FONT_HINT_DEFAULT = 1, FONT_HINT_EAST_ASIA = 2 };
inline constexpr int kFontHintCount = 3;

enum ThemeFont : int {
  THEME_FONT_NONE = -1,
  THEME_FONT_MAJOR_ASCII = 0,
  THEME_FONT_MAJOR_BIDI,
  THEME_FONT_MAJOR_EAST_ASIA,
  THEME_FONT_MAJOR_HANSI,
  THEME_FONT_MINOR_ASCII,
  THEME_FONT_MINOR_BIDI,
  THEME_FONT_MINOR_EAST_ASIA,
  THEME_FONT_MINOR_HANSI,
};
inline constexpr int kThemeFontCount = 8;

enum TabKind : int { TAB_BAR = 0, TAB_CENTER, TAB_CLEAR, TAB_DECIMAL, TAB_LEFT, TAB_NUM, TAB_RIGHT };
inline constexpr int kTabKindCount = 7;

enum RunVerticalAlign : int { VERT_ALIGN_BASELINE = 0, VERT_ALIGN_SUBSCRIPT = 1, VERT_ALIGN_SUPERSCRIPT = 2 };
inline constexpr int kRunVerticalAlignCount = 3;

extern const char16_t* const kUnderlineNames[kUnderlineKindCount];
extern const char16_t* const kJustificationNames[kJustificationCount];
extern const char16_t* const kLineRuleNames[kLineRuleCount];
extern const char16_t* const kFontHintNames[kFontHintCount];
extern const char16_t* const kThemeFontNames[kThemeFontCount];
extern const char16_t* const kTabKindNames[kTabKindCount];
extern const char16_t* const kRunVerticalAlignNames[kRunVerticalAlignCount];

int UnderlineKindOf(std::u16string_view name);     // unknown: UNDERLINE_SINGLE
int JustificationOf(std::u16string_view name);     // unknown: JUSTIFY_LEFT
int LineRuleOf(std::u16string_view name);          // unknown: LINE_RULE_AUTO
int FontHintOf(std::u16string_view name);          // unknown: FONT_HINT_DEFAULT
int ThemeFontOf(std::u16string_view name);         // unknown: THEME_FONT_NONE
int TabKindOf(std::u16string_view name);           // unknown: -1
int RunVerticalAlignOf(std::u16string_view name);  // unknown: VERT_ALIGN_BASELINE

// Sets `bit` in `*flags` when `set`, else clears it.
inline void SetOrClearFlag(std::uint32_t* flags, std::uint32_t bit, bool set) {
  if (set) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

// A w:hanging indent as the first-line value it stands for: negated, the
// most negative value saturating to the largest (the sign always flips).
inline std::int32_t NegatedIndent(std::int32_t value) { return value == INT32_MIN ? INT32_MAX : -value; }

// ---- Border sets ----------------------------------------------------------

// The sides of a BORDER_SET, in their fixed order (the paragraph conversion,
// the table model and the page borders rely on it).
enum BorderSide : int {
  BORDER_SIDE_TOP = 0,
  BORDER_SIDE_LEFT,
  BORDER_SIDE_BOTTOM,
  BORDER_SIDE_RIGHT,
  BORDER_SIDE_INSIDE_H,  // w:insideH, and w:between of a paragraph
  BORDER_SIDE_INSIDE_V,  // w:insideV, and w:bar of a paragraph
};
inline constexpr int kBorderSideCount = 6;

struct BORDER_SET {
  BORDER_LINE sides[kBorderSideCount];  // every side BORDER_NONE by default

  friend bool operator==(const BORDER_SET&, const BORDER_SET&) = default;
};

// Every side becomes {type, size 0, space 0, automatic colour, no theme
// colour}. Callers pass BORDER_NONE (paragraph and page borders, the working
// set of the paragraph border reader) or BORDER_NOT_GIVEN (table and cell
// levels). ConstructBorderSet returns the set.
BORDER_SET& ConstructBorderSet(BORDER_SET* set, int type);
void InitBorderSet(BORDER_SET* set, int type);
// Copies, whole, each side of `source` whose type is not BORDER_NOT_GIVEN.
void MergeBorderSet(BORDER_SET* target, const BORDER_SET& source);

// ---- Run properties ---------------------------------------------------------

// Script slots of the font fields, in order.
enum FontSlot : int { FONT_SLOT_ASCII = 0, FONT_SLOT_EAST_ASIA, FONT_SLOT_HIGH_ANSI, FONT_SLOT_COMPLEX };
inline constexpr int kFontSlotCount = 4;

// RUN_PROPS flags.
inline constexpr std::uint32_t kRunBold = 0x1;             // w:b
inline constexpr std::uint32_t kRunItalic = 0x2;           // w:i
inline constexpr std::uint32_t kRunComplexScript = 0x4;    // w:cs
inline constexpr std::uint32_t kRunComplexBold = 0x8;      // w:bCs
inline constexpr std::uint32_t kRunComplexItalic = 0x10;   // w:iCs
inline constexpr std::uint32_t kRunRightToLeft = 0x20;     // w:rtl
inline constexpr std::uint32_t kRunAllCaps = 0x40;         // w:caps
inline constexpr std::uint32_t kRunStrike = 0x80;          // w:strike
inline constexpr std::uint32_t kRunDoubleStrike = 0x100;   // w:dstrike
inline constexpr std::uint32_t kRunHidden = 0x200;         // w:vanish
inline constexpr std::uint32_t kRunSpecialHidden = 0x400;  // w:specVanish

inline constexpr int kDefaultRunSize = 20;  // half points

// The current character properties.
struct RUN_PROPS {
  int style = 0;                                    // 1-based STYLE_RECORD whose properties were applied, 0 none
  int size = kDefaultRunSize;                       // w:sz, half points
  int complex_size = kDefaultRunSize;               // w:szCs, half points
  COLORREF highlight = kAutoColor;                  // w:highlight; kAutoColor none
  COLORREF color = kAutoColor;                      // w:color w:val
  THEME_COLOR_REF color_theme;                      // of w:color (kept and copied; runs use the explicit colour)
  std::uint32_t language = kNoLanguage;             // w:lang w:val
  std::uint32_t bidi_language = kNoLanguage;        // w:lang w:bidi
  std::uint32_t east_asian_language = kNoLanguage;  // w:lang w:eastAsia
  int position = 0;                                 // w:position, half points, signed
  int fonts[kFontSlotCount] = {};                   // 0-based indexes into the imported font table
  int font_hint = FONT_HINT_DEFAULT;                // w:rFonts w:hint
  int theme_fonts[kFontSlotCount] = {THEME_FONT_NONE, THEME_FONT_NONE, THEME_FONT_NONE, THEME_FONT_NONE};
  SHADING_PROPS shading;           // w:shd: pattern nil, automatic colours
  int underline = UNDERLINE_NONE;  // w:u
  int vertical_align = VERT_ALIGN_BASELINE;
  std::uint32_t flags = 0;  // kRun*

  friend bool operator==(const RUN_PROPS&, const RUN_PROPS&) = default;
};

// InitRunProps and ResetRunProps both give every field its default (the
// record's initial state).
void InitRunProps(RUN_PROPS* props);
void ResetRunProps(RUN_PROPS* props);
// Copies every field; nothing when both are the same record.
void CopyRunProps(RUN_PROPS* target, const RUN_PROPS& source);

// RUN_PROPS_STATED::fields: the RUN_PROPS fields the children of a w:rPr set.
inline constexpr std::uint32_t kRunStatedStyle = 0x1;  // w:rStyle
inline constexpr std::uint32_t kRunStatedSize = 0x2;
inline constexpr std::uint32_t kRunStatedComplexSize = 0x4;
inline constexpr std::uint32_t kRunStatedColor = 0x8;
inline constexpr std::uint32_t kRunStatedColorTheme = 0x10;  // any of w:themeColor, w:themeShade, w:themeTint
inline constexpr std::uint32_t kRunStatedHighlight = 0x20;
inline constexpr std::uint32_t kRunStatedPosition = 0x40;
inline constexpr std::uint32_t kRunStatedLanguage = 0x80;
inline constexpr std::uint32_t kRunStatedBidiLanguage = 0x100;
inline constexpr std::uint32_t kRunStatedEastAsianLanguage = 0x200;
inline constexpr std::uint32_t kRunStatedFontHint = 0x400;
inline constexpr std::uint32_t kRunStatedShading = 0x800;
inline constexpr std::uint32_t kRunStatedUnderline = 0x1000;
inline constexpr std::uint32_t kRunStatedVerticalAlign = 0x2000;
// A face of slot s (its font and its cleared theme font), and a theme font
// of slot s.
inline constexpr std::uint32_t RunStatedFace(int slot) { return 0x10000u << slot; }
inline constexpr std::uint32_t RunStatedThemeFont(int slot) { return 0x100000u << slot; }

// What the children of one w:rPr have stated so far, so that a w:rStyle
// after them (or a w:pStyle after the paragraph mark's w:rPr) puts them
// back on top of the style.
struct RUN_PROPS_STATED {
  std::uint32_t fields = 0;  // kRunStated*
  std::uint32_t flags = 0;   // the RUN_PROPS flags stated
  bool Any() const { return fields != 0 || flags != 0; }
};

// The fields of `*target` that `stated` names take the values of `source`.
void RestateRunProps(RUN_PROPS* target, const RUN_PROPS& source, const RUN_PROPS_STATED& stated);

// ---- Paragraph properties -------------------------------------------------

struct TAB_STOP {
  int kind = 0;      // TabKind
  int position = 0;  // twips

  friend bool operator==(const TAB_STOP&, const TAB_STOP&) = default;
};

// PARA_PROPS flags.
inline constexpr std::uint32_t kParaKeepLinesTogether = 0x1;
inline constexpr std::uint32_t kParaKeepWithNext = 0x2;
inline constexpr std::uint32_t kParaPageBreakBeforeFlag = 0x4;
inline constexpr std::uint32_t kParaWidowControlFlag = 0x8;  // on by default
inline constexpr std::uint32_t kParaBeforeAutospacing = 0x10;
inline constexpr std::uint32_t kParaAfterAutospacing = 0x20;
inline constexpr std::uint32_t kParaContextualSpacing = 0x40;
inline constexpr std::uint32_t kParaHasFrame = 0x80;         // the bit ReadFrameHorizontal sets
inline constexpr std::uint32_t kParaRightTabsFixed = 0x100;  // right tabs never snap to the margin

inline constexpr int kDefaultLineSpacing = 240;

// The current paragraph properties.
struct PARA_PROPS {
  int style = 0;              // 1-based STYLE_RECORD of the paragraph style, 0 none
  int left_indent = 0;        // w:ind w:left
  int first_line_indent = 0;  // w:ind w:firstLine; w:hanging stores its negative
  int right_indent = 0;       // w:ind w:right
  int justification = JUSTIFY_LEFT;
  int numbering_id = 0;     // w:numPr w:numId, 0 none
  int numbering_level = 0;  // w:numPr w:ilvl
  BORDER_SET borders;       // every side BORDER_NONE
  SHADING_PROPS shading;    // pattern nil, automatic colours, no theme colours
  int space_before = 0;
  int space_before_lines = 0;
  int space_after = 0;
  int space_after_lines = 0;
  int line = kDefaultLineSpacing;  // w:spacing w:line
  int line_rule = LINE_RULE_AUTO;
  std::vector<TAB_STOP> tab_stops;              // sorted by position, no two with the same position
  int frame_anchor = 0;                         // w:framePr w:hAnchor (FrameAnchor)
  int frame_x = 0;                              // w:framePr w:x
  int frame_alignment = 0;                      // w:framePr w:xAlign (FrameAlignment)
  std::uint32_t flags = kParaWidowControlFlag;  // kPara*

  friend bool operator==(const PARA_PROPS&, const PARA_PROPS&) = default;
};

// InitParaProps gives every field its default; ResetParaProps does the same
// but keeps the tab-stop vector's capacity.
void InitParaProps(PARA_PROPS* props);
void ResetParaProps(PARA_PROPS* props);
// Copies every field, the tab stops by value; nothing when both are the same
// record.
void CopyParaProps(PARA_PROPS* target, const PARA_PROPS& source);

// The most tab stops a paragraph's properties keep. The host holds 14 per
// paragraph; the properties keep the lowest positions up to this many, so
// that stops the conversion passes over (those inside a numbered indent)
// still leave it enough, and a paragraph of many thousand w:tab costs
// linear time.
inline constexpr std::size_t kMaxTabStops = 256;

// Puts a tab stop into the paragraph's stops, in position order (defined by
// the paragraph properties reader). With kMaxTabStops stops kept, a new stop
// beyond all of them is dropped, and one before the last pushes the last out.
void AddTabStop(PARA_PROPS* props, TAB_STOP stop);
// Clears the stops at the `cleared` positions and puts the `set` stops
// ({position, kind} pairs), both in ascending position order and at most
// one edit for a position: the same stops as AddTabStop of each cleared
// position and then of each set stop in order, in time linear in the stops.
void ApplyTabEdits(PARA_PROPS* props, std::span<const std::int32_t> cleared, std::span<const std::int32_t> set);

// ---- What one w:pPr states --------------------------------------------------

// PARA_PROPS_STATED::fields: the PARA_PROPS fields a w:pPr's children set.
inline constexpr std::uint32_t kStatedLeftIndent = 0x1;
inline constexpr std::uint32_t kStatedRightIndent = 0x2;
inline constexpr std::uint32_t kStatedFirstLineIndent = 0x4;
inline constexpr std::uint32_t kStatedJustification = 0x8;
inline constexpr std::uint32_t kStatedNumberingId = 0x10;
inline constexpr std::uint32_t kStatedNumberingLevel = 0x20;
inline constexpr std::uint32_t kStatedBorders = 0x40;
inline constexpr std::uint32_t kStatedShading = 0x80;
inline constexpr std::uint32_t kStatedSpaceBefore = 0x100;
inline constexpr std::uint32_t kStatedSpaceBeforeLines = 0x200;
inline constexpr std::uint32_t kStatedSpaceAfter = 0x400;
inline constexpr std::uint32_t kStatedSpaceAfterLines = 0x800;
inline constexpr std::uint32_t kStatedLine = 0x1000;
inline constexpr std::uint32_t kStatedLineRule = 0x2000;
inline constexpr std::uint32_t kStatedFrame = 0x4000;

// What the children of the current w:pPr have stated so far. A paragraph's
// style is its base whatever the place of w:pStyle among the children: a
// w:pStyle after other children loads its style, and what they stated goes
// back on top of it.
struct PARA_PROPS_STATED {
  bool children = false;       // a child other than w:pStyle has been read
  std::uint32_t fields = 0;    // kStated*
  std::uint32_t flags = 0;     // the PARA_PROPS flags stated
  std::vector<TAB_STOP> tabs;  // every w:tab in its order, clear ones too
  RUN_PROPS_STATED mark;       // what the paragraph mark's w:rPr stated

  // Nothing read; the vector keeps its capacity.
  void Clear();
};

// The fields of `*target` that `stated` names take the values of `source`;
// the stated w:tab are applied to the stops that `*target` holds.
void RestateParaProps(PARA_PROPS* target, const PARA_PROPS& source, const PARA_PROPS_STATED& stated);

