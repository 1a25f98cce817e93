// Stored property lists: the recorders that turn w:pPr, w:rPr, w:tblPr,
// w:trPr and w:tcPr into property lists (for styles, table-style conditions
// and numbering levels), and the replay of paragraph and run lists into
// PARA_PROPS and RUN_PROPS. The table model replays table, row and cell
// lists itself.
//
// A list holds element and attribute codes (rows of the name tables) with
// values as parsed; values that need the document's context (a font face)
// are resolved while recording, so that a replay only copies numbers.
#include <cstdint>
#include <limits>
#include <span>

#include "foundation/util/color_values.h"
#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_props.h"

namespace {

// A simple property is recorded as a code and one value. A group is recorded as its code, then
// attribute pairs, then this end mark. Border and margin groups nest one level deeper: EL_pBdr,
// EL_top, AT_sz, 8, kEnd, kEnd is a paragraph border set whose top side has size 8. The recorders
// further down write this form, collecting it in `recording_` until TakePropertyList hands it
// over, and the two replays at the end read it back in order. A recorder and its replay must
// therefore agree on which codes are groups and which are single values.
constexpr std::int32_t kEnd = kPropertyListEnd;

// `val` of the current element looked up in a table: its row, -1 without
// `val` or for a value not in the table.
template <int N>
std::int32_t ValRow(CFAttributeIterator& attributes, const char16_t* const (&table)[N]) {
  // Most callers record the -1 like a real row, so the property still counts as stated and the
  // replay picks the fallback. For example, a w:jc with an unknown word is recorded as EL_jc, -1
  // and replays as JUSTIFY_LEFT.
  return attributes.FindAttribute(AT_val) ? FindValueName(attributes.value(), table) : -1;
}

// Points to twips, within an int.
std::int32_t PointsToTwips(std::int32_t points) {
  // The product is formed in 64 bits because it can leave the range of an int before the clamp
  // sees it: 4 points give 80 twips, while 200000000 points give 4000000000, which is clamped to
  // 2147483647.
  const std::int64_t twips = std::int64_t{points} * 20;
  if (twips > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (twips < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(twips);
}

// Lists hold signed 32-bit numbers, so a colour is stored through this cast and the replay casts
// it back to COLORREF.
std::int32_t AsValue(COLORREF color) { return static_cast<std::int32_t>(color); }


// Both bounds are inclusive, so callers pass the count of a table minus one as `high`.
bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// Catches the -1 that is recorded for an unrecognised theme colour name as well as an index past
// the end of the table.
std::int32_t ThemeIndexOrNone(std::int32_t value) {
  return InRange(value, 0, kThemeColorCount - 1) ? value : THEME_NONE;
}

// Records a colour attribute of a border side, a run colour or (with `fill`)
// a shading: a colour only when it parses, a theme colour by its row (-1
// unrecognised), a shade or tint by its two hex digits (-1 unreadable).
// False for any other attribute.
bool RecordColorAttribute(PROPERTY_LIST& list, ATTRIBUTE_ID id, std::u16string_view value, bool fill) {
  std::int32_t recorded;
  // The fill attributes are sorted out first, so that on a border or a run colour they are
  // reported as foreign instead of being recorded. The replay of those groups has no case for fill
  // codes and would end at one.
  switch (id) {
    case AT_fill:
    case AT_themeFill:
    case AT_themeFillShade:
    case AT_themeFillTint:
      if (!fill) return false;
      break;
    default:
      break;
  }
  switch (id) {
    case AT_color:
    case AT_fill: {
      COLORREF color;
      // An unparsed colour returns true although nothing was recorded: the attribute was
      // recognised, and the colour is simply left unstated.
      if (!ParseColor(value, &color)) return true;
      recorded = static_cast<std::int32_t>(color);
      break;
    }
    case AT_themeColor:
    case AT_themeFill:
      recorded = FindValueName(value, kThemeColorNames);
      break;
    case AT_themeShade:
    case AT_themeTint:
    case AT_themeFillShade:
    case AT_themeFillTint:
      recorded = ParseThemeShade(value);
      break;
    default:
      return false;
  }
  // Code and value are pushed together only here, after each early return, so a rejected attribute
  // can't leave half a pair in the list.
  list.push_back(id);
  list.push_back(recorded);
  return true;
}

// Replays one value of a theme colour reference whose index, shade and tint
// have the attribute codes `index`, `shade` and `tint`. False for any other
// code.
bool ReplayThemePair(std::int32_t code, std::int32_t value, ATTRIBUTE_ID index, ATTRIBUTE_ID shade, ATTRIBUTE_ID tint,
                     THEME_COLOR_REF* ref) {
  if (code == index) {
    ref->index = ThemeIndexOrNone(value);
  } else if (code == shade) {
    // Shade and tint are copied unchecked, so the -1 of an unreadable value reaches the reference
    // as it is. Only the index is brought into range.
    ref->shade = value;
  } else if (code == tint) {
    ref->tint = value;
  } else {
    return false;
  }
  return true;
}

// The sides that the side groups of a border or margin element record.
bool IsRecordedSide(ELEMENT_ID container, ELEMENT_ID side) {
  // The same side names occur in several containers, so the answer depends on both. The four outer
  // sides are taken in any container, the inside lines only in border sets, and the diagonals only
  // in cell borders.
  switch (side) {
    case EL_top:
    case EL_left:
    case EL_bottom:
    case EL_right:
      return true;
    case EL_insideH:
    case EL_insideV:
      return container == EL_pBdr || container == EL_tblBorders || container == EL_tcBorders;
    case EL_between:
    case EL_bar:
      return container == EL_pBdr;
    case EL_tl2br:
    case EL_tr2bl:
      return container == EL_tcBorders;
    default:
      return false;
  }
}

// PARA_PROPS flag of a simple paragraph code, 0 for none.
std::uint32_t ParagraphFlagOf(std::int32_t code) {
  // The codes here must match the flag codes in ApplyParagraphPropertyList: a code listed there
  // but missing here would give 0 and change no flag.
  switch (code) {
    case EL_contextualSpacing:
      return kParaContextualSpacing;
    case EL_keepLines:
      return kParaKeepLinesTogether;
    case EL_keepNext:
      return kParaKeepWithNext;
    case EL_pageBreakBefore:
      return kParaPageBreakBeforeFlag;
    case EL_widowControl:
      return kParaWidowControlFlag;
    default:
      return 0;
  }
}

// The side of a paragraph border set that a side group fills, -1 for a side
// that ends the replay.
int ParagraphBorderSideOf(std::int32_t code) {
  // A paragraph has no inside lines of its own in this mapping: w:between takes the
  // inside-horizontal slot of the border set and w:bar the inside-vertical one.
  switch (code) {
    case EL_top:
      return BORDER_SIDE_TOP;
    case EL_left:
      return BORDER_SIDE_LEFT;
    case EL_bottom:
      return BORDER_SIDE_BOTTOM;
    case EL_right:
      return BORDER_SIDE_RIGHT;
    case EL_between:
      return BORDER_SIDE_INSIDE_H;
    case EL_bar:
      return BORDER_SIDE_INSIDE_V;
    default:
      return -1;
  }
}

// RUN_PROPS flags that a run list sets or clears (value 1 or 0, whatever
// the mode), and those that it toggles outside set mode.
std::uint32_t RunSetFlagOf(std::int32_t code) {
  switch (code) {
    case EL_cs:
      return kRunComplexScript;
    case EL_dstrike:
      return kRunDoubleStrike;
    case EL_rtl:
      return kRunRightToLeft;
    case EL_specVanish:
      return kRunSpecialHidden;
    default:
      return 0;
  }
}

// A code belongs either here or in RunSetFlagOf. ApplyRunPropertyList asks this function first, so
// a code in both would be toggled.
std::uint32_t RunToggleFlagOf(std::int32_t code) {
  switch (code) {
    case EL_b:
      return kRunBold;
    case EL_bCs:
      return kRunComplexBold;
    case EL_caps:
      return kRunAllCaps;
    case EL_i:
      return kRunItalic;
    case EL_iCs:
      return kRunComplexItalic;
    case EL_strike:
      return kRunStrike;
    case EL_vanish:
      return kRunHidden;
    default:
      return 0;
  }
}

// The w:rFonts attributes of the faces and of the theme fonts, by slot.
constexpr ATTRIBUTE_ID kFaceAttributes[kFontSlotCount] = {AT_ascii, AT_eastAsia, AT_hAnsi, AT_cs};
// The order of the slots must match kFaceAttributes, since the position in either array is used
// directly as the index into the fonts or theme fonts of RUN_PROPS.
constexpr ATTRIBUTE_ID kThemeFontAttributes[kFontSlotCount] = {AT_asciiTheme, AT_eastAsiaTheme, AT_hAnsiTheme,
                                                               AT_cstheme};

// The slot of `code` among the attributes of one kind, -1 when it is none.
int FontSlotOf(std::int32_t code, const ATTRIBUTE_ID (&attributes)[kFontSlotCount]) {
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    if (attributes[slot] == code) return slot;
  }
  return -1;
}

// Present bits of a style's run properties, by what its run list records.
constexpr std::uint32_t kPresentFont = 0x1;
// Some bits cover two properties: strike stands for w:strike and w:dstrike, position for
// w:position and w:vertAlign, background for w:highlight and w:shd.
constexpr std::uint32_t kPresentSize = 0x2;
constexpr std::uint32_t kPresentBold = 0x4;
constexpr std::uint32_t kPresentItalic = 0x8;
constexpr std::uint32_t kPresentUnderline = 0x10;
constexpr std::uint32_t kPresentStrike = 0x20;
constexpr std::uint32_t kPresentPosition = 0x40;
constexpr std::uint32_t kPresentColor = 0x80;
constexpr std::uint32_t kPresentBackground = 0x100;
// ... and of its complex-script properties.
constexpr std::uint32_t kPresentComplexFont = 0x1;
// These go into a separate word, `complex_present`, and reuse the values of the bits above. 0x2
// means the size in one word and the complex-script size in the other, so the two sets must not be
// mixed.
constexpr std::uint32_t kPresentComplexSize = 0x2;
constexpr std::uint32_t kPresentComplexBold = 0x4;

}  // namespace

// ---- Replay helpers shared with the table model ---------------------------------

bool ReplayShadingGroup(CFPropertyListReader& in, SHADING_PROPS* out) {
  *out = SHADING_PROPS{};
  std::int32_t code;
  std::int32_t value;
  // The target was reset before this loop, so a shading group replaces the earlier shading as a
  // whole: a group that states only a fill also drops an inherited pattern. On false, the pairs
  // read so far stay in `out`, and the caller has to stop because the reader is in the middle of a
  // group.
  while (in.NextPair(&code, &value)) {
    switch (code) {
      case AT_val:
        out->pattern = InRange(value, 0, kShadingPatternCount - 1) ? value : SHADING_UNKNOWN;
        break;
      case AT_color:
        out->color = static_cast<COLORREF>(value);
        break;
      case AT_fill:
        out->fill = static_cast<COLORREF>(value);
        break;
      default:
        // The text colour and fill references share one replay routine and differ only in their
        // codes. The second call runs only when the first did not know the code, and the group
        // fails when neither does.
        if (!ReplayThemePair(code, value, AT_themeColor, AT_themeShade, AT_themeTint, &out->color_theme) &&
            !ReplayThemePair(code, value, AT_themeFill, AT_themeFillShade, AT_themeFillTint, &out->fill_theme))
          return false;
        break;
    }
  }
  return true;
}

// Reads the pairs of one side up to its end mark. The line is reset first, so a side is replaced
// as a whole and attributes the group lacks fall back to the defaults of BORDER_LINE. An
// unrecognised type, recorded as -1, becomes BORDER_NONE. False means an unknown code, with `out`
// partly filled.
bool ReplayBorderSide(CFPropertyListReader& in, BORDER_LINE* out) {
  *out = BORDER_LINE{};
  std::int32_t code;
  std::int32_t value;
  while (in.NextPair(&code, &value)) {
    switch (code) {
      case AT_val:
        out->type = InRange(value, 0, kBorderTypeCount - 1) ? value : BORDER_NONE;
        break;
      case AT_sz:
        out->size = value;
        break;
      case AT_space:
        out->space = value;
        break;
      case AT_color:
        out->color = static_cast<COLORREF>(value);
        break;
      default:
        if (!ReplayThemePair(code, value, AT_themeColor, AT_themeShade, AT_themeTint, &out->theme)) return false;
        break;
    }
  }
  return true;
}

// ---- Recording -------------------------------------------------------------------

void CFImport::BeginPropertyList(ElementHandler start, ElementHandler end) {
  // All lists are built in the one buffer `recording_`, so starting a list discards whatever was
  // in it. One list must be taken before the next is begun.
  recording_.clear();
  PushHandlers(start, end);
}

// Ends what BeginPropertyList started. The destination gets the reduced form of the recording, not
// the raw one, and `kind` tells the reduction which sort of list it has. The buffer is emptied
// afterwards so that nothing leaks into the next list.
void CFImport::TakePropertyList(PROPERTY_LIST* destination, PropertyListKind kind) {
  *destination = ReducedPropertyList(kind, recording_);
  recording_.clear();
}

void CFImport::PushListCode(std::int32_t code) { recording_.push_back(code); }

// Used for a simple property and for an attribute within a group. Both have the same shape, and
// only the enclosing group code tells the reader which it is.
void CFImport::PushListPair(std::int32_t code, std::int32_t value) {
  recording_.push_back(code);
  recording_.push_back(value);
}

// End handler of the border and margin elements. Each side has already closed itself with an end
// mark, and this second one closes the container group that was opened before the handlers were
// pushed.
void CFImport::EndSideGroups() { PushListCode(kEnd); }

void CFImport::RecordOnOff(ELEMENT_ID code) { PushListPair(code, ReadValOnOff() ? 1 : 0); }

// Opens the group before knowing whether any attribute will yield a pair, and withdraws it if none
// did. This matters because replaying even an empty group would reset the shading already in
// place.
void CFImport::RecordShadingGroup() {
  const std::size_t start = recording_.size();
  PushListCode(EL_shd);
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    const std::u16string_view value = attributes.value();
    const ATTRIBUTE_ID id = attributes.id();
    if (id == AT_val) {
      // An unknown pattern is still recorded, as -1, and replays as SHADING_UNKNOWN.
      PushListPair(id, FindValueName(value, kShadingPatterns));
    } else {
      // The result is ignored on purpose: false only means that the attribute is not a colour, and
      // such attributes are skipped.
      RecordColorAttribute(recording_, id, value, true);
    }
  }
  // One entry more than at the start is the EL_shd code alone. A w:shd whose only attribute is a
  // fill that doesn't parse ends up here too.
  if (recording_.size() == start + 1) {
    recording_.resize(start);  // nothing stated: nothing recorded
  } else {
    PushListCode(kEnd);
  }
}

