// Vertically merged cells for hosts that join rows into one table record:
// every cell that continues a merge is linked to the merged cell of the row
// above with the same edges, the two rows are made cell-compatible by
// splitting cells, and the rows are joined. The continuation cell is marked
// as merged into the cell above and its text goes; the top cell of the
// chain shows the chain's bottom border. Where the rows cannot be made
// compatible, the merge shows only as the missing border between the cells.
#include <algorithm>

#include "foundation/entry/error.h"
#include "foundation/hostblock/cell_format_pool.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"
#include "import/textstore/text_store.h"

namespace {

// Row record flags.
constexpr unsigned kRecFirst = 0x1;
constexpr unsigned kRecJoinedAbove = 0x4;
constexpr unsigned kRecJoinedBelow = 0x8;

// Span flags.
constexpr unsigned kSpanContinues = 0x1;
constexpr unsigned kSpanCellCount = 0x2;
constexpr unsigned kSpanFewerBefore = 0x4;
constexpr unsigned kSpanMoreBefore = 0x8;
constexpr unsigned kSpanFewerAfter = 0x10;
constexpr unsigned kSpanMoreAfter = 0x20;
constexpr unsigned kSpanMismatch = 0x3E;
constexpr unsigned kSpanJoinedUpper = 0x100;
constexpr unsigned kSpanJoinedLower = 0x200;
constexpr unsigned kSpanFirstInRow = 0x400;
constexpr unsigned kSpanLastInRow = 0x800;
constexpr unsigned kSpanShared = 0x1C00;  // shared along a joined chain

// Text of one host table record: at most this many characters.
constexpr std::uint64_t kMaxJoinedText = 65534;

struct RowRecord {
  std::size_t row = 0;
  std::size_t first_span = 0;
  std::size_t end_span = 0;
  unsigned flags = 0;
};

struct Span {
  std::size_t top = 0;  // row where the vertical chain begins
  std::size_t end = 0;  // last row joined to the chain so far
  std::size_t first = 0;
  std::size_t last = 0;
  std::int64_t left = 0;
  std::int64_t right = 0;
  std::size_t row = 0;
  std::size_t number = 0;  // 1-based
  std::size_t upper = 0;   // number of the span above this one continues, 0 none
  std::size_t lower = 0;
  unsigned flags = 0;
};

bool StartsKeptMerge(const CELL& cell) {
  return (cell.merge_flags & kMergesRight) != 0 && (cell.merge_flags & kMergedLeft) == 0;
}

std::int64_t RightEdge(const CELL& cell) { return std::int64_t{cell.grid_start} + cell.grid_end; }

int ClampInt(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

// The pass over one table: the working vectors and the steps on them.
class JoinPass {
 public:
  explicit JoinPass(CTbl& table) : t_(table) {}

  void Run() {
    for (std::size_t i = 0; i < t_.rows.size() && !t_.detached;) {
      if (ProcessRow(i)) {
        ++i;
        continue;
      }
      // A deletion removed rows: the row above is taken again.
      if (t_.detached) return;
      i = i == 0 ? 0 : i - 1;
      Rewind(i);
    }
    if (!t_.detached) UnjoinIncompatibleRows();
  }

 private:
  bool Valid(const Span& s) const { return s.row < t_.rows.size() && s.last < t_.rows[s.row].cells.size(); }
  std::size_t CellsAfter(const Span& s) const { return t_.rows[s.row].cells.size() - s.last - 1; }
  Span& Number(std::size_t number) { return spans_[number - 1]; }

  // Drops the records of row `i` and after, so that row `i` is built again.
  void Rewind(std::size_t i) {
    if (i >= records_.size()) return;
    const std::size_t keep = records_[i].first_span;
    records_.resize(i);
    spans_.resize(keep);
    for (Span& s : spans_) {
      if (s.lower > keep) {
        s.lower = 0;
        s.flags &= ~kSpanJoinedLower;
      }
    }
    if (i < t_.rows.size()) t_.rows[i].flags &= ~(kRowJoinedNext | kRowJoinedPrevious);
    if (i > 0) {
      records_[i - 1].flags &= ~kRecJoinedBelow;
      t_.rows[i - 1].flags &= ~kRowJoinedNext;
    }
  }

  // False when a deletion removed rows of the table (or the whole table).
  bool ProcessRow(std::size_t i) {
    RowRecord record;
    record.row = i;
    record.first_span = spans_.size();
    record.flags = i == 0 ? kRecFirst : 0;
    records_.push_back(record);
    ROW& row = t_.rows[i];
    if ((row.flags & (kCellVMergeRestart | kCellVMergeContinue)) != 0) AddSpans(i);
    records_[i].end_span = spans_.size();

    joined_.clear();
    for (std::size_t n = records_[i].first_span; n < records_[i].end_span; ++n) {
      if (spans_[n].upper != 0) TreatLinkedSpan(n);
    }
    if (joined_.empty()) return true;
    std::vector<std::size_t> cells;
    cells.reserve(joined_.size());
    for (const std::size_t n : joined_) cells.push_back(spans_[n].first);
    return t_.DeleteAbsorbedTexts(i, cells);
  }

  void AddSpans(std::size_t i) {
    std::vector<CELL>& cells = t_.rows[i].cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const CELL& cell = cells[c];
      if ((cell.flags & (kCellVMergeRestart | kCellVMergeContinue)) == 0) continue;
      Span s;
      s.top = s.end = s.row = i;
      s.first = s.last = c;
      s.left = cell.grid_start;
      s.right = RightEdge(cell);
      if ((cell.flags & kCellVMergeContinue) != 0) s.flags |= kSpanContinues;
      if (StartsKeptMerge(cell)) {
        while (s.last + 1 < cells.size() && (cells[s.last + 1].merge_flags & kMergedLeft) != 0) ++s.last;
        s.right = RightEdge(cells[s.last]);
        c = s.last;
      }
      if (s.first == 0) s.flags |= kSpanFirstInRow;
      if (s.last + 1 == cells.size()) s.flags |= kSpanLastInRow;
      s.number = spans_.size() + 1;
      if ((s.flags & kSpanContinues) != 0) {
        Span* above = i == 0 ? nullptr : FindUpper(i - 1, s.left, s.right);
        if (above != nullptr) {
          s.upper = above->number;
          above->lower = s.number;
        } else {
          ClearSpanSide(s, 0x1);
        }
      }
      spans_.push_back(s);
    }
  }

  Span* FindUpper(std::size_t row, std::int64_t left, std::int64_t right) {
    const RowRecord& above = records_[row];
    for (std::size_t n = above.first_span; n < above.end_span; ++n) {
      Span& u = spans_[n];
      if (u.lower == 0 && u.left == left && u.right == right) return &u;
    }
    return nullptr;
  }

  void ClearSpanSide(const Span& s, unsigned side) {
    std::vector<CELL>& cells = t_.rows[s.row].cells;
    for (std::size_t c = s.first; c <= s.last && c < cells.size(); ++c) t_.ClearCellBorders(&cells[c], side);
  }

  unsigned Mismatch(const Span& s, const Span& u) const {
    if (!Valid(s) || !Valid(u)) return kSpanMismatch;
    unsigned bits = 0;
    if (s.last - s.first != u.last - u.first) bits |= kSpanCellCount;
    if (s.first < u.first) bits |= kSpanFewerBefore;
    if (s.first > u.first) bits |= kSpanMoreBefore;
    const std::size_t s_after = CellsAfter(s);
    const std::size_t u_after = CellsAfter(u);
    if (s_after < u_after) bits |= kSpanFewerAfter;
    if (s_after > u_after) bits |= kSpanMoreAfter;
    return bits;
  }

  // The first row of the run of joined rows that ends with `row`.
  std::size_t RunStart(std::size_t row) const {
    while (row > 0 && (records_[row].flags & kRecJoinedAbove) != 0) --row;
    return row;
  }

  void TreatLinkedSpan(std::size_t n) {
    const std::size_t i = spans_[n].row;
    const std::size_t run = RunStart(i - 1);
    const std::uint64_t text = std::uint64_t{t_.rows[i].cells.back().text_end} + 1 -
                               std::min<std::uint64_t>(t_.rows[run].cells.front().text_start,
                                                       std::uint64_t{t_.rows[i].cells.back().text_end} + 1);
    unsigned bits = text > kMaxJoinedText ? kSpanMismatch : Mismatch(spans_[n], Number(spans_[n].upper));
    if (text <= kMaxJoinedText) {
      // Every fix-up settles one difference for good: a few rounds suffice.
      for (int round = 0; bits != 0 && round < 8; ++round) {
        if (!FixUp(n, bits)) break;
        bits = Mismatch(spans_[n], Number(spans_[n].upper));
      }
    }
    spans_[n].flags |= bits;
    if (bits != 0) {
      KeepSeparate(n);
    } else {
      Join(n);
    }
  }

  bool FixUp(std::size_t n, unsigned bits) {
    const Span s = spans_[n];
    const Span u = Number(s.upper);
    if (!Valid(s) || !Valid(u)) return false;
    if ((bits & kSpanFewerBefore) != 0) {
      if ((s.flags & kSpanFirstInRow) != 0 || s.first == 0) return false;
      return Split(s.row, s.first - 1, u.first - s.first, true);
    }
    if ((bits & kSpanMoreBefore) != 0) {
      if ((u.flags & kSpanFirstInRow) != 0 || u.first == 0) return false;
      return Split(u.row, u.first - 1, s.first - u.first, false);
    }
    if ((bits & kSpanFewerAfter) != 0) {
      if ((s.flags & kSpanLastInRow) != 0) return false;
      std::size_t cell = s.last + 1;
      for (std::size_t next = n + 1; next < records_[s.row].end_span; ++next) {
        const Span& o = spans_[next];
        if (o.first != cell || o.upper == 0 || (o.flags & kSpanLastInRow) != 0) break;
        cell = o.last + 1;
      }
      return Split(s.row, cell, CellsAfter(u) - CellsAfter(s), true);
    }
    if ((bits & kSpanMoreAfter) != 0) {
      if ((u.flags & kSpanLastInRow) != 0) return false;
      return Split(u.row, u.last + 1, CellsAfter(s) - CellsAfter(u), false);
    }
    const std::size_t s_cells = s.last - s.first + 1;
    const std::size_t u_cells = u.last - u.first + 1;
    if (s_cells < u_cells) return Split(s.row, s.last, u_cells - s_cells, true);
    return Split(u.row, u.last, s_cells - u_cells, false);
  }

  // Splits cell `cell` of `row` into count + 1 pieces, and the same cell of
  // the joined rows above where the structure asks for it.
  bool Split(std::size_t row, std::size_t cell, std::size_t count, bool current_row) {
    if (count == 0 || count > kMaxGridColumns || cell >= t_.rows[row].cells.size()) return false;
    bool upwards = !current_row || (t_.rows[row].cells[cell].merge_flags & kMergedAbove) != 0;
    for (std::size_t r = row;; --r) {
      if (cell >= t_.rows[r].cells.size()) return false;
      const std::size_t at = t_.SplitCell(r, cell, count);
      MoveSpans(r, cell, at, count);
      if (!upwards || r == 0 || (records_[r].flags & kRecJoinedAbove) == 0) break;
    }
    return true;
  }

  // The spans of `row` after a split of `cell` that inserted `count` cells at `at`.
  void MoveSpans(std::size_t row, std::size_t cell, std::size_t at, std::size_t count) {
    if (row >= records_.size()) return;
    const std::size_t end = row + 1 == records_.size() ? spans_.size() : records_[row].end_span;
    for (std::size_t n = records_[row].first_span; n < end; ++n) {
      Span& s = spans_[n];
      if (s.first >= at) {
        s.first += count;
        s.last += count;
      } else if (s.first <= cell && cell <= s.last) {
        s.last += count;
      }
    }
  }

  void KeepSeparate(std::size_t n) {
    const Span s = spans_[n];
    const Span u = Number(s.upper);
    ClearSpanSide(s, 0x1);
    ClearSpanSide(u, 0x4);
    if (u.top < u.row) ClearSpanSide(ChainTop(u), 0x4);
  }

  const Span& ChainTop(const Span& s) {
    const Span* top = &s;
    while (top->upper != 0 && (top->flags & kSpanJoinedUpper) != 0) top = &Number(top->upper);
    return *top;
  }

  void Join(std::size_t n) {
    Span& s = spans_[n];
    Span& u = Number(s.upper);
    const std::size_t i = s.row;
    t_.rows[i].flags |= kRowJoinedPrevious;
    t_.rows[i - 1].flags |= kRowJoinedNext;
    records_[i].flags |= kRecJoinedAbove;
    records_[i - 1].flags |= kRecJoinedBelow;
    u.flags |= kSpanJoinedLower;
    s.flags |= kSpanJoinedUpper;
    s.top = u.top;
    const unsigned shared = (u.flags | s.flags) & kSpanShared;
    s.flags |= shared;
    for (Span* up = &u; up != nullptr; up = up->upper != 0 ? &Number(up->upper) : nullptr) {
      up->flags |= shared;
      up->end = i;
      if ((up->flags & kSpanJoinedUpper) == 0) break;
    }
    s.end = i;

    const std::size_t top_row = s.top;
    const std::size_t first = s.first;
    const std::size_t last = s.last;
    {
      std::vector<CELL>& cells = t_.rows[i].cells;
      CELL& head = cells[first];
      head.merge_flags |= kMergedAbove;
      head.flags |= kCellAbsorbed;
      if (StartsKeptMerge(head) && first + 1 < cells.size()) {
        head.grid_end = ClampInt(std::int64_t{cells[first + 1].grid_start} - head.grid_start);
      }
      std::vector<CELL>& top_cells = t_.rows[top_row].cells;
      if (first < top_cells.size()) t_.CopyCellBorders(&top_cells[first], head.format, 0x4000);
      for (std::size_t c = first + 1; c <= last && c < cells.size(); ++c) {
        cells[c].merge_flags |= kMergedAbove;
        t_.CopyCellBorders(&cells[c], cells[c - 1].format, 0x4000);
      }
      t_.rows[i].flags |= kRowHasAbsorbed;
      t_.flags |= kRowHasAbsorbed;
    }
    // Its text goes once the row's spans are treated.
    if (t_.rows[i].cells[first].HasText()) joined_.push_back(n);
  }

  // A safe end: rows joined into one record must have the same number of
  // cells. A repair that stopped half-way may leave two joined rows apart;
  // those are written as records of their own again, and a row on its own
  // has no cell merged into a cell above.
  void UnjoinIncompatibleRows() {
    for (std::size_t r = 0; r < t_.rows.size(); ++r) {
      ROW& row = t_.rows[r];
      const bool joined = r > 0 && (row.flags & kRowJoinedPrevious) != 0 &&
                          (t_.rows[r - 1].flags & kRowJoinedNext) != 0 &&
                          row.cells.size() == t_.rows[r - 1].cells.size();
      if (joined) continue;
      row.flags &= ~kRowJoinedPrevious;
      if (r > 0) t_.rows[r - 1].flags &= ~kRowJoinedNext;
      for (CELL& cell : row.cells) cell.merge_flags &= ~kMergedAbove;
    }
  }

  CTbl& t_;
  std::vector<RowRecord> records_;
  std::vector<Span> spans_;
  std::vector<std::size_t> joined_;  // spans of the current row whose first cell's text goes
};

}  // namespace

