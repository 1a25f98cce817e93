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
constexpr std::uint32_t kSlabStoryLength = std::uint32_t{1} << 20;  // from this length on its blocks share a slab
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
// Debug builds check every piece, and the rest of the story once the pieces
// are written.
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

// Copies the records from `*next` on whose positions lie up to `end` into
// `piece`, rebased to `origin`; `*next` moves past them.
template <class Record>
void CopyRecords(std::vector<Record>* records, std::size_t* next, std::uint32_t origin, std::uint32_t end,
                 std::vector<Record>* piece) {
  for (; *next < records->size() && std::int64_t{(*records)[*next].text_position} <= std::int64_t{end}; ++*next) {
    Record& r = piece->emplace_back(std::move((*records)[*next]));
    r.text_position -= static_cast<std::int32_t>(origin);
  }
}

// Removes the records before `next` and rebases the others to `origin`.
template <class Record>
void DropRecords(std::vector<Record>* records, std::size_t next, std::uint32_t origin) {
  records->erase(records->begin(), records->begin() + static_cast<std::ptrdiff_t>(next));
  for (Record& r : *records) r.text_position -= static_cast<std::int32_t>(origin);
}

}  // namespace

// The chosen cut: the piece is [1, position] of the text not yet written;
// with `extra_end` it receives a paragraph end after its last character.
struct CFTextStore::StoryCut {
  std::uint32_t position = 0;
  bool extra_end = false;
};

