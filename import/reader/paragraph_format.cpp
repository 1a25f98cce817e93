// The reader of w:pPr and the host paragraph format: every paragraph starts
// from its style (or the document defaults), the children of w:pPr change
// the current paragraph properties, and at the end of w:pPr (or at the
// paragraph's first content when it has none) the result becomes the
// 62-byte host paragraph format that the paragraph end hands to the store.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"

namespace {

using ParaFormat = HOST_PARA_FORMAT<std::uint8_t>;

constexpr std::uint16_t kSingleLineSpacing = 100;  // percent
// A right stop this close to the right edge is right-aligned at the margin.
constexpr std::int64_t kRightMarginSlack = 4;
// Twips added to a position before it is rounded up to the next default stop.
constexpr std::int64_t kDefaultStopLead = 28;

// Values into the 16-bit fields of the host format saturate: a signed field
// between -32768 and 32767, an unsigned one between 0 and 65535, a line
// value (15 bits beside the twips flag) between 0 and 32767.
std::int16_t SignedField(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}
std::uint16_t UnsignedField(std::int64_t value) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, UINT16_MAX));
}
std::uint16_t LineValue(std::int64_t value) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, kLineSpacingTwips - 1));
}


// The PARA_PROPS flag of an on/off child of w:pPr, 0 for any other element.
std::uint32_t ParagraphOnOffFlagOf(ELEMENT_KEY key) {
  switch (key) {
    case WordKey(EL_keepLines):
      return kParaKeepLinesTogether;
    case WordKey(EL_keepNext):
      return kParaKeepWithNext;
    case WordKey(EL_pageBreakBefore):
      return kParaPageBreakBeforeFlag;
    case WordKey(EL_widowControl):
      return kParaWidowControlFlag;
    case WordKey(EL_contextualSpacing):
      return kParaContextualSpacing;
    default:
      return 0;
  }
}

std::uint16_t AlignmentOf(int justification) {
  switch (justification) {
    case JUSTIFY_BOTH:
      return kParaAlignJustify;
    case JUSTIFY_CENTER:
      return kParaAlignCentre;
    case JUSTIFY_RIGHT:
      return kParaAlignRight;
    default:
      return kParaAlignLeft;
  }
}

// The alignment of a paragraph aligned by its frame; `own` (from w:jc) for a
// left or unknown frame alignment.
std::uint16_t FrameAlignmentOf(int alignment, std::uint16_t own) {
  switch (alignment) {
    case FRAME_ALIGN_CENTER:
      return kParaAlignCentre;
    case FRAME_ALIGN_INSIDE:
      return kParaAlignLeft;
    case FRAME_ALIGN_OUTSIDE:
    case FRAME_ALIGN_RIGHT:
      return kParaAlignRight;
    default:
      return own;
  }
}

// Line spacing: twips with bit 15 (and the exact flag) or a percentage.
std::uint16_t LineSpacingOf(std::int64_t line, int rule, std::uint16_t* flags) {
  if (line < 0) {
    *flags |= kParaExactSpacing;
    return LineValue(-line) | kLineSpacingTwips;
  }
  switch (rule) {
    case LINE_RULE_AT_LEAST:
      return line > 0 ? (LineValue(line) | kLineSpacingTwips) : kSingleLineSpacing;
    case LINE_RULE_AUTO:
      return LineValue((line * 10 + 12) / 24);
    case LINE_RULE_EXACT:
      *flags |= kParaExactSpacing;
      return LineValue(line) | kLineSpacingTwips;
    default:
      return kSingleLineSpacing;
  }
}

bool IsDrawnBorder(int type) { return type != BORDER_NONE && type != BORDER_NIL; }