bool CTbl::DeleteAbsorbedTexts(std::size_t r, const std::vector<std::size_t>& cells) {
  if (store == nullptr || cells.empty()) return true;
  // Runs of neighbouring cells whose texts follow one another go in one
  // deletion each (a cell between them, empty, would go with them),
  // the last run first, so that the positions of the others stay.
  const std::size_t rows_before = rows.size();
  for (std::size_t end = cells.size(); end > 0;) {
    std::size_t begin = end - 1;
    while (begin > 0 && cells[begin - 1] + 1 == cells[begin] &&
           rows[r].cells[cells[begin - 1]].text_end + 1 == rows[r].cells[cells[begin]].text_start) {
      --begin;
    }
    const std::uint32_t first = rows[r].cells[cells[begin]].text_start;
    const std::uint32_t last = rows[r].cells[cells[end - 1]].text_end;
    store->DeleteRange(first, last);
    if (detached || rows.size() != rows_before) return false;
    for (std::size_t k = begin; k < end; ++k) {
      CELL& cell = rows[r].cells[cells[k]];
      cell.text_start = first;
      cell.text_end = first - 1;
    }
    end = begin;
  }
  return true;
}

std::uint32_t CTbl::InternDefaultCellFormat(std::uint32_t row_flags) {
  HOST_CELL_FORMAT format =
      owner != nullptr ? owner->default_cell_format_
                       : HOST_CELL_FORMAT::NewCell((feature_mask & kFeaturePageBorders) != 0 ? 1600 : 1500);
  if ((row_flags & kRowCantSplit) != 0) {
    format.SetRowFlags(static_cast<std::uint8_t>((format.RowFlags() & ~kRowMayBreak) | kRowNoBreak));
  }
  if ((row_flags & kRowRepeatedHeader) != 0) {
    format.SetRowFlags(static_cast<std::uint8_t>((format.RowFlags() & ~kRowNotHeader) | kRowHeader));
  }
  return FindOrAddCellFormat(cell_formats, format);
}

