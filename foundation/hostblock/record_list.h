// Lists of variable-size host records laid back to back (object records,
// tables, mark entries): walking them while reading, and iterating over a
// list that has been walked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "foundation/util/byte_cursor.h"

// Passes `count` records of the type Record at the reader's position and
// returns their bytes. Each record's fixed part must be there before its
// size is read, then all of it: CFError 9 otherwise, the reader standing at
// the start of the record that does not fit.
template <template <class> class Record>
std::uint64_t WalkRecords(CFByteReader& in, std::uint64_t count) {
  const std::size_t start = in.Offset();
  for (std::uint64_t i = 0; i < count; ++i) {
    in.Require(Record<const std::uint8_t>::kSize);
    in.Skip(Record<const std::uint8_t>(in.Here()).RecordSize());
  }
  return in.Offset() - start;
}

// A walked list: `count` records from `first`, `bytes` bytes in all.
template <template <class> class Record>
class HostRecordList {
 public:
  using value_type = Record<const std::uint8_t>;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Record<const std::uint8_t>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    iterator() = default;
    iterator(const std::uint8_t* at, std::uint32_t left) : at_(at), left_(left) {}
    value_type operator*() const { return value_type(at_); }
    iterator& operator++() {
      at_ += static_cast<std::size_t>(value_type(at_).RecordSize());
      --left_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return left_ == other.left_; }

   private:
    const std::uint8_t* at_ = nullptr;
    std::uint32_t left_ = 0;
  };

  HostRecordList() = default;
  HostRecordList(const std::uint8_t* first, std::uint32_t count, std::uint32_t bytes)
      : first_(first), count_(first ? count : 0), bytes_(first ? bytes : 0) {}

  std::uint32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const std::uint8_t* data() const { return first_; }
  std::uint32_t bytes() const { return bytes_; }
  iterator begin() const { return iterator(first_, count_); }
  iterator end() const { return iterator(nullptr, 0); }

 private:
  const std::uint8_t* first_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t bytes_ = 0;
};
