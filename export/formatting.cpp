// Paragraph and run properties: the w:pPr and w:rPr content of paragraphs,
// paragraph marks and runs, written as differences from a base style (the
// paragraph style, when there is one), and the colour and shading values
// that the other writers share.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"

namespace {

using ParaFormat = HOST_PARA_FORMAT<const std::uint8_t>;

constexpr char16_t kW[] = u"w";
// Stands for "no mark size given". WriteRunPropertiesTo tests for it before it calls std::abs,
// which has no valid result for INT32_MIN.
constexpr std::int32_t kNoMarkSize = INT32_MIN;

// Three bits of the paragraph flags. Widow control counts as on when at least one of them is set.
constexpr std::uint16_t kWidowBits = 0x00E0;
constexpr std::uint16_t kBorderSides = kBorderLeft | kBorderRight | kBorderTop | kBorderBottom;

// A face of at most 32 units without allocating.
class FaceText {
 public:
  // The wide face wins. The 8-bit face is read only when there is no extension or its wide face
  // starts with 0. Both loops stop at the first 0 or at kFaceCapacity, so a face that fills its
  // field without a terminator is not read past its end.
  explicit FaceText(HOST_CHAR_FORMAT<const std::uint8_t> format, HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t> ext) {
    if (ext) {
      const std::uint8_t* wide = ext.RecordBytes() + HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t>::kWideFaceOffset;
      while (length_ < kFaceCapacity && le::U16(wide, 2 * length_) != 0) {
        units_[length_] = le::U16(wide, 2 * length_);
        ++length_;
      }
    }
    if (length_ != 0) return;
    const std::uint8_t* narrow = format.RecordBytes() + HOST_CHAR_FORMAT<const std::uint8_t>::kFaceOffset;
    while (length_ < kFaceCapacity && narrow[length_] != 0) {
      // Each byte becomes the code unit of the same value, with no code page conversion, unlike
      // the 8-bit path of AddHostFont.
      units_[length_] = narrow[length_];
      ++length_;
    }
  }
  // The view points into this object, so it must not outlive it. A view of a temporary FaceText
  // lasts only to the end of the full expression.
  std::u16string_view View() const { return {units_, length_}; }

 private:
  char16_t units_[kFaceCapacity];
  std::size_t length_ = 0;
};

FaceText FaceOf(const FONT_ENTRY& format) { return FaceText(format.Format(), format.Extension()); }
FaceText FaceOf(const HOST_STYLE_RECORD<const std::uint8_t>& style) {
  return FaceText(style.CharFormat(), style.CharFormatExtension());
}

const char16_t* UnderlineName(std::uint8_t underline) {
  // Tested before the switch because the switch compares the whole byte: with this bit set, the
  // other bits no longer matter.
  if (underline & kUnderlineWords) return u"words";
  switch (underline) {
    case kUnderlineSingle:
      return u"single";
    case kUnderlineDouble:
      return u"double";
    case kUnderlineWave:
      return u"wave";
    default:
      return u"none";
  }
}

const char16_t* TabName(std::uint8_t kind) {
  switch (kind) {
    case kTabRight:
    // The tab loop of WriteParagraphProperties passes the stop's stored kind, not the one that
    // Written returns, so a right-margin stop does arrive here.
    case kTabRightMargin:
      return u"right";
    case kTabCentre:
      return u"center";
    case kTabDecimal:
      return u"decimal";
    default:
      return u"left";
  }
}

const char16_t* AlignmentName(std::uint16_t flags) {
  switch (flags & kParaAlignMask) {
    case kParaAlignRight:
      return u"right";
    case kParaAlignCentre:
      return u"center";
    case kParaAlignJustify:
      return u"both";
    default:
      return u"left";
  }
}

// A tab stop as it is written: a right-margin stop is a right stop at the
// text's right edge `edge`.
struct WrittenTab {
  std::uint8_t kind;
  std::int32_t position;
  bool operator==(const WrittenTab&) const = default;
};
// The stored position of a right-margin stop is ignored. With an edge of 9000 such a stop equals a
// right stop at 9000. Other positions are read as signed 16-bit values, so 0xFFF6 becomes -10.
WrittenTab Written(std::uint8_t kind, std::uint16_t position, std::int32_t edge) {
  if (kind == kTabRightMargin) return {kTabRight, edge};
  return {kind, static_cast<std::int16_t>(position)};
}

// Whether `format` has, among its first `n` stops, one written as `tab`.
bool HasTabStop(ParaFormat format, unsigned n, WrittenTab tab, std::int32_t edge) {
  for (unsigned i = 0; i < n; ++i) {
    if (Written(format.TabKind(i), format.TabPosition(i), edge) == tab) return true;
  }
  return false;
}

// A toggle that differs from the base: w:val="off" when it is clear, the
// element (with `on_value`) when it is set. Without a base, a clear toggle
// is written only when readers take a missing one as on (`missing_is_on`,
// widow control), so that it stays off.
void WriteToggle(CFElementWriter* parent, ELEMENT_ID element, bool on, bool has_base, bool base_on,
                 const char16_t* on_value, bool missing_is_on = false) {
  // With a base only a difference is written. If the base is on and the paragraph off, the element
  // gets w:val="off", since leaving it out would inherit the base's "on".
  if (has_base && on == base_on) return;
  if (!has_base && !on && !missing_is_on) return;
  CFElementWriter* e = parent->AddChild(element, NS_w);
  if (!on) {
    e->SetAttr(AT_val, kW, u"off");
  } else if (on_value) {
    e->SetAttr(AT_val, kW, on_value);
  }
}

void WriteBorderLine(CFElementWriter* line, const char16_t* style, std::int32_t size, std::int32_t space) {
  line->SetAttr(AT_val, kW, style);
  // A size of 0 leaves w:sz out, while the style and the space are written even when the space is
  // 0.
  if (size != 0) line->SetAttrInt(AT_sz, kW, size);
  line->SetAttrInt(AT_space, kW, space);
}

}  // namespace

