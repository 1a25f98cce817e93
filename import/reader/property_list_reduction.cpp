// Reduction of stored property lists. A style's, a table-style condition's
// or a numbering level's lists are replayed wherever they apply (each table
// paragraph in the style, each run in a character style, each numbered
// paragraph, each row and cell of a styled table), and a style holds its
// whole w:basedOn chain's lists, so that markup stating the same properties
// over and over would cost its length at every use. The replays apply a
// list's entries in order, each one setting what it names, so the last
// entry for a property is the one that stands: the reduced list keeps that
// one alone, reads the lists exactly as the replays do (codes, groups, side
// groups, the places where a replay stops) and keeps everything else of
// their behaviour.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "foundation/vocabulary/markup_names.h"
#include "import/reader/formatting_records.h"
#include "import/reader/property_list.h"
#include "import/textstore/table_props.h"

namespace {

constexpr std::int32_t kEnd = kPropertyListEnd;

// How the replays read an entry, and what of it stands.
enum class Shape : std::uint8_t {
  kValue,      // {code, value}: the last value stands
  kUnused,     // {code, value} that the replay reads over
  kToggle,     // {code, value}: 0 clears a flag, anything else sets it (set mode) or inverts it
  kMergeFlag,  // {code, value}: restart or continue adds a cell merge flag, other values nothing
  kPairs,      // a group whose attributes each set a field of their own
  kShading,    // a w:shd group: the whole shading is replaced
  kWidth,      // a width group {type, w}: the whole width is replaced
  kRowHeight,  // a w:trHeight group {val, hRule}: the height is replaced
  kBorders,    // side groups of border sides: each side is replaced
  kMargins,    // side groups of margin widths: each margin is replaced
  kTab,        // a w:tab group {pos, val}: one stop set or cleared
  kTabEdits,   // the tab stops of a reduced list
};

struct Rule {
  std::int32_t code;
  Shape shape;
};

// The entries of each kind, in the order of the reduced list.
constexpr Rule kParagraphRules[] = {
    {EL_contextualSpacing, Shape::kValue}, {EL_keepLines, Shape::kValue}, {EL_keepNext, Shape::kValue},
    {EL_pageBreakBefore, Shape::kValue},   {EL_widowControl, Shape::kValue}, {EL_jc, Shape::kValue},
    {EL_ilvl, Shape::kValue},              {EL_numId, Shape::kValue},        {EL_ind, Shape::kPairs},
    {EL_spacing, Shape::kPairs},           {EL_shd, Shape::kShading},        {EL_pBdr, Shape::kBorders},
    {EL_tab, Shape::kTab},                 {EL_tabs, Shape::kTabEdits},
};
constexpr Rule kRunRules[] = {
    {EL_b, Shape::kToggle},        {EL_bCs, Shape::kToggle},      {EL_caps, Shape::kToggle},
    {EL_i, Shape::kToggle},        {EL_iCs, Shape::kToggle},      {EL_strike, Shape::kToggle},
    {EL_vanish, Shape::kToggle},   {EL_cs, Shape::kValue},        {EL_dstrike, Shape::kValue},
    {EL_rtl, Shape::kValue},       {EL_specVanish, Shape::kValue}, {EL_sz, Shape::kValue},
    {EL_szCs, Shape::kValue},      {EL_highlight, Shape::kValue}, {EL_position, Shape::kValue},
    {EL_u, Shape::kValue},         {EL_vertAlign, Shape::kValue}, {EL_color, Shape::kPairs},
    {EL_rFonts, Shape::kPairs},    {EL_shd, Shape::kShading},
};
constexpr Rule kTableRules[] = {
    {EL_jc, Shape::kValue},           {EL_bidiVisual, Shape::kValue},          {EL_tblLayout, Shape::kValue},
    {EL_tblLook, Shape::kValue},      {EL_tblStyleColBandSize, Shape::kValue}, {EL_tblStyleRowBandSize, Shape::kValue},
    {EL_tblInd, Shape::kWidth},       {EL_tblW, Shape::kWidth},                {EL_shd, Shape::kShading},
    {EL_tblBorders, Shape::kBorders}, {EL_tblCellMar, Shape::kMargins},
};
constexpr Rule kRowRules[] = {
    {EL_cantSplit, Shape::kValue},  {EL_tblHeader, Shape::kValue}, {EL_gridBefore, Shape::kValue},
    {EL_gridAfter, Shape::kValue},  {EL_jc, Shape::kValue},        {EL_cnfStyle, Shape::kUnused},
    {EL_trHeight, Shape::kRowHeight}, {EL_wBefore, Shape::kWidth}, {EL_wAfter, Shape::kWidth},
};
constexpr Rule kCellRules[] = {
    {EL_gridSpan, Shape::kValue},    {EL_vAlign, Shape::kValue},      {EL_cnfStyle, Shape::kUnused},
    {EL_hMerge, Shape::kMergeFlag},  {EL_vMerge, Shape::kMergeFlag},  {EL_tcW, Shape::kWidth},
    {EL_shd, Shape::kShading},       {EL_tcBorders, Shape::kBorders}, {EL_tcMar, Shape::kMargins},
};

std::span<const Rule> RulesOf(PropertyListKind kind) {
  switch (kind) {
    case PropertyListKind::kParagraph:
      return kParagraphRules;
    case PropertyListKind::kRun:
      return kRunRules;
    case PropertyListKind::kTable:
      return kTableRules;
    case PropertyListKind::kRow:
      return kRowRules;
    case PropertyListKind::kCell:
      return kCellRules;
  }
  return {};
}

constexpr std::size_t kMostRules = std::max({std::size(kParagraphRules), std::size(kRunRules), std::size(kTableRules),
                                             std::size(kRowRules), std::size(kCellRules)});
// The most fields of a group (the faces, theme fonts and hint of w:rFonts)
// or sides of a border element.
constexpr int kMostParts = 9;

// The field of a group's attribute (two attributes of one field share it),
// -1 for an attribute that ends the replay.
int PairSlotOf(std::int32_t group, std::int32_t attribute) {
  switch (group) {
    case EL_ind:
      if (attribute == AT_firstLine || attribute == AT_hanging) return 0;
      if (attribute == AT_left) return 1;
      return attribute == AT_right ? 2 : -1;
    case EL_spacing: {
      constexpr std::int32_t kSpacing[] = {AT_after, AT_afterLines, AT_before,          AT_beforeLines,
                                           AT_line,  AT_lineRule,   AT_afterAutospacing, AT_beforeAutospacing};
      const auto* at = std::find(std::begin(kSpacing), std::end(kSpacing), attribute);
      return at == std::end(kSpacing) ? -1 : static_cast<int>(at - std::begin(kSpacing));
    }
    case EL_color: {
      constexpr std::int32_t kColor[] = {AT_val, AT_themeColor, AT_themeShade, AT_themeTint};
      const auto* at = std::find(std::begin(kColor), std::end(kColor), attribute);
      return at == std::end(kColor) ? -1 : static_cast<int>(at - std::begin(kColor));
    }
    case EL_rFonts: {
      constexpr std::int32_t kFonts[] = {AT_ascii,      AT_eastAsia,      AT_hAnsi,      AT_cs,  AT_asciiTheme,
                                         AT_eastAsiaTheme, AT_hAnsiTheme, AT_cstheme, AT_hint};
      const auto* at = std::find(std::begin(kFonts), std::end(kFonts), attribute);
      return at == std::end(kFonts) ? -1 : static_cast<int>(at - std::begin(kFonts));
    }
    default:
      return -1;
  }
}

constexpr int kReadOver = -2;

// The part of a border or margin element that a side fills, kReadOver for a
// side that the replay reads and drops (a cell's diagonals), -1 for a side
// that ends the replay.
int SideSlotOf(std::int32_t group, std::int32_t side) {
  switch (side) {
    case EL_top:
      return group == EL_tblCellMar || group == EL_tcMar ? 1 : 0;
    case EL_left:
      return group == EL_tblCellMar || group == EL_tcMar ? 0 : 1;
    case EL_bottom:
      return group == EL_tblCellMar || group == EL_tcMar ? 3 : 2;
    case EL_right:
      return group == EL_tblCellMar || group == EL_tcMar ? 2 : 3;
    case EL_between:
    case EL_bar:
      if (group != EL_pBdr) return -1;
      return side == EL_between ? 4 : 5;
    case EL_insideH:
    case EL_insideV:
      if (group != EL_tblBorders && group != EL_tcBorders) return -1;
      return side == EL_insideH ? 4 : 5;
    case EL_tl2br:
    case EL_tr2bl:
      return group == EL_tcBorders ? kReadOver : -1;
    default:
      return -1;
  }
}

// The pairs of a width group or of a row height, as their replays accept
// them; false at an attribute that ends the replay.
bool ReadPairsOf(CFPropertyListReader& in, std::int32_t first, std::int32_t second) {
  std::int32_t code;
  std::int32_t value;
  while (in.NextPair(&code, &value)) {
    if (code != first && code != second) return false;
  }
  return true;
}

// A stretch of the list being reduced.
struct Span {
  const std::int32_t* begin = nullptr;
  const std::int32_t* end = nullptr;
  bool Set() const { return begin != nullptr; }
};

// What stands of the entries of one rule.
struct RuleState {
  const std::int32_t* value = nullptr;  // kValue: the last value
  bool cleared = false;                 // kToggle: a 0 came
  int ones = 0;                         // kToggle: values other than 0 after it: none, odd (1), even (2)
  std::uint32_t merge_flags = 0;        // kMergeFlag: 0x1 restart, 0x2 continue
  std::array<Span, kMostParts> parts;   // kPairs: each field's pair; groups: [0] the pairs; sides: each side's pairs
  std::array<std::int32_t, kMostParts> side_codes = {};
};

struct TabEdit {
  std::int32_t position;
  std::int32_t kind;
};

class Reduction {
 public:
  explicit Reduction(PropertyListKind kind) : rules_(RulesOf(kind)) {}