// Writes only the pairs of a border side. RecordSideGroup supplies the side code before them and
// the end mark after them.
void CFImport::RecordBorderPairs() {
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    const std::u16string_view value = attributes.value();
    const ATTRIBUTE_ID id = attributes.id();
    switch (id) {
      case AT_val:
        PushListPair(id, FindValueName(value, kBorderTypes));
        break;
      case AT_sz:
        PushListPair(id, ParseInt(value, true));
        break;
      case AT_space:
        // The size is kept as parsed, but the space is converted to twips here, so the replay can
        // copy it: a space of 4 is recorded as 80.
        PushListPair(id, PointsToTwips(ParseInt(value, true)));
        break;
      default:
        RecordColorAttribute(recording_, id, value, false);
        break;
    }
  }
}

// Shared by the margin sides, where RecordSideGroup writes the frame, and by the width elements,
// where RecordWidthGroup does. Either pair may be absent, so a reader can't expect both.
void CFImport::RecordWidthPairs() {
  CFAttributeIterator& attributes = Attributes();
  while (NextAttribute()) {
    switch (attributes.id()) {
      case AT_type:
        PushListPair(AT_type, FindValueName(attributes.value(), kWidthTypes));
        break;
      case AT_w:
        PushListPair(AT_w, ParseInt(attributes.value(), true));
        break;
      default:
        break;
    }
  }
}

