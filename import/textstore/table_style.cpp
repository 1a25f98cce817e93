// The table style's formatting of the table model: the style's own and its
// kinds' table, row and cell property lists, replayed into the current
// table, row and cell records when a table names the style and when the
// kinds of a row or a cell become known.
//
// A stored list holds element codes, each with one value or with a group of
// {attribute code, value} pairs closed by kPropertyListEnd; the border and
// margin elements hold one such group per side, closed by kPropertyListEnd
// too. A replay stops at the first code that it does not handle and leaves
// the rest of the list unread.
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"

namespace {

// The side of a border set that a side group of w:tblBorders or w:tcBorders
// fills; -1 for any other code.
int BorderSetSideOf(std::int32_t code) {
  switch (code) {
    case EL_top:
      return BORDER_SIDE_TOP;
    case EL_left:
      return BORDER_SIDE_LEFT;
    case EL_bottom:
      return BORDER_SIDE_BOTTOM;
    case EL_right:
      return BORDER_SIDE_RIGHT;
    case EL_insideH:
      return BORDER_SIDE_INSIDE_H;
    case EL_insideV:
      return BORDER_SIDE_INSIDE_V;
    default:
      return -1;
  }
}

// The margin that a side group of w:tblCellMar or w:tcMar gives; -1 for
// any other code.
int MarginSideOf(std::int32_t code) {
  switch (code) {
    case EL_left:
      return MARGIN_LEFT;
    case EL_top:
      return MARGIN_TOP;
    case EL_right:
      return MARGIN_RIGHT;
    case EL_bottom:
      return MARGIN_BOTTOM;
    default:
      return -1;
  }
}

// The pairs of a width group: the type (dxa when absent; a type beyond the
// width types gives {dxa, 0}) and w:w. False when a code the group may not
// hold ended the replay.
bool ReplayWidthGroup(CFPropertyListReader& in, WIDTH_VALUE* out) {
  *out = WIDTH_VALUE{};
  std::int32_t code;
  std::int32_t value;
  while (in.NextPair(&code, &value)) {
    switch (code) {
      case AT_type:
        if (value > WIDTH_PCT) {
          *out = WIDTH_VALUE{};
        } else {
          out->type = value;
        }
        break;
      case AT_w:
        out->value = value;
        break;
      default:
        return false;
    }
  }
  return true;
}

int DxaOf(WIDTH_VALUE width) { return width.type == WIDTH_DXA ? width.value : 0; }

// The side groups of a margin element into `margins`: a dxa width, else 0.
bool ReplayMarginGroups(CFPropertyListReader& in, int (&margins)[kCellMarginCount]) {
  std::int32_t code;
  WIDTH_VALUE width;
  while (in.Next(&code) && code != kPropertyListEnd) {
    const int side = MarginSideOf(code);
    if (side < 0 || !ReplayWidthGroup(in, &width)) return false;
    margins[side] = DxaOf(width);
  }
  return true;
}

// The side groups of a border element into `borders`; `*stored` becomes
// true with the first side. The diagonals of a cell are read over.
bool ReplayBorderGroups(CFPropertyListReader& in, BORDER_SET* borders, bool diagonals, bool* stored) {
  std::int32_t code;
  BORDER_LINE ignored;
  while (in.Next(&code) && code != kPropertyListEnd) {
    const int side = BorderSetSideOf(code);
    if (side >= 0) {
      *stored = true;
      if (!ReplayBorderSide(in, &borders->sides[side])) return false;
    } else if (!diagonals || (code != EL_tl2br && code != EL_tr2bl) || !ReplayBorderSide(in, &ignored)) {
      return false;
    }
  }
  return true;
}

// Where the groups that table and cell lists share go: the shading, the
// border sides of the border element and the margins of the margin element.
struct SharedGroups {
  std::int32_t borders_code;
  std::int32_t margins_code;
  SHADING_PROPS* shading;
  BORDER_SET* borders;
  int (*margins)[kCellMarginCount];
};

enum class GroupReplay { kNotShared, kGoOn, kStop };

// Replays the group of `code` when it is one of the shared ones.
GroupReplay ReplaySharedGroup(std::int32_t code, CFPropertyListReader& in, const SharedGroups& to, bool* stored) {
  bool done;
  if (code == EL_shd) {
    done = ReplayShadingGroup(in, to.shading);
  } else if (code == to.borders_code) {
    done = ReplayBorderGroups(in, to.borders, code == EL_tcBorders, stored);
  } else if (code == to.margins_code) {
    done = ReplayMarginGroups(in, *to.margins);
  } else {
    return GroupReplay::kNotShared;
  }
  return done ? GroupReplay::kGoOn : GroupReplay::kStop;
}

}  // namespace

