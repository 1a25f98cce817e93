// The export's table model of a text block: the host's table records of the
// three groups (record table 6, sections 0x20 and 0x800) become a tree of
// FE_TABLE objects under a root, with merge flags resolved, formats
// interned per table, a column grid, outer borders and default margins; a
// section that ends inside a top-level table splits it in two.
//
// Every record is read through the block's cursor, which has walked the
// records against the block's bytes; counts, spans, nesting and positions
// that do not fit together give CFError 9.
#include "export/table_model.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/entry/heap.h"

namespace {

using fltexp::FE_CELL;
using fltexp::FE_SPAN;
using fltexp::FE_TABLE;
using Bytes = const std::uint8_t;

constexpr std::uint16_t kKeptMergeFlags = kMergedLeft | kMergedAbove | kMergesRight;

[[noreturn]] void Inconsistent() { ThrowFilterError(FILTER_INTERNAL); }

bool HasText(const FE_CELL& cell) { return cell.text_end >= cell.text_start; }

std::int64_t RightEdge(const FE_CELL& cell) { return std::int64_t{cell.left} + cell.width; }

// An edge as the grid and the spans hold it.
std::int32_t Edge32(std::int64_t edge) {
  if (edge < std::numeric_limits<std::int32_t>::min() || edge > std::numeric_limits<std::int32_t>::max())
    Inconsistent();
  return static_cast<std::int32_t>(edge);
}

FE_CELL* RowOf(FE_TABLE& table, std::uint32_t row) {
  return table.cell_list.data() + static_cast<std::size_t>(row) * table.columns;
}

// The last cell of the horizontal run that begins at `column`: a cell with
// flag 0x4 runs over the cells with flag 0x1 that follow it.
std::uint32_t RunEnd(const FE_CELL* row, std::uint32_t columns, std::uint32_t column) {
  std::uint32_t end = column;
  if (row[column].flags & fltexp::kCellMergesRight) {
    while (end + 1 < columns && (row[end + 1].flags & fltexp::kCellMergedLeft)) ++end;
  }
  return end;
}

const HOST_CELL_FORMAT& FormatOf(const FE_TABLE& table, const FE_CELL& cell) {
  if (cell.format == 0 || cell.format > table.formats.size()) Inconsistent();
  return table.formats[cell.format - 1];
}

// Tables of one level touch when the second starts at the first's end or
// one position after it.
bool Touch(std::uint32_t end, std::uint32_t start) { return start == end || start == end + 1; }

void MarkTouching(FE_TABLE& before, FE_TABLE& after) {
  before.flags |= fltexp::kTableTouchesAfter;
  after.flags |= fltexp::kTableTouchesBefore;
}

bool Contains(const FE_TABLE& outer, const FE_TABLE& inner) {
  return outer.first_position <= inner.first_position && outer.end_position >= inner.end_position;
}

// Before a table's formats are interned, the cache entries it will read
// start at 0 (format numbers belong to one table). Only those entries are
// cleared, so that many small tables over many formats stay linear.
template <class Indexes>
void ForgetFormats(std::vector<std::int32_t>& cache, std::uint32_t count, Indexes index_of) {
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t index = index_of(k);
    if (index < cache.size()) cache[index] = 0;
  }
}

}  // namespace

void CFExport::EnsureTables(std::uint32_t count, bool clear) {
  if (clear && tables_in_use_ != 0) ClearTables();
  while (tables_.size() < count) tables_.push_back(MakeFilterObject<fltexp::FE_TABLE>());
  tables_in_use_ = count;
}

void CFExport::ClearTables() {
  const std::size_t in_use = std::min<std::size_t>(tables_in_use_, tables_.size());
  for (std::size_t i = 0; i < in_use; ++i) tables_[i]->Clear();
  tables_in_use_ = 0;
}