// Unlike shading, a width group is kept even when it is empty: without a usable attribute the list
// gets the code followed directly by the end mark.
void CFImport::RecordWidthGroup(ELEMENT_ID code) {
  PushListCode(code);
  RecordWidthPairs();
  PushListCode(kEnd);
}

// Children of a border or margin element: one group per side.
void CFImport::RecordSideGroup() {
  // One handler serves border sets and margins alike, so the parent element decides both which
  // sides count and which kind of pairs follow. The checks come before the first push, so a
  // skipped child leaves no trace in the list.
  const ELEMENT_RECORD& record = CurrentRecord();
  if (record.namespace_id != NS_w) return;
  const ELEMENT_ID container = GetParentElementId();
  if (!IsRecordedSide(container, record.element_id)) return;
  PushListCode(record.element_id);
  if (container == EL_tblCellMar || container == EL_tcMar) {
    RecordWidthPairs();
  } else {
    RecordBorderPairs();
  }
  PushListCode(kEnd);
}

// Children of w:pPr (and, passed through, of w:numPr and w:tabs).
void CFImport::RecordParagraphProperty() {
  const ELEMENT_KEY key = CurrentKey();
  const ELEMENT_ID parent = GetParentElementId();
  CFAttributeIterator& attributes = Attributes();
  // The children of w:numPr arrive here because their parent is passed through. They become simple
  // properties at the top level of the list, with no group for w:numPr, and a child whose value
  // can't be read is left out.
  if (parent == EL_numPr) {
    if ((key == WordKey(EL_ilvl) || key == WordKey(EL_numId)) && ReadValInt())
      PushListPair(CurrentRecord().element_id, CurrentValue());
    return;
  }
  if (parent == EL_tabs) {
    if (key != WordKey(EL_tab)) return;
    // Each w:tab becomes a group of its own, again with no group for the w:tabs around it. The
    // EL_tabs form that the replay also accepts is not written here.
    PushListCode(EL_tab);
    while (NextAttribute()) {
      switch (attributes.id()) {
        case AT_pos:
          PushListPair(AT_pos, ParseInt(attributes.value(), true));
          break;
        case AT_val:
          PushListPair(AT_val, TabKindOf(attributes.value()));
          break;
        default:
          break;
      }
    }
    PushListCode(kEnd);
    return;
  }

  switch (key) {
    case WordKey(EL_contextualSpacing):
    case WordKey(EL_keepLines):
    case WordKey(EL_keepNext):
    case WordKey(EL_pageBreakBefore):
    case WordKey(EL_widowControl):
      RecordOnOff(CurrentRecord().element_id);
      return;
    case WordKey(EL_jc):
      PushListPair(EL_jc, ValRow(attributes, kJustificationNames));
      return;
    case WordKey(EL_numPr):
    case WordKey(EL_tabs):
      // Nothing is recorded for the element itself. Its children come back to this method, where
      // the parent tests at the top pick them up.
      PassChildrenThrough();
      return;
    case WordKey(EL_ind):
      PushListCode(EL_ind);
      // Pairs follow the order in which the attributes are read. That order counts for
      // AT_firstLine and AT_hanging, which the replay writes to the same field.
      while (NextAttribute()) {
        const ATTRIBUTE_ID id = attributes.id();
        switch (id) {
          case AT_firstLine:
          case AT_hanging:
          case AT_left:
          case AT_right:
            PushListPair(id, ParseInt(attributes.value(), true));
            break;
          default:
            break;
        }
      }
      PushListCode(kEnd);
      return;
    case WordKey(EL_spacing):
      PushListCode(EL_spacing);
      while (NextAttribute()) {
        const ATTRIBUTE_ID id = attributes.id();
        switch (id) {
          case AT_afterAutospacing:
          case AT_beforeAutospacing: {
            bool on = true;  // a value that is no on/off word counts as on
            // The result of the parse isn't needed, because `on` already holds the value for the
            // unreadable case.
            ParseOnOff(attributes.value(), &on);
            PushListPair(id, on ? 1 : 0);
            break;
          }
          case AT_after:
          case AT_afterLines:
          case AT_before:
          case AT_beforeLines:
          case AT_line:
            PushListPair(id, ParseInt(attributes.value(), true));
            break;
          case AT_lineRule:
            PushListPair(id, FindValueName(attributes.value(), kLineRuleNames));
            break;
          default:
            break;
        }
      }
      PushListCode(kEnd);
      return;
    case WordKey(EL_pBdr):
      PushListCode(EL_pBdr);
      // The group opened above stays open while the sides are read. EndSideGroups writes its end
      // mark, so none may be pushed here.
      PushHandlers(&CFImport::RecordSideGroup, &CFImport::EndSideGroups);
      return;
    case WordKey(EL_shd):
      RecordShadingGroup();
      return;
    default:
      return;  // w:pStyle, w:framePr, w:rPr, w:sectPr ... are not recorded
  }
}

