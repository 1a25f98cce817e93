// The steps of the table model that the table style and the full border
// resolution bring, each in the form the main road
// needs meanwhile. Each function here is replaced by its full form when its
// unit lands; the callers stay as they are.
//
// Meanwhile:
//  - a table style is recorded and gives the cells' text its base paragraph
//    and run properties, but no table, row or cell values and no
//    conditional formatting;
//  - a cell's border sides are only its own (w:tcBorders), without the
//    row's, the table's or the style's.
// ClearCellBorders and CopyCellBorders are complete.
#include "foundation/hostblock/cell_format_pool.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "import/textstore/text_store.h"

void CTbl::SetTableStyle(int index) {
  table_props.style = index;
  table_style = nullptr;
  if (index == 0 || owner == nullptr) return;
  if (index < 0 || static_cast<std::size_t>(index) > owner->styles_.size() ||
      owner->styles_[static_cast<std::size_t>(index) - 1].type != STYLE_TYPE_TABLE) {
    table_props.style = 0;
    return;
  }
  table_style = &owner->styles_[static_cast<std::size_t>(index) - 1];
  owner->ApplyTableStyleBaseFormat(*table_style);
}

// The style's row values of the row's kinds: none meanwhile.
void CTbl::ApplyRowStyle() {}

// The style's cell values of the cell's kinds: none meanwhile.
void CTbl::ApplyCellStyle() {}

void CTbl::ResolveCellBorder(std::size_t cell_index, const CELL_PROPS& props, CellSide side,
                             HOST_CELL_FORMAT* format) {
  // Without joined rows a merged cell keeps no border inside the merge.
  const std::uint32_t cell_flags = CurrentRow().cells[cell_index].flags;
  if ((feature_mask & kFeatureJoinedRows) == 0) {
    if (side == kSideTop && (cell_flags & kCellVMergeContinue) != 0) return;
    if (side == kSideBottom && (cell_flags & kCellVMergeRestart) != 0) return;
  }
  static constexpr int kSetSide[] = {BORDER_SIDE_LEFT, BORDER_SIDE_TOP, BORDER_SIDE_RIGHT, BORDER_SIDE_BOTTOM};
  const BORDER_LINE& line = props.borders.sides[kSetSide[side]];
  if (line.type == BORDER_NOT_GIVEN || line.type == BORDER_NONE) return;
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
  if (cell->format == 0 || cell->format > cell_formats.size()) ThrowFilterError(FILTER_INTERNAL);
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
  const std::uint32_t index = FindOrAddCellFormat(cell_formats, format);
  if (index > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  cell->format = static_cast<std::uint16_t>(index);
}

void CTbl::CopyCellBorders(CELL* cell, std::uint16_t source, unsigned side_flags) {
  if (cell->format == 0 || cell->format > cell_formats.size() || source == 0 || source > cell_formats.size()) {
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
  const std::uint32_t index = FindOrAddCellFormat(cell_formats, format);
  if (index > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  cell->format = static_cast<std::uint16_t>(index);
}