void CFExport::BuildBlockTables() {
  const HostRecordList<HOST_TABLE> groups[] = {block_.Tables(), block_.Level2Tables(), block_.Level3Tables()};
  std::uint32_t count = 0;
  for (const HostRecordList<HOST_TABLE>& group : groups) count += group.size();
  EnsureTables(count + 1, true);
  table_root_ = tables_[0].get();
  table_level_ = 0;
  next_table_pos_ = 0;
  cell_end_ = 0;
  for (auto& level : level_index_) level.clear();
  if (count == 0) return;

  const std::size_t formats = static_cast<std::size_t>(block_.Count(kCellFormatTable)) + 1;
  if (cell_format_cache_.size() < formats) cell_format_cache_.resize(formats);
  ClassifyCellFormats();

  std::uint32_t slot = 1;
  std::uint32_t deepest = 0;
  for (const HostRecordList<HOST_TABLE>& group : groups) {
    if (group.empty()) continue;
    BuildTableLevel(group.data(), group.size(), slot, deepest);
    slot += group.size();
  }
  SplitTablesAtSectionEnds();

  table_levels_.assign(static_cast<std::size_t>(deepest) + 2, nullptr);
  FE_TABLE* first = table_root_->first_child;
  if (first && first->cell_cursor) {
    next_table_pos_ = first->cell_cursor->text_start;
    cell_end_ = first->cell_cursor->text_end;
  }
  std::size_t level = 1;
  for (FE_TABLE* table = first; table && level < table_levels_.size(); table = table->first_child)
    table_levels_[level++] = table;
}

void CFExport::BuildTableLevel(const std::uint8_t* first_record, std::uint32_t count, std::uint32_t first_slot,
                               std::uint32_t& deepest_level) {
  const std::uint8_t* at = first_record;
  for (std::uint32_t i = 0; i < count; ++i) {
    const HOST_TABLE<Bytes> record(at);
    if (std::uint64_t{first_slot} + i >= std::min<std::size_t>(tables_in_use_, tables_.size())) Inconsistent();
    FE_TABLE& table = *tables_[first_slot + i];
    table.rows = record.Rows();
    table.columns = record.Columns();
    if (table.rows == 0 || table.columns == 0) Inconsistent();
    BuildTableCells(table, at + HOST_TABLE<Bytes>::kSize, record.CellCount());
    table.first_position = table.cell_list.front().text_start;
    table.end_position = table.cell_list.back().text_end;
    if (table.first_position == 0 || table.end_position < table.first_position) Inconsistent();

    MarkHorizontalSpans(table);
    MergeVerticalCells(table);
    LinkTable(table);
    ComputeTableGrid(*this, table);
    GetOuterBorders(table);
    deepest_level = std::max(deepest_level, table.level);
    at += record.RecordSize();
  }
}

// The tree gives each table its place by the search that starts at the
// root: at each level the search descends into the child that contains the
// table, else the table goes before the first child that ends at or after
// its start (when that child starts after the table's end) or after the
// last child; any other overlap fails. The levels index finds the same
// place directly: the tables of one level are disjoint, and the levels
// that hold a table containing this one are 1 to some depth D, so D is
// found by a binary search over the levels and the place among the
// children of the container at D by one lookup.
void CFExport::LinkTable(FE_TABLE& table) {
  auto container_at = [&](std::size_t level) -> FE_TABLE* {
    const auto& index = level_index_[level];
    const auto at = index.lower_bound(table.first_position);
    if (at == index.end() || !Contains(*at->second, table)) return nullptr;
    return at->second;
  };
  if (level_index_.empty()) level_index_.emplace_back();  // level 0: the root, not indexed
  std::size_t depth = 0;                                  // the root holds every table
  std::size_t beyond = level_index_.size();               // no level from here holds a container
  while (beyond - depth > 1) {
    const std::size_t middle = depth + (beyond - depth) / 2;
    if (container_at(middle)) {
      depth = middle;
    } else {
      beyond = middle;
    }
  }
  FE_TABLE* parent = depth == 0 ? table_root_ : container_at(depth);
  if (level_index_.size() <= depth + 1) level_index_.resize(depth + 2);
  auto& children = level_index_[depth + 1];

  // The first table of the children's level that ends at or after the
  // table's start, when it is one of the parent's children.
  const auto at = children.lower_bound(table.first_position);
  FE_TABLE* following = at != children.end() ? at->second : nullptr;
  if (following && parent != table_root_ && following->first_position > parent->end_position) following = nullptr;

  if (!following) {
    if (FE_TABLE* last = parent->last_child) {
      last->next = &table;
      if (Touch(last->end_position, table.first_position)) MarkTouching(*last, table);
    } else {
      parent->first_child = &table;
    }
    parent->last_child = &table;
  } else if (following->first_position > table.end_position) {
    FE_TABLE* before = nullptr;
    if (at != children.begin()) {
      FE_TABLE* previous = std::prev(at)->second;
      if (parent == table_root_ || previous->first_position >= parent->first_position) before = previous;
    }
    if (before) {
      before->next = &table;
    } else {
      parent->first_child = &table;
    }
    table.next = following;
    if (Touch(table.end_position, following->first_position)) MarkTouching(table, *following);
  } else {
    Inconsistent();  // overlaps a table of its level without containing it or being contained
  }
  if (!children.emplace(table.end_position, &table).second) Inconsistent();
  table.parent = parent;
  table.level = parent->level + 1;
}