// Children of w:rPr.
void CFImport::RecordRunProperty() {
  const ELEMENT_KEY key = CurrentKey();
  const ELEMENT_ID code = CurrentRecord().element_id;
  CFAttributeIterator& attributes = Attributes();
  // The cases only collect these bits. They are stored after the switch, and the default case
  // returns before that point, so an element that is not recorded marks nothing as present.
  std::uint32_t present = 0;
  std::uint32_t complex_present = 0;
  switch (key) {
    case WordKey(EL_b):
      present = kPresentBold;
      RecordOnOff(code);
      break;
    case WordKey(EL_bCs):
      complex_present = kPresentComplexBold;
      RecordOnOff(code);
      break;
    case WordKey(EL_i):
      present = kPresentItalic;
      RecordOnOff(code);
      break;
    case WordKey(EL_strike):
    case WordKey(EL_dstrike):
      present = kPresentStrike;
      RecordOnOff(code);
      break;
    case WordKey(EL_caps):
    case WordKey(EL_cs):
    case WordKey(EL_iCs):
    case WordKey(EL_rtl):
    case WordKey(EL_specVanish):
    case WordKey(EL_vanish):
      RecordOnOff(code);
      break;
    case WordKey(EL_highlight): {
      COLORREF color = kAutoColor;  // none, and no w:val
      // The colour is set back after a failed parse so that the recorded value doesn't depend on
      // what the parser left in it. The pair is recorded in any case, which lets a style cancel a
      // highlight it would otherwise inherit.
      if (FindAttribute(AT_val) && !ParseHighlightColor(attributes.value(), &color)) color = kAutoColor;
      present = kPresentBackground;
      PushListPair(code, AsValue(color));
      break;
    }
    case WordKey(EL_position):
      present = kPresentPosition;
      // A w:position without a readable value is recorded as 0, so it overrides an inherited
      // offset instead of leaving it alone.
      PushListPair(code, ReadValInt() ? CurrentValue() : 0);
      break;
    case WordKey(EL_sz):
    case WordKey(EL_szCs):
      // A size that is missing, zero or negative leaves neither a pair nor a present bit, so the
      // size from elsewhere stays in force.
      if (ReadValInt() && CurrentValue() > 0) {  // no size, as a negative one is none
        if (code == EL_sz) {
          present = kPresentSize;
        } else {
          complex_present = kPresentComplexSize;
        }
        PushListPair(code, CurrentValue());
      }
      break;
    case WordKey(EL_u):
      present = kPresentUnderline;
      PushListPair(code, ValRow(attributes, kUnderlineNames));
      break;
    case WordKey(EL_vertAlign):
      present = kPresentPosition;
      PushListPair(code, ValRow(attributes, kRunVerticalAlignNames));
      break;
    case WordKey(EL_color):
      present = kPresentColor;
      PushListCode(code);
      while (NextAttribute()) {
        const ATTRIBUTE_ID id = attributes.id();
        if (id == AT_val) {
          // The colour itself, under `val`, when it parses.
          COLORREF color;
          // The present bit for the colour is set even when this parse fails. The group may then
          // be empty, and its replay changes nothing.
          if (ParseColor(attributes.value(), &color)) PushListPair(id, AsValue(color));
        } else if (id != AT_color) {
          RecordColorAttribute(recording_, id, attributes.value(), false);
        }
      }
      PushListCode(kEnd);
      break;
    case WordKey(EL_rFonts):
      PushListCode(code);
      while (NextAttribute()) {
        const ATTRIBUTE_ID id = attributes.id();
        const int face_slot = FontSlotOf(id, kFaceAttributes);
        // The face table is searched first, and the theme table only when the attribute is no
        // face. `face_slot` is kept apart from `slot` because it later decides how the value is
        // resolved.
        const int slot = face_slot >= 0 ? face_slot : FontSlotOf(id, kThemeFontAttributes);
        if (slot >= 0) {
          // Faces as font-table indexes, theme fonts by their row.
          PushListPair(id, face_slot >= 0 ? FindOrAddFontByName(attributes.value()) : ThemeFontOf(attributes.value()));
          // Of the four slots, only these two have a present bit. A w:rFonts that names just the
          // eastAsia or hAnsi face records its pair but marks no font as present.
          if (slot == FONT_SLOT_ASCII) present |= kPresentFont;
          if (slot == FONT_SLOT_COMPLEX) complex_present |= kPresentComplexFont;
        } else if (id == AT_hint) {
          const int hint = FindValueName(attributes.value(), kFontHintNames);
          // An unknown hint is dropped, unlike the unknown words elsewhere that are recorded as
          // -1, so an inherited hint survives it.
          if (hint >= 0) PushListPair(id, hint);
        }
      }
      PushListCode(kEnd);
      break;
    case WordKey(EL_shd): {
      // RecordShadingGroup may withdraw its group, and comparing sizes is how this case learns of
      // it. The background bit must not be set for a shading that isn't in the list.
      const std::size_t before = recording_.size();
      RecordShadingGroup();
      if (recording_.size() != before) present = kPresentBackground;
      break;
    }
    default:
      return;  // w:rStyle, w:lang ... are not recorded
  }
  // While a style is read, its present bits say what its run list states.
  const auto style = static_cast<std::size_t>(current_style_);
  // Run lists are also recorded for table-style conditions and numbering levels, so the state flag
  // has to say that a style is being read. Style numbers count from 1, with 0 for none: style 3
  // updates styles_[2]. The bits are added with OR because this method runs once for each child
  // element.
  if ((StateFlags() & kStateRecordingStyle) != 0 && style != 0 && style <= styles_.size()) {
    styles_[style - 1].run_present |= present;
    styles_[style - 1].complex_present |= complex_present;
  }
}

