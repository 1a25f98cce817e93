// A stored property list: properties of a style, a table-style condition or
// a numbering level, recorded as a flat sequence of element and attribute
// codes and values and replayed wherever they apply.
//
// A simple property is {element code, value}; a group {element code,
// {attribute code, value}..., -1}; a side group holds one group per side and
// ends with -1. Codes are rows of the element and attribute tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/xml/property_values.h"

using PROPERTY_LIST = std::vector<std::int32_t>;

inline constexpr std::int32_t kPropertyListEnd = -1;

// What a list holds: the properties of which element, and so which replay
// reads it.
enum class PropertyListKind { kParagraph, kRun, kTable, kRow, kCell };

// Reads a stored list from its start, never past its end, whatever the list
// holds: a group without its end marker, or a code without its value, simply
// meets the end of the list. Every read consumes at least one entry or
// reports the end, so a walk over a list takes at most its length in steps.
class CFPropertyListReader {
 public:
  explicit CFPropertyListReader(const PROPERTY_LIST& list) : at_(list.data()), end_(list.data() + list.size()) {}

  // The next entry; false at the end of the list.
  bool Next(std::int32_t* out) {
    if (at_ == end_) {
      ran_out_ = true;
      return false;
    }
    *out = *at_++;
    return true;
  }
  // The next {attribute code, value} of a group; false at the group's end
  // marker and at the end of the list (then Next is false too).
  bool NextPair(std::int32_t* code, std::int32_t* value) {
    return Next(code) && *code != kPropertyListEnd && Next(value);
  }
  // A count n, then n runs of `width` entries; false (and the reader at the
  // end) when the count is negative or more than the list still holds.
  bool NextRun(std::size_t width, std::span<const std::int32_t>* out) {
    std::int32_t count;
    if (!Next(&count)) return false;
    const auto left = static_cast<std::size_t>(end_ - at_);
    if (count < 0 || static_cast<std::size_t>(count) > left / width) {
      at_ = end_;
      ran_out_ = true;
      return false;
    }
    *out = std::span<const std::int32_t>(at_, static_cast<std::size_t>(count) * width);
    at_ += out->size();
    return true;
  }

  // Where the next read starts.
  const std::int32_t* At() const { return at_; }
  // True once a read has met the end of the list.
  bool RanOut() const { return ran_out_; }

 private:
  const std::int32_t* at_;
  const std::int32_t* end_;
  bool ran_out_ = false;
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

// `list` reduced: a list that every replay of its kind reads to the same
// effect, on any record and in either run mode, alone or followed by more
// entries, in which the properties that later entries override have lost
// their earlier values, so that it states each property once. A list
// replayed at every paragraph, run, row or cell that uses it then costs what
// its distinct properties cost, however often the markup repeats them.
//
// A reduced paragraph list holds its tab stops as one entry {EL_tabs, n, the
// n positions it clears, m, the m stops {position, kind} it sets}, both in
// ascending position order and the stops set at most kMaxTabStops (the
// lowest); its replay merges them into the stops it meets (ApplyTabEdits).
// Where a list stops its replay (a code that the replay does not know), the
// reduced list keeps what comes before and stops at the same code.
PROPERTY_LIST ReducedPropertyList(PropertyListKind kind, const PROPERTY_LIST& list);