void CFExport::ClassifyCellFormats() {
  const std::uint32_t count = block_.Count(kCellFormatTable);
  std::vector<std::uint32_t>& classes = cell_format_class_;
  classes.assign(static_cast<std::size_t>(count) + 1, 0);
  if (count == 0) return;
  const std::uint8_t* prefixes = block_.CellFormatPrefixes().data();
  const std::uint8_t* tails =
      block_.HasSection(kSectionCellFormatTails) ? block_.Section(kSectionCellFormatTails) : nullptr;
  // Without tails, formats differ in their prefixes alone.
  auto compare = [&](std::uint32_t a, std::uint32_t b) {
    int order =
        std::memcmp(prefixes + std::size_t{HOST_CELL_FORMAT::kPrefixSize} * (a - 1),
                    prefixes + std::size_t{HOST_CELL_FORMAT::kPrefixSize} * (b - 1), HOST_CELL_FORMAT::kPrefixSize);
    if (order == 0 && tails)
      order = std::memcmp(tails + std::size_t{HOST_CELL_FORMAT::kTailSize} * (a - 1),
                          tails + std::size_t{HOST_CELL_FORMAT::kTailSize} * (b - 1), HOST_CELL_FORMAT::kTailSize);
    return order;
  };
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < count; ++i) order[i] = i + 1;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int bytes = compare(a, b);
    return bytes != 0 ? bytes < 0 : a < b;
  });
  // Equal formats sort together, the lowest number first.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t number = order[i];
    classes[number] = i > 0 && compare(order[i - 1], number) == 0 ? classes[order[i - 1]] : number;
  }
}

void CFExport::BuildTableCells(FE_TABLE& table, const std::uint8_t* first_cell, std::uint32_t count) {
  // The cache holds, for each class of equal host formats, its number in
  // this table; interning by class gives what a search of the table's
  // formats would, without the search.
  std::vector<std::int32_t>& cache = cell_format_cache_;
  const std::vector<std::uint32_t>& classes = cell_format_class_;
  auto host_cell = [first_cell](std::uint32_t k) {
    return HOST_CELL<Bytes>(first_cell + static_cast<std::size_t>(HOST_CELL<Bytes>::kSize) * k);
  };
  ForgetFormats(cache, count, [&](std::uint32_t k) {
    const std::uint32_t index = host_cell(k).CellFormat();
    return index < classes.size() ? classes[index] : 0;
  });

  table.cell_list.resize(count);
  table.cells = table.row_cursor = table.cell_cursor = table.cell_list.data();
  for (std::uint32_t k = 0; k < count; ++k) {
    const HOST_CELL<Bytes> host = host_cell(k);
    FE_CELL& cell = table.cell_list[k];
    cell.text_start = host.TextStart();
    cell.text_end = host.TextEnd();
    cell.left = host.LeftEdge();
    cell.width = host.Width();
    cell.reserved = host.Reserved();
    cell.flags = host.MergeFlags() & kKeptMergeFlags;
    cell.grid_span = 0;
    const std::uint32_t index = host.CellFormat();
    if (index == 0 || index >= classes.size()) Inconsistent();  // classes.size() <= cache.size()
    const std::uint32_t format_class = classes[index];
    if (cache[format_class] == 0) {
      table.formats.push_back(block_.CellFormat(format_class - 1));
      cache[format_class] = static_cast<std::int32_t>(table.formats.size());
    }
    cell.format = static_cast<std::uint16_t>(cache[format_class]);
  }
}

