// Ids and row types of the vocabulary tables. Every table is sorted by UTF-16
// code unit and searched by binary search; the row number found is the value
// that the rest of the filter stores, switches on and compares.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/util/sorted_search.h"

using ELEMENT_ID = int;         // row of the element-name table; -1 when not in it
using ATTRIBUTE_ID = int;       // row of the attribute-name table; -1 when not in it
using NAMESPACE_ID = int;       // row of the namespace table; -1 unknown URI, -2 no namespace
using CONTENT_TYPE = int;       // row of the content-type table; -1 none
using RELATIONSHIP_TYPE = int;  // row of the relationship-type table; -1 none

// Namespace id shifted left by 16 bits, or-ed with an element or attribute id.
using ELEMENT_KEY = std::uint32_t;

inline constexpr int kNotInTable = -1;
inline constexpr NAMESPACE_ID kUnknownNamespace = -1;
inline constexpr NAMESPACE_ID kNoNamespace = -2;

constexpr ELEMENT_KEY ElementKey(NAMESPACE_ID ns, int row) {
  return (static_cast<std::uint32_t>(ns) << 16) | static_cast<std::uint32_t>(row);
}

// One row of the namespace table; `prefix` is null for a namespace that the
// XML writer never declares.
struct NAMESPACE_ENTRY {
  const char16_t* uri;
  const char16_t* prefix;
};

// One row of a sorted {name, value} table.
struct NAMED_VALUE {
  const char16_t* name;
  std::uint32_t value;
};

// One row of the character-entity table.
struct CHARACTER_ENTITY {
  const char16_t* name;
  char16_t character;
};

// Row of `key` in a NAMED_VALUE table, -1 when it is not there.
template <int N>
int FindNamedValueRow(std::u16string_view key, const NAMED_VALUE (&table)[N]) {
  return FindSortedRow(key, table, sizeof(NAMED_VALUE), N);
}