// Children of w:tblPr.
void CFImport::RecordTableProperty() {
  // Works like the paragraph recorder, one child at a time, but the codes recorded here are read
  // by the table model. A change of shape, such as turning a pair into a group, has to be made
  // there as well.
  const ELEMENT_ID code = CurrentRecord().element_id;
  CFAttributeIterator& attributes = Attributes();
  switch (CurrentKey()) {
    case WordKey(EL_bidiVisual):
      RecordOnOff(code);
      return;
    case WordKey(EL_jc):
      PushListPair(code, ValRow(attributes, kJustificationNames));
      return;
    case WordKey(EL_shd):
      RecordShadingGroup();
      return;
    case WordKey(EL_tblBorders):
    case WordKey(EL_tblCellMar):
      PushListCode(code);
      // The same two handlers serve borders and cell margins. RecordSideGroup tells them apart by
      // the parent element, and EndSideGroups closes either group.
      PushHandlers(&CFImport::RecordSideGroup, &CFImport::EndSideGroups);
      return;
    case WordKey(EL_tblInd):
    case WordKey(EL_tblW):
      RecordWidthGroup(code);
      return;
    case WordKey(EL_tblLayout):
      // Without a type nothing is recorded, while an unknown type is recorded as -1. A reader of
      // the list must expect that value.
      if (FindAttribute(AT_type)) PushListPair(code, FindValueName(attributes.value(), kTableLayoutNames));
      return;
    case WordKey(EL_tblLook):
      PushListPair(code, static_cast<std::int32_t>(ReadTblLook()));
      return;
    case WordKey(EL_tblStyleColBandSize):
    case WordKey(EL_tblStyleRowBandSize):
      // A band size of zero or less is dropped, so a recorded band size is at least 1.
      if (ReadValInt() && CurrentValue() > 0) PushListPair(code, CurrentValue());
      return;
    default:
      return;
  }
}

