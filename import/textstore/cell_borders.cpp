// The border sides of the table model's cells: the resolution of each side
// of a cell from the cell, the table style's conditional formats that apply
// to it, its row and the table; and the two editors that later passes use
// to take sides away from a cell's format or to copy them from another.
#include "foundation/entry/error.h"
#include "foundation/hostblock/cell_format_pool.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "import/textstore/text_store.h"

namespace {

constexpr std::uint32_t kHorizontalKinds = kKindBand1Horz | kKindBand2Horz | kKindFirstRow | kKindLastRow;
constexpr std::uint32_t kVerticalKinds = kKindBand1Vert | kKindBand2Vert | kKindFirstCol | kKindLastCol;
constexpr std::uint32_t kHorizontalBands = kKindBand1Horz | kKindBand2Horz;
constexpr std::uint32_t kVerticalBands = kKindBand1Vert | kKindBand2Vert;

// Where a cell stands in its row and table, and in the bands of its kinds.
struct CellPlace {
  bool first_cell;
  bool last_cell;
  bool first_row;
  bool last_row;
  int column_band_position;  // CELL_PROPS::column_band_position
  int column_band_size;
  int row_band_counter;  // rows of the current horizontal band so far
  int row_band_size;
};

// The side of a conditional border set that serves `side` of the cell for
// the kind `mask`: an inner side where the kind's area goes on past the
// cell, the outer side where it ends.
int ConditionalSideOf(CellSide side, std::uint32_t mask, const CellPlace& at) {
  const bool horizontal = (mask & kHorizontalKinds) != 0;
  const bool vertical = (mask & kVerticalKinds) != 0;
  switch (side) {
    case kSideLeft:
      return (!at.first_cell && horizontal) || ((mask & kVerticalBands) != 0 && at.column_band_position >= 2)
                 ? BORDER_SIDE_INSIDE_V
                 : BORDER_SIDE_LEFT;
    case kSideRight:
      return (!at.last_cell && horizontal) ||
                     ((mask & kVerticalBands) != 0 && at.column_band_position < at.column_band_size)
                 ? BORDER_SIDE_INSIDE_V
                 : BORDER_SIDE_RIGHT;
    case kSideTop:
      return (!at.first_row && vertical) || ((mask & kHorizontalBands) != 0 && at.row_band_counter >= 2)
                 ? BORDER_SIDE_INSIDE_H
                 : BORDER_SIDE_TOP;
    case kSideBottom:
      return (!at.last_row && vertical) || ((mask & kHorizontalBands) != 0 && at.row_band_counter < at.row_band_size)
                 ? BORDER_SIDE_INSIDE_H
                 : BORDER_SIDE_BOTTOM;
  }
  return BORDER_SIDE_TOP;
}

// The side of the row record that the table level gives `side` of the cell:
// the outer border at the table's edge, the inner one elsewhere.
int TableSideOf(CellSide side, const CellPlace& at) {
  switch (side) {
    case kSideLeft:
      return at.first_cell ? BORDER_SIDE_LEFT : BORDER_SIDE_INSIDE_V;
    case kSideRight:
      return at.last_cell ? BORDER_SIDE_RIGHT : BORDER_SIDE_INSIDE_V;
    case kSideTop:
      return at.first_row ? BORDER_SIDE_TOP : BORDER_SIDE_INSIDE_H;
    case kSideBottom:
      return at.last_row ? BORDER_SIDE_BOTTOM : BORDER_SIDE_INSIDE_H;
  }
  return BORDER_SIDE_TOP;
}

// The cell's own side of a CellSide.
constexpr int kCellSetSide[] = {BORDER_SIDE_LEFT, BORDER_SIDE_TOP, BORDER_SIDE_RIGHT, BORDER_SIDE_BOTTOM};

}  // namespace

