// Handing a story over as host text blocks. A text block addresses its
// characters with 16-bit positions, so a long story is cut into pieces, each
// moved into a store of its own and written as a block; a header or footer
// is cut to what one block can hold.
//
// Every block keeps its positions within 16 bits: a block holds at most
// 65535 units, its terminator included, so a piece ends at position 65534
// at most. Pieces are taken between 10000 and 20000 units where the table
// and paragraph ends allow; a paragraph stays whole up to 60000 units, and
// only a longer one is cut, at a line break between 40001 and 60000 or
// else at 60000.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/entry/error.h"
#include "import/textstore/format_pools.h"
#include "import/textstore/text_store.h"

namespace {

using storepools::RemoveUnusedEntries;
using storepools::TakeEntriesInOrderOfUse;

constexpr std::uint32_t kOneBlockLength = 30000;  // a story up to this length, terminator included, is one block
constexpr std::uint32_t kShortPiece = 10000;      // the window in which pieces are taken
constexpr std::uint32_t kLongPiece = 20000;
constexpr std::uint32_t kLongestParagraph = 60000;   // a paragraph up to this length stays whole
constexpr std::uint32_t kLineBreakSearchEnd = 40001;  // the lowest position a line break cut may take
constexpr std::uint32_t kLastBlockPosition = 0xFFFF;  // the terminator's position at most
constexpr std::uint32_t kLastContentPosition = kLastBlockPosition - 1;

// The text end of a table cell, checked against the cells.
std::uint32_t CellEnd(const std::vector<CELL_ENTRY>& cells, std::uint64_t index) {
  if (index >= cells.size()) ThrowFilterError(FILTER_INTERNAL);
  return cells[static_cast<std::size_t>(index)].text_end;
}

std::uint32_t CellStart(const std::vector<CELL_ENTRY>& cells, std::uint64_t index) {
  if (index >= cells.size()) ThrowFilterError(FILTER_INTERNAL);
  return cells[static_cast<std::size_t>(index)].text_start;
}

std::uint64_t OwnCells(const TABLE_DESCRIPTOR& table) { return std::uint64_t{table.rows} * table.columns; }

#ifndef NDEBUG
// Debug builds check both stores after every cut.
void CheckStoreAfterCut(const CFTextStore& store, const char* which) {
  const std::string fault = store.FindFault();
  if (fault.empty()) return;
  std::fprintf(stderr, "text store: the %s after a cut: %s\n", which, fault.c_str());
  std::abort();
}
#endif

// Removes the records at positions after `last`.
template <class Record>
void RemoveAfter(std::vector<Record>* records, std::uint32_t last) {
  std::erase_if(*records, [last](const Record& r) { return std::int64_t{r.text_position} > std::int64_t{last}; });
}

// Moves the records at positions up to `cut` to `piece` and rebases the
// others; both keep their order.
template <class Record>
void MoveRecords(std::vector<Record>* records, std::vector<Record>* piece, std::uint32_t cut) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < records->size(); ++i) {
    Record& r = (*records)[i];
    if (std::int64_t{r.text_position} <= std::int64_t{cut}) {
      piece->push_back(std::move(r));
      continue;
    }
    r.text_position -= static_cast<std::int32_t>(cut);
    if (kept != i) (*records)[kept] = std::move(r);
    ++kept;
  }
  records->resize(kept);
}

}  // namespace

// The chosen cut: the piece is [1, position]; with `extra_end` it receives
// a paragraph end after its last character.
struct CFTextStore::StoryCut {
  std::uint32_t position = 0;
  bool extra_end = false;
};

