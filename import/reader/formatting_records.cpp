/*
 * Turns attribute names into enum values and sets up, copies and layers the border, run and
 * paragraph records of the import. A name is searched in a sorted table and its row is the value,
 * with a fallback for a name not found. The restate functions serve a style that arrives after
 * other properties: the target already holds the style's values, the source holds the earlier
 * ones, and the stated masks select which of those return on top.
 */
#include "import/reader/formatting_records.h"

#include <utility>

#include "foundation/util/sorted_search.h"

// Row order must match both UnderlineKind and code-unit order: "dashLongHeavy" (row 4) precedes
// "dashedHeavy" (row 5) because 'L' sorts before 'e'.
const char16_t* const kUnderlineNames[kUnderlineKindCount] = {
    u"dash",    u"dashDotDotHeavy", u"dashDotHeavy", u"dashLong",    u"dashLongHeavy", u"dashedHeavy",
    u"dotDash", u"dotDotDash",      u"dotted",       u"dottedHeavy", u"double",        u"none",
    u"single",  u"thick",           u"wave",         u"wavyDouble",  u"wavyHeavy",     u"words",
};
const char16_t* const kJustificationNames[kJustificationCount] = {
    u"both",       u"center",        u"distribute", u"highKashida", u"left",
    u"lowKashida", u"mediumKashida", u"numTab",     u"right",       u"thaiDistribute",
};
const char16_t* const kLineRuleNames[kLineRuleCount] = {u"atLeast", u"auto", u"exact"};
const char16_t* const kFontHintNames[kFontHintCount] = {u"cs", u"default", u"eastAsia"};
// A row here is not a FontSlot: "majorBidi" is row 1, while slot 1 is East Asia.
const char16_t* const kThemeFontNames[kThemeFontCount] = {
    u"majorAscii", u"majorBidi", u"majorEastAsia", u"majorHAnsi",
    u"minorAscii", u"minorBidi", u"minorEastAsia", u"minorHAnsi",
};
const char16_t* const kTabKindNames[kTabKindCount] = {u"bar",  u"center", u"clear", u"decimal",
                                                      u"left", u"num",    u"right"};
const char16_t* const kRunVerticalAlignNames[kRunVerticalAlignCount] = {u"baseline", u"subscript", u"superscript"};

namespace {

// N is deduced from the table, so the search length cannot drift from the array's size.
template <int N>
int RowOr(std::u16string_view name, const char16_t* const (&table)[N], int fallback) {
  const int row = FindSortedString(name, table, N);
  return row < 0 ? fallback : row;
}

}  // namespace

// An unknown name still underlines: the fallback is single, not the record default UNDERLINE_NONE.
int UnderlineKindOf(std::u16string_view name) { return RowOr(name, kUnderlineNames, UNDERLINE_SINGLE); }
int JustificationOf(std::u16string_view name) { return RowOr(name, kJustificationNames, JUSTIFY_LEFT); }
int LineRuleOf(std::u16string_view name) { return RowOr(name, kLineRuleNames, LINE_RULE_AUTO); }
int FontHintOf(std::u16string_view name) { return RowOr(name, kFontHintNames, FONT_HINT_DEFAULT); }
int ThemeFontOf(std::u16string_view name) { return RowOr(name, kThemeFontNames, THEME_FONT_NONE); }
// Row 0 is the valid "bar", so an unknown name needs the negative result to stay distinguishable.
int TabKindOf(std::u16string_view name) { return RowOr(name, kTabKindNames, -1); }
int RunVerticalAlignOf(std::u16string_view name) { return RowOr(name, kRunVerticalAlignNames, VERT_ALIGN_BASELINE); }

BORDER_SET& ConstructBorderSet(BORDER_SET* set, int type) {
  InitBorderSet(set, type);
  return *set;
}

void InitBorderSet(BORDER_SET* set, int type) {
  for (BORDER_LINE& side : set->sides) {
    side = BORDER_LINE{};
    side.type = type;
  }
}

// BORDER_NONE counts as given: a source side of type 107 replaces the target's line, while one of
// type -2 leaves it. With several levels, the last merged wins.
void MergeBorderSet(BORDER_SET* target, const BORDER_SET& source) {
  for (int i = 0; i < kBorderSideCount; ++i) {
    if (source.sides[i].type != BORDER_NOT_GIVEN) target->sides[i] = source.sides[i];
  }
}

void InitRunProps(RUN_PROPS* props) { ResetRunProps(props); }

void ResetRunProps(RUN_PROPS* props) { *props = RUN_PROPS{}; }

void CopyRunProps(RUN_PROPS* target, const RUN_PROPS& source) {
  if (target != &source) *target = source;
}

void InitParaProps(PARA_PROPS* props) { *props = PARA_PROPS{}; }