// Converts twentieths of a point to eighths, rounded to nearest: 15 gives (15 * 8 + 10) / 20 = 6.
// A width of 1 would round to 0 and lose its line, so small widths give at least 1. The result is
// capped at 255, and the 64-bit product cannot overflow.
std::int32_t BorderWidthToEighths(std::int32_t width) {
  if (width <= 0) return 0;
  if (width <= 3) return 1;
  const std::uint64_t eighths = (static_cast<std::uint64_t>(width) * 8 + 10) / 20;
  return eighths >= 255 ? 255 : static_cast<std::int32_t>(eighths);
}

// The copy is needed because the view refers to a FaceText that is gone when the function returns.
std::u16string GetCharFormatFontName(const FONT_ENTRY& format) { return std::u16string(FaceOf(format).View()); }

// Replaces what `text` held, so a caller can reuse one string. The four values listed give "auto",
// without a '#' even when one is asked for. For other values the lowest byte comes first and the
// top byte is ignored: 0x00336699 gives "996633".
void CFExport::WriteColorAttribute(std::uint32_t colour, std::u16string& text, bool with_hash) {
  text.clear();
  switch (colour) {
    case 0x40000000:
    case 0x50000000:
    case 0x80000000:
    case 0xFF000000:
      text = u"auto";
      return;
    default:
      break;
  }
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  if (with_hash) text.push_back(u'#');
  for (unsigned byte = 0; byte < 3; ++byte) {
    const unsigned v = (colour >> (8 * byte)) & 0xFF;
    text.push_back(kHex[v >> 4]);
    text.push_back(kHex[v & 0xF]);
  }
}

void CFExport::WriteShading(CFElementWriter* parent, std::uint32_t colour) {
  CFElementWriter* shading = parent->AddChild(EL_shd, NS_w);
  shading->SetAttr(AT_val, kW, u"clear");
  std::u16string text;
  WriteColorAttribute(colour, text, false);
  shading->SetAttr(AT_fill, kW, text);
}

void CFExport::WriteMarkFontSize(CFElementWriter* properties, std::int32_t size) {
  // Twentieths of a point become half-points: 240 and -240 both give 24, which is 12 points. The
  // division drops the remainder.
  properties->AddChild(EL_rPr, NS_w)->AddChild(EL_sz, NS_w)->SetAttrInt(AT_val, kW, std::abs(size) / 10);
}

