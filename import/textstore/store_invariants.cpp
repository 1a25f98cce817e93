// The invariants of a closed story, checked by the tests and, after every
// cut of a long story, by debug builds.
#include <algorithm>
#include <string>
#include <vector>

#include "import/textstore/text_store.h"

namespace {

// Checks the whole story and yields a text that describes the first fault met, or an empty string
// when none is found. The helpers for pools, format indexes, positions and mark lists follow the
// same convention, so FindFault passes their result on, at times with the record's place in front.
// Its order matters: the length and terminator come first, and each range is checked before it is
// used to index the text. Nothing in the store is changed.
std::string At(const char* what, std::size_t index) { return std::string(what) + " " + std::to_string(index) + ": "; }

// Find gives indexes from 1, so record i must be found as i + 1. Of two equal records, say the
// first and the third, Find can name only one, and the other shows up as the duplicate.
template <class Record>
std::string PoolFault(const CFInternPool<Record>& pool, const char* what) {
  for (std::uint32_t i = 0; i < pool.Size(); ++i) {
    if (pool.Find(pool.Records()[i]) != i + 1) return At(what, i + 1) + "not unique";
  }
  return {};
}

// Indexes count from 1: with a size of 3, 1 to 3 pass and 4 fails. 0 passes only where the caller
// lets a record go without a format.
std::string IndexFault(std::uint32_t index, std::uint32_t size, bool zero_allowed) {
  if (index > size || (index == 0 && !zero_allowed)) {
    return "format " + std::to_string(index) + " outside a pool of " + std::to_string(size);
  }
  return {};
}

template <class Record>
std::string PositionFault(const std::vector<Record>& records, std::uint32_t length, const char* what) {
  // Starting from 0 rejects negative positions, and 64 bits let the signed position be compared
  // with the unsigned length. Equal neighbours pass: 5, 5, 9 is in order, 5, 4 is not.
  std::int64_t before = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::int64_t p = records[i].text_position;
    if (p < before || p > length) return At(what, i) + "position " + std::to_string(p) + " out of order or beyond";
    before = p;
  }
  return {};
}

std::string MarkFault(const CFMarkList& list, const char* what) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < list.Count(); ++i) {
    if (list.IdAt(i) == 0) return At(what, i) + "id 0";
    // The entry's own id is held against the low 16 bits of the list's id, so 0x10001 matches an
    // entry id of 1.
    if (list.EntryAt(i).Id() != static_cast<std::uint16_t>(list.IdAt(i))) return At(what, i) + "id bytes differ";
    ids.push_back(list.IdAt(i));
  }
  // A sorted copy brings equal ids together without touching the list's order.
  std::sort(ids.begin(), ids.end());
  if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return std::string(what) + ": an id twice";
  return {};
}

}  // namespace

std::string CFTextStore::FindFault() const {
  const std::uint64_t length = text_.size();
  if (length == 0 || text_.back() != kStoryEnd) return "the text is not closed";
  // Up to this limit the length, and the position after it, fit in 32 bits.
  if (length > 0xFFFFFFFEu) return "the text is too long";
  const auto l = static_cast<std::uint32_t>(length);
  if (paragraph_end_ > l || flush_position_ > l) return "paragraph end or flush position beyond the text";

  // Paragraphs cover the text in order; each ends on a paragraph end, the
  // last on the terminator.
  if (para_runs_.empty()) return "no paragraph";
  std::uint64_t next = 1;
  for (std::size_t i = 0; i < para_runs_.size(); ++i) {
    const PARAGRAPH_RUN& p = para_runs_[i];
    if (p.start != next || p.end < p.start || p.end > l) {
      return At("paragraph", i) + std::to_string(p.start) + ".." + std::to_string(p.end) + " after " +
             std::to_string(next - 1);
    }
    const bool last = i + 1 == para_runs_.size();
    // Positions count from 1, so the character at position p.end is text_[p.end - 1]; the range
    // check above keeps that index valid.
    if (text_[p.end - 1] != (last ? kStoryEnd : kParagraphEnd)) return At("paragraph", i) + "no paragraph end";
    if (std::string fault = IndexFault(p.format, para_formats_.Size(), false); !fault.empty())
      return At("paragraph", i) + fault;
    next = std::uint64_t{p.end} + 1;
  }
  if (next != length + 1) return "the paragraphs end before the text";

  // Character runs follow each other from 1; the terminator lies in none.
  next = 1;
  for (std::size_t i = 0; i < char_runs_.size(); ++i) {
    const CHARACTER_RUN& r = char_runs_[i];
    if (r.start != next) return At("run", i) + "starts at " + std::to_string(r.start) + ", not " + std::to_string(next);
    next = std::uint64_t{r.start} + r.length;
    // In a text of 10 units, a run from 1 with length 9 gives 10 and passes; length 10 gives 11
    // and covers the terminator. Empty runs leave `next` as it is.
    if (next > length) return At("run", i) + "reaches the terminator";
    if (std::string fault = IndexFault(r.format.index, char_formats_.Size(), false); !fault.empty())
      return At("run", i) + fault;
  }

  for (std::string fault : {PoolFault(char_formats_, "character format"), PoolFault(para_formats_, "paragraph format"),
                            PoolFault(cell_formats_, "cell format")}) {
    if (!fault.empty()) return fault;
  }

  // Table records and their cells, record after record.
  std::uint64_t cells = 0;
  for (std::size_t t = 0; t < tables_.size(); ++t) {
    const TABLE_DESCRIPTOR& table = tables_[t];
    const std::uint64_t own = std::uint64_t{table.rows} * table.columns;
    // cell_end may lie beyond the table's own cells, since the cells of nested tables follow them:
    // a 2 by 2 table holding a 1 by 3 one has first_cell 0 and cell_end 7, the inner one 4 and 7.
    if (table.first_cell != cells || table.cell_end < cells + own || table.cell_end > cells_.size())
      return At("table", t) + "cells out of place";
    cells += own;
  }
  if (cells != cells_.size()) return "the tables' cells do not add up";
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const CELL_ENTRY& c = cells_[i];
    // An empty cell ends one before its start, so 8..7 passes and 8..6 fails. No cell may reach
    // the terminator.
    if (c.text_start == 0 || std::uint64_t{c.text_end} + 1 < c.text_start || c.text_end >= length)
      return At("cell", i) + "text " + std::to_string(c.text_start) + ".." + std::to_string(c.text_end);
    if (std::string fault = IndexFault(c.format, cell_formats_.Size(), true); !fault.empty()) return At("cell", i) + fault;
  }

  for (std::string fault : {PositionFault(pictures_, l, "picture"), PositionFault(anchors_, l, "anchor"),
                            MarkFault(first_marks_, "first mark list"), MarkFault(second_marks_, "second mark list")}) {
    if (!fault.empty()) return fault;
  }
  return {};
}