// ---- Replays ------------------------------------------------------------------------

bool CTbl::ReplayTableProps(const PROPERTY_LIST& list, BORDER_SET* borders) {
  TABLE_PROPS& props = table_props;
  const SharedGroups shared{EL_tblBorders, EL_tblCellMar, &props.shading, borders, &props.cell_margins};
  CFPropertyListReader in(list);
  bool stored = false;
  std::int32_t code;
  std::int32_t value;
  WIDTH_VALUE width;
  while (in.Next(&code)) {
    switch (code) {
      case EL_jc:
      case EL_bidiVisual:
      case EL_tblLayout:
      case EL_tblLook:
      case EL_tblStyleColBandSize:
      case EL_tblStyleRowBandSize:
        if (!in.Next(&value)) return stored;
        if (code == EL_jc) props.alignment = value;
        if (code == EL_bidiVisual) props.right_to_left = value != 0 ? 1 : 0;
        if (code == EL_tblLayout) props.fixed_layout = value == TABLE_LAYOUT_FIXED ? 1 : 0;
        if (code == EL_tblLook) props.look = static_cast<std::uint32_t>(value);
        if (code == EL_tblStyleColBandSize) props.column_band_size = ClampBandSize(value);
        if (code == EL_tblStyleRowBandSize) props.row_band_size = ClampBandSize(value);
        break;
      case EL_tblInd:
        if (!ReplayWidthGroup(in, &width)) return stored;
        props.indent = DxaOf(width);
        break;
      case EL_tblW:
        if (!ReplayWidthGroup(in, &width)) return stored;
        props.preferred_width = ValidateWidth(width);
        props.width = ResolveWidth(props.preferred_width, available_width);
        break;
      default:
        if (ReplaySharedGroup(code, in, shared, &stored) != GroupReplay::kGoOn) return stored;
        break;
    }
  }
  return stored;
}

void CTbl::ReplayRowProps(const PROPERTY_LIST& list) {
  TABLE_PROPS_EX& props = row_props;
  CFPropertyListReader in(list);
  std::int32_t code;
  std::int32_t name;
  std::int32_t value;
  while (in.Next(&code)) {
    switch (code) {
      case EL_cantSplit:
      case EL_tblHeader:
      case EL_cnfStyle:
      case EL_gridBefore:
      case EL_gridAfter:
      case EL_jc:
        if (!in.Next(&value)) return;
        if (code == EL_cantSplit) props.cant_split = value != 0 ? 1 : 0;
        if (code == EL_tblHeader) props.header_row = value != 0 ? 1 : 0;
        if (code == EL_gridBefore) props.grid_before = value < 0 ? 0 : value;
        if (code == EL_gridAfter) props.grid_after = value < 0 ? 0 : value;
        if (code == EL_jc) props.alignment = value;
        break;
      case EL_trHeight: {
        int height = 0;
        int rule = LINE_RULE_AT_LEAST;
        while (in.NextPair(&name, &value)) {
          if (name == AT_val) {
            height = value;
          } else if (name == AT_hRule) {
            rule = value > LINE_RULE_EXACT ? LINE_RULE_AUTO : value;
          } else {
            return;
          }
        }
        props.height = RowHeightOf(height, rule);
        break;
      }
      case EL_wBefore:
        if (!ReplayWidthGroup(in, &props.width_before)) return;
        break;
      case EL_wAfter:
        if (!ReplayWidthGroup(in, &props.width_after)) return;
        break;
      default:
        return;
    }
  }
}

