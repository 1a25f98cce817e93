// Changing text that has already been appended: deleting a range (the text
// of cells absorbed by a merge, an empty paragraph left behind a nested
// table) and moving a range back to an earlier place (cell texts put in
// grid order). Both keep the text, the paragraph runs, the character runs,
// the marks, the pictures and the anchors consistent; the store's table
// records are never concerned, since the range lies after every table the
// store has received.
//
// Runs are changed through indexes, and every step reads the vector again:
// removing or merging runs moves the ones after them.
#include <algorithm>

#include "foundation/entry/error.h"
#include "import/textstore/format_pools.h"
#include "import/textstore/text_store.h"

namespace {

using storepools::RemoveUnusedEntries;

// The last position of a run; an empty run's is its start.
std::uint64_t RunEnd(const CHARACTER_RUN& run) {
  return run.length != 0 ? std::uint64_t{run.start} + run.length - 1 : run.start;
}

void ClearMark(RUN_FORMAT* format) {
  format->mark_id = 0;
  format->mark_sub_kind = 0;
  format->mark_kind = 0;
}

// Where a position ends up when first..last are removed: before the range
// it stays, after it it moves back, inside it it becomes the position
// before the range.
std::uint32_t PositionAfterDeletion(std::uint32_t position, std::uint32_t first, std::uint32_t last) {
  if (position < first) return position;
  return position > last ? position - (last - first + 1) : first - 1;
}

// Pictures or anchors: those in the range go, later ones move back.
template <class Record>
void DeleteRecords(std::vector<Record>* records, std::uint32_t first, std::uint32_t last) {
  const std::int64_t n = std::int64_t{last} - first + 1;
  std::erase_if(*records, [&](const Record& r) {
    const std::int64_t p = r.text_position;
    return p >= first && p <= last;
  });
  for (Record& r : *records) {
    if (std::int64_t{r.text_position} > last) r.text_position = static_cast<std::int32_t>(r.text_position - n);
  }
}

// Pictures or anchors after first..last moved to `target`: the moved
// records take their new places before the first record at or after
// `target`, so that the list stays in text order.
template <class Record>
void MoveRecords(std::vector<Record>* records, std::uint32_t first, std::uint32_t last, std::uint32_t target) {
  const std::int64_t n = std::int64_t{last} - first + 1;
  std::vector<Record> moved;
  std::vector<Record> staying;
  staying.reserve(records->size());
  for (Record& r : *records) {
    const std::int64_t p = r.text_position;
    if (p >= first && p <= last) {
      r.text_position = static_cast<std::int32_t>(target + (p - first));
      moved.push_back(std::move(r));
      continue;
    }
    if (p >= target && p < first) r.text_position = static_cast<std::int32_t>(p + n);
    staying.push_back(std::move(r));
  }
  const auto at = std::find_if(staying.begin(), staying.end(),
                               [target](const Record& r) { return std::int64_t{r.text_position} >= target; });
  staying.insert(at, std::make_move_iterator(moved.begin()), std::make_move_iterator(moved.end()));
  *records = std::move(staying);
}

// The parts of `runs` that lie in the positions a..b (b may lie beyond
// every run), appended to `out`: a run divided at a or b leaves its mark to
// the part that holds its start; an empty run goes with the position it
// stands before.
void AppendRunParts(const std::vector<CHARACTER_RUN>& runs, std::uint64_t a, std::uint64_t b,
                    std::vector<CHARACTER_RUN>* out) {
  if (a > b) return;
  for (const CHARACTER_RUN& run : runs) {
    if (run.length == 0) {
      if (run.start >= a && run.start <= b) out->push_back(run);
      continue;
    }
    const std::uint64_t from = std::max<std::uint64_t>(run.start, a);
    const std::uint64_t to = std::min<std::uint64_t>(RunEnd(run), b);
    if (from > to) continue;
    CHARACTER_RUN part = run;
    part.start = static_cast<std::uint32_t>(from);
    part.length = static_cast<std::uint32_t>(to - from + 1);
    if (from != run.start) ClearMark(&part.format);
    out->push_back(part);
  }
}

}  // namespace

