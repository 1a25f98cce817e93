// The row build of the table model: every cell's span and grid columns, the
// growth and widening of the table's grid, the cell's host format; and, at
// the end of a table, the horizontally merged cells.
#include <algorithm>
#include <cstdlib>

#include "foundation/entry/error.h"
#include "foundation/hostblock/cell_format_pool.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "import/textstore/text_store.h"
#include "platform/codepage.h"

namespace {

// Saturates instead of wrapping, so an oversized margin or height becomes 32767 rather than a
// negative number.
std::int16_t ClampInt16(std::int64_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, INT16_MIN, INT16_MAX));
}

int ClampColumnWidth(std::int64_t width) {
  return static_cast<int>(std::clamp<std::int64_t>(width, 0, kMaxColumnWidth));
}

// A distance from a margin less the border's width: 0 when the margin is the
// smaller, the margin itself without a border.
std::int16_t DistanceOf(int margin, int border) {
  if (border == 0) return ClampInt16(margin);
  if (margin < border) return 0;
  return ClampInt16(static_cast<std::int64_t>(margin) - border);
}

// Luminance of an RGB colour (0x00BBGGRR) on a scale of 255.
int LuminanceOf(COLORREF colour) {
  const std::uint64_t r = colour & 0xFF;
  const std::uint64_t g = (colour >> 8) & 0xFF;
  const std::uint64_t b = (colour >> 16) & 0xFF;
  // The three weights add up to 0x1010101, so white gives exactly 255 after the shift and pure red
  // gives 76.
  return static_cast<int>((r * 0x4CD81C + g * 0x96DC7E + b * 0x1D4C67) >> 24);
}

}  // namespace

// Callers change a column first and pass the difference, which keeps grid_width equal to the sum
// of the columns. With a resolved table width the grid is then shrunk back to that width. For
// width 9000 and columns 3000, 3000, 4000, the grid width of 10000 scales them to 2700, 2700,
// 3600.
void CTbl::ScaleGrid(int added) {
  grid_width += added;
  const int table_width = table_props.width;
  if (table_width == 0 || grid_width <= table_width || grid.empty()) return;
  std::int64_t sum = 0;
  for (GRID_COLUMN& column : grid) {
    column.width = platform::MulDiv(column.width, table_width, grid_width);
    sum += column.width;
  }
  // The last column absorbs the rounding error, so the columns add up to the table width exactly.
  grid.back().width = static_cast<int>(grid.back().width - (sum - table_width));
  grid_width = table_width;
}

