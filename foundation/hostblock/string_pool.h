// CFStringPool: an interning pool of UTF-16 strings with 1-based ids. Id 0
// stands for the empty string, which is never stored. A hash index makes a
// lookup, and the addition of a new string, take constant time however
// many strings the pool holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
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
  // Hashes a string and a view of one alike, so that a view is looked up
  // without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
  };

  std::vector<std::u16string> strings_;
  std::unordered_map<std::u16string, std::uint32_t, Hash, std::equal_to<>> ids_;  // string -> id
  std::uint64_t total_bytes_ = 0;
};
