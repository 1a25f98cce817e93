// Small operations that the DrawingML and VML readers share: flag bits,
// saturating sums of lengths and checked access to the shape list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "foundation/entry/error.h"
#include "import/drawings/shape_records.h"

namespace drawing {

// The object character that stands for an in-line picture in the text.
inline constexpr char16_t kObjectCode = 1;

inline void SetFlag(std::uint32_t* flags, std::uint32_t bit, bool on) {
  if (on) {
    *flags |= bit;
  } else {
    *flags &= ~bit;
  }
}

inline int Saturate(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline int SaturatedSum(int a, int b) { return Saturate(std::int64_t{a} + b); }

// A length for a 16-bit field of the host's records: 0 to 65535, never
// wrapped and never negative.
inline std::uint16_t SaturateU16(std::int64_t value) {
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}

// The shape of a 1-based index; the handlers run only while it exists.
inline SHAPE_RECORD& ShapeAt(std::vector<SHAPE_RECORD>& shapes, int index) {
  if (index <= 0 || static_cast<std::size_t>(index) > shapes.size()) ThrowFilterError(FILTER_INTERNAL);
  return shapes[static_cast<std::size_t>(index) - 1];
}

inline int CountAsIndex(std::size_t count) {
  if (count > static_cast<std::size_t>(std::numeric_limits<int>::max())) ThrowFilterError(FILTER_INTERNAL);
  return static_cast<int>(count);
}

}  // namespace drawing
