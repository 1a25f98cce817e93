// The end of a nest: grid columns become cell positions and widths, rows are
// aligned against the text column, nested tables are fitted into their
// cells, the cell formats move to the store's pool and the descriptors and
// cells are written into the store. Also the shift of the tables' text
// positions when the store deletes text.
#include <algorithm>

#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "import/textstore/text_store.h"

namespace {

int ClampInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

// Left and right border widths and distances of a format.
int HorizontalFrame(const HOST_CELL_FORMAT& format) {
  return format.BorderWidth(kSideLeft) + format.BorderWidth(kSideRight) + format.Distance(kSideLeft) +
         format.Distance(kSideRight);
}

// Moves left edges only, so it is valid once PlaceCells has run: by then grid_end holds a width,
// which a shift must not change.
void MoveCells(ROW& row, std::int64_t by) {
  for (CELL& cell : row.cells) cell.grid_start = ClampInt(cell.grid_start + by);
}

}  // namespace

// Turns column widths into running right edges: widths 100, 200 and 300 give edges 100, 300 and
// 600. Both placing passes read these edges, so this has to run again whenever a width changes.
void CTbl::ComputeRightEdges() {
  std::int64_t right = 0;
  for (GRID_COLUMN& column : grid) {
    right += column.width;
    column.right = ClampInt(right);
  }
}

int CTbl::RightEdgeBefore(int column) const {
  if (column <= 0) return 0;
  return grid[static_cast<std::size_t>(column) - 1].right;
}

// Rewrites both grid fields in place, so it may run only once per row: grid_start goes from a
// column index to a left edge that includes the row's indent, and grid_end from an exclusive
// column index to a width. With right edges 100, 300 and 600 and an indent of 20, a cell over
// columns 1 to 3 (3 excluded) becomes left edge 120, width 500.
void CTbl::PlaceCells(ROW& row) const {
  for (CELL& cell : row.cells) {
    if (cell.grid_start < 0 || cell.grid_end <= cell.grid_start || static_cast<std::size_t>(cell.grid_end) > grid.size()) {
      ThrowFilterError(FILTER_INTERNAL);
    }
    const int left = RightEdgeBefore(cell.grid_start);
    const int width = grid[static_cast<std::size_t>(cell.grid_end) - 1].right - left;
    cell.grid_start = ClampInt(static_cast<std::int64_t>(left) + row.indent);
    cell.grid_end = width;
  }
}

void CTbl::AlignTopLevelRows() {
  const int available = owner != nullptr ? owner->TextWidth() : available_width;
  int smallest = 0;
  for (ROW& row : rows) {
    PlaceCells(row);
    if (row.cells.empty()) continue;
    const CELL& last = row.cells.back();
    // The indent is part of the last cell's left edge, so it is subtracted to get the bare width
    // of the row.
    const std::int64_t width = static_cast<std::int64_t>(last.grid_start) + last.grid_end - row.indent;
    // A row that is not left aligned loses its own indent. With 9000 available and a width of
    // 6000, a centred row gets 1500 and a right aligned one 3000; a row wider than the space
    // starts at 0.
    if (row.alignment != JUSTIFY_LEFT) {
      std::int64_t indent = 0;
      if (width <= available) {
        if (row.alignment == JUSTIFY_CENTER) indent = (available - width) / 2;
        if (row.alignment == JUSTIFY_RIGHT) indent = available - width;
      }
      MoveCells(row, indent - row.indent);
      row.indent = ClampInt(indent);
    }
    smallest = std::min(smallest, row.indent);
  }
  // A negative indent moves the whole table right by the same amount, so the rows keep their
  // offsets to each other: with indents of -200 and 100, the cells start at 0 and 300.
  if (smallest < 0) {
    for (ROW& row : rows) MoveCells(row, -static_cast<std::int64_t>(smallest));
  }
}