// Finishes the current row once its cells are closed. The first pass gives each cell its format
// and grid range and lets the grid grow. The second widens columns, and needs the ranges of the
// whole row because a merged cell is measured up to its last continued cell. closed_cell_props
// runs parallel to row.cells by index.
void CTbl::BuildRow() {
  ROW& row = CurrentRow();
  const int base = table_props.width != 0 ? table_props.width : available_width;
  row.alignment = row_props.alignment;

  // In an outermost table a left-aligned row's indent depends on the first cell's margin, so the
  // marks postpone it to the cell loop. A nested table uses the indent as it is.
  if (parent == nullptr) {
    record_mark_ = saved_table_props.first_cell_margin == kFirstCellMarginUnknown;
    indent_mark_ = row.alignment == JUSTIFY_LEFT;
  } else if (row.alignment == JUSTIFY_LEFT) {
    row.indent = row_props.indent == kNotGiven ? 0 : row_props.indent;
  }

  const std::size_t count = row.cells.size();
  if (closed_cell_props.size() < count) ThrowFilterError(FILTER_INTERNAL);

  // Grid before: the first cell starts after the columns it skips.
  std::size_t column = 0;
  bool span_all = false;
  const int before = row_props.grid_before;
  if (before > 0) {
    if (static_cast<std::size_t>(before) > grid.size()) {
      // The row skips more columns than the grid has, so nothing is skipped and the first cell
      // covers the existing grid instead. On an empty grid that span is 0, which the column step
      // below counts as 1.
      span_all = true;
    } else {
      const int wanted = ResolveWidth(row_props.width_before, available_width);
      std::int64_t skipped = 0;
      for (int i = 0; i < before; ++i) skipped += grid[static_cast<std::size_t>(i)].width;
      if (wanted != 0 && wanted > skipped) {
        // Only the last skipped column grows. Two columns of 500 with a wanted width of 1200
        // become 500 and 700.
        GRID_COLUMN& last = grid[static_cast<std::size_t>(before) - 1];
        const int old = last.width;
        last.width = ClampColumnWidth(static_cast<std::int64_t>(old) + (wanted - skipped));
        ScaleGrid(last.width - old);
      }
      column = static_cast<std::size_t>(before);
    }
  }

  const HOST_CELL_FORMAT initial =
      owner != nullptr ? owner->default_cell_format_
                       : HOST_CELL_FORMAT::NewCell((feature_mask & kFeaturePageBorders) != 0 ? 1600 : 1500);
  for (std::size_t i = 0; i < count; ++i) {
    const CELL_PROPS& props = closed_cell_props[i];
    CELL& cell = row.cells[i];
    cell.grid_span = (i == 0 && span_all) ? static_cast<int>(grid.size()) : props.grid_span;
    cell.preferred_width = props.preferred_width;

    // A merge cannot continue from above the first row or from left of the first cell, nor can the
    // last cell start one. These bits must go before the row collects its cells' flags, because
    // EndTable picks the rows to merge by them.
    if ((row.flags & kRowFirst) != 0) cell.flags &= ~kCellVMergeContinue;
    if (i == 0) cell.flags &= ~kCellHMergeContinue;
    if (i + 1 == count) cell.flags &= ~kCellHMergeRestart;
    row.flags |= cell.flags;

    HOST_CELL_FORMAT format = initial;
    // The borders are resolved before the distances, since the left and right distances are the
    // margin less the border width. A margin of 108 beside a border of 15 leaves 93. The top and
    // bottom margins are used in full.
    ResolveCellBorder(i, props, kSideLeft, &format);
    ResolveCellBorder(i, props, kSideRight, &format);
    ResolveCellBorder(i, props, kSideTop, &format);
    ResolveCellBorder(i, props, kSideBottom, &format);

    const int left_margin = props.cell_margins[MARGIN_LEFT];
    if (left_margin != kNotGiven) format.SetDistance(kSideLeft, DistanceOf(left_margin, format.BorderWidth(kSideLeft)));
    if (props.cell_margins[MARGIN_TOP] != kNotGiven) {
      format.SetDistance(kSideTop, ClampInt16(props.cell_margins[MARGIN_TOP]));
    }
    if (props.cell_margins[MARGIN_RIGHT] != kNotGiven) {
      format.SetDistance(kSideRight, DistanceOf(props.cell_margins[MARGIN_RIGHT], format.BorderWidth(kSideRight)));
    }
    if (props.cell_margins[MARGIN_BOTTOM] != kNotGiven) {
      format.SetDistance(kSideBottom, ClampInt16(props.cell_margins[MARGIN_BOTTOM]));
    }

    if (i == 0 && parent == nullptr) {
      if (record_mark_) {
        int margin = left_margin == kNotGiven ? 0 : left_margin;
        const int half_border = format.BorderWidth(kSideLeft) / 2;
        if (owner != nullptr && (owner->StateFlags() & CFImport::kStateProducerDefault) != 0 && margin < half_border) {
          margin = half_border;
        }
        // Kept in the saved table record, so later rows find it known and indent by the first
        // row's margin instead of their own.
        saved_table_props.first_cell_margin = margin;
        record_mark_ = false;
      }
      if (indent_mark_) {
        // Moves the row left by the margin, so that the cell's text rather than its edge stands at
        // the indent: indent 0 with margin 108 gives -108. A negative margin counts as 0.
        const int first_margin = std::max(saved_table_props.first_cell_margin, 0);
        const int indent = row_props.indent == kNotGiven ? 0 : row_props.indent;
        row.indent = static_cast<int>(std::clamp<std::int64_t>(static_cast<std::int64_t>(indent) - first_margin,
                                                               INT32_MIN, INT32_MAX));
        indent_mark_ = false;
      }
    }

    COLORREF shading = kAutoBackground;
    if (owner != nullptr) {
      shading = owner->ResolveShadingColor(props.shading, kAutoBackground);
    } else if (props.shading.fill != kAutoColor) {
      shading = props.shading.fill;
    }
    format.SetShading(shading);
    // Only a colour with a zero high byte is a plain RGB value whose luminance means anything, so
    // the others are left out here.
    if ((shading >> 24) == 0 && LuminanceOf(shading) <= kDarkShadingLuminance && cell.HasText()) {
      store->SetAutoTextWhite(cell.text_start, cell.text_end);
    }

    if ((feature_mask & kFeatureCellVerticalAlignment) != 0) {
      // The host format gets no justified alignment here: both CELL_VALIGN_BOTH and
      // CELL_VALIGN_TOP end as top.
      format.SetVerticalAlignment(props.vertical_alignment == CELL_VALIGN_BOTTOM   ? kCellBottom
                                  : props.vertical_alignment == CELL_VALIGN_CENTER ? kCellCentre
                                                                                   : kCellTop);
    }
    if ((feature_mask & kFeatureRowNoBreak) != 0) {
      if (row_props.cant_split != 0) {
        row.flags |= kRowCantSplit;
        format.SetRowFlags(static_cast<std::uint8_t>((format.RowFlags() & ~kRowMayBreak) | kRowNoBreak));
      }
      // The sign that tells exact from at least is dropped, so -400 and 400 both store 400. llabs
      // works in 64 bits, so even the smallest int has a valid absolute value before the clamp.
      if (row_props.height != 0) format.SetRowHeight(ClampInt16(std::llabs(row_props.height)));
    }
    if ((feature_mask & kFeatureHeaderRows) != 0 && row_props.header_row != 0) {
      row.flags |= kRowRepeatedHeader;
      format.SetRowFlags(static_cast<std::uint8_t>((format.RowFlags() & ~kRowNotHeader) | kRowHeader));
    }
    // The cell holds an index into the table's formats, and the merge steps compare two cells'
    // formats by that index.
    cell.format = FindOrAddCellFormat(cell_formats, format);

    // Grid columns; the grid holds at most kMaxGridColumns. A span that
    // would not leave the row's later cells a column each within them is
    // clamped to the grid as it stands (at least one column), so that no
    // two cells overlap.
    std::size_t span = cell.grid_span < 1 ? 1 : static_cast<std::size_t>(cell.grid_span);
    const std::size_t later = count - 1 - i;
    if (span > kMaxGridColumns || column + span + later > kMaxGridColumns) {
      // With 5 grid columns, the cell at column 1 and 2 cells still to come, the span becomes 2.
      span = grid.size() > column + later ? grid.size() - column - later : 1;
      cell.grid_span = static_cast<int>(span);
    }
    // Holding the start below the limit gives each cell at least one column, so grid_end - 1 is a
    // valid index in the widening pass.
    const std::size_t start = std::min(column, kMaxGridColumns - 1);
    const std::size_t end = std::min(start + span, kMaxGridColumns);
    cell.grid_start = static_cast<std::int32_t>(start);
    cell.grid_end = static_cast<std::int32_t>(end);
    if (end > grid.size()) {
      const std::size_t added = end - grid.size();
      const int wanted = ResolveWidth(cell.preferred_width, base);
      // The preferred width is shared out only when all of the cell's columns are new; otherwise
      // the added ones get the default. A width of 1000 over 3 new columns gives 333 each, and the
      // widening pass adds the missing 1 to the last.
      const int width =
          wanted != 0 && start == grid.size() ? ClampColumnWidth(wanted / static_cast<std::int64_t>(added))
                                              : kDefaultGridColumn;
      grid.resize(end, GRID_COLUMN{0, width, 0});
      // Growth is only counted here. Fitting the grid to the table width waits for ScaleGrid in
      // the next pass.
      grid_width = static_cast<int>(grid_width + static_cast<std::int64_t>(width) * static_cast<std::int64_t>(added));
    }
    column = end;
  }

  // Columns widen to the cells' preferred widths; a merged range counts as one.
  for (std::size_t i = 0; i < count; ++i) {
    const CELL& cell = row.cells[i];
    const int wanted = ResolveWidth(cell.preferred_width, base);
    std::size_t last = i;
    if ((cell.flags & kCellHMergeRestart) != 0) {
      while (last + 1 < count && (row.cells[last + 1].flags & kCellHMergeContinue) != 0) ++last;
    }
    std::int64_t have = 0;
    for (std::int32_t c = cell.grid_start; c < row.cells[last].grid_end; ++c) {
      have += grid[static_cast<std::size_t>(c)].width;
    }
    int added = 0;
    if (wanted - have > 0) {
      // The last column of the range takes the whole shortfall. A merged range of 800 and 700 with
      // a wanted width of 2000 turns the 700 into 1200.
      GRID_COLUMN& column_widened = grid[static_cast<std::size_t>(row.cells[last].grid_end) - 1];
      const int old = column_widened.width;
      column_widened.width = ClampColumnWidth(static_cast<std::int64_t>(old) + (wanted - have));
      added = column_widened.width - old;
    }
    // Called even when nothing was added, because columns appended in the first pass may already
    // have pushed the grid past the table width.
    ScaleGrid(added);
  }

  // Until the width is resolved ScaleGrid lets the grid grow freely; the value set here is the
  // limit for its later calls that see this record.
  if (table_props.width == 0) table_props.width = grid_width;
  // The next row's entries must start at index 0 again to match its cells.
  closed_cell_props.clear();
  flags |= row.flags;
}