// Gives `position` back unchanged unless the right edge is asked for and there is a paragraph
// style. The edge is then the inner width of the current table cell, or the text width of the page
// when the paragraph is not in a cell.
std::int32_t CFExport::GetTextWidth(std::int32_t position, bool right_edge) {
  if (!right_edge || !para_style_) return position;
  if (flags_ & kInTableCell) {
    if (!table_ || !table_->cell_cursor) return position;
    const fltexp::FE_CELL& cell = *table_->cell_cursor;
    // Cell formats are numbered from 1, so 0 or a number past the table's formats has no entry to
    // read and ends the export with an internal error.
    if (cell.format == 0 || cell.format > table_->formats.size()) ThrowFilterError(FILTER_INTERNAL);
    const HOST_CELL_FORMAT& format = table_->formats[cell.format - 1];
    // Computed in 64 bits and clamped afterwards, so extreme widths or distances cannot wrap.
    // Borders wider than the cell give a negative width.
    const std::int64_t width = static_cast<std::int64_t>(cell.width) - format.BorderWidth(kSideLeft) -
                               format.Distance(kSideLeft) - format.Distance(kSideRight) -
                               format.BorderWidth(kSideRight);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(PageTextWidth(), INT32_MIN, INT32_MAX));
}

// Uses the current `page_format_`, so that must be set for the section being written. The result
// can be negative when the margins exceed the page width.
std::int64_t CFExport::PageTextWidth() {
  std::uint32_t width = 0, height = 0;
  std::int32_t margins[4] = {};
  PageGeometry(page_format_, &width, &height, margins);
  return static_cast<std::int64_t>(width) - margins[2] - margins[0];
}