  // Reads one entry, from `start` (its code) on. False where the replay
  // would stop in the entry or meet the list's end: the reduced list then
  // ends with the entry's tail, its code (when TailKeepsCode) and the
  // entries from TailFrom to where the reading stopped.
  bool Read(std::int32_t code, CFPropertyListReader& in, const std::int32_t* start);
  bool TailKeepsCode() const { return tail_keeps_code_; }
  const std::int32_t* TailFrom() const { return tail_from_; }

  void Write(PROPERTY_LIST* out) const;

 private:
  bool ReadPairs(std::int32_t code, CFPropertyListReader& in, RuleState& state);
  bool ReadSides(std::int32_t code, Shape shape, CFPropertyListReader& in, RuleState& state);
  bool ReadTab(CFPropertyListReader& in);
  bool ReadTabEdits(CFPropertyListReader& in);
  void AddTabEdit(TabEdit edit);
  void WriteTabEdits(PROPERTY_LIST* out) const;
  // The entry's tail is its code and what follows `from`: what comes
  // before in the entry is among the reduced entries.
  void KeepTailFrom(const std::int32_t* from) {
    tail_keeps_code_ = true;
    tail_from_ = from;
  }

  std::span<const Rule> rules_;
  std::array<RuleState, kMostRules> states_;
  std::vector<TabEdit> tab_edits_;
  bool tail_keeps_code_ = false;
  const std::int32_t* tail_from_ = nullptr;
};

bool Reduction::Read(std::int32_t code, CFPropertyListReader& in, const std::int32_t* start) {
  tail_keeps_code_ = false;
  tail_from_ = start;
  const auto rule = std::find_if(rules_.begin(), rules_.end(), [code](const Rule& r) { return r.code == code; });
  if (rule == rules_.end()) return false;  // a code the replay does not know
  RuleState& state = states_[static_cast<std::size_t>(rule - rules_.begin())];
  std::int32_t value;
  switch (rule->shape) {
    case Shape::kValue:
      if (!in.Next(&value)) return false;
      state.value = in.At() - 1;
      return true;
    case Shape::kUnused:
      return in.Next(&value);
    case Shape::kToggle:
      if (!in.Next(&value)) return false;
      if (value == 0) {
        state.cleared = true;
        state.ones = 0;
      } else {
        state.ones = state.ones == 1 ? 2 : 1;
      }
      return true;
    case Shape::kMergeFlag:
      if (!in.Next(&value)) return false;
      if (value == CELL_MERGE_RESTART) state.merge_flags |= 0x1;
      if (value == CELL_MERGE_CONTINUE) state.merge_flags |= 0x2;
      return true;
    case Shape::kPairs:
      return ReadPairs(code, in, state);
    case Shape::kShading:
    case Shape::kWidth:
    case Shape::kRowHeight: {
      // The group replaces its whole target: the last one stands whole, and
      // one that stops the replay is kept whole.
      const std::int32_t* pairs = in.At();
      SHADING_PROPS shading;
      bool read;
      if (rule->shape == Shape::kShading) {
        read = ReplayShadingGroup(in, &shading);
      } else if (rule->shape == Shape::kWidth) {
        read = ReadPairsOf(in, AT_type, AT_w);
      } else {
        read = ReadPairsOf(in, AT_val, AT_hRule);
      }
      if (!read || in.RanOut()) return false;
      state.parts[0] = Span{pairs, in.At() - 1};
      return true;
    }
    case Shape::kBorders:
    case Shape::kMargins:
      return ReadSides(code, rule->shape, in, state);
    case Shape::kTab:
      return ReadTab(in);
    case Shape::kTabEdits:
      return ReadTabEdits(in);
  }
  return false;
}

// The replay applies a group's pairs as it reads them: each field keeps its
// last pair, and where a pair stops the replay the tail restarts the group
// at that pair.
bool Reduction::ReadPairs(std::int32_t code, CFPropertyListReader& in, RuleState& state) {
  for (;;) {
    const std::int32_t* pair = in.At();
    std::int32_t name;
    std::int32_t value;
    if (!in.NextPair(&name, &value)) {
      if (!in.RanOut()) return true;
      KeepTailFrom(pair);
      return false;
    }
    const int slot = PairSlotOf(code, name);
    if (slot < 0) {
      KeepTailFrom(pair);
      return false;
    }
    state.parts[static_cast<std::size_t>(slot)] = Span{pair, in.At()};
  }
}

// Each side group replaces its side: each side keeps its last group, and a
// side that stops the replay restarts the element at that side.
bool Reduction::ReadSides(std::int32_t code, Shape shape, CFPropertyListReader& in, RuleState& state) {
  for (;;) {
    const std::int32_t* side_start = in.At();
    std::int32_t side;
    if (!in.Next(&side)) {
      KeepTailFrom(side_start);
      return false;
    }
    if (side == kEnd) return true;
    const int slot = SideSlotOf(code, side);
    if (slot == -1) {
      KeepTailFrom(side_start);
      return false;
    }
    const std::int32_t* pairs = in.At();
    BORDER_LINE line;
    const bool read = shape == Shape::kBorders ? ReplayBorderSide(in, &line) : ReadPairsOf(in, AT_type, AT_w);
    if (!read || in.RanOut()) {
      KeepTailFrom(side_start);
      return false;
    }
    if (slot == kReadOver) continue;
    state.parts[static_cast<std::size_t>(slot)] = Span{pairs, in.At() - 1};
    state.side_codes[static_cast<std::size_t>(slot)] = side;
  }
}

// A stop is set or cleared only when its group is read whole.
bool Reduction::ReadTab(CFPropertyListReader& in) {
  TabEdit edit{0, -1};
  std::int32_t name;
  std::int32_t value;
  while (in.NextPair(&name, &value)) {
    if (name == AT_pos) {
      edit.position = value;
    } else if (name == AT_val) {
      edit.kind = value;
    } else {
      return false;
    }
  }
  if (in.RanOut()) return false;
  AddTabEdit(edit);
  return true;
}

bool Reduction::ReadTabEdits(CFPropertyListReader& in) {
  std::span<const std::int32_t> cleared;
  std::span<const std::int32_t> set;
  if (!in.NextRun(1, &cleared) || !in.NextRun(2, &set)) return false;
  for (const std::int32_t position : cleared) AddTabEdit(TabEdit{position, TAB_CLEAR});
  for (std::size_t i = 0; i < set.size(); i += 2) AddTabEdit(TabEdit{set[i], set[i + 1]});
  return true;
}

// What AddTabStop passes over changes nothing, not even an earlier stop at
// the same position.
void Reduction::AddTabEdit(TabEdit edit) {
  if (edit.position < 1 || edit.kind < TAB_CENTER || edit.kind >= kTabKindCount) return;
  tab_edits_.push_back(edit);
}

void Reduction::Write(PROPERTY_LIST* out) const {
  for (std::size_t r = 0; r < rules_.size(); ++r) {
    const std::int32_t code = rules_[r].code;
    const RuleState& state = states_[r];
    const auto copy = [out](Span span) { out->insert(out->end(), span.begin, span.end); };
    switch (rules_[r].shape) {
      case Shape::kValue:
        if (state.value != nullptr) out->insert(out->end(), {code, *state.value});
        break;
      case Shape::kUnused:
      case Shape::kTab:
        break;
      case Shape::kToggle:
        // Set mode needs the last value; toggle mode the last 0 and the
        // parity of what follows it.
        if (state.cleared) out->insert(out->end(), {code, 0});
        for (int i = 0; i < state.ones; ++i) out->insert(out->end(), {code, 1});
        break;
      case Shape::kMergeFlag:
        if ((state.merge_flags & 0x1) != 0) out->insert(out->end(), {code, CELL_MERGE_RESTART});
        if ((state.merge_flags & 0x2) != 0) out->insert(out->end(), {code, CELL_MERGE_CONTINUE});
        break;
      case Shape::kPairs:
        if (std::none_of(state.parts.begin(), state.parts.end(), [](Span span) { return span.Set(); })) break;
        out->push_back(code);
        for (const Span span : state.parts) {
          if (span.Set()) copy(span);
        }
        out->push_back(kEnd);
        break;
      case Shape::kShading:
      case Shape::kWidth:
      case Shape::kRowHeight:
        if (!state.parts[0].Set()) break;
        out->push_back(code);
        copy(state.parts[0]);
        out->push_back(kEnd);
        break;
      case Shape::kBorders:
      case Shape::kMargins:
        if (std::none_of(state.parts.begin(), state.parts.end(), [](Span span) { return span.Set(); })) break;
        out->push_back(code);
        for (std::size_t side = 0; side < state.parts.size(); ++side) {
          if (!state.parts[side].Set()) continue;
          out->push_back(state.side_codes[side]);
          copy(state.parts[side]);
          out->push_back(kEnd);
        }
        out->push_back(kEnd);
        break;
      case Shape::kTabEdits:
        WriteTabEdits(out);
        break;
    }
  }
}

// The last edit of each position stands; of the stops set, the lowest
// kMaxTabStops are all that a paragraph can keep.
void Reduction::WriteTabEdits(PROPERTY_LIST* out) const {
  if (tab_edits_.empty()) return;
  std::vector<TabEdit> edits = tab_edits_;
  std::stable_sort(edits.begin(), edits.end(),
                   [](const TabEdit& a, const TabEdit& b) { return a.position < b.position; });
  std::vector<std::int32_t> cleared;
  std::vector<std::int32_t> set;
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (i + 1 < edits.size() && edits[i + 1].position == edits[i].position) continue;
    if (edits[i].kind == TAB_CLEAR) {
      cleared.push_back(edits[i].position);
    } else if (set.size() < 2 * kMaxTabStops) {
      set.insert(set.end(), {edits[i].position, edits[i].kind});
    }
  }
  out->insert(out->end(), {EL_tabs, static_cast<std::int32_t>(cleared.size())});
  out->insert(out->end(), cleared.begin(), cleared.end());
  out->push_back(static_cast<std::int32_t>(set.size() / 2));
  out->insert(out->end(), set.begin(), set.end());
}

}  // namespace

PROPERTY_LIST ReducedPropertyList(PropertyListKind kind, const PROPERTY_LIST& list) {
  Reduction reduction(kind);
  CFPropertyListReader in(list);
  bool stopped = false;
  std::int32_t code = 0;
  for (;;) {
    const std::int32_t* start = in.At();
    if (!in.Next(&code)) break;
    if (!reduction.Read(code, in, start)) {
      stopped = true;
      break;
    }
  }
  PROPERTY_LIST reduced;
  reduction.Write(&reduced);
  // The entry where the replay stops, or that the list's end cuts short
  // (whose replay goes on into a list that follows): the part of it that
  // the reduced entries do not hold, as it stands.
  if (stopped) {
    if (reduction.TailKeepsCode()) reduced.push_back(code);
    reduced.insert(reduced.end(), reduction.TailFrom(), in.At());
  }
  return reduced;
}
