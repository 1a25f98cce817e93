// Binary search over sorted name tables.
#include "foundation/util/sorted_search.h"

#include <cstring>

namespace {

constexpr char16_t FoldAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Negative when `row` sorts before `key`, 0 when they are equal, positive
// when it sorts after. The row's terminator ends it, also against a key that
// holds a NUL unit (such a key is longer, so the row sorts before it).
template <bool kFoldCase>
int CompareRowWithKey(const char16_t* row, std::u16string_view key) {
  const std::size_t length = key.size();
  for (std::size_t i = 0; i < length; ++i) {
    char16_t r = row[i];
    char16_t k = key[i];
    if (r != k) {
      if constexpr (kFoldCase) {
        r = FoldAsciiUpper(r);
        k = FoldAsciiUpper(k);
      }
      if (r != k) return r < k ? -1 : 1;
    }
    if (r == 0) return -1;
  }
  return row[length] == 0 ? 0 : 1;
}

// lo and hi bound the rows still possible; `name_at(i)` gives the name at
// position i. Returns the position found or -1.
template <bool kFoldCase, class NameAt>
int BinarySearch(std::u16string_view key, int count, NameAt name_at) {
  int lo = -1;
  int hi = count;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    const int c = CompareRowWithKey<kFoldCase>(name_at(mid), key);
    if (c == 0) return mid;
    if (c < 0) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return -1;
}

const char16_t* NameOfRow(const void* first_row, std::size_t stride, int i) {
  const char16_t* name;
  std::memcpy(&name, static_cast<const unsigned char*>(first_row) + static_cast<std::size_t>(i) * stride,
              sizeof name);
  return name;
}

}  // namespace

int FindSortedString(std::u16string_view key, const char16_t* const* table, int count) {
  return BinarySearch<false>(key, count, [table](int i) { return table[i]; });
}

int FindSortedRow(std::u16string_view key, const void* first_row, std::size_t stride, int count) {
  return BinarySearch<false>(key, count, [=](int i) { return NameOfRow(first_row, stride, i); });
}

int FindSortedStringByIndex(std::u16string_view key, const char16_t* const* table, const int* order, int count) {
  const int at = BinarySearch<false>(key, count, [=](int i) { return table[order[i]]; });
  return at < 0 ? -1 : order[at];
}

int FindSortedStringNoCase(std::u16string_view key, const char16_t* const* table, int count) {
  return BinarySearch<true>(key, count, [table](int i) { return table[i]; });
}

int FindSortedRowNoCase(std::u16string_view key, const void* first_row, std::size_t stride, int count) {
  return BinarySearch<true>(key, count, [=](int i) { return NameOfRow(first_row, stride, i); });
}

int FindSortedRowNoCaseByIndex(std::u16string_view key, const void* first_row, std::size_t stride, const int* order,
                               int count) {
  const int at = BinarySearch<true>(key, count, [=](int i) { return NameOfRow(first_row, stride, order[i]); });
  return at < 0 ? -1 : order[at];
}
