/*
 * Builds up a story's runs, paragraphs and table records while its text is appended, and tidies
 * them once it is complete. Text goes in first; AppendCharRun and EndParagraph then close whatever
 * reaches the current text length, so calling them before the text is stored gives runs that end
 * too early. Runs name their formats by 1-based pool index, so whatever removes a run may also
 * have to remove its pool entry and renumber the other runs. CloseText adds the terminator and its
 * paragraph. Tables are bracketed by AddTable before their cells and SetTableEnd after them.
 */
#include "import/textstore/text_store.h"

#include <algorithm>
#include <cstring>

#include "foundation/entry/error.h"
#include "import/textstore/format_pools.h"

namespace {

using storepools::DropEntry;
using storepools::RemoveUnusedEntries;

// The largest text a store holds: positions and the length after the
// terminator stay within 32 bits.
constexpr std::uint64_t kMaxTextLength = 0xFFFFFFFEu;

// The length of a run from `start` to the text length `length` (0 when it
// starts beyond it).
std::uint32_t RunLengthTo(std::uint32_t start, std::uint32_t length) {
  return start <= length ? length - start + 1 : 0;
}

}  // namespace

CFTextStore::CFTextStore(CFTextStoreOwner* owner) : owner_(owner) { nesting_.Bind(owner, this); }

void CFTextStore::Reserve() {
  nesting_.Reset();
  para_runs_.reserve(1000);
  para_formats_.Reserve(20);
  char_runs_.reserve(500);
  char_formats_.Reserve(20);
  pictures_.reserve(5);
  anchors_.reserve(5);
  tables_.reserve(20);
  cells_.reserve(20);
  cell_formats_.Reserve(5);
}

void CFTextStore::Clear() {
  nesting_.Reset();
  text_.clear();
  para_runs_.clear();
  para_formats_.Clear();
  char_runs_.clear();
  char_formats_.Clear();
  pictures_.clear();
  anchors_.clear();
  tables_.clear();
  cells_.clear();
  cell_formats_.Clear();
  ClearMarks();
  paragraph_end_ = 0;
  flush_position_ = 0;
}

// Clearing a vector keeps its capacity, so the two run vectors are swapped with empty temporaries,
// which free the storage when they are destroyed. The pools and the other vectors keep their room.
void CFTextStore::ReleaseMemory() {
  Clear();
  text_.Release();
  std::vector<CHARACTER_RUN>().swap(char_runs_);
  std::vector<PARAGRAPH_RUN>().swap(para_runs_);
}

// TextLength narrows the size to 32 bits, so the functions that turn it into positions call this
// first; a longer text would otherwise wrap to a small length.
void CFTextStore::CheckTextLength() const {
  if (text_.size() > kMaxTextLength) ThrowFilterError(FILTER_INTERNAL);
}

void CFTextStore::ReserveText(std::size_t units) {
  // The estimate may count much that never becomes text (whitespace between
  // elements, deleted text); beyond this the text grows as it comes.
  constexpr std::size_t kMostReserved = std::size_t{16} << 20;
  text_.reserve(std::min(units, kMostReserved));
}

void CFTextStore::ReserveCharacterRuns(std::size_t runs) {
  constexpr std::size_t kMostReserved = std::size_t{4} << 20;
  char_runs_.reserve(std::min(runs, kMostReserved));
}

std::uint32_t CFTextStore::AddCharacterFormat(const FONT_ENTRY& font) {
  return char_formats_.FindOrAdd(font);
}

// With a last run at 5 of length 3 and a text length of 10, a run of another format gets start 8
// and length 3; at text length 7 it gets start 8 and length 0.
std::uint32_t CFTextStore::AppendCharRun(const CHARACTER_RUN& run) {
  CheckTextLength();
  const std::uint32_t length = TextLength();
  if (!char_runs_.empty() && char_runs_.back().format == run.format) {
    CHARACTER_RUN& last = char_runs_.back();
    // The length is worked out anew from the start, not added to, so it is also right when the
    // text was cut back in the meantime.
    last.length = RunLengthTo(last.start, length);
    return last.length;
  }
  std::uint64_t start = 1;
  // The sum is taken in 64 bits so that it cannot wrap before the range check below.
  if (!char_runs_.empty()) start = std::uint64_t{char_runs_.back().start} + char_runs_.back().length;
  if (start > kMaxTextLength + 1) ThrowFilterError(FILTER_INTERNAL);
  CHARACTER_RUN& added = char_runs_.emplace_back(run);
  added.start = static_cast<std::uint32_t>(start);
  added.length = RunLengthTo(added.start, length);
  return 0;
}

