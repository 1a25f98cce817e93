// The reader of w:rPr: each child changes the current run properties in
// place. It serves the rPr of runs, of paragraph marks, of styles and of
// document defaults; the closing of character runs is in
// character_format.cpp.
//
// This runs for almost every run of a document: attribute values are
// parsed where they lie, nothing is allocated and nothing copied; the font
// choice is made once, by the end handler of the run's w:rPr.
#include <cstdint>

#include "foundation/util/color_values.h"
#include "foundation/util/language_ids.h"
#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"

namespace {

// The RUN_PROPS flag of an on/off child of w:rPr, 0 for any other element.
std::uint32_t RunOnOffFlagOf(ELEMENT_KEY key) {
  switch (key) {
    case WordKey(EL_b):
      return kRunBold;
    case WordKey(EL_i):
      return kRunItalic;
    case WordKey(EL_cs):
      return kRunComplexScript;
    case WordKey(EL_bCs):
      return kRunComplexBold;
    case WordKey(EL_iCs):
      return kRunComplexItalic;
    case WordKey(EL_rtl):
      return kRunRightToLeft;
    case WordKey(EL_caps):
      return kRunAllCaps;
    case WordKey(EL_strike):
      return kRunStrike;
    case WordKey(EL_dstrike):
      return kRunDoubleStrike;
    case WordKey(EL_vanish):
      return kRunHidden;
    case WordKey(EL_specVanish):
      return kRunSpecialHidden;
    default:
      return 0;
  }
}

int ThemeColorIndexOf(std::u16string_view name) {
  const int row = FindValueName(name, kThemeColorNames);
  return row < 0 ? THEME_NONE : row;
}

}  // namespace

void CFImport::HandleRunPropertiesChild() {
  const ELEMENT_KEY key = CurrentKey();
  if (const std::uint32_t bit = RunOnOffFlagOf(key)) {
    SetOrClearFlag(&run_.flags, bit, ReadValOnOff());
    return;
  }
  CFAttributeIterator& attributes = Attributes();
  switch (key) {
    case WordKey(EL_rStyle): {
      if (styles_.empty() || !FindAttribute(AT_val)) return;
      const int n = FindStyleById(attributes.value());
      if (n <= 0 || static_cast<std::size_t>(n) > styles_.size()) return;  // an unknown id changes nothing
      ApplyRunPropertyList(run_, styles_[static_cast<std::size_t>(n) - 1].run_list, true);
      run_.style = n;
      return;
    }
    case WordKey(EL_sz):
      if (FindAttribute(AT_val)) run_.size = ParseInt(attributes.value(), false);
      return;
    case WordKey(EL_szCs):
      if (FindAttribute(AT_val)) run_.complex_size = ParseInt(attributes.value(), false);
      return;
    case WordKey(EL_color):
      while (NextAttribute()) {
        const std::u16string_view value = attributes.value();
        switch (attributes.id()) {
          case AT_val:
            ParseColor(value, &run_.color);  // "auto" is kAutoColor; unreadable text keeps the colour
            break;
          case AT_themeColor:
            run_.color_theme.index = ThemeColorIndexOf(value);
            break;
          case AT_themeShade:
            run_.color_theme.shade = ReadThemeByte();
            break;
          case AT_themeTint:
            run_.color_theme.tint = ReadThemeByte();
            break;
          default:
            break;
        }
      }
      return;
    case WordKey(EL_highlight):
      // Without `val`, with "none" or with a name not in the table: none.
      if (!FindAttribute(AT_val) || !ParseHighlightColor(attributes.value(), &run_.highlight))
        run_.highlight = kAutoColor;
      return;
    case WordKey(EL_position):
      run_.position = ReadValInt() ? CurrentValue() : 0;
      return;
    case WordKey(EL_lang):
      while (NextAttribute()) {
        switch (attributes.id()) {
          case AT_val:
            ReadRunLanguage(&run_.language);
            break;
          case AT_bidi:
            ReadRunLanguage(&run_.bidi_language);
            break;
          case AT_eastAsia:
            ReadRunLanguage(&run_.east_asian_language);
            break;
          default:
            break;
        }
      }
      return;
    case WordKey(EL_rFonts):
      ReadRunFonts();
      return;
    case WordKey(EL_shd):
      ReadShading(&run_.shading);
      return;
    case WordKey(EL_u):
      if (FindAttribute(AT_val)) run_.underline = UnderlineKindOf(attributes.value());
      return;
    case WordKey(EL_vertAlign):
      if (FindAttribute(AT_val)) run_.vertical_align = RunVerticalAlignOf(attributes.value());
      return;
    default:
      return;
  }
}

// w:rFonts: a face names its slot's font (the face is added to the font
// table when it is new) and clears the slot's theme font; a theme attribute
// names the slot's theme font.
void CFImport::ReadRunFonts() {
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    const std::u16string_view value = attributes.value();
    int slot;
    switch (attributes.id()) {
      case AT_ascii:
        slot = FONT_SLOT_ASCII;
        break;
      case AT_eastAsia:
        slot = FONT_SLOT_EAST_ASIA;
        break;
      case AT_hAnsi:
        slot = FONT_SLOT_HIGH_ANSI;
        break;
      case AT_cs:
        slot = FONT_SLOT_COMPLEX;
        break;
      case AT_asciiTheme:
        run_.theme_fonts[FONT_SLOT_ASCII] = ThemeFontOf(value);
        continue;
      case AT_eastAsiaTheme:
        run_.theme_fonts[FONT_SLOT_EAST_ASIA] = ThemeFontOf(value);
        continue;
      case AT_hAnsiTheme:
        run_.theme_fonts[FONT_SLOT_HIGH_ANSI] = ThemeFontOf(value);
        continue;
      case AT_cstheme:
        run_.theme_fonts[FONT_SLOT_COMPLEX] = ThemeFontOf(value);
        continue;
      case AT_hint:
        run_.font_hint = FontHintOf(value);
        continue;
      default:
        continue;
    }
    run_.fonts[slot] = RunFontIndex(value);
    run_.theme_fonts[slot] = THEME_FONT_NONE;
  }
}

int CFImport::RunFontIndex(std::u16string_view face) {
  if (run_face_memo_fonts_ != fonts_.size()) {
    // An entry added since may be the one that a face now finds first.
    run_face_memo_.Clear();
    run_face_memo_fonts_ = fonts_.size();
  }
  if (const int* index = run_face_memo_.Find(face)) return *index;
  const int index = FindOrAddFontByName(face);
  if (run_face_memo_fonts_ == fonts_.size()) run_face_memo_.Remember(face, index);
  return index;
}

void CFImport::ReadRunLanguage(std::uint32_t* out) {
  const std::u16string_view tag = Attributes().value();
  if (const std::uint32_t* id = run_language_memo_.Find(tag)) {
    *out = *id;
    return;
  }
  ParseLanguage(tag, out);
  run_language_memo_.Remember(tag, *out);
}