// Compares the current `para_format_` with `base`, or with `para_style_` when no base is given; if
// that is null too, there is nothing to compare with. The children are added in the order that the
// w:pPr schema requires, so the blocks below must not be reordered. Returns false only without an
// element to write to.
bool CFExport::WriteParagraphProperties(CFElementWriter* ppr, const EXPORT_STYLE* base) {
  if (!ppr) return false;
  if (!base) base = para_style_;
  const ParaFormat f(para_format_.RecordBytes());
  const HOST_LIST_DESCRIPTOR<const std::uint8_t> list(para_format_extension_.RecordBytes());
  const bool has_base = base != nullptr;
  // Without a base this is an empty view that must not be read, which is why its uses below test
  // `has_base` or a stop count of 0.
  const ParaFormat s = has_base ? base->ParaFormat() : ParaFormat();
  const std::uint16_t ff = f.Flags();
  const std::uint16_t sf = has_base ? s.Flags() : 0;

  WriteToggle(ppr, EL_keepNext, ff & kParaKeepNext, has_base, sf & kParaKeepNext, nullptr);
  WriteToggle(ppr, EL_keepLines, ff & kParaKeepLines, has_base, sf & kParaKeepLines, nullptr);
  WriteToggle(ppr, EL_pageBreakBefore, ff & kParaPageBreakBefore, has_base, sf & kParaPageBreakBefore, nullptr);
  // Readers take a missing w:widowControl as on, so a clear one is written as "off" even without a
  // base.
  WriteToggle(ppr, EL_widowControl, ff & kWidowBits, has_base, sf & kWidowBits, u"on", true);

  const std::uint16_t base_list_kind = has_base ? base->record.ListDescriptor().Kind() : 0;
  // A numbered paragraph states its list even when its style has one. A plain paragraph on a
  // numbered style gets numId 0, which removes the inherited number.
  if (list.Kind() >= kListBullet || base_list_kind > kListNone) {
    const bool numbered = list.Kind() >= kListBullet;
    CFElementWriter* numbering = ppr->AddChild(EL_numPr, NS_w);
    numbering->AddChild(EL_ilvl, NS_w)->SetAttr(AT_val, kW, DecimalText(numbered ? para_ilvl_ : 0));
    numbering->AddChild(EL_numId, NS_w)->SetAttr(AT_val, kW, DecimalText(numbered ? para_num_id_ : 0));
  }

  const std::uint16_t fb = f.BorderFlags();
  const std::uint16_t sb = has_base ? s.BorderFlags() : 0;
  // With a base, the flags must differ and at least one of the two must have a side. Two
  // borderless paragraphs whose other border flags differ therefore write nothing.
  if ((!has_base && (fb & kBorderSides)) || (has_base && fb != sb && ((fb | sb) & kBorderSides))) {
    CFElementWriter* borders = ppr->AddChild(EL_pBdr, NS_w);
    const char16_t* style = (fb & kBorderDouble) ? u"double" : u"single";
    const std::int32_t size = BorderWidthToEighths(f.BorderWidth());
    // Twentieths of a point become whole points, rounded: 100 gives 110 / 20 = 5. The markup
    // allows at most 31.
    const std::int32_t space = std::min((f.BorderSpacing() + 10) / 20, 31);
    const struct {
      ELEMENT_ID element;
      std::uint16_t bit;
    } sides[] = {{EL_top, kBorderTop}, {EL_left, kBorderLeft}, {EL_bottom, kBorderBottom}, {EL_right, kBorderRight}};
    for (const auto& side : sides) {
      CFElementWriter* line = borders->AddChild(side.element, NS_w);
      if (fb & side.bit) {
        WriteBorderLine(line, style, size, space);
      } else {
        // All four sides are written once the borders differ. A side left out would be inherited
        // from the base, so an absent one has to say "none".
        line->SetAttr(AT_val, kW, u"none");
      }
    }
    // The line between paragraphs follows the top or bottom border. With borders only at the left
    // or right it is written as "nil", so that none is inherited.
    if ((fb & kBorderSides) && !(fb & kBorderNoneBetween)) {
      CFElementWriter* between = borders->AddChild(EL_between, NS_w);
      if (fb & (kBorderTop | kBorderBottom)) {
        WriteBorderLine(between, style, size, space);
      } else {
        between->SetAttr(AT_val, kW, u"nil");
      }
    } else if (!(fb & kBorderSides) && (sb & kBorderSides) && !(sb & kBorderNoneBetween)) {
      // The paragraph has no sides but the base draws a line between paragraphs, so that line has
      // to be cancelled too.
      borders->AddChild(EL_between, NS_w)->SetAttr(AT_val, kW, u"nil");
    }
  }

  CFElementWriter* tabs = nullptr;
  auto write_tab = [&](const char16_t* value, std::int32_t position) {
    // Made with the first stop, so that a paragraph without tab differences gets no empty w:tabs.
    if (!tabs) tabs = ppr->AddChild(EL_tabs, NS_w);
    CFElementWriter* tab = tabs->AddChild(EL_tab, NS_w);
    tab->SetAttr(AT_val, kW, value);
    tab->SetAttrInt(AT_pos, kW, std::max(position, 0));
  };
  const unsigned own_stops = f.TabStopsInUse();
  const unsigned base_stops = has_base ? s.TabStopsInUse() : 0;
  constexpr std::size_t kTabBytes = 3 * kTabStopCount;
  // A shortcut over the whole stop array, three bytes a stop. Differing bytes in unused slots only
  // make it false; the loops below then compare stop by stop and still find nothing to write.
  const bool same_tabs =
      has_base && own_stops == base_stops &&
      std::memcmp(f.RecordBytes() + ParaFormat::kTabStopsOffset, s.RecordBytes() + ParaFormat::kTabStopsOffset,
                  kTabBytes) == 0;
  // Stops are compared as they are written, so that a right-margin stop and
  // a right stop at the right edge are one stop, never a stop and its clear.
  const std::int32_t edge = GetTextWidth(0, true);
  // In a header or footer a stop beyond the right edge of the text is not
  // written: the text never reaches it, and a reader moves the first such
  // stop of a paragraph to the edge, so that each round trip would move
  // another one.
  std::int64_t beyond = std::numeric_limits<std::int64_t>::max();
  // Stops are measured against the text's right edge less the paragraph's right indent: with a
  // text width of 9000 and an indent of 500, stops past 8500 are left out. In other stories the
  // limit stays at the 64-bit maximum, so none is left out.
  if (story_marker_ == kMarkerHeaderFooter) beyond = PageTextWidth() - f.RightIndent();
  for (unsigned i = 0; i < own_stops && !same_tabs; ++i) {
    const std::uint8_t kind = f.TabKind(i);
    // Without a paragraph style GetTextWidth returns the 0 it was given, so `edge` is not a real
    // edge and cannot place this stop.
    if (kind == kTabRightMargin && !para_style_) break;
    const WrittenTab tab = Written(kind, f.TabPosition(i), edge);
    if (kind != kTabRightMargin && tab.position > beyond) continue;
    if (!(has_base && HasTabStop(s, base_stops, tab, edge))) write_tab(TabName(kind), tab.position);
  }
  // Stops add up with those of the style, so one that the paragraph lacks must be cleared by name.
  // If the base has 720 and 1440 and the paragraph only 1440, a "clear" is written at 720.
  for (unsigned i = 0; i < base_stops && !same_tabs; ++i) {
    const WrittenTab tab = Written(s.TabKind(i), s.TabPosition(i), edge);
    if (!HasTabStop(f, own_stops, tab, edge)) write_tab(u"clear", tab.position);
  }

  const bool line_differs =
      !has_base || f.LineSpacing() != s.LineSpacing() || (ff & kParaExactSpacing) != (sf & kParaExactSpacing);
  const bool before_differs = !has_base || f.SpaceBefore() != s.SpaceBefore();
  const bool after_differs = !has_base || f.SpaceAfter() != s.SpaceAfter();
  if (line_differs || before_differs || after_differs) {
    CFElementWriter* spacing = ppr->AddChild(EL_spacing, NS_w);
    // Each attribute is written on its own difference; one left out keeps the base's value.
    if (before_differs) spacing->SetAttrInt(AT_before, kW, f.SpaceBefore());
    if (after_differs) spacing->SetAttrInt(AT_after, kW, f.SpaceAfter());
    if (line_differs) {
      const std::uint16_t line = f.LineSpacing();
      // This flag selects the unit. When set, the low 15 bits are a distance in twips, exact or a
      // minimum. Otherwise the value is a percentage, written in 240ths of a line: 150 gives (150
      // * 240 + 50) / 100 = 360.
      if (line & kLineSpacingTwips) {
        spacing->SetAttrInt(AT_line, kW, line & 0x7FFF);
        spacing->SetAttr(AT_lineRule, kW, (ff & kParaExactSpacing) ? u"exact" : u"atLeast");
      } else {
        spacing->SetAttrInt(AT_line, kW, (static_cast<std::int32_t>(line) * 240 + 50) / 100);
        spacing->SetAttr(AT_lineRule, kW, u"auto");
      }
    }
  }

  const bool left_differs = !has_base || f.LeftIndent() != s.LeftIndent();
  const bool right_differs = !has_base || f.RightIndent() != s.RightIndent();
  const bool first_differs = !has_base || f.FirstLineIndent() != s.FirstLineIndent();
  if (left_differs || right_differs || first_differs) {
    CFElementWriter* indent = ppr->AddChild(EL_ind, NS_w);
    if (left_differs) indent->SetAttrInt(AT_left, kW, f.LeftIndent());
    if (right_differs) indent->SetAttrInt(AT_right, kW, f.RightIndent());
    if (first_differs) {
      const std::int32_t first = f.FirstLineIndent();
      // The markup keeps hanging and first-line indents as separate, non-negative attributes: -360
      // becomes w:hanging="360". A 0 is written as w:firstLine="0", which cancels an indent of the
      // base.
      if (first < 0) {
        indent->SetAttrInt(AT_hanging, kW, -first);
      } else {
        indent->SetAttrInt(AT_firstLine, kW, first);
      }
    }
  }

  if (!has_base || (ff & kParaAlignMask) != (sf & kParaAlignMask))
    ppr->AddChild(EL_jc, NS_w)->SetAttr(AT_val, kW, AlignmentName(ff));
  return true;
}