void CTbl::EndTable(std::uint32_t position) {
  end_position = position;
  if (!has_row_) return;  // a table without rows leaves nothing to build
  // Set before the build, which also passes the row's flags on to the table.
  CurrentRow().flags |= kRowLast;
  BuildRow();
  if ((flags & kCellHMergeContinue) != 0) {
    // The merges wait until the last row is built, since they use the finished formats and grid
    // ranges. They delete text, which can detach the table or remove rows, so both conditions are
    // tested again for each row.
    for (std::size_t r = 0; r < rows.size() && !detached; ++r) {
      if ((rows[r].flags & kCellHMergeContinue) != 0) (this->*merge_strategy)(r);
    }
  }
}

void CTbl::DeleteCellText(std::uint32_t first, std::uint32_t last) {
  // Both ends are inclusive, and a range with first above last is empty. Callers must check
  // detached afterwards before they touch rows or cells again.
  if (store != nullptr && first <= last) store->DeleteRange(first, last);
}

// Leaves the continued cells in the row but marks them absorbed and deletes their text, so cell
// indexes and grid ranges stay as built.
void CTbl::KeepMergedCells(std::size_t r) {
  // A deletion shifts (and may remove) rows and cells: the row is read by
  // index again after each one.
  for (std::size_t i = 0; r < rows.size() && i < rows[r].cells.size(); ++i) {
    if ((rows[r].cells[i].flags & kCellHMergeRestart) == 0) continue;
    std::size_t j = i + 1;
    for (; r < rows.size() && j < rows[r].cells.size() && (rows[r].cells[j].flags & kCellHMergeContinue) != 0; ++j) {
      ROW& row = rows[r];
      row.cells[i].merge_flags |= kMergesRight;
      CELL& absorbed = row.cells[j];
      absorbed.merge_flags |= kMergedLeft;
      absorbed.flags |= kCellAbsorbed;
      row.flags |= kRowHasAbsorbed;
      flags |= kRowHasAbsorbed;
      if (absorbed.HasText()) {
        const std::uint32_t start = absorbed.text_start;
        const std::uint32_t end = absorbed.text_end;
        DeleteCellText(start, end);
        if (detached) return;
        // An end one below the start marks the cell as empty.
        if (r < rows.size() && j < rows[r].cells.size()) rows[r].cells[j].text_end = rows[r].cells[j].text_start - 1;
      }
    }
    if (r >= rows.size() || j - 1 >= rows[r].cells.size() || j - 1 == i) continue;
    CELL& start_cell = rows[r].cells[i];
    const std::uint32_t last_format = rows[r].cells[j - 1].format;
    // The merged cell ends where its last absorbed cell did, so it takes borders from that cell's
    // format. Equal indexes mean there is nothing to copy.
    if (last_format != start_cell.format) CopyCellBorders(&start_cell, last_format, 0x8000);
    i = j - 1;
  }
}