// Needs the parent to be placed already, since the holding cell's grid_end is read as a width, and
// needs the parent's formats to be still in its own pool.
void CTbl::FitNestedTable() {
  if (outer_row < 0 || static_cast<std::size_t>(outer_row) >= parent->rows.size()) ThrowFilterError(FILTER_INTERNAL);
  const ROW& outer = parent->rows[static_cast<std::size_t>(outer_row)];
  if (outer_cell < 0 || static_cast<std::size_t>(outer_cell) >= outer.cells.size()) ThrowFilterError(FILTER_INTERNAL);
  const CELL& holder = outer.cells[static_cast<std::size_t>(outer_cell)];
  // Format numbers count from 1, so 0 is invalid and each lookup subtracts 1.
  if (holder.format == 0 || holder.format > parent->cell_formats.Size()) ThrowFilterError(FILTER_INTERNAL);
  const std::int64_t available = holder.grid_end - HorizontalFrame(parent->cell_formats[holder.format - 1u]);

  // Fit test: the widest row that does not fit sets the scale.
  std::int64_t limit = available;
  std::int64_t needed = 0;
  int largest_indent = 0;
  for (const ROW& row : rows) {
    if (row.cells.empty()) continue;
    const CELL& last = row.cells.back();
    // The rows still hold column indexes here; PlaceCells converts them only after the scale is
    // settled.
    if (last.grid_end <= 0 || static_cast<std::size_t>(last.grid_end) > grid.size()) ThrowFilterError(FILTER_INTERNAL);
    const bool indented = row.alignment == JUSTIFY_LEFT && row.indent >= 1;
    const std::int64_t extent =
        static_cast<std::int64_t>(grid[static_cast<std::size_t>(last.grid_end) - 1].right) + (indented ? row.indent : 0);
    if (extent <= limit) continue;
    needed = std::max(needed, extent);
    if (!indented) continue;
    // An indent is not scaled, so it comes off the space left for the columns. With 5000
    // available, a row with right edge 5000 and indent 500 needs 5500 and lowers the limit to
    // 4500; the columns then shrink to about 4090, and with the indent the row fits. The lower
    // limit also applies to the rows tested after it.
    largest_indent = std::max(largest_indent, row.indent);
    limit = available - largest_indent;
    if (limit > 1) continue;
    // An indent that uses up all the space leaves nothing to scale to, so scaling is turned off
    // and the rows are narrowed one by one below.
    if (limit <= 0) needed = 0;
    break;
  }
  const bool scaled = needed != 0;
  if (scaled) {
    // The division rounds down, so the scaled columns do not add up to more than the limit: three
    // columns of 100 scaled from 300 to 200 become 66 each.
    for (GRID_COLUMN& column : grid) column.width = ClampInt(column.width * limit / needed);
    ComputeRightEdges();
  }

  for (ROW& row : rows) {
    PlaceCells(row);
    if (row.cells.empty()) continue;
    if (scaled) {
      for (CELL& cell : row.cells) {
        if (cell.grid_end < HorizontalFrame(cell_formats[cell.format - 1u])) ClearCellBorders(&cell, 0xA);
      }
    }
    const CELL& last = row.cells.back();
    const std::int64_t width = static_cast<std::int64_t>(last.grid_start) + last.grid_end - row.indent;
    if (width > available) {
      for (CELL& cell : row.cells) {
        const HOST_CELL_FORMAT& format = cell_formats[cell.format - 1u];
        if (format.Distance(kSideLeft) != 0 || format.Distance(kSideRight) != 0) ClearCellBorders(&cell, 0xA);
      }
      std::int64_t excess = width - available;
      const std::int64_t cells = static_cast<std::int64_t>(row.cells.size());
      while (excess >= 1) {
        // The share is rounded up past an even split, so it is at least 1 and a round in which
        // every cell gives ends the loop: an excess of 100 over three cells takes 34 from each. A
        // cell gives only if more than its borders remain; otherwise another round spreads what is
        // left.
        const std::int64_t piece = excess / cells + 1;
        bool took = false;
        for (CELL& cell : row.cells) {
          const HOST_CELL_FORMAT& format = cell_formats[cell.format - 1u];
          if (cell.grid_end - (format.BorderWidth(kSideLeft) + format.BorderWidth(kSideRight)) > piece) {
            cell.grid_end = ClampInt(cell.grid_end - piece);
            excess -= piece;
            took = true;
          }
        }
        if (took) continue;
        // A single cell may give up the exact excess even at the cost of the room for its borders,
        // which leaves it as wide as the space available.
        if (row.cells.size() == 1 && row.cells[0].grid_end > excess) {
          row.cells[0].grid_end = ClampInt(row.cells[0].grid_end - excess);
          ClearCellBorders(&row.cells[0], 0xA0);
          break;
        }
        ThrowFilterError(FILTER_INTERNAL);  // no cell can give up width
      }
      // The widths have changed, so the left edges are rebuilt from 0; alignment and indent no
      // longer apply to a row that was too wide.
      std::int64_t left = 0;
      for (CELL& cell : row.cells) {
        cell.grid_start = ClampInt(left);
        left += cell.grid_end;
      }
      row.indent = 0;
      continue;
    }
    std::int64_t indent = row.indent;
    if (row.alignment == JUSTIFY_CENTER) {
      indent = (available - width) / 2;
    } else if (row.alignment == JUSTIFY_RIGHT) {
      indent = available - width;
    } else if (width + row.indent > available) {
      indent = available - width;
    }
    MoveCells(row, indent - row.indent);
    row.indent = ClampInt(indent);
  }
}

