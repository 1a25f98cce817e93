// CFMarkList: one of a text store's two lists of marks, the MARK_ENTRY
// records (14 bytes and their data) back to back in a byte buffer, in the
// order in which they were added, and their count.
//
// Ids are 32-bit inside the import: the list keeps each entry's whole id
// beside its bytes, whose 16-bit id field holds only the low bits until the
// block writer writes the entries (WriteEntries), which fails for an id that
// does not fit. Every comparison uses the whole id.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/record_list.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/util/byte_cursor.h"
#include "import/textstore/character_run.h"

// What CFMarkList::Add writes: the entry gets `data_length` data bytes, the
// first `copy_bytes` of them (0: all) from `data`, the rest zero, so that a
// name can be copied without its terminator and still end with a NUL.
struct MARK_DESCRIPTOR {
  std::uint32_t id = 0;
  std::int32_t kind = 0;
  std::int32_t value = 0;
  std::uint32_t data_length = 0;
  std::uint32_t copy_bytes = 0;
  const void* data = nullptr;
};

// The distinct mark ids (not 0) that the runs carry, sorted.
std::vector<std::uint32_t> MarkIdsOfRuns(std::span<const CHARACTER_RUN> runs);

class CFMarkList {
 public:
  std::uint32_t Count() const { return static_cast<std::uint32_t>(entries_.size()); }
  std::uint32_t Bytes() const { return buffer_.Size(); }
  // The entries' bytes (ids cut to their low 16 bits).
  HostRecordList<MARK_ENTRY> Entries() const { return HostRecordList<MARK_ENTRY>(buffer_.Data(), Count(), Bytes()); }
  // The whole id and the bytes of the entry at `index` (0-based, below Count).
  std::uint32_t IdAt(std::uint32_t index) const { return entries_[index].id; }
  MARK_ENTRY<const std::uint8_t> EntryAt(std::uint32_t index) const {
    return MARK_ENTRY(buffer_.Data() + entries_[index].offset);
  }

  // Adds an entry unless one with the descriptor's id is there already;
  // returns the entry with that id. CFError 9 when the list would outgrow
  // 32-bit sizes or the descriptor's bytes to copy exceed its data length.
  MARK_ENTRY<std::uint8_t> Add(const MARK_DESCRIPTOR& mark);
  // The entry with the id, null when there is none.
  MARK_ENTRY<const std::uint8_t> Find(std::uint32_t id) const;
  bool Contains(std::uint32_t id) const { return IndexOf(id) >= 0; }
  // Removes every entry with the id; true when one was removed.
  bool RemoveId(std::uint32_t id);
  // Empties the list (count 0).
  void Clear();

  // Gives the entry at `index` a new id.
  void SetIdAt(std::uint32_t index, std::uint32_t id);
  // Keeps the entries for which keep(id) holds, in their order.
  template <class Keep>
  void RemoveUnless(Keep keep) {
    std::vector<std::uint32_t> kept;
    kept.reserve(entries_.size());
    for (std::uint32_t i = 0; i < Count(); ++i) {
      if (keep(entries_[i].id)) kept.push_back(i);
    }
    if (kept.size() != entries_.size()) Rebuild(kept);
  }
  // Appends a copy of the entry at `index` of `source` (another list).
  void AppendCopy(const CFMarkList& source, std::uint32_t index);

  // The target is emptied, then receives the source's entries with the id,
  // in order; with id 0 it becomes a copy of the whole source. The same list
  // as target and source is reduced to its entries with the id (id 0: left
  // as it is).
  static void CopyById(CFMarkList* target, const CFMarkList& source, std::uint32_t id);
  // Releases this list's entries and takes over those of `source`, which is
  // left empty (a list given as its own source stays as it is).
  void TakeFrom(CFMarkList* source);

  // Puts the entries into the order of the marks' first runs: for each group
  // of runs with a mark id (not 0) that differs from the run before, the
  // entries with that id not yet placed follow those placed so far. Entries
  // whose id no run carries are dropped.
  void SortByRuns(const std::vector<CHARACTER_RUN>& runs);

  // Writes the entries' bytes as a text block holds them. CFError 9 when an
  // id does not fit the entry's 16-bit field.
  void WriteEntries(CFByteWriter& out) const;

 private:
  struct ENTRY_PLACE {
    std::uint32_t id;
    std::uint32_t offset;  // of the entry's bytes in the buffer
  };

  std::int64_t IndexOf(std::uint32_t id) const;
  std::uint32_t SizeAt(std::uint32_t index) const;
  // Replaces the entries by those at `order` (indexes into the current
  // entries), in that order.
  void Rebuild(const std::vector<std::uint32_t>& order);
  // Room for `bytes` more bytes at the end; returns where they begin.
  std::uint8_t* Grow(std::uint32_t bytes);

  CFByteBuffer buffer_;
  std::vector<ENTRY_PLACE> entries_;
  // No entry has a higher id (it may be higher than the highest): ids given
  // by the counter only rise, so adding one needs no search of the list.
  std::uint32_t max_id_ = 0;
};