// Children of w:trPr.
void CFImport::RecordRowProperty() {
  const ELEMENT_ID code = CurrentRecord().element_id;
  CFAttributeIterator& attributes = Attributes();
  switch (CurrentKey()) {
    case WordKey(EL_cantSplit):
    case WordKey(EL_tblHeader):
      RecordOnOff(code);
      return;
    case WordKey(EL_gridAfter):
    case WordKey(EL_gridBefore):
      // A readable count is recorded without a range check, so negative and very large numbers
      // reach the reader of the list.
      if (ReadValInt()) PushListPair(code, CurrentValue());
      return;
    case WordKey(EL_jc):
      PushListPair(code, ValRow(attributes, kJustificationNames));
      return;
    case WordKey(EL_trHeight):
      // The height and its rule go into one group in the order they are read, and either may be
      // missing. An unknown rule is recorded as -1.
      PushListCode(code);
      while (NextAttribute()) {
        switch (attributes.id()) {
          case AT_hRule:
            PushListPair(AT_hRule, FindValueName(attributes.value(), kLineRuleNames));
            break;
          case AT_val:
            PushListPair(AT_val, ParseInt(attributes.value(), false));
            break;
          default:
            break;
        }
      }
      PushListCode(kEnd);
      return;
    case WordKey(EL_wAfter):
    case WordKey(EL_wBefore):
      RecordWidthGroup(code);
      return;
    default:
      return;
  }
}

