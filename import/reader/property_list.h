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

#include "foundation/xml/property_values.h"

using PROPERTY_LIST = std::vector<std::int32_t>;

inline constexpr std::int32_t kPropertyListEnd = -1;

// Reads a stored list from its start, never past its end, whatever the list
// holds: a group without its end marker, or a code without its value, simply
// meets the end of the list. Every read consumes at least one entry or
// reports the end, so a walk over a list takes at most its length in steps.
class CFPropertyListReader {
 public:
  explicit CFPropertyListReader(const PROPERTY_LIST& list) : at_(list.data()), end_(list.data() + list.size()) {}

  // The next entry; false at the end of the list.
  bool Next(std::int32_t* out) {
    if (at_ == end_) return false;
    *out = *at_++;
    return true;
  }
  // The next {attribute code, value} of a group; false at the group's end
  // marker and at the end of the list (then Next is false too).
  bool NextPair(std::int32_t* code, std::int32_t* value) {
    return Next(code) && *code != kPropertyListEnd && Next(value);
  }

 private:
  const std::int32_t* at_;
  const std::int32_t* end_;
};

// Replays the pairs of a w:shd group into `out`, which first becomes the
// default shading (pattern nil, automatic colours, no theme colours): a
// pattern outside the table becomes SHADING_UNKNOWN, a theme colour outside
// its table THEME_NONE. False when a code the group may not hold ended the
// replay.
bool ReplayShadingGroup(CFPropertyListReader& in, SHADING_PROPS* out);
// Replays the pairs of one border side into `out`, which first becomes
// {none, 0, 0, automatic, no theme colour}: a type outside the border table
// becomes BORDER_NONE, a theme colour outside its table THEME_NONE. False
// when a code the group may not hold ended the replay.
bool ReplayBorderSide(CFPropertyListReader& in, BORDER_LINE* out);