void CFExport::WriteRunProperties(CFElementWriter* properties, const FONT_ENTRY& format, const EXPORT_STYLE* style,
                                  const EXPORT_STYLE* base) {
  WriteRunPropertiesTo(properties, format, style, base, kNoMarkSize);
}

// Writes the current run: its format, the colours and baseline of `run_`, and `char_style_` as the
// style the run may name.
void CFExport::WriteTextRunProperties(CFElementWriter* properties) {
  WriteRunPropertiesTo(properties, char_format_, nullptr, nullptr, kNoMarkSize, char_style_);
}

// A given `style` supplies colour, shading and position; without one they come from the current
// `run_`, which must then be valid. The children follow the order of the w:rPr schema, so the
// steps below must keep theirs.
void CFExport::WriteRunPropertiesTo(CFElementWriter* properties, const FONT_ENTRY& format, const EXPORT_STYLE* style,
                                    const EXPORT_STYLE* base, std::int32_t mark_size, const EXPORT_STYLE* run_style) {
  if (!properties) return;
  if (!base) base = para_style_;
  // Properties are compared only with a paragraph style; against anything
  // else every property is written.
  const bool compare = base && base->record.Kind() == kStyleParagraph;
  // A run that names a character style: what the style states is compared
  // with the style's values, the rest with the paragraph style's, as a
  // reader applies the two.
  const bool named = compare && !style && run_style && run_style->record.Kind() == kStyleCharacter;
  if (named) properties->AddChild(EL_rStyle, NS_w)->SetAttr(AT_val, kW, run_style->style_id);
  const std::uint32_t stated = named ? run_style->record.StatedProperties() : 0;
  // Call this only when `compare` holds, since `base` may be null otherwise. If the character
  // style states only bold, the weight is compared with that style and italic with the paragraph
  // style.
  const auto against = [&](std::uint32_t bit) {
    return (stated & bit) ? run_style->record : base->record;
  };
  // A character style writes only the properties it states, so the others still come from the
  // paragraph. In the other cases all bits are set and no property is held back.
  const std::uint32_t mask =
      (style && style->record.Kind() == kStyleCharacter) ? style->record.StatedProperties() : 0xFFFFFFFFu;
  std::uint32_t text_colour, shading;
  std::int32_t position;
  if (style) {
    text_colour = style->record.TextColour();
    shading = style->record.Background();
    position = style->record.VerticalOffset();
  } else {
    const HOST_RUN<const std::uint8_t> run(run_.RecordBytes());
    text_colour = run.TextColour();
    shading = run.Background();
    position = run.Baseline();
  }
  const HOST_CHAR_FORMAT<const std::uint8_t> f = format.Format();
  // The value a property is compared with (only when `compare`).
  const auto b = [&](std::uint32_t bit) { return compare ? against(bit).CharFormat() : f; };

  if (mask & kStatesFonts) {
    const FaceText face = FaceOf(format);
    // An entry without a face writes no w:rFonts, even when the base has a face.
    if (!face.View().empty() && (!compare || face.View() != FaceOf(against(kStatesFonts)).View())) {
      CFElementWriter* fonts = properties->AddChild(EL_rFonts, NS_w);
      fonts->SetAttr(AT_ascii, kW, face.View());
      fonts->SetAttr(AT_hAnsi, kW, face.View());
      fonts->SetAttr(AT_eastAsia, kW, face.View());
    }
  }
  auto on_off = [&](ELEMENT_ID element, bool on) {
    // The value is explicit because "off" is needed to cancel a property that a style turns on.
    properties->AddChild(element, NS_w)->SetAttr(AT_val, kW, on ? u"on" : u"off");
  };
  // The weights themselves are compared, but only kWeightBold is written as "on"; any other
  // differing weight becomes "off".
  if ((mask & kStatesBold) && (!compare || f.Weight() != b(kStatesBold).Weight()))
    on_off(EL_b, f.Weight() == kWeightBold);
  if ((mask & kStatesItalic) && (!compare || (f.Italic() != 0) != (b(kStatesItalic).Italic() != 0)))
    on_off(EL_i, f.Italic() != 0);
  if ((mask & kStatesStrike) && (!compare || (f.StrikeOut() != 0) != (b(kStatesStrike).StrikeOut() != 0)))
    on_off(EL_strike, f.StrikeOut() != 0);
  std::u16string colour;
  if ((mask & kStatesColour) && (!compare || text_colour != against(kStatesColour).TextColour())) {
    WriteColorAttribute(text_colour, colour, false);
    properties->AddChild(EL_color, NS_w)->SetAttr(AT_val, kW, colour);
  }
  // The position is written whenever it is not 0, or, against a character
  // style that states one, whenever it differs from the style's.
  const bool position_stated = (stated & kStatesVerticalPosition) != 0;
  // A position of 0 is written only to cancel one that the character style states. `run_style` is
  // not null where it is read, because `stated` has bits only when `named` holds. The division
  // gives half-points: 60 becomes 6.
  if ((mask & kStatesVerticalPosition) &&
      (position_stated ? position != run_style->record.VerticalOffset() : position != 0))
    properties->AddChild(EL_position, NS_w)->SetAttrInt(AT_val, kW, position / 10);
  // A given mark size replaces the format's height and is written without a comparison or a look
  // at the mask.
  if (mark_size != kNoMarkSize) {
    properties->AddChild(EL_sz, NS_w)->SetAttrInt(AT_val, kW, std::abs(mark_size) / 10);
  } else if ((mask & kStatesSize) && (!compare || f.Height() != b(kStatesSize).Height())) {
    properties->AddChild(EL_sz, NS_w)->SetAttrInt(AT_val, kW, std::abs(static_cast<std::int32_t>(f.Height())) / 10);
  }
  if (mask & kStatesUnderline) {
    const std::uint8_t underline = f.Underline();
    // Without a comparison, no underline is still written as "none" when there is a base, because
    // that base may underline. With no base at all there is nothing to cancel and the element is
    // left out.
    if (compare ? underline != b(kStatesUnderline).Underline() : (underline != 0 || base)) {
      properties->AddChild(EL_u, NS_w)->SetAttr(AT_val, kW, UnderlineName(underline));
    }
  }
  if ((mask & kStatesBackground) && (!compare || shading != against(kStatesBackground).Background()))
    WriteShading(properties, shading);
}