std::vector<SPLIT_BOUNDARY> CFTextStore::SplitBoundaries() const {
  std::vector<SPLIT_BOUNDARY> boundaries;
  const auto add = [&](std::uint32_t position, std::uint32_t kind) {
    // In ascending order: a position at or before the last one adds nothing.
    if (boundaries.empty() || position > boundaries.back().position) boundaries.push_back({position, kind});
  };
  std::uint32_t taken = 0;  // I: the end of the last table taken
  for (const TABLE_DESCRIPTOR& table : tables_) {
    if (table.rows == 0) continue;  // no cells, no text
    const std::uint32_t start = CellStart(cells_, table.first_cell);
    // A table that begins within one already taken is nested in it (its
    // record follows the record of the table that holds it).
    if (start <= taken) continue;
    if (start != taken + 1) add(start - 1, SPLIT_BOUNDARY::kParagraph);
    if (table.joined != 0) {
      // Rows joined into one host table record are kept together.
      taken = CellEnd(cells_, table.first_cell + OwnCells(table) - 1);
      add(taken, SPLIT_BOUNDARY::kTable);
    } else {
      for (std::uint64_t row = 1; row <= table.rows; ++row) {
        taken = CellEnd(cells_, table.first_cell + row * table.columns - 1);
        add(taken, SPLIT_BOUNDARY::kTable);
      }
    }
  }
  const std::uint32_t length = para_runs_.back().end;
  if (taken != 0 && taken + 1 == length && !boundaries.empty()) {
    boundaries.back().position = length;  // a table just before the terminator ends the story
  } else {
    add(length, SPLIT_BOUNDARY::kParagraph);
  }
  return boundaries;
}

CFTextStore::StoryCut CFTextStore::ChooseCut(const std::vector<SPLIT_BOUNDARY>& boundaries, std::size_t first) {
  if (first >= boundaries.size()) ThrowFilterError(FILTER_INTERNAL);
  const SPLIT_BOUNDARY& b1 = boundaries[first];
  if (b1.position < kShortPiece) {
    std::uint32_t seen = b1.position;
    for (std::size_t i = first; i < boundaries.size(); ++i) {
      if (boundaries[i].position >= kShortPiece) return {boundaries[i].position <= kLongPiece ? boundaries[i].position : seen};
      seen = boundaries[i].position;
    }
    return {seen};
  }
  if (b1.kind == SPLIT_BOUNDARY::kTable || b1.position <= kLongPiece) return {b1.position};
  return CutByParagraphs(b1.position);
}

CFTextStore::StoryCut CFTextStore::CutByParagraphs(std::uint32_t boundary) {
  const std::uint32_t first_end = para_runs_.front().end;  // R
  if (first_end > kLongPiece) {
    if (first_end <= kLongestParagraph) return {first_end};
    // One paragraph longer than a piece may be: cut at its last line break
    // from 60000 down to 40001, which becomes a paragraph end; else at 60000
    // with a paragraph end added to the piece.
    for (std::uint32_t position = kLongestParagraph; position >= kLineBreakSearchEnd; --position) {
      char16_t& c = text_[position - 1];
      if (c == kLineBreak) {
        c = kParagraphEnd;
        return {position};
      }
    }
    return {kLongestParagraph, true};
  }
  // Paragraph ends inside a mark (a field, hyperlink or page number in
  // progress) are not taken.
  const auto unmarked = [&](std::uint32_t position) {
    const auto run = std::partition_point(char_runs_.begin(), char_runs_.end(), [&](const CHARACTER_RUN& r) {
      return std::uint64_t{r.start} + r.length <= position;
    });
    return run == char_runs_.end() || run->start > position || run->format.mark_kind == 0;
  };
  std::uint32_t unmarked_below = 0;  // the last paragraph end below 20000 outside every mark
  std::uint32_t previous = 0;
  for (const PARAGRAPH_RUN& paragraph : para_runs_) {
    const std::uint32_t end = paragraph.end;
    if (end >= kLongestParagraph) return {unmarked_below != 0 ? unmarked_below : previous};
    if (end >= boundary) return {boundary};
    if (unmarked(end)) {
      if (end >= kLongPiece) return {end};
      unmarked_below = end;
    }
    previous = end;
  }
  return {boundary};
}

