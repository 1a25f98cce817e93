// CFMarkList: one of a text store's two lists of marks, the MARK_ENTRY
// records (14 bytes and their data) back to back in a byte buffer, in the
// order in which they were added, and their count.
//
// This holds what the store and its block writer need now: adding an entry,
// removing the entries of an id, and reading the entries. Copying, sorting
// against the runs and handing lists over between stories are still to come
// with the marks of fields, hyperlinks and bookmarks.
#pragma once

#include <cstdint>

#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/record_list.h"
#include "foundation/util/byte_buffer.h"

// What CFMarkList::Add writes: the entry gets `data_length` data bytes, the
// first `copy_bytes` of them (0: all) from `data`, the rest zero, so that a
// name can be copied without its terminator and still end with a NUL.
struct MARK_DESCRIPTOR {
  std::int32_t id = 0;
  std::int32_t kind = 0;
  std::int32_t value = 0;
  std::uint32_t data_length = 0;
  std::uint32_t copy_bytes = 0;
  const void* data = nullptr;
};

class CFMarkList {
 public:
  std::uint32_t Count() const { return count_; }
  std::uint32_t Bytes() const { return buffer_.Size(); }
  const std::uint8_t* Data() const { return buffer_.Data(); }
  const CFByteBuffer& Buffer() const { return buffer_; }
  HostRecordList<MARK_ENTRY> Entries() const { return HostRecordList<MARK_ENTRY>(buffer_.Data(), count_, Bytes()); }

  // Adds an entry unless one with the descriptor's id (compared as 16 bits)
  // is there already; returns the entry with that id. CFError 9 when the
  // list would outgrow 32-bit sizes or the descriptor's bytes to copy exceed
  // its data length.
  MARK_ENTRY<std::uint8_t> Add(const MARK_DESCRIPTOR& mark);
  // The entry with the id, null when there is none.
  MARK_ENTRY<const std::uint8_t> Find(std::uint16_t id) const;
  // Removes every entry with the id; true when one was removed.
  bool RemoveId(std::uint16_t id);
  // Empties the list (count 0).
  void Clear();

 private:
  // Offset of the first entry with the id, -1 none.
  std::int64_t OffsetOf(std::uint16_t id) const;
  std::uint8_t* WritableData();

  CFByteBuffer buffer_;
  std::uint32_t count_ = 0;
};