// Works from the outside in, because a nested table is fitted to the final width of the cell that
// holds it. From here on ShiftPositions reads the grid fields as edges and widths.
void CTbl::FinishTable() {
  finished_ = true;
  ComputeRightEdges();
  if (parent == nullptr) {
    AlignTopLevelRows();
  } else {
    FitNestedTable();
  }
  if ((flags & kRowHasAbsorbed) != 0) {
    for (ROW& row : rows) {
      if ((row.flags & kRowHasAbsorbed) == 0) continue;
      CELL* holder = nullptr;
      for (CELL& cell : row.cells) {
        if ((cell.flags & kCellAbsorbed) == 0) {
          holder = &cell;
        } else if (holder != nullptr) {
          // The last cell before it that is not absorbed takes over the width: 1000 followed by
          // absorbed cells of 500 and 700 becomes 2200. This comes before the nested tables are
          // fitted, so they can use the joined width.
          holder->grid_end = ClampInt(static_cast<std::int64_t>(holder->grid_end) + cell.grid_end);
        }
      }
    }
  }
  for (const std::shared_ptr<CTbl>& child : nested) child->FinishTable();
}

// Runs after the whole nest is finished, as fitting reads the tables' own pools. It cannot be
// repeated: afterwards the cells carry numbers of the store's pool and the table's own pool is
// empty.
void CTbl::MoveFormatsToStore() {
  CFInternPool<HOST_CELL_FORMAT>& pool = store->CellFormats();
  // Maps each old number to its new one, 0 meaning not moved yet, so a format shared by many cells
  // is looked up once.
  std::vector<std::uint32_t> moved(cell_formats.Size(), 0);
  for (ROW& row : rows) {
    for (CELL& cell : row.cells) {
      if (cell.format == 0 || cell.format > cell_formats.Size()) ThrowFilterError(FILTER_INTERNAL);
      std::uint32_t& index = moved[cell.format - 1u];
      if (index == 0) index = pool.FindOrAdd(cell_formats[cell.format - 1u]);
      cell.format = index;
    }
  }
  cell_formats.Clear();
  for (const std::shared_ptr<CTbl>& child : nested) child->MoveFormatsToStore();
}

// Writes a record, then its own cells, then the tables nested in its rows, and only then closes
// the record. The splitting of a story depends on this order: CopyTables expects each record's
// cells to begin where the previous record's stopped.
void CTbl::EmitTable() {
  std::size_t cursor = 0;
  std::vector<CELL_ENTRY>& cells = store->Cells();
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first + 1;
    while (end < rows.size() && (rows[end].flags & kRowJoinedPrevious) != 0) ++end;
    TABLE_DESCRIPTOR descriptor;
    descriptor.rows = static_cast<std::uint32_t>(end - first);
    // The count comes from the first row, and readers find the cells as rows times columns, so
    // joined rows must all have as many cells as the first.
    descriptor.columns = static_cast<std::uint32_t>(rows[first].cells.size());
    descriptor.joined = end - first > 1 ? 1 : 0;
    const std::uint32_t number = store->AddTable(descriptor);
    for (std::size_t r = first; r < end; ++r) {
      for (const CELL& cell : rows[r].cells) {
        cells.push_back(CELL_ENTRY{cell.text_start, cell.text_end, cell.grid_start, cell.grid_end, cell.format,
                                   cell.merge_flags, cell.reserved});
      }
    }
    for (std::size_t r = first; r < end; ++r) {
      ROW& row = rows[r];
      if ((row.flags & kRowHasNested) == 0 || row.cells.empty()) continue;
      const std::uint32_t from = row.cells.front().text_start;
      const std::uint32_t to = row.cells.back().text_end;
      bool emitted = false;
      // The cursor goes on from where the previous row stopped; only if that finds no table for
      // this row is the list searched once more from its start.
      for (int walk = 0; walk < 2 && !emitted; ++walk) {
        if (walk == 1) cursor = 0;
        for (; cursor < nested.size() && nested[cursor]->end_position <= to; ++cursor) {
          if (nested[cursor]->first_position < from) continue;
          nested[cursor]->EmitTable();
          emitted = true;
        }
      }
      if (!emitted) row.flags &= ~kRowHasNested;
    }
    store->SetTableEnd(number);
    first = end;
  }
}