// Border flags, width and spacing from the four outer sides; the first drawn
// side gives the style, width and spacing.
void ConvertBorders(const BORDER_SET& borders, ParaFormat format) {
  struct SideBit {
    int side;
    std::uint16_t bit;
  };
  static constexpr SideBit kSides[] = {{BORDER_SIDE_TOP, kBorderTop},
                                       {BORDER_SIDE_LEFT, kBorderLeft},
                                       {BORDER_SIDE_BOTTOM, kBorderBottom},
                                       {BORDER_SIDE_RIGHT, kBorderRight}};
  std::uint16_t flags = 0;
  for (const SideBit& side : kSides) {
    const BORDER_LINE& line = borders.sides[side.side];
    if (!IsDrawnBorder(line.type)) continue;
    if (flags == 0) {
      const std::int64_t size = line.size;
      std::int64_t width;
      if (line.type == BORDER_DOUBLE || line.type == BORDER_TRIPLE) {
        flags |= kBorderDouble;
        width = (size * 20 + 4) / 8;
      } else if (line.type == BORDER_THICK) {
        flags |= kBorderSingle;
        width = size * 5;
      } else {
        flags |= kBorderSingle;
        width = (size * 20 + 4) / 8;
      }
      format.SetBorderWidth(UnsignedField(width));
      format.SetBorderSpacing(UnsignedField(line.space));
    }
    flags |= side.bit;
  }
  if (flags != 0 && borders.sides[BORDER_SIDE_INSIDE_H].type == BORDER_NONE) flags |= kBorderNoneBetween;
  format.SetBorderFlags(flags);
}

std::uint8_t HostTabKindOf(int kind) {
  switch (kind) {
    case TAB_CENTER:
      return kTabCentre;
    case TAB_DECIMAL:
      return kTabDecimal;
    case TAB_RIGHT:
      return kTabRight;
    default:
      return kTabLeft;  // left and num
  }
}

}  // namespace

// ---- Tab stops -----------------------------------------------------------------------

void AddTabStop(PARA_PROPS* props, TAB_STOP stop) {
  if (stop.position < 1 || stop.kind < TAB_CENTER || stop.kind >= kTabKindCount) return;
  std::vector<TAB_STOP>& stops = props->tab_stops;
  const auto at = std::lower_bound(stops.begin(), stops.end(), stop.position,
                                   [](const TAB_STOP& kept, int position) { return kept.position < position; });
  const bool same = at != stops.end() && at->position == stop.position;
  if (stop.kind == TAB_CLEAR) {
    if (same) stops.erase(at);
  } else if (same) {
    *at = stop;
  } else if (stops.size() < kMaxTabStops) {
    stops.insert(at, stop);
  } else if (at != stops.end()) {
    // Full: the new stop takes the place of the last.
    std::move_backward(at, stops.end() - 1, stops.end());
    *at = stop;
  }
}

void ApplyTabEdits(PARA_PROPS* props, std::span<const std::int32_t> cleared, std::span<const std::int32_t> set) {
  const std::vector<TAB_STOP>& stops = props->tab_stops;
  std::vector<TAB_STOP> merged;
  merged.reserve(std::min(kMaxTabStops, stops.size() + set.size() / 2));
  std::size_t next = 0;  // the next set stop, as an index into `set`
  const auto put_set_before = [&](std::int64_t position) {
    for (; next < set.size() && set[next] < position && merged.size() < kMaxTabStops; next += 2)
      merged.push_back(TAB_STOP{set[next + 1], set[next]});
  };
  for (const TAB_STOP& stop : stops) {
    put_set_before(stop.position);
    if (merged.size() == kMaxTabStops) break;
    if (next < set.size() && set[next] == stop.position) continue;  // replaced by the set stop, which comes next
    if (!std::binary_search(cleared.begin(), cleared.end(), stop.position)) merged.push_back(stop);
  }
  put_set_before(std::numeric_limits<std::int64_t>::max());
  props->tab_stops = std::move(merged);
}

void CFImport::HandleTabStop() {
  if (CurrentKey() != WordKey(EL_tab)) return;
  TAB_STOP stop{-1, 0};
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    switch (attributes.id()) {
      case AT_val:
        stop.kind = TabKindOf(attributes.value());
        break;
      case AT_pos:
        stop.position = ParseInt(attributes.value(), true);
        break;
      default:
        break;
    }
  }
  para_stated_.tabs.push_back(stop);
  AddTabStop(&para_, stop);
}

// ---- Paragraph start and style -----------------------------------------------------

bool CFImport::LoadParagraphStyle(int n) {
  if (n <= 0 || static_cast<std::size_t>(n) > styles_.size()) return false;
  const STYLE_RECORD& style = styles_[static_cast<std::size_t>(n) - 1];
  if (style.type != STYLE_TYPE_PARAGRAPH && style.type != STYLE_TYPE_TABLE) return false;
  CopyParaProps(&para_, style.para);
  CopyRunProps(&run_, style.run);
  return true;
}