void CFTextStore::MoveTables(std::uint32_t cut, CFTextStore* piece) {
  // The records that lie before the cut move with their cells (those of
  // the tables nested in them follow them); the others stay. A record whose
  // cells lie on both sides cannot be divided.
  std::size_t moved = 0;
  std::uint64_t moved_cells = 0;
  bool rest_begun = false;
  for (const TABLE_DESCRIPTOR& table : tables_) {
    bool before = true;
    bool after = true;
    for (std::uint64_t i = 0; i < OwnCells(table); ++i) {
      before = before && CellEnd(cells_, table.first_cell + i) <= cut;
      after = after && CellStart(cells_, table.first_cell + i) > cut;
    }
    if (before && after) {
      before = !rest_begun;  // a record without cells goes with the one before it
    } else if (before == after || (before && rest_begun)) {
      ThrowFilterError(FILTER_INTERNAL);
    }
    if (!before) {
      rest_begun = true;
      continue;
    }
    ++moved;
    moved_cells += OwnCells(table);
  }
  if (moved == 0) return;
  if (moved_cells > cells_.size()) ThrowFilterError(FILTER_INTERNAL);
  const auto cells = static_cast<std::uint32_t>(moved_cells);
  for (std::size_t t = 0; t < tables_.size(); ++t) {
    const TABLE_DESCRIPTOR& table = tables_[t];
    const bool inside = t < moved ? table.first_cell + OwnCells(table) <= cells && table.cell_end <= cells
                                  : table.first_cell >= cells;
    if (!inside) ThrowFilterError(FILTER_INTERNAL);  // a nested table on the other side of the cut
  }
  const auto table_end = tables_.begin() + static_cast<std::ptrdiff_t>(moved);
  const auto cell_end = cells_.begin() + static_cast<std::ptrdiff_t>(cells);
  piece->tables_.assign(tables_.begin(), table_end);
  piece->cells_.assign(cells_.begin(), cell_end);
  TakeEntriesInOrderOfUse(&piece->cells_, cell_formats_, &piece->cell_formats_);
  tables_.erase(tables_.begin(), table_end);
  cells_.erase(cells_.begin(), cell_end);
  for (TABLE_DESCRIPTOR& table : tables_) {
    table.first_cell -= cells;
    table.cell_end -= cells;
  }
}

