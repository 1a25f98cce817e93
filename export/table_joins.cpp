// Joined tables: the host holds a table as one record per row (or per few
// rows), each record a table of its own. Records of one nesting level and
// parent that touch (flags 0x10 and 0x20) and that no section end parts are
// written as the rows of one w:tbl, also across the boundary of two text
// blocks, so that a reader sees one table with one grid of columns.
//
// A chain of joined tables has a frame: a table model that holds what the
// one w:tbl takes from all of them, as one table of all their rows would
// have it: the grid of every row's cell edges, the top, left and inside
// borders and the default margins of the first table's first cell, the
// bottom and right borders of the last table's last row. Every table of the
// chain counts its cells' grid spans in the frame's grid.
//
// A chain that reaches the end of a text block and goes on at the start of
// the next one is followed into the blocks after it before the first of its
// rows is written (their models are built once more for it), so that its
// w:tblGrid knows every row.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/entry/heap.h"

namespace {

using fltexp::FE_TABLE;

// What the frame takes from the first table of its chain: the top, left
// and inside borders of its first cell (the inside horizontal one from that
// cell's bottom, as for a table of several rows) and its default margins.
void TakeHeadValues(FE_TABLE& frame, const FE_TABLE& head) {
  using namespace fltexp;
  for (const TableSide side : {kTableTop, kTableLeft, kTableInsideV}) {
    frame.border_widths[side] = head.border_widths[side];
    frame.border_colours[side] = head.border_colours[side];
  }
  frame.border_widths[kTableInsideH] = 0;
  frame.border_colours[kTableInsideH] = 0;
  const FE_CELL& first = head.cell_list.at(0);
  if (first.format == 0 || first.format > head.formats.size()) ThrowFilterError(FILTER_INTERNAL);
  const HOST_CELL_FORMAT& format = head.formats[first.format - 1];
  if (format.BorderWidth(kSideBottom) > 0) {
    frame.border_widths[kTableInsideH] = BorderWidthToEighths(format.BorderWidth(kSideBottom));
    frame.border_colours[kTableInsideH] = format.BorderColour(kSideBottom);
  }
  std::copy(std::begin(head.margins), std::end(head.margins), frame.margins);
  frame.level = head.level;
}

// What it takes from the last one: the bottom and right borders.
void TakeTailValues(FE_TABLE& frame, const FE_TABLE& tail) {
  using namespace fltexp;
  for (const TableSide side : {kTableBottom, kTableRight}) {
    frame.border_widths[side] = tail.border_widths[side];
    frame.border_colours[side] = tail.border_colours[side];
  }
}

void AddEdges(std::vector<std::int32_t>& to, const FE_TABLE& table) {
  to.insert(to.end(), table.grid.begin(), table.grid.end());
}

void SortEdges(std::vector<std::int32_t>& grid) {
  std::sort(grid.begin(), grid.end());
  grid.erase(std::unique(grid.begin(), grid.end()), grid.end());
}

// The tables from `head` to `tail` (by `next`) are written under `frame`.
void JoinChain(FE_TABLE* head, FE_TABLE* tail, FE_TABLE& frame) {
  for (FE_TABLE* t = head;; t = t->next) {
    if (!t) ThrowFilterError(FILTER_INTERNAL);
    t->frame = &frame;
    t->joined_before = t->joined_before || t != head;
    t->joined_after = t != tail;
    AssignGridSpans(*t, frame.grid);
    if (t == tail) break;
  }
}

}  // namespace

void CFExport::BuildExportTables() {
  const bool carried = carried_blocks_ > 0;
  if (carried) --carried_blocks_;
  FE_TABLE* incoming = carried ? &carried_frames_[carried_now_] : nullptr;
  const bool goes_on = carried && carried_blocks_ > 0;
  BuildBlockTables();
  JoinBlockTables(incoming, goes_on);
  if (goes_on || blocks_left_ == 0 || !(flags_ & kLookAhead)) return;

  // Does the chain that ends this block go on in the next one?
  const FE_TABLE* last = table_root_->last_child;
  if (!last || (incoming && last->frame == incoming) || !ChainReachesBlockEnd(*last) ||
      !SectionGoesOnAfter(last->end_position, next_block_))
    return;
  const std::uint32_t out = carried ? 1 - carried_now_ : carried_now_;
  FE_TABLE& frame = carried_frames_[out];
  const std::uint32_t blocks = ScanContinuedTables(frame);
  // The scan took the model's storage: the block's model again.
  BuildBlockTables();
  JoinBlockTables(incoming, false);
  if (blocks == 0) return;

  FE_TABLE* head = nullptr;
  for (FE_TABLE* t = table_root_->first_child; t; t = t->next) {
    if (!t->joined_before) head = t;
  }
  FE_TABLE* tail = table_root_->last_child;
  if (!head || !tail || (incoming && head->frame == incoming)) ThrowFilterError(FILTER_INTERNAL);
  TakeHeadValues(frame, *head);
  for (const FE_TABLE* t = head; t; t = t->next) AddEdges(frame.grid, *t);
  SortEdges(frame.grid);
  JoinChain(head, tail, frame);
  tail->joined_after = true;
  carried_now_ = out;
  carried_blocks_ = blocks;
}

