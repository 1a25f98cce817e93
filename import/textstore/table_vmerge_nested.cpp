// Vertically merged cells for hosts that cannot join rows: each group of
// rows tied together by vertical merges becomes one row. A cell merged over
// the whole group is one tall cell of that row; every run of other columns
// becomes a nested table inside a cell of the row, holding the group's cells
// of those columns row by row. The continuation cells' text goes, and the
// text of the other cells is reordered to follow the new structure.
#include <algorithm>
#include <cstdlib>

#include "foundation/entry/error.h"
#include "foundation/hostblock/cell_format_pool.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "import/textstore/text_store.h"

// A segment of a group: a merged cell or a run of columns between them.
struct VMERGE_SEGMENT {
  bool merged = false;
  std::int64_t left = 0;
  std::int64_t right = 0;
  std::size_t first_row_cell = 0;  // merged: the cell of the group's first row
};

namespace {

using Segment = VMERGE_SEGMENT;

// Two cell edges closer than this are the same edge.
constexpr std::int64_t kEdgeTolerance = 6;
// The text of one row is at most this long, so that its host record fits
// one text block: a longer group is shortened.
constexpr std::uint64_t kMaxRowText = 65534;
// Flag of a table that a rebuilt group made.
constexpr std::uint32_t kTableFromGroup = 0x8000;
constexpr std::uint32_t kVMergeBits = kCellVMergeRestart | kCellVMergeContinue;

int ClampInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }
std::int64_t Right(const CELL& cell) { return std::int64_t{cell.grid_start} + cell.grid_end; }

// Whether the cells of a row lie side by side, each with a width: only such
// rows are rebuilt.
bool Tiles(const std::vector<CELL>& cells) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (cells[c].grid_end <= 0 || (c > 0 && cells[c].grid_start != Right(cells[c - 1]))) return false;
  }
  return !cells.empty();
}

// Moves every position of `table` (and of the tables nested in it) by `delta`.
void MoveTable(CTbl& table, std::int64_t delta) {
  const auto move = [delta](std::uint32_t& p) { p = static_cast<std::uint32_t>(std::int64_t{p} + delta); };
  move(table.first_position);
  if (table.end_position != 0) move(table.end_position);
  for (ROW& row : table.rows) {
    for (CELL& cell : row.cells) {
      move(cell.text_start);
      move(cell.text_end);
    }
  }
  for (const std::shared_ptr<CTbl>& child : table.nested) MoveTable(*child, delta);
}


// One cell's text on its way to its new place.
struct TextItem {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // start - 1 when empty
  CELL* cell = nullptr;   // the cell of the new structure that holds it
  std::size_t segment = 0;
};

class NestPass {
 public:
  explicit NestPass(CTbl& table) : t_(table) {}

  void Run() {
    bool analysed = false;
    for (std::size_t r = 0; r < t_.rows.size() && !t_.detached; ++r) {
      const std::uint32_t row_flags = t_.rows[r].flags;
      const bool starts = (row_flags & kCellVMergeRestart) != 0 || (analysed && (row_flags & kCellVMergeContinue) != 0);
      if (!starts) continue;
      std::size_t last = r;
      while (last + 1 < t_.rows.size() && (t_.rows[last + 1].flags & kCellVMergeContinue) != 0) ++last;
      if (last == r) continue;
      analysed = true;
      std::vector<VMERGE_SEGMENT> segments;
      if (!t_.BuildSegments(&segments, r, &last)) continue;
      RebuildGroup(r, last, segments);
    }
  }

 private:
  void RebuildGroup(std::size_t first, std::size_t last, std::vector<Segment>& segments);

  CTbl& t_;
};

}  // namespace

