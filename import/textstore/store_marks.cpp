// The marks of a text store: taking a mark off its runs, finding bookmarks
// by name, copying and handing over the lists, renumbering a story's marks
// and dividing them between the pieces of a split story.
#include <algorithm>

#include "foundation/entry/error.h"
#include "import/textstore/format_pools.h"
#include "import/textstore/text_store.h"

namespace {

using storepools::RemoveUnusedEntries;

// New ids for old ones, given in the order in which the old ids are first
// noted.
class IdRenumbering {
 public:
  void Note(std::uint32_t id) { noted_.push_back({id, static_cast<std::uint32_t>(noted_.size())}); }

  // Numbers the distinct ids from `first` by their first note; returns the
  // next free id.
  std::uint32_t Assign(std::uint32_t first) {
    std::sort(noted_.begin(), noted_.end());  // by id, then by order of note
    noted_.erase(std::unique(noted_.begin(), noted_.end(), [](const Pair& a, const Pair& b) { return a.id == b.id; }),
                 noted_.end());
    std::vector<std::uint32_t> by_order(noted_.size());
    for (std::uint32_t i = 0; i < by_order.size(); ++i) by_order[i] = i;
    std::sort(by_order.begin(), by_order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return noted_[a].value < noted_[b].value; });
    if (noted_.size() > 0xFFFFFFFFu - first) ThrowFilterError(FILTER_INTERNAL);
    std::uint32_t next = first;
    for (const std::uint32_t i : by_order) noted_[i].value = next++;
    return next;
  }

  // The new id of a noted id.
  std::uint32_t Lookup(std::uint32_t id) const {
    const auto at = std::lower_bound(noted_.begin(), noted_.end(), id,
                                     [](const Pair& p, std::uint32_t value) { return p.id < value; });
    if (at == noted_.end() || at->id != id) ThrowFilterError(FILTER_INTERNAL);
    return at->value;
  }

 private:
  struct Pair {
    std::uint32_t id;
    std::uint32_t value;  // order of the first note, then the new id
    friend auto operator<=>(const Pair&, const Pair&) = default;
  };
  std::vector<Pair> noted_;
};

bool Holds(const std::vector<std::uint32_t>& sorted, std::uint32_t id) {
  return std::binary_search(sorted.begin(), sorted.end(), id);
}

// The first NUL-terminated UTF-16 string of a mark's data, without reading
// beyond the data; empty when there is none.
std::u16string_view FirstMarkString(MARK_ENTRY<const std::uint8_t> entry, std::u16string& scratch) {
  scratch.clear();
  const std::uint32_t units = entry.DataLength() / 2;
  const std::uint8_t* data = entry.Data();
  for (std::uint32_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(le::U16(data, 2 * std::size_t{i}));
    if (c == 0) return scratch;
    scratch.push_back(c);
  }
  return {};  // no terminator within the data
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c; }

bool EqualFoldingAscii(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

void CFTextStore::AddMark(const MARK_DESCRIPTOR& mark) { (mark.kind == 0 ? first_marks_ : second_marks_).Add(mark); }

void CFTextStore::ClearMarks() {
  first_marks_.Clear();
  second_marks_.Clear();
}

void CFTextStore::RemoveMark(std::uint32_t id) {
  if (id == 0) return;
  RemoveMarkFromRuns(id, 0, char_runs_.size());
}

// RemoveMark over the runs from `from` up to `to`, the only ones that carry
// the id.
void CFTextStore::RemoveMarkFromRuns(std::uint32_t id, std::size_t from, std::size_t to) {
  std::vector<CHARACTER_RUN>& runs = char_runs_;
  bool carried = false;
  bool merged = false;
  std::size_t last_carrier = 0;
  std::uint8_t kind = 0;
  // By index: runs are merged and removed on the way, and each step reads
  // the vector again (a run merged into the one before leaves one place
  // fewer up to `to`).
  for (std::size_t i = from; i < runs.size() && i < to; ++i) {
    if (runs[i].format.mark_id != id) continue;
    carried = true;
    kind = runs[i].format.mark_kind;
    runs[i].format.mark_id = 0;
    runs[i].format.mark_sub_kind = 0;
    runs[i].format.mark_kind = 0;
    if (i > 0 && runs[i - 1].format == runs[i].format) {
      runs[i - 1].length += runs[i].length;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
      --i;
      --to;
      merged = true;
    }
    if (i + 1 < runs.size() && runs[i + 1].format == runs[i].format) {
      runs[i].length += runs[i + 1].length;
      runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      merged = true;
    }
    last_carrier = i;
  }
  if (!carried) return;
  if (!merged && runs[last_carrier].length == 0 && (kind == kMarkBookmark || last_carrier + 1 == runs.size())) {
    const std::uint32_t format = runs[last_carrier].format.index;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(last_carrier));
    DropFontEntry(format);
  }
  first_marks_.RemoveId(id);
  second_marks_.RemoveId(id);
}