void CFExport::JoinBlockTables(FE_TABLE* carried, bool carried_goes_on) {
  frames_in_use_ = 0;
  section_ends_.clear();
  if (story_marker_ == kMarkerMain) {
    for (std::uint32_t r = 0; r < block_.SectionBreakCount(); ++r) section_ends_.push_back(block_.SectionBreak(r).Last());
    std::sort(section_ends_.begin(), section_ends_.end());
  }
  const std::uint32_t in_use = std::min<std::uint32_t>(tables_in_use_, static_cast<std::uint32_t>(tables_.size()));
  for (std::uint32_t slot = 0; slot < in_use; ++slot) {
    FE_TABLE* parent = tables_[slot].get();
    if (slot != 0 && !parent->cells) continue;  // not part of the block's tree
    for (FE_TABLE* head = parent->first_child; head;) {
      FE_TABLE* tail = head;
      while (tail->next && TablesJoin(*tail, *tail->next)) tail = tail->next;
      FE_TABLE* next = tail->next;
      if (carried && parent == table_root_ && head == parent->first_child && head->first_position == 1) {
        // The rows go on from the previous block: its frame holds them all.
        head->joined_before = true;
        JoinChain(head, tail, *carried);
        tail->joined_after = carried_goes_on;
      } else if (tail != head) {
        FE_TABLE& frame = NewTableFrame();
        TakeHeadValues(frame, *head);
        TakeTailValues(frame, *tail);
        for (const FE_TABLE* t = head; t != next; t = t->next) AddEdges(frame.grid, *t);
        SortEdges(frame.grid);
        JoinChain(head, tail, frame);
      }
      head = next;
    }
  }
}

bool CFExport::TablesJoin(const FE_TABLE& before, const FE_TABLE& after) const {
  if (!(before.flags & fltexp::kTableTouchesAfter) || !(after.flags & fltexp::kTableTouchesBefore)) return false;
  // A section that ends between them parts them (its properties go there).
  const auto at = std::lower_bound(section_ends_.begin(), section_ends_.end(), before.end_position);
  return at == section_ends_.end() || *at >= after.first_position;
}

bool CFExport::ChainReachesBlockEnd(const FE_TABLE& tail) const {
  // Nothing of the block is written after it: the block's last paragraph
  // record goes on in the next block and is not written here.
  const std::uint32_t paragraphs = block_.Count(kParagraphTable);
  if (tail.level != 1 || paragraphs < 2) return false;
  return tail.end_position >= block_.Paragraph(paragraphs - 2).End();
}

bool CFExport::SectionGoesOnAfter(std::uint32_t position, const CFHostBlock& next) const {
  if (story_marker_ != kMarkerMain) return true;
  const std::uint32_t count = block_.SectionBreakCount();
  if (count == 0) return true;
  // No section of the block ends after `position` but its last, and that
  // one goes on in the next block.
  for (std::uint32_t r = 0; r + 1 < count; ++r) {
    if (block_.SectionBreak(r).Last() >= position) return false;
  }
  return next.Attached() && next.SectionBreakCount() != 0 &&
         next.SectionBreak(0).PageFormat() == block_.SectionBreak(count - 1).PageFormat();
}

FE_TABLE& CFExport::NewTableFrame() {
  if (frames_in_use_ == table_frames_.size()) table_frames_.push_back(MakeFilterObject<FE_TABLE>());
  FE_TABLE& frame = *table_frames_[frames_in_use_++];
  frame.Clear();
  frame.grid.clear();
  return frame;
}

std::uint32_t CFExport::ScanContinuedTables(FE_TABLE& frame) {
  frame.Clear();
  frame.grid.clear();
  const CFHostBlock current = block_;
  const std::uint8_t* at = block_.NextBlock();
  std::uint32_t left = blocks_left_;
  std::uint32_t entered = 0;
  CFHostBlock after;
  try {
    while (left > 0) {
      AttachStoryBlock(block_, at, 0);
      at = block_.NextBlock();
      --left;
      BuildBlockTables();
      JoinBlockTables(nullptr, false);
      FE_TABLE* first = table_root_->first_child;
      if (!first || first->first_position != 1) break;
      FE_TABLE* tail = first;
      while (tail->joined_after && tail->next) tail = tail->next;
      ++entered;
      for (const FE_TABLE* t = first; t != tail->next; t = t->next) AddEdges(frame.grid, *t);
      TakeTailValues(frame, *tail);
      if (left == 0 || tail != table_root_->last_child || !ChainReachesBlockEnd(*tail)) break;
      AttachStoryBlock(after, at, 0);
      if (!SectionGoesOnAfter(tail->end_position, after)) break;
    }
  } catch (...) {
    block_ = current;
    throw;
  }
  block_ = current;
  SortEdges(frame.grid);
  return entered;
}