void CFExport::MarkHorizontalSpans(FE_TABLE& table) {
  using namespace fltexp;
  const std::uint32_t columns = table.columns;
  for (std::uint32_t r = 0; r < table.rows; ++r) {
    FE_CELL* row = RowOf(table, r);
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t run = kNone;  // the first cell of the open run
    bool joined = false;        // a cell has joined it
    auto close_run = [&] {
      if (run != kNone && !joined) row[run].flags &= ~kCellMergesRight;
      run = kNone;
    };
    std::uint32_t first_above = kNone;

    for (std::uint32_t j = 0; j < columns; ++j) {
      FE_CELL& cell = row[j];
      if (cell.flags & kCellMergedLeft) {
        if (j == 0 || HasText(cell)) {
          cell.flags &= ~kCellMergedLeft;
          close_run();
        } else {
          if (run == kNone) {
            row[j - 1].flags |= kCellMergesRight;
            run = j - 1;
          }
          joined = true;
        }
      } else {
        close_run();
      }
      if (cell.flags & kCellMergesRight) {
        if (j + 1 < columns && (row[j + 1].flags & kCellMergedLeft)) {
          run = j;
          joined = false;
        } else {
          cell.flags &= ~kCellMergesRight;
        }
      }
      if (cell.flags & kCellMergedAbove) {
        if (HasText(cell)) {
          cell.flags &= ~kCellMergedAbove;
        } else if (r == 0) {
          cell.flags = static_cast<std::uint16_t>((cell.flags & ~kCellMergedAbove) | kCellFirstRowAbove);
        } else if (first_above == kNone) {
          first_above = j;
        }
      }
    }
    close_run();
    if (first_above == kNone) continue;

    // Each continuation (a cell or a horizontal run) must lie under a run of
    // whole cells of the row above, which are marked as merged below.
    FE_CELL* above = RowOf(table, r - 1);
    std::uint32_t k = 0;  // the search in the row above resumes here
    for (std::uint32_t j = first_above; j < columns; ++j) {
      FE_CELL& cell = row[j];
      if (!(cell.flags & kCellMergedAbove)) continue;
      const std::uint32_t column = j;
      const std::int64_t left = cell.left;
      std::int64_t right = RightEdge(cell);
      if (cell.flags & kCellMergesRight) {
        const std::uint32_t end = RunEnd(row, columns, j);
        for (std::uint32_t m = j; m < end; ++m) row[m].flags |= kCellMergedAbove;
        right = RightEdge(row[end]);
        j = end;
      }
      for (;; ++k) {
        if (k >= columns) Inconsistent();
        if (above[k].left < left) continue;
        if (above[k].width == 0 && k < column) continue;
        break;
      }
      if (above[k].left != left) Inconsistent();
      for (;; ++k) {
        if (k >= columns) Inconsistent();
        above[k].flags |= kCellMergesBelow;
        const std::int64_t edge = RightEdge(above[k]);
        if (edge == right) break;
        if (edge > right) Inconsistent();
      }
      ++k;
    }
  }
}