void CFImport::BeginParagraphFormat() {
  ClearStateFlags(kStateParagraphStarted | kStateStyleApplied);
  para_stated_.Clear();
  if (store_->TableNesting().Depth() > 0) {
    LoadCellParagraphBase();
  } else {
    if (default_paragraph_style_ != 0 && LoadParagraphStyle(default_paragraph_style_)) {
      para_.style = default_paragraph_style_;
      run_.style = default_paragraph_style_;
    } else {
      CopyParaProps(&para_, para_defaults_);
      CopyRunProps(&run_, run_defaults_);
    }
    CopyRunProps(&run_paragraph_, run_);
    SetStateFlags(kStateStyleApplied);
  }
  SelectFontForChar(kParagraphMarkCode);
}

void CFImport::LoadCellParagraphBase() {
  if (ApplyCellTextDefaults()) {
    SetStateFlags(kStateStyleApplied);
  } else {
    CopyParaProps(&para_, para_defaults_);
    CopyRunProps(&run_, run_defaults_);
  }
  para_.style = default_paragraph_style_;
  run_.style = default_paragraph_style_;
  para_.flags |= kParaRightTabsFixed;
}

void CFImport::ApplyParagraphStyleLists() {
  SetStateFlags(kStateStyleApplied);
  const auto n = static_cast<std::size_t>(para_.style);
  if (n == 0 || n > styles_.size() || store_->TableNesting().Depth() == 0) return;
  ApplyParagraphPropertyList(para_, styles_[n - 1].paragraph_list);
  ApplyRunPropertyList(run_, styles_[n - 1].run_list, true);
}

// ---- Children of w:pPr ---------------------------------------------------------------

void CFImport::HandleParagraphPropertiesChild() {
  const ELEMENT_KEY key = CurrentKey();
  if (key == WordKey(EL_pStyle)) {
    ReadParagraphStyle();
    return;
  }
  if ((StateFlags() & (kStateStyleApplied | kStateStylesRead)) == 0) ApplyParagraphStyleLists();
  para_stated_.children = true;
  if (const std::uint32_t bit = ParagraphOnOffFlagOf(key)) {
    SetOrClearFlag(&para_.flags, bit, ReadValOnOff());
    para_stated_.flags |= bit;
    return;
  }
  CFAttributeIterator& attributes = Attributes();
  std::uint32_t& stated = para_stated_.fields;
  switch (key) {
    case WordKey(EL_jc):
      if (FindAttribute(AT_val)) {
        para_.justification = JustificationOf(attributes.value());
        stated |= kStatedJustification;
      }
      return;
    case WordKey(EL_ind):
      // w:firstLine and w:hanging share a field: the later one wins.
      while (NextAttribute()) {
        switch (attributes.id()) {
          case AT_left:
            para_.left_indent = ParseInt(attributes.value(), true);
            stated |= kStatedLeftIndent;
            break;
          case AT_right:
            para_.right_indent = ParseInt(attributes.value(), true);
            stated |= kStatedRightIndent;
            break;
          case AT_firstLine:
            para_.first_line_indent = ParseInt(attributes.value(), true);
            stated |= kStatedFirstLineIndent;
            break;
          case AT_hanging:
            para_.first_line_indent = NegatedIndent(ParseInt(attributes.value(), true));
            stated |= kStatedFirstLineIndent;
            break;
          default:
            break;
        }
      }
      return;
    case WordKey(EL_spacing):
      ReadParagraphSpacing();
      return;
    case WordKey(EL_numPr):
      PushChildHandler(&CFImport::HandleNumberingProperties);
      return;
    case WordKey(EL_pBdr):
      InitBorderSet(&working_borders_, BORDER_NONE);
      PushHandlers(&CFImport::HandleBorderChild, &CFImport::EndParagraphBorders);
      return;
    case WordKey(EL_shd):
      ReadShading(&para_.shading);
      stated |= kStatedShading;
      return;
    case WordKey(EL_tabs):
      PushChildHandler(&CFImport::HandleTabStop);
      return;
    case WordKey(EL_framePr):
      ReadFrameHorizontal(&para_.frame_anchor, &para_.frame_x, &para_.frame_alignment, &para_.flags);
      stated |= kStatedFrame;
      para_stated_.flags |= kParaHasFrame;
      return;
    case WordKey(EL_rPr):
      // The paragraph mark's own run format: read into the current run
      // properties, which EndParagraphMarkProperties restores.
      CopyRunProps(&run_paragraph_, run_);
      run_stated_ = RUN_PROPS_STATED{};
      PushHandlers(&CFImport::HandleRunPropertiesChild, &CFImport::EndParagraphMarkProperties);
      return;
    case WordKey(EL_sectPr):
      // This paragraph ends its section unless the section is the last
      // (the structure pass read the section's values).
      if (story_kind_ == STORY_MAIN && section_index_ + 1 < sections_.size()) SetStateFlags(kStateSectionBreak);
      return;
    default:
      return;
  }
}