// Children of w:tcPr.
void CFImport::RecordCellProperty() {
  const ELEMENT_ID code = CurrentRecord().element_id;
  CFAttributeIterator& attributes = Attributes();
  switch (CurrentKey()) {
    case WordKey(EL_gridSpan):
      // The span is recorded as read, without a check for zero or a negative number. An unreadable
      // one is left out.
      if (ReadValInt()) PushListPair(code, CurrentValue());
      return;
    case WordKey(EL_hMerge):
    case WordKey(EL_vMerge):
      // A bare merge element records nothing.
      if (FindAttribute(AT_val)) PushListPair(code, FindValueName(attributes.value(), kCellMergeNames));
      return;
    case WordKey(EL_vAlign):
      if (FindAttribute(AT_val)) PushListPair(code, FindValueName(attributes.value(), kCellVerticalAlignNames));
      return;
    case WordKey(EL_shd):
      RecordShadingGroup();
      return;
    case WordKey(EL_tcBorders):
    case WordKey(EL_tcMar):
      PushListCode(code);
      // No end mark is pushed here: the group is still open when this method returns, and
      // EndSideGroups closes it after the last side.
      PushHandlers(&CFImport::RecordSideGroup, &CFImport::EndSideGroups);
      return;
    case WordKey(EL_tcW):
      RecordWidthGroup(code);
      return;
    default:
      return;
  }
}

// ---- Replay ----------------------------------------------------------------------

void CFImport::ApplyParagraphPropertyList(PARA_PROPS& props, const PROPERTY_LIST& list) {
  // Applies the list on top of what `props` already holds, so lists can be layered and a later one
  // overrides only what it states. A list that breaks off or holds an unknown code ends the
  // replay, because the number of values after such a code can't be known. What was applied before
  // that point stays.
  CFPropertyListReader in(list);
  std::int32_t code;
  std::int32_t name;
  std::int32_t value;
  while (in.Next(&code)) {
    switch (code) {
      case EL_contextualSpacing:
      case EL_keepLines:
      case EL_keepNext:
      case EL_pageBreakBefore:
      case EL_widowControl:
        if (!in.Next(&value)) return;
        SetOrClearFlag(&props.flags, ParagraphFlagOf(code), value != 0);
        break;
      case EL_jc:
        if (!in.Next(&value)) return;
        // The recorded value may be -1 for an unknown word, so it is checked before it is stored
        // as a row number.
        props.justification = InRange(value, 0, kJustificationCount - 1) ? value : JUSTIFY_LEFT;
        break;
      case EL_ilvl:
        if (!in.Next(&value)) return;
        props.numbering_level = value;
        break;
      case EL_numId:
        if (!in.Next(&value)) return;
        props.numbering_id = value;
        break;
      case EL_ind:
        // Indents are merged one attribute at a time: a list that states only AT_left keeps the
        // right and first-line indents already in `props`.
        while (in.NextPair(&name, &value)) {
          switch (name) {
            case AT_firstLine:
              props.first_line_indent = value;
              break;
            case AT_hanging:
              // A hanging indent is a first-line indent to the other side, so both share one
              // field. If a list holds both, the pair that comes later in it wins.
              props.first_line_indent = NegatedIndent(value);
              break;
            case AT_left:
              props.left_indent = value;
              break;
            case AT_right:
              props.right_indent = value;
              break;
            default:
              return;
          }
        }
        break;
      case EL_spacing:
        while (in.NextPair(&name, &value)) {
          switch (name) {
            case AT_after:
              props.space_after = value;
              break;
            case AT_afterLines:
              props.space_after_lines = value;
              break;
            case AT_before:
              props.space_before = value;
              break;
            case AT_beforeLines:
              props.space_before_lines = value;
              break;
            case AT_line:
              props.line = value;
              break;
            case AT_lineRule:
              // LINE_RULE_AUTO stands in for any row outside the table, including the -1 of an
              // unknown rule.
              props.line_rule = InRange(value, 0, kLineRuleCount - 1) ? value : LINE_RULE_AUTO;
              break;
            case AT_afterAutospacing:
              SetOrClearFlag(&props.flags, kParaAfterAutospacing, value != 0);
              break;
            case AT_beforeAutospacing:
              SetOrClearFlag(&props.flags, kParaBeforeAutospacing, value != 0);
              break;
            default:
              return;
          }
        }
        break;
      case EL_shd:
        if (!ReplayShadingGroup(in, &props.shading)) return;
        break;
      case EL_pBdr:
        // Only the sides in the group change.
        while (in.Next(&name) && name != kEnd) {
          // At this level the reader delivers either a side code or the end mark of the whole set.
          // The end mark of each side is used up inside ReplayBorderSide, which is why the two
          // marks at the end of a border set don't clash.
          const int side = ParagraphBorderSideOf(name);
          if (side < 0 || !ReplayBorderSide(in, &props.borders.sides[side])) return;
        }
        break;
      case EL_tab: {
        // Each group starts from a fresh stop, so nothing carries over from the tab before it. A
        // group without AT_pos hands the position -1 on to AddTabStop.
        TAB_STOP stop{-1, 0};
        while (in.NextPair(&name, &value)) {
          switch (name) {
            case AT_pos:
              stop.position = value;
              break;
            case AT_val:
              stop.kind = value;
              break;
            default:
              return;
          }
        }
        AddTabStop(&props, stop);
        break;
      }
      case EL_tabs: {
        // The tab stops of a reduced list.
        std::span<const std::int32_t> cleared;
        std::span<const std::int32_t> set;
        // The two runs follow each other in the list, cleared stops before set ones, and have to
        // be read in that order. The widths differ: 1 for a cleared stop and 2 for a set one. If
        // either run is incomplete, no tab edit is made.
        if (!in.NextRun(1, &cleared) || !in.NextRun(2, &set)) return;
        ApplyTabEdits(&props, cleared, set);
        break;
      }
      default:
        return;  // a code this replay does not know ends it
    }
  }
}