void CFExport::MergeVerticalCells(FE_TABLE& table) {
  using namespace fltexp;
  const std::uint32_t columns = table.columns;
  std::vector<FE_SPAN> open;
  // The spans open before the row, ordered by their edges and then by their
  // place in the open list, so that a continuation finds the first span
  // with its edges by a binary search.
  std::vector<std::uint32_t> by_edges;
  auto edges_before = [&open](std::uint32_t a, std::uint32_t b) {
    if (open[a].left != open[b].left) return open[a].left < open[b].left;
    if (open[a].right != open[b].right) return open[a].right < open[b].right;
    return a < b;
  };
  for (std::uint32_t r = 0; r < table.rows; ++r) {
    FE_CELL* row = RowOf(table, r);
    by_edges.resize(open.size());
    for (std::uint32_t s = 0; s < by_edges.size(); ++s) by_edges[s] = s;
    std::sort(by_edges.begin(), by_edges.end(), edges_before);
    for (std::uint32_t c = 0; c < columns;) {
      const FE_CELL& cell = row[c];
      const std::uint32_t end = RunEnd(row, columns, c);
      const std::int64_t right = RightEdge(row[end]);
      if ((cell.flags & (kCellMergesBelow | kCellMergedAbove)) == kCellMergesBelow) {
        open.push_back(FE_SPAN{r, r, c, end, cell.left, Edge32(right)});
      } else if ((cell.flags & kCellMergedAbove) && r > 0) {
        const auto at =
            std::lower_bound(by_edges.begin(), by_edges.end(), std::pair{std::int64_t{cell.left}, right},
                             [&open](std::uint32_t s, const std::pair<std::int64_t, std::int64_t>& edges) {
                               return std::pair<std::int64_t, std::int64_t>{open[s].left, open[s].right} < edges;
                             });
        if (at != by_edges.end() && open[*at].left == cell.left && open[*at].right == right) open[*at].last_row = r;
      }
      c = end + 1;
    }
    // Spans that this row did not continue, and all spans after the last
    // row, are closed; those over two rows or more are kept.
    const bool last = r + 1 == table.rows;
    std::size_t kept = 0;
    for (const FE_SPAN& span : open) {
      if (span.last_row < r || last) {
        if (span.last_row > span.first_row) table.spans.push_back(span);
      } else {
        open[kept++] = span;
      }
    }
    open.resize(kept);
  }

  // The continuation cells take the format of the merge's first cell. The
  // formats are interned, so that format is already in the table under
  // that cell's number.
  for (const FE_SPAN& span : table.spans) {
    const std::uint16_t format = RowOf(table, span.first_row)[span.first_column].format;
    for (std::uint32_t r = span.first_row + 1; r <= span.last_row; ++r)
      RowOf(table, r)[span.first_column].format = format;
  }
}

void ComputeTableGrid(CFExport&, FE_TABLE& table) {
  const std::uint32_t columns = table.columns;
  std::vector<std::int32_t>& grid = table.grid;
  grid.clear();
  for (std::uint32_t r = 0; r < table.rows; ++r) {
    const FE_CELL* row = RowOf(table, r);
    for (std::uint32_t j = 0; j < columns; ++j) grid.push_back(row[j].left);
    grid.push_back(Edge32(RightEdge(row[columns - 1])));
  }
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());

  AssignGridSpans(table, grid);
}

void AssignGridSpans(FE_TABLE& table, const std::vector<std::int32_t>& grid) {
  const std::uint32_t columns = table.columns;
  auto grid_index = [&grid](std::int64_t edge) {
    const auto at = std::lower_bound(grid.begin(), grid.end(), edge);
    if (at == grid.end() || *at != edge) Inconsistent();
    return static_cast<std::int64_t>(at - grid.begin());
  };
  for (std::uint32_t r = 0; r < table.rows; ++r) {
    FE_CELL* row = RowOf(table, r);
    const std::int64_t row_right = RightEdge(row[columns - 1]);
    for (std::uint32_t j = 0; j < columns;) {
      const std::uint32_t end = RunEnd(row, columns, j);
      for (std::uint32_t m = j + 1; m <= end; ++m) row[m].grid_span = 0;
      const std::int64_t right = end + 1 < columns ? std::int64_t{row[end + 1].left} : row_right;
      const std::int64_t span = grid_index(right) - grid_index(row[j].left);
      row[j].grid_span = span < 0 ? 0 : static_cast<std::int32_t>(span);
      j = end + 1;
    }
  }
}

