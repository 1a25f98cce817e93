// Compile-time checks of the vocabulary tables: names strictly ascending in
// UTF-16 code-unit order, none of them null.
#pragma once

#include <cstddef>

namespace vocabulary_order {

// Whether `a` sorts before `b` unit by unit (a proper prefix sorts first).
constexpr bool UnitsLess(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return *a < *b;
    if (*a == 0) return false;
  }
}

// The first `count` rows; `name(row)` projects a row onto its name.
template <class Row, class Name>
constexpr bool IsStrictlyAscending(const Row* rows, std::size_t count, Name name) {
  for (std::size_t i = 0; i < count; ++i) {
    if (name(rows[i]) == nullptr) return false;
    if (i > 0 && !UnitsLess(name(rows[i - 1]), name(rows[i]))) return false;
  }
  return true;
}

template <class Row, std::size_t N, class Name>
constexpr bool IsStrictlyAscending(const Row (&rows)[N], Name name) {
  return IsStrictlyAscending(rows, N, name);
}

constexpr const char16_t* Itself(const char16_t* name) { return name; }

template <std::size_t N>
constexpr bool IsStrictlyAscending(const char16_t* const (&names)[N]) {
  return IsStrictlyAscending(names, N, Itself);
}

// Rows that hold their name in a member `name`.
template <class Row, std::size_t N>
constexpr bool IsStrictlyAscendingByName(const Row (&rows)[N]) {
  return IsStrictlyAscending(rows, N, [](const Row& row) { return row.name; });
}

}  // namespace vocabulary_order