// Removes the continued cells from the row and extends the starting cell over their columns: spans
// 1, 2 and 1 become one cell of span 4. A cell that carries both merge flags ends the range here,
// whereas KeepMergedCells absorbs it.
void CTbl::JoinMergedCells(std::size_t r) {
  bool removed_any = false;
  for (std::size_t i = 0; r < rows.size() && i < rows[r].cells.size(); ++i) {
    if ((rows[r].cells[i].flags & kCellHMergeRestart) == 0) continue;
    std::uint32_t removed_end = 0;
    bool removed = false;
    while (i + 1 < rows[r].cells.size()) {
      std::vector<CELL>& cells = rows[r].cells;
      const CELL& next = cells[i + 1];
      if ((next.flags & kCellHMergeContinue) == 0 || (next.flags & kCellHMergeRestart) != 0) break;
      CELL& start = cells[i];
      start.grid_span = static_cast<int>(std::min<std::int64_t>(std::int64_t{start.grid_span} + next.grid_span, INT32_MAX));
      start.grid_end = next.grid_end;
      if (next.format != start.format) CopyCellBorders(&start, next.format, 0x8000);
      // Read before the erase, which invalidates the reference to the removed cell.
      removed_end = std::max(removed_end, next.text_end);
      removed = true;
      cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    if (!removed) continue;
    removed_any = true;
    const std::uint32_t start_end = rows[r].cells[i].text_end;
    // One deletion covers all the removed cells. With a starting cell at 10..14 and removed cells
    // at 15..20 and 21..30, it takes out 15..30.
    if (removed_end > start_end) DeleteCellText(start_end + 1, removed_end);
    if (detached) return;
  }
  // Erasing cells shifts the indexes that nested tables hold in outer_row and outer_cell.
  // Relinking goes by text position, so it has to follow the deletions.
  if (removed_any && !nested.empty()) RelinkNestedTables();
}

// Rebuilds the links between cells and nested tables from text positions alone. The flags are
// cleared at all three levels first, so that a cell, row or table left without a nested table does
// not keep a stale one.
void CTbl::RelinkNestedTables() {
  std::stable_sort(nested.begin(), nested.end(), [](const std::shared_ptr<CTbl>& a, const std::shared_ptr<CTbl>& b) {
    return a->first_position < b->first_position;
  });
  flags &= ~kRowHasNested;
  for (ROW& row : rows) {
    row.flags &= ~kRowHasNested;
    for (CELL& cell : row.cells) cell.flags &= ~kCellHasNested;
  }
  std::size_t next = 0;  // nested tables are in position order; cells too
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ROW& row = rows[r];
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      CELL& cell = row.cells[c];
      if ((cell.flags & kCellAbsorbed) != 0) continue;
      for (std::size_t t = next; t < nested.size(); ++t) {
        CTbl& child = *nested[t];
        // A nested table belongs to a cell only when it lies wholly inside the cell's text. For a
        // cell at 40..60, a table at 45..55 is linked and one at 45..65 is passed over. Because of
        // the sort, the first table that starts after the cell ends the search.
        if (child.first_position < cell.text_start) continue;
        if (child.first_position > cell.text_end) break;
        if (child.end_position > cell.text_end) continue;
        child.outer_row = static_cast<int>(r);
        child.outer_cell = static_cast<int>(c);
        cell.flags |= kCellHasNested;
        row.flags |= kRowHasNested;
        flags |= kRowHasNested;
        // Later cells resume after the last linked table, so no table is linked twice.
        next = t + 1;
      }
    }
  }
}
