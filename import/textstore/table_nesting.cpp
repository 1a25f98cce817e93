#include "import/textstore/table_nesting.h"

#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"
#include "import/textstore/table_model.h"

CFImport* CFTableNesting::Reader() const { return dynamic_cast<CFImport*>(owner_); }

void CFTableNesting::OpenTable(std::uint32_t length) {
  CFImport* reader = Reader();
  CTbl* table;
  if (depth_ == 0) {
    top_ = std::make_shared<CTbl>(reader, store_, nullptr, 0, 0);
    table = top_.get();
  } else {
    if (current_ == nullptr) ThrowFilterError(FILTER_INTERNAL);
    CTbl& parent = *current_;
    // A table directly in a table, outside any cell, still belongs to the
    // last cell opened (there is none before the first cell: index -1).
    const int row = static_cast<int>(parent.rows.size()) - 1;
    const int cell = row >= 0 ? static_cast<int>(parent.rows.back().cells.size()) - 1 : -1;
    auto child = std::make_shared<CTbl>(reader, store_, &parent, row, cell);
    table = child.get();
    parent.nested.push_back(std::move(child));
    if (parent.HasCurrentRow()) parent.CurrentRow().flags |= kRowHasNested;
    if (parent.HasCurrentCell()) parent.CurrentCell().flags |= kCellHasNested;
    parent.flags |= kRowHasNested;
  }
  ++depth_;
  current_ = table;

  if (reader != nullptr) {
    // The shapes of the structure pass are in the order of the tables'
    // starts, as the content pass opens them: the search starts after the
    // records already taken.
    std::vector<TABLE_SHAPE>& shapes = reader->table_shapes_;
    const int sequence = reader->ElementSequence();
    for (std::size_t i = reader->table_shape_taken_; i < shapes.size(); ++i) {
      if (shapes[i].sequence != sequence) continue;
      table->shape = std::move(shapes[i]);
      shapes[i] = TABLE_SHAPE{};
      shapes[i].sequence = -1;  // taken
      while (reader->table_shape_taken_ < shapes.size() && shapes[reader->table_shape_taken_].sequence == -1) {
        ++reader->table_shape_taken_;
      }
      break;
    }
    CopyParaProps(&reader->para_, reader->para_defaults_);
    CopyRunProps(&reader->run_, reader->run_defaults_);
  }
  table->first_position = length + 1;
}

namespace {

// About what a vertical-merge pass over `table` and the tables nested in it
// costs: a deletion for each row that continues a merge, each moving the
// story's text from the table on.
std::uint64_t VerticalMergeWork(const CTbl& table, std::uint32_t text_length) {
  std::uint64_t rows = 0;
  for (const ROW& row : table.rows) {
    if ((row.flags & kCellVMergeContinue) != 0) ++rows;
  }
  const std::uint64_t after = text_length >= table.first_position ? text_length - table.first_position + 1 : 1;
  std::uint64_t work = rows * after;
  for (const std::shared_ptr<CTbl>& child : table.nested) {
    if (child && !child->detached) work += VerticalMergeWork(*child, text_length);
  }
  return work;
}

}  // namespace

void CFTableNesting::CloseTable(std::uint32_t position) {
  if (current_ == nullptr || depth_ <= 0) ThrowFilterError(FILTER_INTERNAL);
  // The table and the nest stay alive here while they are built, finished
  // and emitted, even when a deletion of their text lets them go.
  const std::shared_ptr<CTbl> table = current_->shared_from_this();
  const std::shared_ptr<CTbl> top = top_;
  table->EndTable(position);
  if (top->detached) return;  // its whole text went: the tracker was reset
  flags_ |= table->flags;
  if (depth_ > 1) {
    current_ = table->parent;
    --depth_;
    return;
  }
  top->FinishTable();
  // Each merge pass is paid from the story's budget; a nest whose pass would
  // overdraw it keeps its merged cells as ordinary cells, so that a story of
  // huge merged tables costs linear time rather than quadratic.
  bool merge = (flags_ & kNestVerticalMerge) != 0 && top->end_strategy != nullptr;
  if (merge && store_ != nullptr) merge = store_->SpendVerticalMergeWork(VerticalMergeWork(*top, store_->TextLength()));
  if (merge) {
    (top.get()->*top->end_strategy)();
    if (top->detached) return;
  }
  top->MoveFormatsToStore();
  top->EmitTable();
  Reset();
}

void CFTableNesting::ShiftPositions(std::uint32_t first, std::uint32_t last) {
  if (!top_) return;
  CTbl& top = *top_;
  if (top.end_position != 0 && top.end_position < first) return;
  if (first <= top.first_position && top.end_position != 0 && top.end_position <= last) {
    top.Detach();
    Reset();
    return;
  }
  top.ShiftPositions(first, last);
}
