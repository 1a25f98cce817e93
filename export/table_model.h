// The export's model of the tables of one text block: each host table
// record becomes an FE_TABLE that knows its parent, its siblings and its
// children, with its cells, its vertical merges, its interned cell formats
// and its column grid. The model is rebuilt for every text block; the
// objects and their vectors are kept and reused from block to block.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/hostblock/table_records.h"

class CFExport;

namespace fltexp {

// Flags of a cell in the model.
constexpr std::uint16_t kCellMergedLeft = 0x1;      // merged into the cell on its left
constexpr std::uint16_t kCellMergedAbove = 0x2;     // merged into the cell above
constexpr std::uint16_t kCellMergesRight = 0x4;     // first cell of a horizontal merge
constexpr std::uint16_t kCellMergesBelow = 0x4000;  // a vertically merged cell lies below
constexpr std::uint16_t kCellFirstRowAbove = 0x8000;  // first-row cell the host marked as merged above

// Flags of a table in the model.
constexpr std::uint32_t kTableTouchesBefore = 0x10;  // a table of the same level ends directly before
constexpr std::uint32_t kTableTouchesAfter = 0x20;   // a table of the same level begins directly after

// Border sides of a table, in this order.
enum TableSide : unsigned { kTableTop = 0, kTableLeft, kTableBottom, kTableRight, kTableInsideH, kTableInsideV };
constexpr unsigned kTableSideCount = 6;

struct FE_CELL {
  std::uint16_t text_start = 0;
  std::uint16_t text_end = 0;  // below text_start: the cell has no text of its own
  std::int32_t left = 0;       // twips
  std::int32_t width = 0;
  std::uint16_t format = 0;  // 1-based index into the table's formats
  std::uint16_t flags = 0;
  std::uint16_t reserved = 0;
  std::int32_t grid_span = 0;  // 0 for a cell merged into its left neighbour
};

// One vertical merge over at least two rows.
struct FE_SPAN {
  std::uint32_t first_row = 0;
  std::uint32_t last_row = 0;  // inclusive
  std::uint32_t first_column = 0;
  std::uint32_t last_column = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
};

// Made zero-filled on the filter heap (MakeFilterObject) and owned by
// CFExport through a shared pointer; the vectors start empty.
struct FE_TABLE {
  FE_TABLE* parent = nullptr;  // the root for a top-level table; null for the root
  FE_TABLE* next = nullptr;    // the next table of the same level and parent
  FE_TABLE* first_child = nullptr;
  FE_TABLE* last_child = nullptr;
  FE_CELL* cells = nullptr;        // the first cell
  FE_CELL* row_cursor = nullptr;   // the first cell of the current row
  FE_CELL* cell_cursor = nullptr;  // the current cell
  std::uint32_t level = 0;         // 0 the root, 1 top level, 2 and 3 nested
  std::uint32_t rows = 0;
  std::uint32_t columns = 0;
  std::uint32_t current_row = 0;
  std::uint32_t current_column = 0;
  std::uint32_t first_position = 0;  // text start of the first cell
  std::uint32_t end_position = 0;    // text end of the last cell
  std::int32_t border_widths[kTableSideCount] = {};  // eighths of a point, 0 none
  std::uint32_t border_colours[kTableSideCount] = {};
  std::int32_t margins[4] = {};  // default cell margins: top, left, bottom, right
  std::uint32_t flags = 0;
  std::vector<FE_CELL> cell_list;  // rows x columns, row by row
  std::vector<FE_SPAN> spans;
  std::vector<HOST_CELL_FORMAT> formats;
  std::vector<std::int32_t> grid;  // cell boundaries, distinct, ascending

  // Touching tables of one level and parent are written as the rows of one
  // w:tbl. Its `frame` holds what that w:tbl takes from all of them, as one
  // table of all their rows would have it: the grid of every row's cell
  // edges (the grid spans of the cells count its columns), the outer
  // borders and the default margins; null for a table written alone.
  // `joined_before`: the table continues the w:tbl of the table before it
  // (in its block or at the end of the previous block); `joined_after`:
  // the table after it continues its w:tbl.
  FE_TABLE* frame = nullptr;
  bool joined_before = false;
  bool joined_after = false;

  // Empties the cells, spans and formats and sets every scalar member to 0;
  // the grid is emptied by the next grid computation. The vectors keep
  // their storage.
  void Clear() {
    cell_list.clear();
    spans.clear();
    formats.clear();
    parent = next = first_child = last_child = nullptr;
    cells = row_cursor = cell_cursor = nullptr;
    level = rows = columns = current_row = current_column = first_position = end_position = 0;
    for (unsigned s = 0; s < kTableSideCount; ++s) border_widths[s] = 0, border_colours[s] = 0;
    for (std::int32_t& m : margins) m = 0;
    flags = 0;
    frame = nullptr;
    joined_before = joined_after = false;
  }

  // The table whose grid, borders and margins the w:tbl of this one has.
  const FE_TABLE& Frame() const { return frame ? *frame : *this; }
};

}  // namespace fltexp

// The table's column grid: every distinct cell edge, ascending, and each
// cell's grid span (0 for a cell merged into its left neighbour). CFError 9
// for an edge that is not in the grid or does not fit in 32 bits.
void ComputeTableGrid(CFExport& exporter, fltexp::FE_TABLE& table);
// Each cell's grid span counted in `grid`, which holds every edge of the
// table (CFError 9 for an edge that is not in it).
void AssignGridSpans(fltexp::FE_TABLE& table, const std::vector<std::int32_t>& grid);