void CFTextStore::MovePiece(const StoryCut& cut, CFTextStore* piece) {
  const std::uint32_t n = cut.position;
  const std::uint32_t extra = cut.extra_end ? 1 : 0;
  if (n == 0 || n >= TextLength()) ThrowFilterError(FILTER_INTERNAL);

  // Tables first: a cut that would divide a table record fails before
  // anything has moved.
  MoveTables(n, piece);
  for (CELL_ENTRY& cell : cells_) {
    cell.text_start -= n;
    cell.text_end -= n;
  }

  // Text.
  piece->text_.assign(text_, 0, n);
  if (cut.extra_end) piece->text_.push_back(kParagraphEnd);
  text_.erase(0, n);

  // Paragraphs: those up to the one that holds the cut; when the cut lies
  // inside that one, the piece keeps a copy of it that ends with the piece.
  const auto holding = std::partition_point(para_runs_.begin(), para_runs_.end(),
                                            [n](const PARAGRAPH_RUN& p) { return p.end < n; });
  if (holding == para_runs_.end() || holding->start > n) ThrowFilterError(FILTER_INTERNAL);
  piece->para_runs_.assign(para_runs_.begin(), holding + 1);
  if (holding->end == n) {
    para_runs_.erase(para_runs_.begin(), holding + 1);
  } else {
    piece->para_runs_.back().end = n + extra;
    holding->start = n + 1;
    para_runs_.erase(para_runs_.begin(), holding);
  }
  for (PARAGRAPH_RUN& p : para_runs_) {
    p.start -= n;
    p.end -= n;
  }
  piece->paragraph_end_ = n + extra;
  paragraph_end_ -= n;

  // Character runs: those that start in the piece; one that crosses the cut
  // is divided.
  const auto after = std::partition_point(char_runs_.begin(), char_runs_.end(),
                                          [n](const CHARACTER_RUN& r) { return r.start <= n; });
  piece->char_runs_.assign(char_runs_.begin(), after);
  auto rest_begin = after;
  if (!piece->char_runs_.empty()) {
    CHARACTER_RUN& last = piece->char_runs_.back();
    if (std::uint64_t{last.start} + last.length > std::uint64_t{n} + 1) {
      const std::uint32_t kept = n - last.start + 1;
      CHARACTER_RUN& divided = *(after - 1);
      divided.start = n + 1;
      divided.length -= kept;
      last.length = kept;
      --rest_begin;
    }
    if (cut.extra_end) {
      CHARACTER_RUN& end_run = piece->char_runs_.back();
      if (end_run.length == 0 && end_run.format.mark_id != 0) {
        CHARACTER_RUN added = end_run;
        added.length = 1;
        added.format.mark_id = 0;
        added.format.mark_sub_kind = 0;
        added.format.mark_kind = 0;
        piece->char_runs_.push_back(added);
      } else {
        ++end_run.length;
      }
    }
  }
  char_runs_.erase(char_runs_.begin(), rest_begin);
  for (CHARACTER_RUN& r : char_runs_) r.start -= n;
  piece->flush_position_ = n + extra;
  flush_position_ = flush_position_ > n ? flush_position_ - n : 0;

  // Marks, then the pools of both stores in the order in which their runs
  // use them (the piece takes its entries from this store's pools first).
  SplitMarks(piece);
  TakeEntriesInOrderOfUse(&piece->char_runs_, char_formats_, &piece->char_formats_);
  TakeEntriesInOrderOfUse(&piece->para_runs_, para_formats_, &piece->para_formats_);
  TakeEntriesInOrderOfUse(&char_runs_, char_formats_, &char_formats_);
  TakeEntriesInOrderOfUse(&para_runs_, para_formats_, &para_formats_);

  // Pictures and anchors.
  MoveRecords(&pictures_, &piece->pictures_, n);
  MoveRecords(&anchors_, &piece->anchors_, n);

  // A paragraph end added to the piece lengthens the section that holds the
  // cut and moves every later one, so that the block writer, which rebases
  // the ranges by the piece's length, leaves them right.
  if (cut.extra_end) {
    for (SECTION_RANGE& range : owner_->SectionRanges()) {
      if (range.first <= n) {
        if (range.last >= n) ++range.last;
      } else {
        ++range.first;
        if (range.last != 0) ++range.last;
      }
    }
  }

  if (!piece->CloseText()) ThrowFilterError(FILTER_INTERNAL);
}

void CFTextStore::HandOver(std::vector<PARAGRAPH_RECORD>* text_blocks) {
  RenumberMarks(1);
  if (TextLength() <= kOneBlockLength) {
    WriteHostBlock(text_blocks, true);
    return;
  }
  if (para_runs_.empty() || para_runs_.back().end != TextLength() || text_.back() != kStoryEnd)
    ThrowFilterError(FILTER_INTERNAL);  // not a closed story

  std::vector<SPLIT_BOUNDARY> boundaries = SplitBoundaries();
  std::size_t next = 0;  // the first boundary after the text written so far
  for (;;) {
    const std::uint32_t left = TextLength();  // A
    if (left <= kOneBlockLength) break;
    const StoryCut cut = ChooseCut(boundaries, next);
    if (cut.position >= left) break;
    // A table or row end that must be taken beyond the positions a block
    // holds (its terminator needs the position after it) cannot be cut.
    if (cut.position > kLastContentPosition) ThrowFilterError(FILTER_INTERNAL);
    while (next < boundaries.size() && boundaries[next].position <= cut.position) ++next;
    for (std::size_t i = next; i < boundaries.size(); ++i) boundaries[i].position -= cut.position;

    CFTextStore piece(owner_);
    MovePiece(cut, &piece);
#ifndef NDEBUG
    CheckStoreAfterCut(piece, "piece");
    CheckStoreAfterCut(*this, "rest");
#endif
    // A rest without character runs holds only the story's terminator: the
    // piece ends the story.
    const bool final = char_runs_.empty();
    piece.WriteHostBlock(text_blocks, final);
    if (final) {
      Clear();
      return;
    }
  }
  WriteHostBlock(text_blocks, true);
}

