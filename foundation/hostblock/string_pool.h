// CFStringPool: an interning pool of UTF-16 strings with 1-based ids. Id 0
// stands for the empty string, which is never stored. An ordered index
// (by code unit, a prefix before the longer string) makes a lookup
// logarithmic.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/util/byte_cursor.h"

class CFStringPool {
 public:
  // The id of `s`: that of an equal string when there is one, 0 for an empty
  // string, else `s` is added and gets the next id.
  std::uint32_t Add(std::u16string_view s);
  // Add of `count` units at `chars`; null characters or a count of 0 give 0.
  std::uint32_t AddChars(const char16_t* chars, std::size_t count);

  std::uint32_t Count() const { return static_cast<std::uint32_t>(strings_.size()); }
  // The string of a 1-based id (below or at Count()).
  const std::u16string& String(std::uint32_t id) const { return strings_[id - 1]; }
  const std::vector<std::u16string>& Strings() const { return strings_; }
  // Sum of 2 x length + 2 over the strings: their size in a block.
  std::uint64_t TotalBytes() const { return total_bytes_; }

  // Every string with its terminator, back to back in id order.
  void WriteStrings(CFByteWriter& out) const;

 private:
  std::vector<std::u16string> strings_;
  std::vector<std::uint32_t> index_;  // positions, ordered by their strings
  std::uint64_t total_bytes_ = 0;
};