// Segments of rows first..*last. Edges of later rows within the tolerance
// of an edge of the first row move onto it; the group ends before the
// first row whose outer edges differ from the first row's or whose cells
// do not lie side by side or that makes the text too long for one row,
// and after the
// last row that a merge chain of the first row reaches. False when no
// chain reaches a second row.
bool CTbl::BuildSegments(std::vector<VMERGE_SEGMENT>* out, std::size_t first, std::size_t* last) {
  std::vector<Segment>& segments = *out;
  const std::vector<CELL>& top = rows[first].cells;
  if (!Tiles(top)) return false;
  std::vector<std::int64_t> edges;
  edges.reserve(top.size() + 1);
  for (const CELL& cell : top) edges.push_back(cell.grid_start);
  edges.push_back(Right(top.back()));
  std::sort(edges.begin(), edges.end());
  const auto snap = [&edges](std::int64_t edge) {
    const auto at = std::lower_bound(edges.begin(), edges.end(), edge - kEdgeTolerance + 1);
    return at != edges.end() && *at < edge + kEdgeTolerance ? *at : edge;
  };

  std::size_t end = first;
  for (std::size_t r = first + 1; r <= *last; ++r) {
    ROW& row = rows[r];
    std::vector<CELL>& cells = row.cells;
    if (cells.empty() || std::uint64_t{cells.back().text_end} + 1 > kMaxRowText + top.front().text_start) break;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      CELL& cell = cells[c];
      const std::int64_t moved = snap(cell.grid_start) - cell.grid_start;
      if (moved == 0 || cell.grid_end - moved < 0 || (c > 0 && cells[c - 1].grid_end + moved < 0)) continue;
      if (c == 0) {
        row.indent = ClampInt(std::int64_t{row.indent} + moved);
      } else {
        cells[c - 1].grid_end = ClampInt(cells[c - 1].grid_end + moved);
      }
      cell.grid_start = ClampInt(cell.grid_start + moved);
      cell.grid_end = ClampInt(cell.grid_end - moved);
    }
    CELL& tail = cells.back();
    const std::int64_t moved = snap(Right(tail)) - Right(tail);
    if (tail.grid_end + moved >= 0) tail.grid_end = ClampInt(tail.grid_end + moved);
    if (!Tiles(cells) || cells.front().grid_start != top.front().grid_start || Right(cells.back()) != Right(top.back())) {
      break;
    }
    end = r;
  }

  // Merge chains of the first row: how far down each one goes.
  std::vector<std::size_t> chain_end(top.size(), first);
  std::size_t reach = first;
  for (std::size_t c = 0; c < top.size(); ++c) {
    if ((top[c].flags & kVMergeBits) == 0 || (top[c].merge_flags & kMergedLeft) != 0) continue;
    for (std::size_t r = first + 1; r <= end; ++r) {
      const std::vector<CELL>& cells = rows[r].cells;
      const auto at = std::find_if(cells.begin(), cells.end(), [&](const CELL& cell) {
        return cell.grid_start == top[c].grid_start && cell.grid_end == top[c].grid_end &&
               (cell.flags & kCellVMergeContinue) != 0;
      });
      if (at == cells.end()) break;
      chain_end[c] = r;
    }
    reach = std::max(reach, chain_end[c]);
  }
  if (reach == first) return false;
  *last = reach;

  std::int64_t position = top.front().grid_start;
  for (std::size_t c = 0; c < top.size(); ++c) {
    if (chain_end[c] != reach || top[c].grid_start < position) continue;
    if (top[c].grid_start > position) segments.push_back(Segment{false, position, top[c].grid_start, 0});
    segments.push_back(Segment{true, top[c].grid_start, Right(top[c]), c});
    position = Right(top[c]);
  }
  if (position < Right(top.back())) segments.push_back(Segment{false, position, Right(top.back()), 0});
  return true;
}

void CTbl::MoveTablePositions(const std::vector<CTbl*>& tables, std::uint32_t start, std::uint32_t end,
                              std::uint32_t target) {
  // The range start..end went to target: what lay in target..start - 1
  // follows it.
  const std::int64_t length = std::int64_t{end} - start + 1;
  for (CTbl* table : tables) {
    const std::uint32_t at = table->first_position;
    if (at >= target && at < start) {
      MoveTable(*table, length);
    } else if (at >= start && at <= end) {
      MoveTable(*table, std::int64_t{target} - start);
    }
  }
}