void CFImport::ReadParagraphStyle() {
  // Without styles no id is found: the value is not even read.
  const int n = !styles_.empty() && FindAttribute(AT_val) ? FindStyleById(Attributes().value()) : 0;
  if (n <= 0 || static_cast<std::size_t>(n) > styles_.size()) {
    ApplyParagraphStyleLists();
    return;
  }
  SetStateFlags(kStateStyleApplied);
  // The style is the base of what the children before this one stated, so
  // that their order makes no difference: the paragraph starts again from
  // its base, takes the style and then, on top, what they stated.
  const bool restate = para_stated_.children;
  const bool in_table = store_->TableNesting().Depth() > 0;
  PARA_PROPS stated_values;
  if (restate) {
    CopyParaProps(&stated_values, para_);
    // In a table the style's lists apply on top of the cell's base, which
    // the children before may have changed.
    if (in_table) LoadCellParagraphBase();
  }
  if (in_table) {
    const STYLE_RECORD& style = styles_[static_cast<std::size_t>(n) - 1];
    ApplyParagraphPropertyList(para_, style.paragraph_list);
    ApplyRunPropertyList(run_, style.run_list, true);
  } else if (!LoadParagraphStyle(n)) {
    return;
  }
  para_.style = n;
  run_.style = n;
  if (!restate) return;
  RestateParaProps(&para_, stated_values, para_stated_);
  // The mark's own run properties: the new base, the mark's character
  // style, then what its w:rPr stated.
  const RUN_PROPS_STATED& mark = para_stated_.mark;
  if (mark.Any()) {
    RUN_PROPS mark_values;
    CopyRunProps(&mark_values, run_mark_);
    CopyRunProps(&run_mark_, run_);
    const auto mark_style = static_cast<std::size_t>(mark_values.style);
    if ((mark.fields & kRunStatedStyle) != 0 && mark_style >= 1 && mark_style <= styles_.size())
      ApplyRunPropertyList(run_mark_, styles_[mark_style - 1].run_list, true);
    RestateRunProps(&run_mark_, mark_values, mark);
  }
}

void CFImport::ReadParagraphSpacing() {
  CFAttributeIterator& attributes = Attributes();
  std::uint32_t& stated = para_stated_.fields;
  while (NextAttribute()) {
    const std::u16string_view value = attributes.value();
    switch (attributes.id()) {
      case AT_before:
        para_.space_before = ParseInt(value, true);
        stated |= kStatedSpaceBefore;
        break;
      case AT_after:
        para_.space_after = ParseInt(value, true);
        stated |= kStatedSpaceAfter;
        break;
      case AT_beforeLines:
        para_.space_before_lines = ParseInt(value, true);
        stated |= kStatedSpaceBeforeLines;
        break;
      case AT_afterLines:
        para_.space_after_lines = ParseInt(value, true);
        stated |= kStatedSpaceAfterLines;
        break;
      case AT_line:
        para_.line = ParseInt(value, true);
        stated |= kStatedLine;
        break;
      case AT_lineRule:
        para_.line_rule = LineRuleOf(value);
        stated |= kStatedLineRule;
        break;
      case AT_beforeAutospacing:
      case AT_afterAutospacing: {
        bool on = true;  // a value that is no on/off word counts as on
        ParseOnOff(value, &on);
        const bool before = attributes.id() == AT_beforeAutospacing;
        const std::uint32_t bit = before ? kParaBeforeAutospacing : kParaAfterAutospacing;
        SetOrClearFlag(&para_.flags, bit, on);
        para_stated_.flags |= bit;
        break;
      }
      default:
        break;
    }
  }
}