// Adjusts the table for the deletion of the text from first to last, both included. An end of 0
// marks a table or cell that is still open, so it is tested before each comparison and is never
// shifted.
void CTbl::ShiftPositions(std::uint32_t first, std::uint32_t last) {
  if (last < first) return;
  if (end_position != 0 && end_position < first) return;
  const std::uint32_t n = last - first + 1;
  // A position after the range moves back by n; one inside collapses onto first.
  const auto shift = [&](std::uint32_t p) -> std::uint32_t { return p > last ? p - n : (p >= first ? first : p); };
  bool removed = false;

  for (std::size_t t = 0; t < nested.size();) {
    CTbl& child = *nested[t];
    if (child.end_position != 0 && child.end_position < first) {
      ++t;
    } else if (first <= child.first_position && child.end_position != 0 && child.end_position <= last) {
      // Detaching comes first, since the erase may free the child.
      child.Detach();
      nested.erase(nested.begin() + static_cast<std::ptrdiff_t>(t));
      removed = true;
    } else {
      child.ShiftPositions(first, last);
      ++t;
    }
  }

  if (last < first_position) {
    for (ROW& row : rows) {
      for (CELL& cell : row.cells) {
        cell.text_start -= n;
        if (cell.text_end != 0) cell.text_end -= n;
      }
    }
    first_position -= n;
    if (end_position != 0) end_position -= n;
    if (removed) RelinkNestedTables();
    return;
  }

  for (std::size_t r = 0; r < rows.size();) {
    ROW& row = rows[r];
    if (row.cells.empty() || (row.cells.back().text_end != 0 && row.cells.back().text_end < first)) {
      ++r;
      continue;
    }
    std::vector<CELL>& cells = row.cells;
    if (last < cells.front().text_start) {
      for (CELL& cell : cells) {
        cell.text_start -= n;
        if (cell.text_end != 0) cell.text_end -= n;
      }
      ++r;
      continue;
    }
    if (first <= cells.front().text_start && cells.back().text_end != 0 && cells.back().text_end <= last) {
      rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(r));
      removed = true;
      continue;
    }
    std::size_t c = 0;
    while (c < cells.size() && cells[c].text_end != 0 && cells[c].text_end < first) ++c;
    std::size_t first_removed = cells.size();
    while (c < cells.size()) {
      CELL& cell = cells[c];
      // An empty cell just after the range (start = last + 1) is not in it.
      const bool inside =
          cell.text_start >= first && cell.text_start <= last && cell.text_end != 0 && cell.text_end <= last;
      if (!inside) break;
      // An absorbed cell keeps its place in the row and is only emptied; an empty cell is written
      // with its end one before its start.
      if ((cell.flags & kCellAbsorbed) != 0) {
        const bool was_empty = !cell.HasText();
        if ((cell.flags & kCellHasNested) != 0) removed = true;
        cell.text_end = cell.text_start - 1;
        ++c;
        if (was_empty && cell.text_end == last) break;
        continue;
      }
      if (first_removed == cells.size()) first_removed = c;
      const std::int32_t left = cell.grid_start;
      cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(c));
      removed = true;
      if (first_removed == c && c < cells.size()) {
        // The cells that follow close up from the removed cell's left edge.
        // Before finishing the cells hold grid columns, after it edges and widths.
        std::int64_t edge = left;
        // Finished cells with edges 0, 1000 and 1500 and widths 1000, 500 and 700 lose the middle
        // one: the last moves to edge 1000 and keeps its width. Unfinished, a cell over columns 3
        // to 5 moves to 2 to 4 when column 2 goes.
        for (std::size_t k = c; k < cells.size(); ++k) {
          if (finished_) {
            cells[k].grid_start = ClampInt(edge);
            edge += cells[k].grid_end;
          } else {
            const std::int32_t extent = cells[k].grid_end - cells[k].grid_start;
            cells[k].grid_start = ClampInt(edge);
            cells[k].grid_end = ClampInt(edge + extent);
            edge = cells[k].grid_end;
          }
        }
      }
    }
    for (; c < cells.size(); ++c) {
      CELL& cell = cells[c];
      // Emptiness is read before the start moves. Shifting both ends of an empty cell could give
      // it a character: with 10 to 14 deleted, start 15 and end 14 would both become 10, so the
      // end is set to 9 instead.
      const bool empty = !cell.HasText();
      cell.text_start = shift(cell.text_start);
      if (cell.text_end != 0) cell.text_end = empty ? cell.text_start - 1 : shift(cell.text_end);
    }
    ++r;
  }
  if (end_position != 0) end_position = shift(end_position);
  if (rows.empty()) {
    has_row_ = false;
    has_cell_ = false;
  } else if (rows.back().cells.empty()) {
    has_cell_ = false;
  }
  // Nested tables refer to their holding row and cell by index, and erasing rows or cells changes
  // the indexes after them.
  if (removed) RelinkNestedTables();
}