// Like the paragraph replay, this layers a list over `props` and stops at an unknown code.
// `set_mode` affects only the toggle flags: with bold already on, a recorded EL_b, 1 leaves it on
// in set mode and turns it off otherwise.
void CFImport::ApplyRunPropertyList(RUN_PROPS& props, const PROPERTY_LIST& list, bool set_mode) {
  CFPropertyListReader in(list);
  std::int32_t code;
  std::int32_t name;
  std::int32_t value;
  while (in.Next(&code)) {
    // The flag codes are handled ahead of the switch and skip it with `continue`. Otherwise they
    // would reach its default case and end the replay.
    if (const std::uint32_t bit = RunToggleFlagOf(code)) {
      if (!in.Next(&value)) return;
      // An explicit off clears the flag in both modes. Only a value other than 0 depends on
      // `set_mode`.
      if (value == 0) {
        props.flags &= ~bit;
      } else if (set_mode) {
        props.flags |= bit;
      } else {
        props.flags ^= bit;
      }
      continue;
    }
    if (const std::uint32_t bit = RunSetFlagOf(code)) {
      if (!in.Next(&value)) return;
      SetOrClearFlag(&props.flags, bit, value != 0);
      continue;
    }
    switch (code) {
      case EL_sz:
        if (!in.Next(&value)) return;
        props.size = value;
        break;
      case EL_szCs:
        if (!in.Next(&value)) return;
        props.complex_size = value;
        break;
      case EL_highlight:
        if (!in.Next(&value)) return;
        props.highlight = static_cast<COLORREF>(value);
        break;
      case EL_position:
        if (!in.Next(&value)) return;
        props.position = value;
        break;
      case EL_u:
        if (!in.Next(&value)) return;
        // The fallback is a single line and not the absence of one, so a w:u without a known kind,
        // recorded as -1, still underlines.
        props.underline = InRange(value, 0, kUnderlineKindCount - 1) ? value : UNDERLINE_SINGLE;
        break;
      case EL_vertAlign:
        if (!in.Next(&value)) return;
        props.vertical_align = InRange(value, 0, kRunVerticalAlignCount - 1) ? value : VERT_ALIGN_BASELINE;
        break;
      case EL_color:
        // The colour is merged, not reset first as a shading is: a group with only AT_val changes
        // the plain colour and leaves the theme reference in `props` as it was.
        while (in.NextPair(&name, &value)) {
          switch (name) {
            case AT_val:
              props.color = static_cast<COLORREF>(value);
              break;
            default:
              if (!ReplayThemePair(name, value, AT_themeColor, AT_themeShade, AT_themeTint, &props.color_theme)) return;
              break;
          }
        }
        break;
      case EL_rFonts:
        while (in.NextPair(&name, &value)) {
          // The recorded value is already a font-table index or a theme row, so it is copied
          // without a lookup. Slots that the group doesn't name keep their fonts.
          if (const int slot = FontSlotOf(name, kFaceAttributes); slot >= 0) {
            props.fonts[slot] = value;  // the slot's theme font stays
          } else if (const int theme_slot = FontSlotOf(name, kThemeFontAttributes); theme_slot >= 0) {
            props.theme_fonts[theme_slot] = value;
          } else if (name == AT_hint) {
            props.font_hint = InRange(value, 0, kFontHintCount - 1) ? value : FONT_HINT_DEFAULT;
          } else {
            return;
          }
        }
        break;
      case EL_shd:
        // On false the reader stands inside an unfinished group, so going on would take its
        // remaining pairs for run properties.
        if (!ReplayShadingGroup(in, &props.shading)) return;
        break;
      default:
        return;  // a code this replay does not know ends it
    }
  }
}