// What the pieces written so far have taken. The story is not moved piece
// by piece: each piece is copied out of it, and what was written goes in
// one step at the end, so that the hand-over takes time in proportion to
// the story. Until then the rest of the story is the text after `origin`
// with the paragraphs, runs, tables, cells, pictures and anchors from the
// indexes here; its first paragraph and run may begin before the origin,
// and then begin after it.
struct CFTextStore::SplitCursor {
  std::uint32_t origin = 0;
  std::size_t paragraph = 0;
  std::size_t run = 0;
  std::size_t table = 0;
  std::uint32_t cell = 0;
  std::size_t picture = 0;
  std::size_t anchor = 0;
  // Each mark list's entries as {id, index}, sorted; the mark ids that the
  // pieces written so far carry.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries[2];
  std::vector<std::uint32_t> written_marks;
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

CFTextStore::StoryCut CFTextStore::ChooseCut(const std::vector<SPLIT_BOUNDARY>& boundaries, std::size_t first,
                                             const SplitCursor& at) {
  if (first >= boundaries.size()) ThrowFilterError(FILTER_INTERNAL);
  // Boundaries are kept as story positions; the cut counts from the origin.
  const auto position = [&](std::size_t i) { return boundaries[i].position - at.origin; };
  const std::uint32_t b1 = position(first);
  if (b1 < kShortPiece) {
    std::uint32_t seen = b1;
    for (std::size_t i = first; i < boundaries.size(); ++i) {
      if (position(i) >= kShortPiece) return {position(i) <= kLongPiece ? position(i) : seen};
      seen = position(i);
    }
    return {seen};
  }
  if (boundaries[first].kind == SPLIT_BOUNDARY::kTable || b1 <= kLongPiece) return {b1};
  return CutByParagraphs(b1, at);
}

CFTextStore::StoryCut CFTextStore::CutByParagraphs(std::uint32_t boundary, const SplitCursor& at) {
  const std::uint32_t origin = at.origin;
  const std::uint32_t first_end = para_runs_[at.paragraph].end - origin;  // R
  if (first_end > kLongPiece) {
    if (first_end <= kLongestParagraph) return {first_end};
    // One paragraph longer than a piece may be: cut at its last line break
    // from 60000 down to 40001, which becomes a paragraph end; else at 60000
    // with a paragraph end added to the piece.
    for (std::uint32_t position = kLongestParagraph; position >= kLineBreakSearchEnd; --position) {
      char16_t& c = text_[origin + position - 1];
      if (c == kLineBreak) {
        c = kParagraphEnd;
        return {position};
      }
    }
    return {kLongestParagraph, true};
  }
  // Paragraph ends inside a mark (a field, hyperlink or page number in
  // progress) are not taken.
  const auto runs = char_runs_.begin() + static_cast<std::ptrdiff_t>(at.run);
  const auto unmarked = [&](std::uint32_t end) {
    const std::uint64_t position = std::uint64_t{origin} + end;
    const auto run = std::partition_point(runs, char_runs_.end(), [&](const CHARACTER_RUN& r) {
      return std::uint64_t{r.start} + r.length <= position;
    });
    return run == char_runs_.end() || run->start > position || run->format.mark_kind == 0;
  };
  std::uint32_t unmarked_below = 0;  // the last paragraph end below 20000 outside every mark
  std::uint32_t previous = 0;
  for (std::size_t i = at.paragraph; i < para_runs_.size(); ++i) {
    const std::uint32_t end = para_runs_[i].end - origin;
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

void CFTextStore::CopyTables(std::uint32_t end, SplitCursor* at, CFTextStore* piece) {
  // The records that lie before the cut go with their cells (those of the
  // tables nested in them follow them); the first one after it stops the
  // walk. A record whose cells lie on both sides cannot be divided.
  const std::size_t first = at->table;
  const std::uint32_t first_cell = at->cell;
  std::size_t t = first;
  std::uint64_t cells = first_cell;
  for (; t < tables_.size(); ++t) {
    const TABLE_DESCRIPTOR& table = tables_[t];
    bool before = true;
    bool after = true;
    for (std::uint64_t i = 0; i < OwnCells(table); ++i) {
      before = before && CellEnd(cells_, table.first_cell + i) <= end;
      after = after && CellStart(cells_, table.first_cell + i) > end;
    }
    if (after && !before) break;
    if (!before || table.first_cell != cells) ThrowFilterError(FILTER_INTERNAL);
    cells += OwnCells(table);
  }
  if (t == first) return;
  for (std::size_t i = first; i < t; ++i) {
    if (tables_[i].cell_end > cells) ThrowFilterError(FILTER_INTERNAL);  // a nested table on the other side
    TABLE_DESCRIPTOR& copy = piece->tables_.emplace_back(tables_[i]);
    copy.first_cell -= first_cell;
    copy.cell_end -= first_cell;
  }
  for (std::uint64_t i = first_cell; i < cells; ++i) {
    CELL_ENTRY& copy = piece->cells_.emplace_back(cells_[static_cast<std::size_t>(i)]);
    copy.text_start -= at->origin;
    copy.text_end -= at->origin;
  }
  TakeEntriesInOrderOfUse(&piece->cells_, cell_formats_, &piece->cell_formats_);
  at->table = t;
  at->cell = static_cast<std::uint32_t>(cells);
}

void CFTextStore::CopyPieceMarks(SplitCursor* at, CFTextStore* piece) const {
  // The entries of the marks that the piece's runs carry, in list order.
  const std::vector<std::uint32_t> ids = MarkIdsOfRuns(piece->char_runs_);
  at->written_marks.insert(at->written_marks.end(), ids.begin(), ids.end());
  const CFMarkList* const lists[2] = {&first_marks_, &second_marks_};
  CFMarkList* const copies[2] = {&piece->first_marks_, &piece->second_marks_};
  std::vector<std::uint32_t> indexes;
  for (int k = 0; k < 2; ++k) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries = at->entries[k];
    indexes.clear();
    for (const std::uint32_t id : ids) {
      auto e = std::lower_bound(entries.begin(), entries.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
      for (; e != entries.end() && e->first == id; ++e) indexes.push_back(e->second);
    }
    std::sort(indexes.begin(), indexes.end());
    for (const std::uint32_t i : indexes) copies[k]->AppendCopy(*lists[k], i);
  }
}

void CFTextStore::CopyPiece(const StoryCut& cut, SplitCursor* at, CFTextStore* piece) {
  const std::uint32_t origin = at->origin;
  const std::uint32_t n = cut.position;
  const std::uint32_t extra = cut.extra_end ? 1 : 0;
  if (n == 0 || std::uint64_t{origin} + n >= TextLength()) ThrowFilterError(FILTER_INTERNAL);
  const std::uint32_t end = origin + n;  // the piece's last position in the story

  // Tables first: a cut that would divide a table record fails before
  // anything is copied.
  CopyTables(end, at, piece);

  // Text.
  piece->text_.assign(std::u16string_view(text_).substr(origin, n));
  if (cut.extra_end) piece->text_.push_back(kParagraphEnd);

  // Paragraphs: those up to the one that holds the cut; when the cut lies
  // inside that one, the piece's copy ends with the piece and the rest of
  // it stays.
  const auto first_paragraph = para_runs_.begin() + static_cast<std::ptrdiff_t>(at->paragraph);
  const auto holding =
      std::partition_point(first_paragraph, para_runs_.end(), [end](const PARAGRAPH_RUN& p) { return p.end < end; });
  if (holding == para_runs_.end() || std::max(holding->start, origin + 1) > end) ThrowFilterError(FILTER_INTERNAL);
  for (auto p = first_paragraph; p <= holding; ++p) {
    PARAGRAPH_RUN& copy = piece->para_runs_.emplace_back(*p);
    copy.start = std::max(copy.start, origin + 1) - origin;
    copy.end = std::min(copy.end, end) - origin;
  }
  at->paragraph = static_cast<std::size_t>(holding - para_runs_.begin()) + (holding->end == end ? 1 : 0);
  piece->para_runs_.back().end += extra;
  piece->paragraph_end_ = n + extra;

  // Character runs: those that start in the piece, the one that crosses the
  // cut divided.
  const auto first_run = char_runs_.begin() + static_cast<std::ptrdiff_t>(at->run);
  const auto after =
      std::partition_point(first_run, char_runs_.end(), [end](const CHARACTER_RUN& r) { return r.start <= end; });
  for (auto r = first_run; r != after; ++r) {
    CHARACTER_RUN& copy = piece->char_runs_.emplace_back(*r);
    if (r->length != 0) {
      const std::uint64_t past = std::uint64_t{r->start} + r->length;  // the position after the run
      copy.start = std::max(r->start, origin + 1);
      copy.length = static_cast<std::uint32_t>(std::min<std::uint64_t>(past, std::uint64_t{end} + 1) - copy.start);
    }
    copy.start -= origin;
  }
  at->run = static_cast<std::size_t>(after - char_runs_.begin());
  if (after != first_run && std::uint64_t{(after - 1)->start} + (after - 1)->length > std::uint64_t{end} + 1) --at->run;
  if (cut.extra_end && !piece->char_runs_.empty()) {
    CHARACTER_RUN& last = piece->char_runs_.back();
    if (last.length == 0 && last.format.mark_id != 0) {
      CHARACTER_RUN added = last;
      added.length = 1;
      added.format.mark_id = 0;
      added.format.mark_sub_kind = 0;
      added.format.mark_kind = 0;
      piece->char_runs_.push_back(added);
    } else {
      ++last.length;
    }
  }
  piece->flush_position_ = n + extra;

  // Marks, and the piece's pools in the order in which its runs use them.
  CopyPieceMarks(at, piece);
  TakeEntriesInOrderOfUse(&piece->char_runs_, char_formats_, &piece->char_formats_);
  TakeEntriesInOrderOfUse(&piece->para_runs_, para_formats_, &piece->para_formats_);

  CopyRecords(&pictures_, &at->picture, origin, end, &piece->pictures_);
  CopyRecords(&anchors_, &at->anchor, origin, end, &piece->anchors_);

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

  at->origin = end;
  if (!piece->CloseText()) ThrowFilterError(FILTER_INTERNAL);
}

void CFTextStore::DropWritten(const SplitCursor& at) {
  const std::uint32_t origin = at.origin;
  if (origin == 0) return;
  text_.erase(0, origin);

  para_runs_.erase(para_runs_.begin(), para_runs_.begin() + static_cast<std::ptrdiff_t>(at.paragraph));
  if (!para_runs_.empty()) para_runs_.front().start = std::max(para_runs_.front().start, origin + 1);
  for (PARAGRAPH_RUN& p : para_runs_) {
    p.start -= origin;
    p.end -= origin;
  }
  paragraph_end_ = paragraph_end_ > origin ? paragraph_end_ - origin : 0;

  char_runs_.erase(char_runs_.begin(), char_runs_.begin() + static_cast<std::ptrdiff_t>(at.run));
  if (!char_runs_.empty() && char_runs_.front().start <= origin) {
    CHARACTER_RUN& divided = char_runs_.front();
    divided.length -= origin + 1 - divided.start;
    divided.start = origin + 1;
  }
  for (CHARACTER_RUN& r : char_runs_) r.start -= origin;
  flush_position_ = flush_position_ > origin ? flush_position_ - origin : 0;

  tables_.erase(tables_.begin(), tables_.begin() + static_cast<std::ptrdiff_t>(at.table));
  for (TABLE_DESCRIPTOR& table : tables_) {
    if (table.first_cell < at.cell) ThrowFilterError(FILTER_INTERNAL);
    table.first_cell -= at.cell;
    table.cell_end -= at.cell;
  }
  cells_.erase(cells_.begin(), cells_.begin() + at.cell);
  for (CELL_ENTRY& cell : cells_) {
    cell.text_start -= origin;
    cell.text_end -= origin;
  }

  DropRecords(&pictures_, at.picture, origin);
  DropRecords(&anchors_, at.anchor, origin);

  // A mark that went with a piece keeps its entries here only when it goes
  // on into the rest.
  std::vector<std::uint32_t> written = at.written_marks;
  std::sort(written.begin(), written.end());
  written.erase(std::unique(written.begin(), written.end()), written.end());
  const std::vector<std::uint32_t> here = MarkIdsOfRuns(char_runs_);
  const auto stays = [&](std::uint32_t id) {
    return !std::binary_search(written.begin(), written.end(), id) || std::binary_search(here.begin(), here.end(), id);
  };
  first_marks_.RemoveUnless(stays);
  second_marks_.RemoveUnless(stays);

  TakeEntriesInOrderOfUse(&char_runs_, char_formats_, &char_formats_);
  TakeEntriesInOrderOfUse(&para_runs_, para_formats_, &para_formats_);
  TakeEntriesInOrderOfUse(&cells_, cell_formats_, &cell_formats_);
}

void CFTextStore::HandOver(std::vector<PARAGRAPH_RECORD>* text_blocks) {
  RenumberFittingMarks();
  if (TextLength() <= kOneBlockLength) {
    WriteHostBlock(text_blocks, true);
    return;
  }
  if (para_runs_.empty() || para_runs_.back().end != TextLength() || text_.back() != kStoryEnd)
    ThrowFilterError(FILTER_INTERNAL);  // not a closed story

  const std::vector<SPLIT_BOUNDARY> boundaries = SplitBoundaries();
  SplitCursor at;
  const CFMarkList* const lists[2] = {&first_marks_, &second_marks_};
  for (int k = 0; k < 2; ++k) {
    for (std::uint32_t i = 0; i < lists[k]->Count(); ++i) at.entries[k].emplace_back(lists[k]->IdAt(i), i);
    std::sort(at.entries[k].begin(), at.entries[k].end());
  }
  std::size_t next = 0;  // the first boundary after the text written so far
  // One store takes every piece in turn: writing a piece's block clears it
  // and leaves its room for the next. The blocks of a story of a few MiB
  // are cut from large blocks together (for a shorter one, the large pages
  // would hold more than its blocks).
  CFTextStore piece(owner_);
  CFByteSlab slab;
  CFByteSlab* const blocks = TextLength() >= kSlabStoryLength ? &slab : nullptr;
  for (;;) {
    const std::uint32_t left = TextLength() - at.origin;  // A
    if (left <= kOneBlockLength) break;
    while (next < boundaries.size() && boundaries[next].position <= at.origin) ++next;
    const StoryCut cut = ChooseCut(boundaries, next, at);
    if (cut.position >= left) break;
    // A table or row end that must be taken beyond the positions a block
    // holds (its terminator needs the position after it) cannot be cut.
    if (cut.position > kLastContentPosition) ThrowFilterError(FILTER_INTERNAL);

    CopyPiece(cut, &at, &piece);
#ifndef NDEBUG
    CheckStoreAfterCut(piece, "piece");
#endif
    // A rest without character runs holds only the story's terminator: the
    // piece ends the story.
    const bool final = at.run == char_runs_.size();
    piece.WriteHostBlock(text_blocks, final, blocks);
    if (final) {
      Clear();
      return;
    }
  }
  DropWritten(at);
#ifndef NDEBUG
  CheckStoreAfterCut(*this, "rest");
#endif
  WriteHostBlock(text_blocks, true, blocks);
}

std::uint32_t CFTextStore::TruncateStory(std::uint32_t limit) {
  if (TextLength() <= limit) return RenumberFittingMarks();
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
    only.format = para_formats_.FindOrAdd(format);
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
    text_.assign(std::u16string_view(&kStoryEnd, 1));
  }

  RemoveAfter(&pictures_, keep);
  RemoveAfter(&anchors_, keep);
  return RenumberFittingMarks();
}