std::uint32_t CFTextStore::TruncateStory(std::uint32_t limit) {
  if (TextLength() <= limit) return RenumberMarks(1);
  // The limit counts the terminator, which CloseText puts after the last
  // position kept.
  std::uint32_t keep = limit > 0 ? limit - 1 : 0;

  // Tables: the first record that reaches beyond goes with every later one.
  for (std::size_t t = 0; t < tables_.size(); ++t) {
    const TABLE_DESCRIPTOR& table = tables_[t];
    if (table.cell_end <= table.first_cell || table.cell_end > cells_.size()) ThrowFilterError(FILTER_INTERNAL);
    std::uint32_t end = 0;
    for (std::uint32_t i = table.first_cell; i < table.cell_end; ++i) end = std::max(end, cells_[i].text_end);
    if (end <= keep) continue;
    keep = std::min(keep, cells_[table.first_cell].text_start - 1);
    cells_.resize(table.first_cell);
    tables_.resize(t);
    break;
  }
  if (cells_.empty()) {
    cell_formats_.Clear();
  } else {
    RemoveUnusedEntries(&cells_, &cell_formats_, nullptr);
  }

  // Paragraphs: the text ends with the last one that fits.
  const auto beyond = std::partition_point(para_runs_.begin(), para_runs_.end(),
                                           [keep](const PARAGRAPH_RUN& p) { return p.end <= keep; });
  if (beyond == para_runs_.end()) ThrowFilterError(FILTER_INTERNAL);  // a closed story ends beyond any limit
  if (keep == 0 || beyond->start == 1) {
    // Not even the first paragraph fits: one empty paragraph, without a
    // list, remains.
    PARAGRAPH_RUN only = para_runs_.front();
    only.start = 1;
    only.end = 1;
    PARAGRAPH_FORMAT format = para_formats_.At(only.format);
    std::memset(format.List().RecordBytes(), 0, HOST_LIST_DESCRIPTOR<std::uint8_t>::kSize);
    format.List().SetKind(kListNone);
    para_formats_.Clear();
    only.format = static_cast<std::uint16_t>(para_formats_.FindOrAdd(format));
    para_runs_.assign(1, only);
    keep = 0;
  } else {
    keep = beyond->start - 1;
    para_runs_.erase(beyond, para_runs_.end());
    CompactParagraphFormats();
  }

  // Character runs and marks.
  if (keep > 0) {
    const auto after = std::partition_point(char_runs_.begin(), char_runs_.end(),
                                            [keep](const CHARACTER_RUN& r) { return r.start <= keep; });
    char_runs_.erase(after, char_runs_.end());
    if (!char_runs_.empty()) {
      CHARACTER_RUN& last = char_runs_.back();
      if (std::uint64_t{last.start} + last.length > std::uint64_t{keep} + 1) last.length = keep - last.start + 1;
    }
    first_marks_.SortByRuns(char_runs_);
    second_marks_.SortByRuns(char_runs_);
  } else {
    if (char_runs_.size() > 1) char_runs_.resize(1);
    if (!char_runs_.empty()) {
      CHARACTER_RUN& first = char_runs_.front();
      first.start = 1;
      first.length = 0;
      first.format.mark_id = 0;
      first.format.mark_sub_kind = 0;
      first.format.mark_kind = 0;
    }
    ClearMarks();
  }
  CompactFontEntries();

  // The text, closed again after the last paragraph kept.
  text_.resize(keep, kStoryEnd);
  paragraph_end_ = keep;
  flush_position_ = keep;
  if (keep > 0) {
    CloseText();
  } else {
    text_.assign(1, kStoryEnd);
  }

  RemoveAfter(&pictures_, keep);
  RemoveAfter(&anchors_, keep);
  return RenumberMarks(1);
}
