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
    run_stated_.flags |= bit;
    return;
  }
  CFAttributeIterator& attributes = Attributes();
  std::uint32_t& stated = run_stated_.fields;
  switch (key) {
    case WordKey(EL_rStyle):
      ReadRunStyle();
      return;
    case WordKey(EL_sz):
    case WordKey(EL_szCs):
      // A negative size is no size: the run keeps the one it has.
      if (FindAttribute(AT_val)) {
        const int size = ParseInt(attributes.value(), true);
        if (size < 0) return;
        if (key == WordKey(EL_sz)) {
          run_.size = size;
          stated |= kRunStatedSize;
        } else {
          run_.complex_size = size;
          stated |= kRunStatedComplexSize;
        }
      }
      return;
    case WordKey(EL_color):
      while (NextAttribute()) {
        const std::u16string_view value = attributes.value();
        switch (attributes.id()) {
          case AT_val:
            ParseColor(value, &run_.color);  // "auto" is kAutoColor; unreadable text keeps the colour
            stated |= kRunStatedColor;
            break;
          case AT_themeColor:
            run_.color_theme.index = ThemeColorIndexOf(value);
            stated |= kRunStatedColorTheme;
            break;
          case AT_themeShade:
            run_.color_theme.shade = ReadThemeByte();
            stated |= kRunStatedColorTheme;
            break;
          case AT_themeTint:
            run_.color_theme.tint = ReadThemeByte();
            stated |= kRunStatedColorTheme;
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
      stated |= kRunStatedHighlight;
      return;
    case WordKey(EL_position):
      run_.position = ReadValInt() ? CurrentValue() : 0;
      stated |= kRunStatedPosition;
      return;
    case WordKey(EL_lang):
      while (NextAttribute()) {
        switch (attributes.id()) {
          case AT_val:
            ReadRunLanguage(&run_.language);
            stated |= kRunStatedLanguage;
            break;
          case AT_bidi:
            ReadRunLanguage(&run_.bidi_language);
            stated |= kRunStatedBidiLanguage;
            break;
          case AT_eastAsia:
            ReadRunLanguage(&run_.east_asian_language);
            stated |= kRunStatedEastAsianLanguage;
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
      stated |= kRunStatedShading;
      return;
    case WordKey(EL_u):
      if (FindAttribute(AT_val)) {
        run_.underline = UnderlineKindOf(attributes.value());
        stated |= kRunStatedUnderline;
      }
      return;
    case WordKey(EL_vertAlign):
      if (FindAttribute(AT_val)) {
        run_.vertical_align = RunVerticalAlignOf(attributes.value());
        stated |= kRunStatedVerticalAlign;
      }
      return;
    default:
      return;
  }
}

// w:rStyle: the style's run properties, under what the w:rPr has stated
// before it.
void CFImport::ReadRunStyle() {
  if (styles_.empty() || !FindAttribute(AT_val)) return;
  const int n = FindStyleById(Attributes().value());
  if (n <= 0 || static_cast<std::size_t>(n) > styles_.size()) return;  // an unknown id changes nothing
  const bool restate = run_stated_.Any();
  RUN_PROPS stated_values;
  if (restate) CopyRunProps(&stated_values, run_);
  ApplyRunPropertyList(run_, styles_[static_cast<std::size_t>(n) - 1].run_list, true);
  run_.style = n;
  if (restate) RestateRunProps(&run_, stated_values, run_stated_);
  run_stated_.fields |= kRunStatedStyle;
}

// w:rFonts: a face names its slot's font (the face is added to the font
// table when it is new) and clears the slot's theme font; a theme attribute
// names the slot's theme font.
void CFImport::ReadRunFonts() {
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    const std::u16string_view value = attributes.value();
    int slot;
    bool face = true;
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
        slot = FONT_SLOT_ASCII;
        face = false;
        break;
      case AT_eastAsiaTheme:
        slot = FONT_SLOT_EAST_ASIA;
        face = false;
        break;
      case AT_hAnsiTheme:
        slot = FONT_SLOT_HIGH_ANSI;
        face = false;
        break;
      case AT_cstheme:
        slot = FONT_SLOT_COMPLEX;
        face = false;
        break;
      case AT_hint:
        run_.font_hint = FontHintOf(value);
        run_stated_.fields |= kRunStatedFontHint;
        continue;
      default:
        continue;
    }
    if (face) {
      run_.fonts[slot] = RunFontIndex(value);
      run_.theme_fonts[slot] = THEME_FONT_NONE;
      run_stated_.fields |= RunStatedFace(slot);
    } else {
      run_.theme_fonts[slot] = ThemeFontOf(value);
      run_stated_.fields |= RunStatedThemeFont(slot);
    }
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
