// A stored property list: properties of a style, a table-style condition or
// a numbering level, recorded as a flat sequence of element and attribute
// codes and values and replayed wherever they apply.
//
// A simple property is {element code, value}; a group {element code,
// {attribute code, value}..., -1}; a side group holds one group per side and
// ends with -1. Codes are rows of the element and attribute tables.
#pragma once

#include <cstdint>
#include <vector>

using PROPERTY_LIST = std::vector<std::int32_t>;

inline constexpr std::int32_t kPropertyListEnd = -1;
