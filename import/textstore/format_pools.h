// The text store's pools as its runs and cells use them: removing entries
// that nothing refers to, and renumbering a pool in the order in which the
// runs first use it (the pools of the pieces of a split story). Internal to
// the text store's sources.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/entry/error.h"
#include "import/textstore/text_store.h"

namespace storepools {

inline std::uint32_t& FormatIndexOf(CHARACTER_RUN& run) { return run.format.index; }
inline std::uint32_t& FormatIndexOf(PARAGRAPH_RUN& run) { return run.format; }
inline std::uint32_t& FormatIndexOf(CELL_ENTRY& cell) { return cell.format; }

// Removes from `pool` the entries that no run refers to; with `candidates`
// (by 1-based index), only those of them. The remaining entries keep their
// order, are numbered from 1 and the runs' indexes follow. CFError 9 when a
// run refers beyond the pool.
template <class Run, class Record>
void RemoveUnusedEntries(std::vector<Run>* runs, CFInternPool<Record>* pool, const std::vector<bool>* candidates) {
  const std::uint32_t size = pool->Size();
  std::vector<std::uint32_t> renumber(static_cast<std::size_t>(size) + 1, 0);
  for (Run& run : *runs) {
    const std::uint32_t index = FormatIndexOf(run);
    if (index > size) ThrowFilterError(FILTER_INTERNAL);
    renumber[index] = 1;
  }
  std::uint32_t next = 0;
  bool removing = false;
  for (std::uint32_t i = 1; i <= size; ++i) {
    const bool keep = renumber[i] != 0 || (candidates && !(*candidates)[i]);
    renumber[i] = keep ? ++next : 0;
    removing = removing || !keep;
  }
  if (!removing) return;
  pool->RemoveUnless([&](std::uint32_t index) { return renumber[index] != 0; });
  for (Run& run : *runs) {
    std::uint32_t& index = FormatIndexOf(run);
    if (index != 0) index = renumber[index];
  }
}

// Drops one entry unless a run refers to it; 0 does nothing.
template <class Run, class Record>
void DropEntry(std::vector<Run>* runs, CFInternPool<Record>* pool, std::uint32_t index) {
  if (index == 0) return;
  if (index > pool->Size()) ThrowFilterError(FILTER_INTERNAL);
  std::vector<bool> candidates(static_cast<std::size_t>(pool->Size()) + 1, false);
  candidates[index] = true;
  RemoveUnusedEntries(runs, pool, &candidates);
}

// Gives `runs` a pool of their own: the entries of `source` that they use,
// numbered 1, 2, ... in the order of their first use; index 0 (none) stays.
// `target` may be `source`. CFError 9 when a run refers beyond the source.
// The pieces of a long story each take their entries from the story's
// pool: a piece with few runs looks its entries up in a map, so that its cost
// follows its runs, not the size of the pool.
template <class Run, class Record>
void TakeEntriesInOrderOfUse(std::vector<Run>* runs, const CFInternPool<Record>& source, CFInternPool<Record>* target) {
  CFInternPool<Record> pool;
  const auto renumber_with = [&](auto& renumber) {
    for (Run& run : *runs) {
      std::uint32_t& index = FormatIndexOf(run);
      if (index == 0) continue;
      if (index > source.Size()) ThrowFilterError(FILTER_INTERNAL);
      std::uint32_t& to = renumber[index];
      if (to == 0) to = pool.FindOrAdd(source.At(index));
      index = to;
    }
  };
  if (source.Size() / 4 > runs->size()) {
    std::unordered_map<std::uint32_t, std::uint32_t> renumber;
    renumber.reserve(runs->size());
    renumber_with(renumber);
  } else {
    std::vector<std::uint32_t> renumber(static_cast<std::size_t>(source.Size()) + 1, 0);
    renumber_with(renumber);
  }
  *target = std::move(pool);
}

}  // namespace storepools
