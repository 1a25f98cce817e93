// Binary search over constant tables of NUL-terminated UTF-16 names sorted by
// code unit. Every function gives the row found, or -1. Keys are counted
// (std::u16string_view): a row matches when its units equal the key's and it
// ends there; a row that is longer than the key but equal over the key's
// length sorts after it. Nothing allocates.
#pragma once

#include <cstddef>
#include <string_view>

// `table` holds `count` name pointers.
int FindSortedString(std::u16string_view key, const char16_t* const* table, int count);
inline int FindSortedStringN(const char16_t* key, std::size_t length, const char16_t* const* table, int count) {
  return FindSortedString(std::u16string_view(key, length), table, count);
}

// `count` rows of `stride` bytes from `first_row`, each beginning with its
// name pointer (NAMED_VALUE tables, namespace rows).
int FindSortedRow(std::u16string_view key, const void* first_row, std::size_t stride, int count);
inline int FindSortedRowN(const char16_t* key, std::size_t length, const void* first_row, std::size_t stride,
                          int count) {
  return FindSortedRow(std::u16string_view(key, length), first_row, stride, count);
}

// `order` lists `count` rows of `table` in ascending order of their names;
// the result is the table row (not the position in `order`).
int FindSortedStringByIndex(std::u16string_view key, const char16_t* const* table, const int* order, int count);

// Two units that differ are compared after folding A-Z to a-z; no other
// character folds. The table must be in ascending order under that folding
// too for every row to be found.
int FindSortedStringNoCase(std::u16string_view key, const char16_t* const* table, int count);
int FindSortedRowNoCase(std::u16string_view key, const void* first_row, std::size_t stride, int count);

// The folded search over a table that is not in folded order: `order` lists
// `count` rows in ascending order of their folded names; the result is the
// table row.
int FindSortedRowNoCaseByIndex(std::u16string_view key, const void* first_row, std::size_t stride, const int* order,
                               int count);
