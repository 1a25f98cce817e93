// CFInternPool: a pool of fixed-size host records (HostBytes) in which equal
// records, compared byte for byte, share one 1-based index.
//
// Beside the vector of records the pool keeps a hash index (open addressing
// over the records' hashes), so that finding a record costs one hash and,
// nearly always, one comparison, whatever the size of the pool. Removing
// records rebuilds the index; that happens only when runs are merged or
// removed, never on the path that adds text.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/entry/error.h"

namespace internpool {

// A 64-bit hash of the record's bytes, taken eight bytes at a time.
inline std::uint64_t HashBytes(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes + i, size - i);
  h = (h ^ tail) * kMultiplier;
  return h ^ (h >> 29);
}

}  // namespace internpool

template <class Record>
class CFInternPool {
 public:
  std::uint32_t Size() const { return static_cast<std::uint32_t>(records_.size()); }
  bool Empty() const { return records_.empty(); }
  const std::vector<Record>& Records() const { return records_; }
  // The record at 0-based `position` (< Size()); records change only
  // through the pool, so that the index stays true.
  const Record& operator[](std::size_t position) const { return records_[position]; }

  // The record of a 1-based index; CFError 9 outside the pool.
  const Record& At(std::uint32_t index) const {
    if (index == 0 || index > records_.size()) ThrowFilterError(FILTER_INTERNAL);
    return records_[index - 1];
  }

  // The 1-based index of the record equal to `record`, 0 when there is none.
  std::uint32_t Find(const Record& record) const {
    if (slots_.empty()) return 0;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = Hash(record) & mask;; at = (at + 1) & mask) {
      const std::uint32_t index = slots_[at];
      if (index == 0) return 0;
      if (records_[index - 1] == record) return index;
    }
  }

  // The index of an equal record; otherwise `record` is appended and its
  // new index returned.
  std::uint32_t FindOrAdd(const Record& record) {
    if (const std::uint32_t found = Find(record)) return found;
    if (records_.size() >= 0xFFFFFFFEu) ThrowFilterError(FILTER_INTERNAL);
    records_.push_back(record);
    const auto index = static_cast<std::uint32_t>(records_.size());
    if (2 * records_.size() > slots_.size()) {
      Rehash(2 * records_.size());
    } else {
      Insert(index);
    }
    return index;
  }

  void Reserve(std::size_t count) {
    records_.reserve(count);
    if (slots_.size() < 2 * count) Rehash(2 * count);
  }

  void Clear() {
    records_.clear();
    std::fill(slots_.begin(), slots_.end(), 0u);
  }

  // Keeps the records for which `keep(index)` holds (1-based, in pool order)
  // and removes the others; the kept records are renumbered 1, 2, ... in
  // pool order.
  template <class Keep>
  void RemoveUnless(Keep keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (keep(static_cast<std::uint32_t>(i + 1))) {
        if (out != i) records_[out] = records_[i];
        ++out;
      }
    }
    records_.resize(out);
    Rehash(slots_.size() / 2);
  }

 private:
  static std::size_t Hash(const Record& record) {
    return static_cast<std::size_t>(internpool::HashBytes(record.RecordBytes(), Record::kSize));
  }

  void Insert(std::uint32_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = Hash(records_[index - 1]) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = index;
  }

  // A table of at least 2 x `records` slots (a power of two, at least 16)
  // holding every record.
  void Rehash(std::size_t records) {
    std::size_t size = 16;
    while (size < 2 * records || size < 2 * records_.size()) size *= 2;
    slots_.assign(size, 0u);
    for (std::size_t i = 0; i < records_.size(); ++i) Insert(static_cast<std::uint32_t>(i + 1));
  }

  std::vector<Record> records_;
  std::vector<std::uint32_t> slots_;  // 1-based record indexes, 0 free; at most half in use
};