void CTbl::ResolveCellBorder(std::size_t cell_index, const CELL_PROPS& props, CellSide side,
                             HOST_CELL_FORMAT* format) {
  const ROW& row = CurrentRow();
  if (cell_index >= row.cells.size()) ThrowFilterError(FILTER_INTERNAL);
  // Without joined rows a merged cell keeps no border inside the merge.
  const std::uint32_t cell_flags = row.cells[cell_index].flags;
  if ((feature_mask & kFeatureJoinedRows) == 0) {
    if (side == kSideTop && (cell_flags & kCellVMergeContinue) != 0) return;
    if (side == kSideBottom && (cell_flags & kCellVMergeRestart) != 0) return;
  }
  const CellPlace at{(cell_flags & kCellFirstInRow) != 0,
                     (cell_flags & kCellLastInRow) != 0,
                     (row.flags & kRowFirst) != 0,
                     (row.flags & kRowLast) != 0,
                     props.column_band_position,
                     row_props.column_band_size,
                     row_band_counter,
                     row_props.row_band_size};

  BORDER_LINE line = props.borders.sides[kCellSetSide[side]];
  if (line.type == BORDER_NOT_GIVEN) {
    // The whole-table entry applies to every cell whose conditional sets it
    // filled; the other kinds to the cells that have them.
    const std::uint32_t kinds = (props.cell_kinds | kKindWholeTable) & props.conditional_border_mask;
    for (const TABLE_KIND_ENTRY& entry : kTableKindOrder) {
      if ((kinds & entry.mask) == 0) continue;
      const BORDER_LINE& candidate =
          props.conditional_borders[entry.kind].sides[ConditionalSideOf(side, entry.mask, at)];
      if (candidate.type != BORDER_NOT_GIVEN) line = candidate;
    }
  }
  if (line.type == BORDER_NOT_GIVEN || line.type == BORDER_NONE) {
    const int table_side = TableSideOf(side, at);
    const BORDER_LINE& from_row = row_props.borders.sides[table_side];
    const BORDER_LINE& from_style = table_props.conditional_borders[TABLE_KIND_WHOLE_TABLE].sides[table_side];
    if (from_row.type != BORDER_NOT_GIVEN) {
      line = from_row;
    } else if (from_style.type != BORDER_NOT_GIVEN) {
      line = from_style;
    }
  }

  const int width = BorderSizeToTwips(line, false);
  format->SetBorderWidth(side, static_cast<std::uint16_t>(width < 0 ? 0 : width > 0xFFFF ? 0xFFFF : width));
  if (width == 0 || (feature_mask & kFeatureCellFormatTails) == 0) return;
  COLORREF colour = owner != nullptr ? owner->ResolveThemeColor(line.theme) : kAutoColor;
  if (colour == kAutoColor) colour = line.color != kAutoColor ? line.color : kAutoLineColour;
  format->SetBorderColour(side, colour);
}

namespace {

// Side bits of the three groups of ClearCellBorders and CopyCellBorders, by
// CellSide: a bit of the group `shift` (0 whole side, 4 border only; 12 and
// 16 for copies) is top 0x1, left 0x2, bottom 0x4, right 0x8.
constexpr unsigned kSideBit[] = {0x2, 0x1, 0x8, 0x4};  // left, top, right, bottom

}  // namespace

void CTbl::ClearCellBorders(CELL* cell, unsigned side_flags) {
  if (cell->format == 0 || cell->format > cell_formats.Size()) ThrowFilterError(FILTER_INTERNAL);
  HOST_CELL_FORMAT format = cell_formats[cell->format - 1u];
  for (unsigned side = kSideLeft; side <= kSideBottom; ++side) {
    const CellSide s = static_cast<CellSide>(side);
    const bool whole = (side_flags & kSideBit[side]) != 0;
    const bool border = (side_flags & (kSideBit[side] << 4)) != 0;
    if (!whole && !border) continue;
    format.SetBorderWidth(s, 0);
    format.SetBorderColour(s, kAutoLineColour);
    if (whole) format.SetDistance(s, 0);
  }
  cell->format = FindOrAddCellFormat(cell_formats, format);
}

void CTbl::CopyCellBorders(CELL* cell, std::uint32_t source, unsigned side_flags) {
  if (cell->format == 0 || cell->format > cell_formats.Size() || source == 0 || source > cell_formats.Size()) {
    ThrowFilterError(FILTER_INTERNAL);
  }
  HOST_CELL_FORMAT format = cell_formats[cell->format - 1u];
  const HOST_CELL_FORMAT& from = cell_formats[source - 1u];
  for (unsigned side = kSideLeft; side <= kSideBottom; ++side) {
    const CellSide s = static_cast<CellSide>(side);
    const bool whole = (side_flags & (kSideBit[side] << 12)) != 0;
    const bool border = (side_flags & (kSideBit[side] << 16)) != 0;
    if (!whole && !border) continue;
    format.SetBorderWidth(s, from.BorderWidth(s));
    format.SetBorderColour(s, from.BorderColour(s));
    if (whole) format.SetDistance(s, from.Distance(s));
  }
  cell->format = FindOrAddCellFormat(cell_formats, format);
}