namespace {

void NestPass::RebuildGroup(std::size_t first, std::size_t last, std::vector<Segment>& segments) {
  // The texts of the cells that continue a merged segment go. Each
  // continuation is marked absorbed first, so that the deletion keeps its
  // place in the row; a row whose whole text goes is removed.
  std::vector<std::size_t> going;
  for (std::size_t r = first + 1; r <= last && r < t_.rows.size();) {
    std::vector<CELL>& cells = t_.rows[r].cells;
    going.clear();
    for (const Segment& segment : segments) {
      if (!segment.merged) continue;
      const auto at = std::find_if(cells.begin(), cells.end(),
                                   [&](const CELL& cell) { return cell.grid_start == segment.left; });
      if (at == cells.end() || !at->HasText()) continue;
      at->flags |= kCellAbsorbed;
      going.push_back(static_cast<std::size_t>(at - cells.begin()));
    }
    const std::size_t rows_before = t_.rows.size();
    if (t_.DeleteAbsorbedTexts(r, going)) {
      ++r;
      continue;
    }
    if (t_.detached) return;
    last -= std::min(last - first, rows_before - t_.rows.size());  // the row went: the next one is at r now
  }
  if (last == first) return;  // the deletions took every other row

  ROW& head = t_.rows[first];
  std::uint32_t row_flags = (head.flags & 0xF00) | (t_.rows[last].flags & kRowLast);
  const std::uint32_t default_format = t_.InternDefaultCellFormat(head.flags);
  const std::uint32_t start = head.cells.front().text_start;

  // The tables nested in the group, and the new structure.
  std::vector<CTbl*> group_tables;
  for (const std::shared_ptr<CTbl>& child : t_.nested) {
    if (child->outer_row >= static_cast<int>(first) && child->outer_row <= static_cast<int>(last)) {
      group_tables.push_back(child.get());
    }
  }
  std::vector<CELL> cells;
  cells.reserve(segments.size());
  std::vector<std::shared_ptr<CTbl>> tables(segments.size());
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const Segment& segment = segments[s];
    CELL cell;
    if (segment.merged) {
      if (segment.first_row_cell >= head.cells.size()) ThrowFilterError(FILTER_INTERNAL);
      cell = head.cells[segment.first_row_cell];
      cell.flags &= ~(kVMergeBits | kCellHasNested | kCellAbsorbed);
      for (std::size_t r = last; r > first; --r) {
        const std::vector<CELL>& lower = t_.rows[r].cells;
        const auto end = std::find_if(lower.begin(), lower.end(),
                                      [&](const CELL& c) { return c.grid_start == segment.left; });
        if (end == lower.end()) continue;
        t_.CopyCellBorders(&cell, end->format, 0x40000);
        break;
      }
    } else {
      cell.format = default_format;
      cell.flags = kCellHasNested;
      auto table = std::make_shared<CTbl>(t_.owner, t_.store, &t_, static_cast<int>(first), static_cast<int>(s));
      table->flags = kTableFromGroup;
      table->MarkFinished();
      for (std::size_t r = first; r <= last; ++r) {
        ROW row;
        for (const CELL& source : t_.rows[r].cells) {
          if (source.grid_start < segment.left || source.grid_start >= segment.right) continue;
          CELL& moved = row.cells.emplace_back(source);
          moved.format = FindOrAddCellFormat(table->cell_formats, t_.cell_formats[source.format - 1u]);
          moved.grid_start = ClampInt(std::int64_t{source.grid_start} - segment.left);
          row.flags |= moved.flags;
        }
        if (row.cells.empty()) continue;
        row.flags |= (t_.rows[r].flags & (kRowCantSplit | kRowRepeatedHeader)) | (table->rows.empty() ? kRowFirst : 0);
        table->flags |= row.flags;
        table->rows.push_back(std::move(row));
      }
      if (table->rows.empty()) ThrowFilterError(FILTER_INTERNAL);
      table->rows.back().flags |= kRowLast;
      row_flags |= kRowHasNested;
      tables[s] = table;
    }
    cell.grid_start = ClampInt(segment.left);
    cell.grid_end = ClampInt(segment.right - segment.left);
    row_flags |= cell.flags;
    cells.push_back(cell);
  }

  // The texts in the new order: segment after segment, a nested table's
  // cells row by row. Every text still to place lies after the running
  // position; a move shifts the ones it passes over.
  std::vector<TextItem> pending;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (segments[s].merged) {
      const CELL& source = head.cells[segments[s].first_row_cell];
      pending.push_back(TextItem{source.text_start, source.text_end, &cells[s], s});
      continue;
    }
    for (ROW& row : tables[s]->rows) {
      for (CELL& cell : row.cells) pending.push_back(TextItem{cell.text_start, cell.text_end, &cell, s});
    }
  }
  std::uint32_t position = start;
  std::size_t next = 0;
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const std::uint32_t segment_start = position;
    for (; next < pending.size() && pending[next].segment == s; ++next) {
      TextItem& item = pending[next];
      const std::uint32_t length = item.end + 1 - item.start;
      if (length != 0 && item.start != position && t_.store != nullptr) {
        t_.store->ExtractRange(item.start, item.end, position);
        t_.MoveTablePositions(group_tables, item.start, item.end, position);
        for (std::size_t k = next + 1; k < pending.size(); ++k) {
          if (pending[k].start >= position && pending[k].start < item.start) {
            pending[k].start += length;
            pending[k].end += length;
          }
        }
      }
      item.cell->text_start = position;
      item.cell->text_end = position + length - 1;
      position += length;
    }
    if (segments[s].merged) continue;
    CTbl& table = *tables[s];
    table.first_position = segment_start;
    table.end_position = position - 1;
    cells[s].text_start = segment_start;
    cells[s].text_end = position - 1;
  }

  // Tables nested in the cells of a plain segment move into its table.
  for (std::size_t s = 0; s < segments.size(); ++s) {
    if (segments[s].merged) continue;
    CTbl& table = *tables[s];
    for (std::size_t t = 0; t < t_.nested.size();) {
      CTbl& child = *t_.nested[t];
      if (child.first_position < table.first_position || child.end_position > table.end_position) {
        ++t;
        continue;
      }
      child.parent = &table;
      table.nested.push_back(t_.nested[t]);
      t_.nested.erase(t_.nested.begin() + static_cast<std::ptrdiff_t>(t));
    }
    if (!table.nested.empty()) table.RelinkNestedTables();
  }

  head.cells = std::move(cells);
  head.flags = row_flags;
  head.alignment = JUSTIFY_LEFT;
  head.indent = 0;
  t_.rows.erase(t_.rows.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                t_.rows.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  for (std::shared_ptr<CTbl>& table : tables) {
    if (table) t_.nested.push_back(std::move(table));
  }
  t_.RelinkNestedTables();
}

}  // namespace

void CTbl::NestVerticalMerges() {
  const std::vector<std::shared_ptr<CTbl>> children = nested;
  if ((flags & kCellVMergeContinue) != 0 && !detached) NestPass(*this).Run();
  RunNestedEndStrategies(children);
}