void CFTextStore::EndParagraph(PARAGRAPH_RUN run, const PARAGRAPH_FORMAT& format) {
  CheckTextLength();
  // The start must be taken before paragraph_end_ moves on to the end of this paragraph.
  run.start = paragraph_end_ + 1;
  paragraph_end_ = TextLength();
  run.end = paragraph_end_;
  run.format = para_formats_.FindOrAdd(format);
  para_runs_.push_back(run);
}

bool CFTextStore::CloseText() {
  CheckTextLength();
  text_.push_back(kStoryEnd);
  if (para_runs_.empty()) return false;
  const PARAGRAPH_RUN last = para_runs_.back();
  // This is a copy: the changes below must not reach the pool entry, which earlier paragraphs
  // still use. The changed bytes are interned as a format of their own by EndParagraph.
  PARAGRAPH_FORMAT format = para_formats_.At(last.format);
  HOST_PARA_FORMAT host = format.Format();
  host.SetBorderFlags(0);
  host.SetBorderWidth(0);
  host.SetBorderSpacing(0);
  std::memset(format.List().RecordBytes(), 0, HOST_LIST_DESCRIPTOR<std::uint8_t>::kSize);
  format.List().SetKind(kListNone);
  EndParagraph(last, format);
  return true;
}

void CFTextStore::JoinMarkedRuns() {
  const std::size_t n = char_runs_.size();
  if (n < 2) return;
  const CHARACTER_RUN before = char_runs_[n - 2];
  CHARACTER_RUN& last = char_runs_[n - 1];
  if (before.format.mark_id == 0 || last.format.mark_id != before.format.mark_id) return;
  last.start = before.start;
  last.length += before.length;
  // Compared before the erase, which invalidates `last`. With equal indexes the remaining run
  // still uses the entry, so there is nothing to drop.
  const bool other_format = before.format.index != last.format.index;
  char_runs_.erase(char_runs_.end() - 2);
  if (other_format) DropFontEntry(before.format.index);
}

// For runs of length 3, 0 (no mark), 0 (mark 7) and 2, the first empty run goes and the marked one
// stays, leaving lengths 3, 0 and 2. The survivor becomes `current` and is compared with the next
// run, so a longer row of empty runs shrinks in one pass. `kept` stays below `next`, so no unread
// run is overwritten.
void CFTextStore::RemoveEmptyRuns() {
  const std::size_t n = char_runs_.size();
  if (n < 2) return;
  std::vector<CHARACTER_RUN>& runs = char_runs_;
  std::vector<bool> dropped;  // formats of removed runs, by index
  // runs[0, kept) are final; `current` stands at the walk's place and the
  // run after it is runs[next].
  std::size_t kept = 0;
  CHARACTER_RUN current = runs[0];
  for (std::size_t next = 1; next < n; ++next) {
    const CHARACTER_RUN following = runs[next];
    if (current.length != 0 || following.length != 0) {
      runs[kept++] = current;
      current = following;
      continue;
    }
    const bool remove_first = current.format.mark_id == 0 && following.format.mark_id != 0;
    const CHARACTER_RUN removed = remove_first ? current : following;
    const CHARACTER_RUN* after = remove_first ? &following : (next + 1 < n ? &runs[next + 1] : nullptr);
    const std::uint32_t mark = removed.format.mark_id;
    if (mark != 0 && current.format.mark_id != mark && !(after && after->format.mark_id == mark)) {
      // Both carry marks, and the second is the only place of its own (two
      // bookmarks at one position): both stay, so that no mark is lost.
      runs[kept++] = current;
      current = following;
      continue;
    }
    // One element more than the pool holds, because indexes are 1-based. Entries are only flagged
    // here and removed after the walk, since renumbering now would leave stale indexes in the
    // copies `current` and `following`.
    if (dropped.empty()) dropped.assign(static_cast<std::size_t>(char_formats_.Size()) + 1, false);
    if (removed.format.index < dropped.size()) dropped[removed.format.index] = true;
    if (remove_first) current = following;
  }
  runs[kept++] = current;
  runs.resize(kept);
  if (!dropped.empty()) RemoveUnusedEntries(&char_runs_, &char_formats_, &dropped);
}