std::uint32_t CFTextStore::RemoveBookmarkByName(std::u16string_view name, bool unique) {
  const std::uint32_t count = second_marks_.Count();
  if (name.empty() || count == 0 || bookmark_search_steps_ >= bookmark_search_budget_) return 0;
  std::u16string scratch;
  for (std::uint32_t step = 0; step < count; ++step) {
    const std::uint32_t i = unique ? count - 1 - step : step;
    const MARK_ENTRY<const std::uint8_t> entry = second_marks_.EntryAt(i);
    if (entry.Kind() != kMarkBookmark) continue;
    const std::u16string_view entry_name = FirstMarkString(entry, scratch);
    if (entry_name.empty() || !EqualFoldingAscii(entry_name, name)) continue;
    bookmark_search_steps_ += step + 1;
    const std::uint32_t id = second_marks_.IdAt(i);
    RemoveBookmarkMark(id);
    return id;
  }
  bookmark_search_steps_ += count;
  return 0;
}

// A bookmark's mark is carried by one empty run, made at its start: it is
// looked for from the end (a recent bookmark is found at once) and taken off
// as RemoveMark would. A mark carried otherwise goes through RemoveMark.
void CFTextStore::RemoveBookmarkMark(std::uint32_t id) {
  std::vector<CHARACTER_RUN>& runs = char_runs_;
  std::size_t i = runs.size();
  while (i > 0 && runs[i - 1].format.mark_id != id) --i;
  bookmark_search_steps_ += runs.size() - i + 1;
  if (i == 0) return RemoveMark(id);
  --i;
  if (runs[i].length != 0 || runs[i].format.mark_kind != kMarkBookmark) return RemoveMark(id);
  RemoveMarkFromRuns(id, i, i + 1);
}

void CFTextStore::CopyMarks(std::uint32_t id, CFMarkList* first, CFMarkList* second) const {
  CFMarkList::CopyById(first, first_marks_, id);
  CFMarkList::CopyById(second, second_marks_, id);
}

void CFTextStore::TakeMarkLists(CFMarkList* first, CFMarkList* second) {
  first_marks_.TakeFrom(first);
  second_marks_.TakeFrom(second);
}

bool CFTextStore::MarkLastEmptyRun(std::uint32_t id, std::uint8_t kind) {
  if (char_runs_.empty()) return false;
  RUN_FORMAT& format = char_runs_.back().format;
  if (char_runs_.back().length != 0 || format.mark_id != 0) return false;
  format.mark_id = id;
  format.mark_kind = kind;
  return true;
}

std::uint32_t CFTextStore::FindRunByMark(std::uint32_t id) const {
  for (std::size_t i = 0; i < char_runs_.size(); ++i) {
    if (char_runs_[i].format.mark_id == id) return static_cast<std::uint32_t>(i + 1);
  }
  return 0;
}

std::uint32_t CFTextStore::RenumberMarks(std::uint32_t first) {
  // Marks in the order of their first runs, then the entries of marks that
  // no run carries, so that every id of the story is renumbered whatever the
  // order of the entries: an old id left standing could exceed 16 bits or
  // meet a new one.
  IdRenumbering ids;
  std::uint32_t previous = 0;
  for (const CHARACTER_RUN& run : char_runs_) {
    const std::uint32_t id = run.format.mark_id;
    if (id != 0 && id != previous) ids.Note(id);
    previous = id;
  }
  for (const CFMarkList* list : {&first_marks_, &second_marks_}) {
    for (std::uint32_t i = 0; i < list->Count(); ++i) ids.Note(list->IdAt(i));
  }
  const std::uint32_t next = ids.Assign(first);
  for (CHARACTER_RUN& run : char_runs_) {
    if (run.format.mark_id != 0) run.format.mark_id = ids.Lookup(run.format.mark_id);
  }
  for (CFMarkList* list : {&first_marks_, &second_marks_}) {
    for (std::uint32_t i = 0; i < list->Count(); ++i) list->SetIdAt(i, ids.Lookup(list->IdAt(i)));
  }
  return next;
}