// The sides of a border element (w:pBdr, w:tblBorders, w:tcBorders) into
// the working border set.
void CFImport::HandleBorderChild() {
  int side;
  switch (CurrentKey()) {
    case WordKey(EL_top):
      side = BORDER_SIDE_TOP;
      break;
    case WordKey(EL_left):
      side = BORDER_SIDE_LEFT;
      break;
    case WordKey(EL_bottom):
      side = BORDER_SIDE_BOTTOM;
      break;
    case WordKey(EL_right):
      side = BORDER_SIDE_RIGHT;
      break;
    case WordKey(EL_insideH):
    case WordKey(EL_between):
      side = BORDER_SIDE_INSIDE_H;
      break;
    case WordKey(EL_insideV):
    case WordKey(EL_bar):
      side = BORDER_SIDE_INSIDE_V;
      break;
    default:
      return;
  }
  ReadBorder(&working_borders_.sides[side]);
}

// ---- End of w:pPr and the conversion --------------------------------------------------

void CFImport::CommitParagraphProperties() {
  SelectFontForChar(kParagraphMarkCode);
  // Paragraph shading becomes the background of every run of the paragraph
  // that has none of its own.
  if (run_.shading.color == kAutoColor && run_.shading.fill == kAutoColor) run_.shading = para_.shading;
  CopyRunProps(&run_paragraph_, run_);
  if (para_.numbering_id != 0) {
    const bool break_without_text = (StateFlags() & kStateSectionBreak) != 0 && !sections_.empty() &&
                                    (CurrentSection().flags & kSectionBreakHasText) == 0;
    if (!break_without_text) ApplyParagraphNumbering();
  }
  ConvertParagraphFormat();
}

void CFImport::ConvertParagraphFormat() {
  std::memset(para_format_.RecordBytes(), 0, ParaFormat::kSize);
  ParaFormat format = para_format_.Format();
  const PARA_PROPS& p = para_;
  const std::uint32_t state = StateFlags();

  std::uint16_t flags = AlignmentOf(p.justification);
  if ((state & kStateFrameAligned) != 0) flags = FrameAlignmentOf(p.frame_alignment, flags);
  if ((p.flags & kParaKeepLinesTogether) != 0) flags |= kParaKeepLines;
  if ((p.flags & kParaKeepWithNext) != 0) flags |= kParaKeepNext;
  if ((p.flags & kParaPageBreakBeforeFlag) != 0) flags |= kParaPageBreakBefore;
  if ((p.flags & kParaWidowControlFlag) != 0) flags |= kParaWidowControl;

  const std::int16_t left = std::max<std::int16_t>(SignedField(p.left_indent), 0);
  const std::int16_t right = std::max<std::int16_t>(SignedField(p.right_indent), 0);
  std::int16_t first = SignedField(p.first_line_indent);
  if (first < 0 && left + first < 0) first = static_cast<std::int16_t>(-left);
  format.SetLeftIndent(left);
  format.SetRightIndent(right);
  format.SetFirstLineIndent(first);

  const bool html_spacing = (state & kStateNoHtmlAutoSpacing) == 0;
  if (!html_spacing || (p.flags & kParaBeforeAutospacing) == 0) format.SetSpaceBefore(UnsignedField(p.space_before));
  if (!html_spacing || (p.flags & kParaAfterAutospacing) == 0) format.SetSpaceAfter(UnsignedField(p.space_after));
  format.SetLineSpacing(LineSpacingOf(p.line, p.line_rule, &flags));
  format.SetFlags(flags);

  ConvertBorders(p.borders, format);
  ConvertTabStops(left, right, first);
}