void CFExport::GetOuterBorders(FE_TABLE& table) {
  using namespace fltexp;
  for (unsigned side = 0; side < kTableSideCount; ++side) table.border_widths[side] = table.border_colours[side] = 0;
  auto take = [&table](TableSide side, const HOST_CELL_FORMAT& format, CellSide from) {
    const std::int32_t width = format.BorderWidth(from);
    if (width <= 0) return;
    table.border_widths[side] = BorderWidthToEighths(width);
    table.border_colours[side] = format.BorderColour(from);
  };
  const std::uint32_t columns = table.columns;
  const FE_CELL* first_row = table.cell_list.data();
  const HOST_CELL_FORMAT& first = FormatOf(table, first_row[0]);
  take(kTableTop, first, kSideTop);
  take(kTableLeft, first, kSideLeft);
  if (table.rows > 1) take(kTableInsideH, first, kSideBottom);
  if (columns > 1) take(kTableInsideV, first, kSideRight);

  // The margins come from the first cell of its own right of the first.
  const FE_CELL* margin_cell = &first_row[0];
  for (std::uint32_t j = 1; j < columns; ++j) {
    if (!(first_row[j].flags & kCellMergedLeft)) {
      margin_cell = &first_row[j];
      break;
    }
  }
  const HOST_CELL_FORMAT& margins = FormatOf(table, *margin_cell);
  table.margins[0] = margins.Distance(kSideTop);
  table.margins[1] = margins.BorderWidth(kSideLeft) + margins.Distance(kSideLeft);
  table.margins[2] = margins.Distance(kSideBottom);
  table.margins[3] = margins.Distance(kSideRight) + margins.BorderWidth(kSideRight);

  const FE_CELL* last_row = RowOf(table, table.rows - 1);
  const FE_CELL* corner = &last_row[0];
  for (std::uint32_t j = columns; j-- > 0;) {
    if (!(last_row[j].flags & kCellMergedLeft)) {
      corner = &last_row[j];
      break;
    }
  }
  const HOST_CELL_FORMAT& last = FormatOf(table, *corner);
  take(kTableBottom, last, kSideBottom);
  take(kTableRight, last, kSideRight);
}

void CFExport::SplitTablesAtSectionEnds() {
  if (level_index_.size() < 2) return;
  const auto& top = level_index_[1];
  std::vector<TablePiece> pieces;
  for (std::uint32_t i = 0; i < block_.SectionBreakCount(); ++i) {
    const std::uint32_t last = block_.SectionBreak(i).Last();
    // The first top-level table that ends after the section.
    const auto at = top.upper_bound(last);
    // The sections follow each other: when no table ends after this one,
    // none ends after the next ones either.
    if (at == top.end()) break;
    if (at->second->first_position <= last) SplitTable(*at->second, last, pieces);
  }
  FinishTablePieces(pieces);
}

// Until the pieces are finished, a table's `cells` points at its first row
// in the cells of its origin, which stay as the block described them.
void CFExport::SplitTable(FE_TABLE& table, std::uint32_t last_position, std::vector<TablePiece>& pieces) {
  using namespace fltexp;
  if (table.rows < 2) Inconsistent();
  const std::uint32_t columns = table.columns;
  auto row = [&](std::uint32_t r) { return table.cells + static_cast<std::size_t>(r) * columns; };
  std::uint32_t split = 0;  // the first row of the second table, 0 none
  for (std::uint32_t r = 1; r < table.rows; ++r) {
    const std::int64_t start = row(r)->text_start;
    if (start - 1 < last_position) continue;
    if (r + 1 < table.rows && row(r + 1)->text_start == start) continue;  // a row without text of its own
    if (start - 1 != last_position) Inconsistent();
    split = r;
    break;
  }
  if (split == 0) return;
  for (std::uint32_t j = 0; j < columns; ++j) {
    if (row(split)[j].flags & kCellMergedAbove) Inconsistent();
  }

  // A piece that is split again has no cells of its own yet; with sections
  // in order it is the piece made last.
  FE_TABLE* origin = &table;
  std::uint32_t first_row = split;
  if (table.cell_list.empty()) {
    const auto piece =
        std::find_if(pieces.rbegin(), pieces.rend(), [&](const TablePiece& p) { return p.table == &table; });
    if (piece == pieces.rend()) Inconsistent();
    origin = piece->origin;
    first_row += piece->first_row;
  }
  EnsureTables(tables_in_use_ + 1, false);
  FE_TABLE& second = *tables_[tables_in_use_ - 1];
  second.Clear();
  second.cells = second.row_cursor = second.cell_cursor = row(split);
  second.rows = table.rows - split;
  second.columns = columns;
  second.first_position = row(split)->text_start;
  second.end_position = table.end_position;
  second.parent = table_root_;
  second.level = 1;
  pieces.push_back(TablePiece{&second, origin, first_row});

  // Nested tables that start after the split move to the second table
  // (they keep their parent link).
  if (FE_TABLE* child = table.first_child) {
    if (child->first_position > last_position) {
      second.first_child = table.first_child;
      second.last_child = table.last_child;
      table.first_child = table.last_child = nullptr;
    } else {
      // The table's children are the nested tables of level 2 in its range.
      const auto& nested = level_index_.at(2);
      auto at = nested.upper_bound(last_position);
      if (at != nested.end() && at->second->first_position <= last_position) ++at;  // across the split: stays
      if (at != nested.end() && at->second->first_position <= table.end_position) {
        FE_TABLE* before = std::prev(at)->second;
        second.first_child = at->second;
        second.last_child = table.last_child;
        table.last_child = before;
        before->next = nullptr;
      }
    }
  }

  auto& top = level_index_.at(1);
  top.erase(table.end_position);
  top.emplace(last_position, &table);
  top.emplace(second.end_position, &second);
  table.rows = split;
  table.end_position = last_position;
  second.next = table.next;
  table.next = &second;
  if (table_root_->last_child == &table) table_root_->last_child = &second;
  // The first piece keeps its neighbour before it, the second takes the one
  // after the table; the two pieces touch each other across the section end.
  second.flags = kTableTouchesBefore | (table.flags & kTableTouchesAfter);
  table.flags &= kTableTouchesBefore;
}