std::size_t CTbl::SplitCell(std::size_t r, std::size_t k, std::size_t count) {
  const std::uint32_t index = InternDefaultCellFormat(rows[r].flags);
  ROW& row = rows[r];
  std::vector<CELL>& cells = row.cells;
  std::size_t at = k + 1;
  while (at < cells.size() && (cells[at].merge_flags & kMergedLeft) != 0) ++at;
  const bool in_kept_merge = (cells[k].merge_flags & (kMergesRight | kMergedLeft)) != 0;
  if (!in_kept_merge) ClearCellBorders(&cells[k], 0xA);

  CELL piece;
  piece.flags = kCellAbsorbed | (cells[k].flags & (kCellVMergeRestart | kCellVMergeContinue));
  piece.grid_span = 1;
  piece.preferred_width = WIDTH_VALUE{1, 0};
  piece.format = index;
  piece.merge_flags = kMergedLeft;
  piece.text_start = cells[k].text_end + 1;
  piece.text_end = cells[k].text_end;
  cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(at), count, piece);

  // The split cell's content width, in count + 1 equal parts.
  CELL& split = cells[k];
  const auto frame = [this](const CELL& cell) {
    const HOST_CELL_FORMAT& f = cell_formats[cell.format - 1u];
    return std::int64_t{f.BorderWidth(kSideLeft)} + f.BorderWidth(kSideRight) + f.Distance(kSideLeft) +
           f.Distance(kSideRight);
  };
  const std::int64_t right = std::max(RightEdge(split), RightEdge(cells[at - 1]));
  const std::int64_t content = std::max<std::int64_t>(right - split.grid_start - frame(split), 0);
  const std::int64_t part = content / static_cast<std::int64_t>(count + 1);
  split.grid_end = ClampInt(frame(split) + part);
  if ((cells[at - 1].merge_flags & kMergedLeft) == 0) cells[at - 1].merge_flags |= kMergesRight;
  std::int64_t left = RightEdge(split);
  const std::uint32_t source = split.format;
  for (std::size_t j = at; j < at + count; ++j) {
    CELL& cell = cells[j];
    CopyCellBorders(&cell, source, 0x5000);
    cell.grid_start = ClampInt(left);
    const std::int64_t width = j + 1 == at + count ? right - left : frame(cell) + part;
    cell.grid_end = ClampInt(std::max<std::int64_t>(width, 0));
    if (j + 1 < at + count) cell.merge_flags |= kMergesRight;
    left += cell.grid_end;
  }
  row.flags |= kRowHasAbsorbed;
  flags |= kRowHasAbsorbed;
  return at;
}

void CTbl::JoinVerticalMerges() {
  const std::vector<std::shared_ptr<CTbl>> children = nested;
  if ((flags & kCellVMergeContinue) != 0 && !detached) JoinPass(*this).Run();
  RunNestedEndStrategies(children);
}

void CTbl::RunNestedEndStrategies(const std::vector<std::shared_ptr<CTbl>>& children) {
  for (const std::shared_ptr<CTbl>& child : children) {
    if (detached) return;
    if (child->detached || child->end_strategy == nullptr) continue;
    (child.get()->*child->end_strategy)();
  }
}