bool CTbl::ReplayCellProps(const PROPERTY_LIST& list, BORDER_SET* borders) {
  CELL_PROPS& props = cell_props;
  const SharedGroups shared{EL_tcBorders, EL_tcMar, &props.shading, borders, &props.cell_margins};
  CFPropertyListReader in(list);
  bool stored = false;
  std::int32_t code;
  std::int32_t value;
  WIDTH_VALUE width;
  while (in.Next(&code)) {
    switch (code) {
      case EL_cnfStyle:
      case EL_gridSpan:
      case EL_hMerge:
      case EL_vMerge:
      case EL_vAlign:
        if (!in.Next(&value)) return stored;
        if (code == EL_gridSpan) props.grid_span = GridSpanOf(value);
        if ((code == EL_hMerge || code == EL_vMerge) && (value == CELL_MERGE_RESTART || value == CELL_MERGE_CONTINUE)) {
          props.merge_flags |= CellMergeFlagOf(code == EL_vMerge, value);
        }
        if (code == EL_vAlign) props.vertical_alignment = value;
        break;
      case EL_tcW:
        if (!ReplayWidthGroup(in, &width)) return stored;
        props.preferred_width = ValidateWidth(width);
        break;
      default:
        if (ReplaySharedGroup(code, in, shared, &stored) != GroupReplay::kGoOn) return stored;
        break;
    }
  }
  return stored;
}

// ---- The style at the table, its rows and its cells ---------------------------------

void CTbl::SetTableStyle(int index) {
  table_props.style = index;
  table_style = nullptr;
  if (index == 0 || owner == nullptr) return;
  if (index < 0 || static_cast<std::size_t>(index) > owner->styles_.size() ||
      owner->styles_[static_cast<std::size_t>(index) - 1].type != STYLE_TYPE_TABLE) {
    table_props.style = 0;
    return;
  }
  const STYLE_RECORD& style = owner->styles_[static_cast<std::size_t>(index) - 1];
  table_style = &style;
  owner->ApplyTableStyleBaseFormat(style);

  const TABLE_STYLE_CONDITION& whole = style.conditions[TABLE_KIND_WHOLE_TABLE];
  BORDER_SET* table_borders = &table_props.conditional_borders[TABLE_KIND_WHOLE_TABLE];
  ReplayTableProps(style.table_list, table_borders);
  if ((style.table_mask & kKindWholeTable) != 0) ReplayTableProps(whole.table_list, table_borders);
  ReplayRowProps(style.row_list);
  if ((style.row_mask & kKindWholeTable) != 0) ReplayRowProps(whole.row_list);
  BORDER_SET* cell_borders = &cell_props.conditional_borders[TABLE_KIND_WHOLE_TABLE];
  if (ReplayCellProps(style.cell_list, cell_borders)) cell_props.conditional_border_mask |= kKindWholeTable;
  if ((style.cell_mask & kKindWholeTable) != 0 && ReplayCellProps(whole.cell_list, cell_borders)) {
    cell_props.conditional_border_mask |= kKindWholeTable;
  }
}

void CTbl::ApplyRowStyle() {
  if (table_style == nullptr) return;
  const STYLE_RECORD& style = *table_style;
  std::uint32_t kinds = row_props.row_kinds & (style.table_mask | style.row_mask) & ~kKindWholeTable;
  for (const TABLE_KIND_ENTRY& entry : kTableKindOrder) {
    if (kinds == 0) break;
    if ((kinds & entry.mask) == 0) continue;
    const TABLE_STYLE_CONDITION& condition = style.conditions[entry.kind];
    if ((style.table_mask & entry.mask) != 0) {
      ReplayTableProps(condition.table_list, &table_props.conditional_borders[entry.kind]);
    }
    if ((style.row_mask & entry.mask) != 0) ReplayRowProps(condition.row_list);
    kinds &= ~entry.mask;
  }
}

void CTbl::ApplyCellStyle() {
  if (table_style == nullptr) return;
  const STYLE_RECORD& style = *table_style;
  std::uint32_t kinds = cell_props.cell_kinds & style.cell_mask & ~kKindWholeTable;
  for (const TABLE_KIND_ENTRY& entry : kTableKindOrder) {
    if (kinds == 0) break;
    if ((kinds & entry.mask) == 0) continue;
    if (ReplayCellProps(style.conditions[entry.kind].cell_list, &cell_props.conditional_borders[entry.kind])) {
      cell_props.conditional_border_mask |= entry.mask;
    }
    kinds &= ~entry.mask;
  }
}