void CFExport::FinishTablePieces(const std::vector<TablePiece>& pieces) {
  using namespace fltexp;
  std::vector<std::int32_t>& cache = cell_format_cache_;
  for (const TablePiece& piece : pieces) {
    FE_TABLE& table = *piece.table;
    const FE_TABLE& origin = *piece.origin;
    const std::size_t columns = origin.columns;
    const FE_CELL* from = origin.cell_list.data() + piece.first_row * columns;
    // The formats, interned anew from the origin's (which are distinct, so
    // each is added once). A piece split again keeps its first rows, so the
    // numbers are those that interning over all its rows at its split gave;
    // only formats that none of its cells uses any longer are left out.
    const auto cell_count = static_cast<std::uint32_t>(table.rows * columns);
    ForgetFormats(cache, cell_count, [&](std::uint32_t k) { return std::uint32_t{from[k].format}; });
    for (std::uint32_t k = 0; k < cell_count; ++k) {
      const std::uint16_t number = from[k].format;
      const HOST_CELL_FORMAT& format = FormatOf(origin, from[k]);
      if (number >= cache.size()) Inconsistent();
      if (cache[number] == 0) {
        table.formats.push_back(format);
        cache[number] = static_cast<std::int32_t>(table.formats.size());
      }
    }
    table.cell_list.assign(from, from + table.rows * columns);
    for (FE_CELL& cell : table.cell_list) cell.format = static_cast<std::uint16_t>(cache[cell.format]);
    table.cells = table.row_cursor = table.cell_cursor = table.cell_list.data();
    // Vertical merges go with their first row.
    for (const FE_SPAN& span : origin.spans) {
      if (span.first_row < piece.first_row || span.first_row >= piece.first_row + table.rows) continue;
      FE_SPAN moved = span;
      moved.first_row -= piece.first_row;
      moved.last_row -= piece.first_row;
      table.spans.push_back(moved);
    }
    ComputeTableGrid(*this, table);
    GetOuterBorders(table);
  }
  // The origins keep their first rows, once every piece has its cells.
  for (const TablePiece& piece : pieces) {
    FE_TABLE& origin = *piece.origin;
    const std::size_t cells = static_cast<std::size_t>(origin.rows) * origin.columns;
    if (origin.cell_list.size() == cells) continue;  // done for an earlier piece
    origin.cell_list.resize(cells);                  // shrinking keeps the cells where they are
    std::erase_if(origin.spans, [&](const FE_SPAN& span) { return span.first_row >= origin.rows; });
    ComputeTableGrid(*this, origin);
    GetOuterBorders(origin);
  }
}