std::uint32_t CFTextStore::RenumberFittingMarks() {
  const std::uint32_t next = RenumberMarks(1);
  const std::uint32_t count = next - 1;  // ids 1..count
  if (count <= kMostMarkIds) return next;

  // The kind of each mark, from its entries or else its runs.
  std::vector<std::uint8_t> kind_of(std::size_t{count} + 1, 0);
  for (const CHARACTER_RUN& run : char_runs_) {
    if (run.format.mark_id != 0) kind_of[run.format.mark_id] = run.format.mark_kind;
  }
  for (const CFMarkList* list : {&first_marks_, &second_marks_}) {
    for (std::uint32_t i = 0; i < list->Count(); ++i) kind_of[list->IdAt(i)] = list->EntryAt(i).Kind();
  }
  std::vector<bool> dropped(std::size_t{count} + 1, false);
  std::uint32_t excess = count - kMostMarkIds;
  constexpr int kOthers = -1;
  for (const int kind : {int{kMarkBookmark}, int{kMarkLocalLink}, int{kMarkHyperlink}, kOthers}) {
    for (std::uint32_t id = count; id >= 1 && excess > 0; --id) {
      const bool of_kind = kind == kOthers || kind_of[id] == kind;
      if (!of_kind || dropped[id]) continue;
      dropped[id] = true;
      --excess;
    }
  }

  // The runs of dropped marks lose them; neighbours that then agree become
  // one run, and an empty run that carried nothing else goes.
  std::vector<CHARACTER_RUN>& runs = char_runs_;
  std::size_t kept = 0;
  bool changed_before = false;  // the last run kept lost its mark, or took in one that did
  for (std::size_t i = 0; i < runs.size(); ++i) {
    CHARACTER_RUN run = runs[i];
    const bool unmarked = run.format.mark_id != 0 && dropped[run.format.mark_id];
    if (unmarked) {
      run.format.mark_id = 0;
      run.format.mark_sub_kind = 0;
      run.format.mark_kind = 0;
    }
    if (kept > 0 && (unmarked || changed_before) && runs[kept - 1].format == run.format) {
      runs[kept - 1].length += run.length;
      changed_before = true;
      continue;
    }
    changed_before = unmarked;
    if (unmarked && run.length == 0 && runs.size() > 1) {
      // Nothing to keep; a run after it starts where it did.
      continue;
    }
    runs[kept++] = run;
  }
  if (kept == 0 && !runs.empty()) kept = 1;  // the story's only run stays, even when empty
  runs.resize(kept);
  RemoveUnusedEntries(&char_runs_, &char_formats_, nullptr);
  for (CFMarkList* list : {&first_marks_, &second_marks_}) {
    list->RemoveUnless([&](std::uint32_t id) { return id > count || !dropped[id]; });
  }
  return RenumberMarks(1);
}

void CFTextStore::SplitMarks(CFTextStore* piece) {
  const std::vector<std::uint32_t> in_piece = MarkIdsOfRuns(piece->char_runs_);
  const std::vector<std::uint32_t> in_rest = MarkIdsOfRuns(char_runs_);
  CFMarkList* const lists[2][2] = {{&first_marks_, &piece->first_marks_}, {&second_marks_, &piece->second_marks_}};
  for (const auto& pair : lists) {
    CFMarkList& rest = *pair[0];
    CFMarkList& moved = *pair[1];
    moved.Clear();
    for (std::uint32_t i = 0; i < rest.Count(); ++i) {
      if (Holds(in_piece, rest.IdAt(i))) moved.AppendCopy(rest, i);
    }
    rest.RemoveUnless([&](std::uint32_t id) { return !Holds(in_piece, id) || Holds(in_rest, id); });
  }
}