// Only the colour in the run's format bytes changes; the pool index stays, so no pool entry is
// touched. For the range 5 to 8, an automatic run at 3 of length 10 becomes 3 to 4 unchanged, 5 to
// 8 white and 9 to 12 unchanged.
void CFTextStore::SetAutoTextWhite(std::uint32_t first, std::uint32_t last) {
  first = std::max<std::uint32_t>(first, 1);
  if (first > last) return;
  std::vector<CHARACTER_RUN>& runs = char_runs_;
  // The first run that reaches `first`: runs end in ascending order.
  const auto begin = static_cast<std::size_t>(
      std::partition_point(runs.begin(), runs.end(),
                           [&](const CHARACTER_RUN& r) { return std::uint64_t{r.start} + r.length <= first; }) -
      runs.begin());

  // The runs of the range as they become, merging each white part with its
  // neighbours where their format bytes now agree.
  std::vector<CHARACTER_RUN> segment;
  bool front_white = false;
  bool back_white = false;
  const auto push = [&](const CHARACTER_RUN& run, bool white) {
    // Merging needs a white part on at least one side, so neighbours this call did not recolour
    // stay separate even when equal.
    if (!segment.empty() && (white || back_white) && segment.back().format == run.format) {
      segment.back().length += run.length;
      back_white = true;
      return;
    }
    if (segment.empty()) front_white = white;
    segment.push_back(run);
    back_white = white;
  };
  std::size_t end = begin;
  for (; end < runs.size() && runs[end].start <= last; ++end) {
    CHARACTER_RUN run = runs[end];
    if (run.format.text_colour != kRunAutoTextColour || run.format.background != kRunNoBackground) {
      push(run, false);
      continue;
    }
    const std::uint64_t after_run = std::uint64_t{run.start} + run.length;
    if (run.start < first) {
      CHARACTER_RUN left = run;
      left.length = first - run.start;
      push(left, false);
      run.start = first;
      run.length -= left.length;
    }
    CHARACTER_RUN right = run;
    const bool split_right = after_run > std::uint64_t{last} + 1;
    if (split_right) {
      right.start = last + 1;
      right.length = static_cast<std::uint32_t>(after_run - right.start);
      run.length -= right.length;
    }
    run.format.text_colour = kRunWhiteText;
    push(run, true);
    if (split_right) push(right, false);
  }
  if (segment.empty()) return;
  // The run after is joined before the run in front: when the segment is a single run, the length
  // passed to the front neighbour then includes both.
  if (back_white && end < runs.size() && runs[end].format == segment.back().format) {
    segment.back().length += runs[end].length;
    ++end;
  }
  std::size_t from = 0;
  if (front_white && begin > 0 && runs[begin - 1].format == segment.front().format) {
    runs[begin - 1].length += segment.front().length;
    from = 1;
  }
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(begin), runs.begin() + static_cast<std::ptrdiff_t>(end));
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(begin), segment.begin() + static_cast<std::ptrdiff_t>(from),
              segment.end());
}

void CFTextStore::DropFontEntry(std::uint32_t index) { DropEntry(&char_runs_, &char_formats_, index); }

void CFTextStore::DropParagraphFormat(std::uint32_t index) { DropEntry(&para_runs_, &para_formats_, index); }

// Without a list of candidates the whole pool is examined, unlike in RemoveEmptyRuns, which passes
// the flagged entries.
void CFTextStore::CompactFontEntries() { RemoveUnusedEntries(&char_runs_, &char_formats_, nullptr); }

void CFTextStore::CompactParagraphFormats() { RemoveUnusedEntries(&para_runs_, &para_formats_, nullptr); }

// Must be called before the table's cells are appended, as first_cell is the present cell count.
// With 6 cells stored, a 2 by 3 table holding a nested table of 2 cells gets first_cell 6, and
// SetTableEnd later sets cell_end to 14.
std::uint32_t CFTextStore::AddTable(TABLE_DESCRIPTOR table) {
  if (table.columns == 0) return 0;
  if (cells_.size() > 0xFFFFFFFFu || tables_.size() >= 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  table.first_cell = static_cast<std::uint32_t>(cells_.size());
  tables_.push_back(table);
  return static_cast<std::uint32_t>(tables_.size());
}

void CFTextStore::SetTableEnd(std::uint32_t number) {
  if (number == 0) return;
  if (number > tables_.size()) ThrowFilterError(FILTER_INTERNAL);
  tables_[number - 1].cell_end = static_cast<std::uint32_t>(cells_.size());
}