void CFTextStore::DeleteRange(std::uint32_t first, std::uint32_t last) {
  if (last < first) return;
  if (first == 0 || last > TextLength()) ThrowFilterError(FILTER_INTERNAL);
  const std::uint32_t n = last - first + 1;

  // Paragraphs: the range begins one and ends where one ends.
  const auto paragraph = static_cast<std::size_t>(
      std::partition_point(para_runs_.begin(), para_runs_.end(), [first](const PARAGRAPH_RUN& p) { return p.end < first; }) -
      para_runs_.begin());
  if (paragraph < para_runs_.size()) {
    std::size_t end = paragraph;
    while (end < para_runs_.size() && para_runs_[end].start <= last) ++end;
    if (para_runs_[paragraph].start != first || para_runs_[end - 1].end > last) ThrowFilterError(FILTER_INTERNAL);
    std::vector<bool> formats(static_cast<std::size_t>(para_formats_.Size()) + 1, false);
    for (std::size_t i = paragraph; i < end; ++i) {
      if (para_runs_[i].format < formats.size()) formats[para_runs_[i].format] = true;
    }
    para_runs_.erase(para_runs_.begin() + static_cast<std::ptrdiff_t>(paragraph),
                     para_runs_.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t i = paragraph; i < para_runs_.size(); ++i) {
      para_runs_[i].start -= n;
      para_runs_[i].end -= n;
    }
    paragraph_end_ = PositionAfterDeletion(paragraph_end_, first, last);
    RemoveUnusedEntries(&para_runs_, &para_formats_, &formats);
  }

  // Character runs, from the first one that reaches the range.
  std::vector<CHARACTER_RUN>& runs = char_runs_;
  std::vector<bool> fonts;
  const auto shift_from = [&](std::size_t i) {
    for (; i < runs.size(); ++i) runs[i].start -= n;
  };
  std::size_t i = static_cast<std::size_t>(
      std::partition_point(runs.begin(), runs.end(), [first](const CHARACTER_RUN& r) { return RunEnd(r) < first; }) -
      runs.begin());
  while (i < runs.size()) {
    CHARACTER_RUN& run = runs[i];
    const std::uint64_t end = RunEnd(run);
    if (run.start < first) {
      if (end >= last) {  // the range lies inside this run
        run.length -= n;
        shift_from(i + 1);
        break;
      }
      run.length = first - run.start;  // cut to end before the range
      ++i;
      continue;
    }
    if (end > last) {  // the run goes on after the range
      run.length = run.start <= last ? static_cast<std::uint32_t>(end - last) : run.length;
      run.start = run.start <= last ? first : run.start - n;
      shift_from(i + 1);
      break;
    }
    // Runs wholly inside the range go. A mark that the runs before and after
    // them do not carry goes with them.
    std::size_t j = i;
    while (j < runs.size() && RunEnd(runs[j]) <= last) ++j;
    const std::uint32_t mark_before = i > 0 ? runs[i - 1].format.mark_id : 0;
    const std::uint32_t mark_after = j < runs.size() ? runs[j].format.mark_id : 0;
    if (fonts.empty()) fonts.assign(static_cast<std::size_t>(char_formats_.Size()) + 1, false);
    for (std::size_t k = i; k < j; ++k) {
      const RUN_FORMAT& format = runs[k].format;
      if (format.mark_id != 0 && format.mark_id != mark_before && format.mark_id != mark_after) {
        first_marks_.RemoveId(format.mark_id);
        second_marks_.RemoveId(format.mark_id);
      }
      if (format.index < fonts.size()) fonts[format.index] = true;
    }
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
    if (i < runs.size()) {
      CHARACTER_RUN& next = runs[i];
      if (next.start <= last) {
        next.length = static_cast<std::uint32_t>(RunEnd(next) - last);
        next.start = first;
      } else {
        next.start -= n;
      }
      shift_from(i + 1);
      if (i > 0 && runs[i - 1].format == runs[i].format) {
        runs[i - 1].length += runs[i].length;
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
    break;
  }
  flush_position_ = PositionAfterDeletion(flush_position_, first, last);
  if (!fonts.empty()) RemoveUnusedEntries(&char_runs_, &char_formats_, &fonts);

  DeleteRecords(&pictures_, first, last);
  DeleteRecords(&anchors_, first, last);
  text_.erase(first - 1, n);
  nesting_.ShiftPositions(first, last);
}

void CFTextStore::ExtractRange(std::uint32_t first, std::uint32_t last, std::uint32_t target) {
  if (last < first || target == first) return;
  if (target == 0 || target > first || last > TextLength()) ThrowFilterError(FILTER_INTERNAL);

  // Text: the range goes before the target, the text in between after it.
  std::rotate(text_.begin() + (target - 1), text_.begin() + (first - 1), text_.begin() + last);

  // Paragraphs: when the range is made of whole paragraphs, they move
  // before the paragraph that begins at the target, and every paragraph is
  // renumbered in its new order. Otherwise no paragraph end may lie where
  // the text moved.
  const auto starting = [&](std::uint32_t position) {
    return std::find_if(para_runs_.begin(), para_runs_.end(),
                        [position](const PARAGRAPH_RUN& p) { return p.start == position; });
  };
  const auto begin = starting(first);
  const auto end = std::find_if(begin, para_runs_.end(), [last](const PARAGRAPH_RUN& p) { return p.end == last; });
  if (begin != para_runs_.end() && end != para_runs_.end()) {
    const auto at = starting(target);
    if (at == para_runs_.end()) ThrowFilterError(FILTER_INTERNAL);  // the target lies inside a paragraph
    std::rotate(at, begin, end + 1);
    std::uint32_t next = 1;
    for (PARAGRAPH_RUN& p : para_runs_) {
      const std::uint32_t length = p.end - p.start + 1;
      p.start = next;
      p.end = next + length - 1;
      next += length;
    }
  } else if (std::any_of(para_runs_.begin(), para_runs_.end(),
                         [&](const PARAGRAPH_RUN& p) { return p.end >= target && p.end < last; })) {
    ThrowFilterError(FILTER_INTERNAL);
  }

  // Character runs: the parts before the target, of the range, between the
  // target and the range, and after the range, in that order; then
  // renumbered, merged where neighbours agree, and the marks sorted again.
  if (char_runs_.size() >= 2) {
    std::vector<CHARACTER_RUN> runs;
    runs.reserve(char_runs_.size() + 4);
    AppendRunParts(char_runs_, 1, std::uint64_t{target} - 1, &runs);
    AppendRunParts(char_runs_, first, last, &runs);
    AppendRunParts(char_runs_, target, std::uint64_t{first} - 1, &runs);
    AppendRunParts(char_runs_, std::uint64_t{last} + 1, UINT64_MAX, &runs);
    std::size_t kept = 0;
    std::uint32_t next = 1;
    for (CHARACTER_RUN& run : runs) {
      run.start = next;
      next += run.length;
      if (kept > 0 && runs[kept - 1].format == run.format) {
        runs[kept - 1].length += run.length;
      } else {
        runs[kept++] = run;
      }
    }
    runs.resize(kept);
    char_runs_ = std::move(runs);
    first_marks_.SortByRuns(char_runs_);
    second_marks_.SortByRuns(char_runs_);
  }

  MoveRecords(&pictures_, first, last, target);
  MoveRecords(&anchors_, first, last, target);
}