// Tab stops into the 14 slots. A right stop at the right edge becomes the
// right-margin stop (kind 5, position 0, always the last); the hanging
// indent gets a stop of its own; the slots after the explicit stops are
// default stops or free.
void CFImport::ConvertTabStops(int left, int right, int first) {
  ParaFormat format = para_format_.Format();
  const PARA_PROPS& p = para_;
  const std::uint32_t state = StateFlags();
  const bool styles = (state & kStateStylesRead) != 0;
  const bool numbered = (state & kStateNumbered) != 0;
  const bool in_table = store_->TableNesting().Depth() > 0;
  const std::int64_t width = text_width_;

  std::uint8_t kinds[kTabStopCount];
  std::int64_t positions[kTabStopCount];
  unsigned n = 0;
  unsigned r = 0;  // slot + 1 of the right-margin stop, 0 none

  // The right edge that a right stop may snap to; none in a main story of
  // several columns.
  bool has_edge = true;
  std::int64_t edge = width - right;
  if (story_kind_ == STORY_MAIN && !sections_.empty() && CurrentSection().column_count > 1) has_edge = false;

  const std::int64_t threshold = numbered && left != 0 ? std::int64_t{left} - 1 : 0;
  bool clip = story_kind_ == STORY_HEADER_FOOTER && width > 0;
  for (const TAB_STOP& stop : p.tab_stops) {
    if (n == kTabStopCount) break;
    std::int64_t position = stop.position;
    if (position <= threshold) continue;
    if (position >= kTabFree) break;  // no slot holds it, nor any stop after it
    if (clip && (left == 0 || position > left) && position >= width - right) {
      position = width - right - 1;
      clip = false;
      if (position < 1) continue;
    }
    std::uint8_t kind = HostTabKindOf(stop.kind);
    if (kind == kTabRight && r == 0 && has_edge && (p.flags & kParaRightTabsFixed) == 0 && !styles &&
        position >= edge - kRightMarginSlack && position <= edge + kRightMarginSlack) {
      kind = kTabRightMargin;
      r = n + 1;
    }
    kinds[n] = kind;
    positions[n] = position;
    ++n;
  }

  const auto write_slots = [&]() {
    for (unsigned slot = 0; slot < n; ++slot)
      format.SetTabStop(slot, kinds[slot], static_cast<std::uint16_t>(positions[slot]));
  };
  const auto free_from = [&](unsigned slot) {
    for (; slot < kTabStopCount; ++slot) format.SetTabStop(slot, kTabLeft, kTabFree);
  };
  const auto copy_default_table = [&]() {
    std::memcpy(para_format_.RecordBytes() + ParaFormat::kTabStopsOffset, default_tabs_.RecordBytes(),
                default_tabs_.kSize);
  };
  // Default stops from `start` on, every D twips, into the slots from `slot`.
  const std::int64_t distance = default_tab_distance_;
  const auto default_stops_from = [&](unsigned slot, std::int64_t start) {
    std::int64_t position = start;
    for (; slot < kTabStopCount && distance != 0 && position < kTabFree; ++slot, position += distance)
      format.SetTabStop(slot, kTabLeft, static_cast<std::uint16_t>(position));
    free_from(slot);
  };

  if (!styles) {
    // The hanging indent's stop.
    const bool only_decimal_in_table = in_table && n == 1 && kinds[0] == kTabDecimal;
    if (left > 0 && left < kTabFree && (compatibility_ & 0x1) != 0 && !only_decimal_in_table && n < kTabStopCount) {
      unsigned at = 0;
      while (at < n && positions[at] < left) ++at;
      if (at == n || positions[at] != left) {
        for (unsigned slot = n; slot > at; --slot) {
          kinds[slot] = kinds[slot - 1];
          positions[slot] = positions[slot - 1];
        }
        kinds[at] = kTabLeft;
        positions[at] = left;
        ++n;
        if (r > at) ++r;
      }
    }
    // A hanging first line without stops: default stops from the first one
    // past the first line.
    if (n == 0 && first < 0 && left + first >= 0 && -std::int64_t{first} > kDefaultStopLead && !numbered &&
        distance != 0) {
      const std::int64_t start = ((left + first + kDefaultStopLead) / distance + 1) * distance;
      if (start == distance) {
        copy_default_table();
      } else {
        default_stops_from(0, start);
      }
      return;
    }
    if (n == kTabStopCount && r == 0) {
      write_slots();
      return;
    }
  }
  write_slots();
  if (styles || (in_table && n > 0 && kinds[0] == kTabDecimal)) {
    free_from(n);
    return;
  }
  if (r != 0) {
    format.SetTabStop(r - 1, kTabRightMargin, 0);
    free_from(r);
  } else if (n == 0) {
    copy_default_table();
  } else {
    // Default stops go on after the last stop (none when D is 0).
    const std::int64_t start = distance == 0 ? 0 : ((positions[n - 1] + kDefaultStopLead) / distance + 1) * distance;
    default_stops_from(n, start);
  }
}