void ResetParaProps(PARA_PROPS* props) {
  // The buffer is moved out first, since assigning a fresh record would replace it. The old stops
  // come along and must be cleared before it goes back.
  std::vector<TAB_STOP> tab_stops = std::move(props->tab_stops);
  tab_stops.clear();
  *props = PARA_PROPS{};
  props->tab_stops = std::move(tab_stops);
}

void CopyParaProps(PARA_PROPS* target, const PARA_PROPS& source) {
  if (target != &source) *target = source;
}

void PARA_PROPS_STATED::Clear() {
  children = false;
  fields = 0;
  flags = 0;
  tabs.clear();
  mark = RUN_PROPS_STATED{};
}

// `source` must be a separate copy taken before the style was loaded into `*target`. The style
// index has no bit and stays the target's; `stated.mark` is left for RestateRunProps.
void RestateParaProps(PARA_PROPS* target, const PARA_PROPS& source, const PARA_PROPS_STATED& stated) {
  const auto take = [&](std::uint32_t bit, auto member) {
    if ((stated.fields & bit) != 0) target->*member = source.*member;
  };
  take(kStatedLeftIndent, &PARA_PROPS::left_indent);
  take(kStatedRightIndent, &PARA_PROPS::right_indent);
  take(kStatedFirstLineIndent, &PARA_PROPS::first_line_indent);
  take(kStatedJustification, &PARA_PROPS::justification);
  take(kStatedNumberingId, &PARA_PROPS::numbering_id);
  take(kStatedNumberingLevel, &PARA_PROPS::numbering_level);
  take(kStatedBorders, &PARA_PROPS::borders);
  take(kStatedShading, &PARA_PROPS::shading);
  take(kStatedSpaceBefore, &PARA_PROPS::space_before);
  take(kStatedSpaceBeforeLines, &PARA_PROPS::space_before_lines);
  take(kStatedSpaceAfter, &PARA_PROPS::space_after);
  take(kStatedSpaceAfterLines, &PARA_PROPS::space_after_lines);
  take(kStatedLine, &PARA_PROPS::line);
  take(kStatedLineRule, &PARA_PROPS::line_rule);
  // One bit covers all three frame fields, so they move together; kParaHasFrame travels with the
  // flags below.
  take(kStatedFrame, &PARA_PROPS::frame_anchor);
  take(kStatedFrame, &PARA_PROPS::frame_x);
  take(kStatedFrame, &PARA_PROPS::frame_alignment);
  // Stated bits come from the source even when off. Target 0x9, source 0x2 and stated 0x3 give 0x8
  // | 0x2 = 0xA, so bit 0x1 is cleared.
  target->flags = (target->flags & ~stated.flags) | (source.flags & stated.flags);
  // The stops are replayed in their stated order rather than copied from `source`, so the style's
  // other stops survive and clear entries can act on them.
  for (const TAB_STOP& stop : stated.tabs) AddTabStop(target, stop);
}

void RestateRunProps(RUN_PROPS* target, const RUN_PROPS& source, const RUN_PROPS_STATED& stated) {
  const auto take = [&](std::uint32_t bit, auto member) {
    if ((stated.fields & bit) != 0) target->*member = source.*member;
  };
  // Unlike the paragraph style, a stated run style index is put back too.
  take(kRunStatedStyle, &RUN_PROPS::style);
  take(kRunStatedSize, &RUN_PROPS::size);
  take(kRunStatedComplexSize, &RUN_PROPS::complex_size);
  take(kRunStatedColor, &RUN_PROPS::color);
  take(kRunStatedColorTheme, &RUN_PROPS::color_theme);
  take(kRunStatedHighlight, &RUN_PROPS::highlight);
  take(kRunStatedPosition, &RUN_PROPS::position);
  take(kRunStatedLanguage, &RUN_PROPS::language);
  take(kRunStatedBidiLanguage, &RUN_PROPS::bidi_language);
  take(kRunStatedEastAsianLanguage, &RUN_PROPS::east_asian_language);
  take(kRunStatedFontHint, &RUN_PROPS::font_hint);
  take(kRunStatedShading, &RUN_PROPS::shading);
  take(kRunStatedUnderline, &RUN_PROPS::underline);
  take(kRunStatedVerticalAlign, &RUN_PROPS::vertical_align);
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    if ((stated.fields & RunStatedFace(slot)) != 0) target->fonts[slot] = source.fonts[slot];
    // A stated face also restores its theme font, normally the cleared one, or the style's theme
    // font would remain beside the new face. A theme font stated alone leaves the target's face
    // index untouched.
    if ((stated.fields & (RunStatedFace(slot) | RunStatedThemeFont(slot))) != 0)
      target->theme_fonts[slot] = source.theme_fonts[slot];
  }
  target->flags = (target->flags & ~stated.flags) | (source.flags & stated.flags);
}
