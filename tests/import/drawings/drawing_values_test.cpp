// DrawingML placement values: EMU lengths in twips, and the bases and
// alignments of positions.
#include <gtest/gtest.h>

#include <limits>

#include "import/drawings/drawing_values.h"

namespace {

// Checks the functions that turn DrawingML placement text into numbers: EMU lengths into twips,
// and position and alignment names into small codes. Tables of inputs run through both readings,
// signed and unsigned or horizontal and vertical, because the same text can give different
// answers.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

TEST(DrawingValues, EmuLengthsRoundToTwipsSignedOrUnsigned) {
  struct Case {
    const char16_t* text;
    int is_signed, is_unsigned;
  };
  // A twip is 635 EMU, and the results fit adding 317 before dividing: 317 gives 634 / 635 = 0,
  // and 318 gives 1. Signed, -953 becomes -636 / 635 = -1. Unsigned, -1 is 2^64 - 1, which wraps
  // to 316 and gives 0, while -635 stays below 2^64 and saturates.
  const Case cases[] = {
      {u"914400", 1440, 1440},  // one inch
      {u"635", 1, 1},
      {u"317", 0, 0},
      {u"318", 1, 1},
      // Signed: truncated toward zero. Unsigned: the 64-bit pattern, far
      // beyond the int range, except where the rounding wraps it past zero.
      {u"-635", 0, kMax},
      {u"-953", -1, kMax},
      {u"-1", 0, 0},
      {u"", 0, 0},
      {u"12x", 0, 0},
      {u"9223372036854775807", kMax, kMax},
      {u"-9223372036854775808", kMin, kMax},
      {u"99999999999999999999", kMax, 0},  // beyond 64 bits: saturated, or -1 unsaturated
      {u"18446744073709551000", kMax, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignedEmuToTwips(c.text), c.is_signed) << static_cast<int>(c.text[0]);
    EXPECT_EQ(UnsignedEmuToTwips(c.text), c.is_unsigned) << static_cast<int>(c.text[0]);
  }
}

TEST(DrawingValues, PositionBasesAndAlignmentsByName) {
  struct Base {
    const char16_t* name;
    int h_relative, h_align, v_relative, v_align;
  };
  // A margin named for a side gives base 0 and that side's alignment code. A name foreign to the
  // axis falls back to the page, 1 and 0, as an unknown one does.
  const Base bases[] = {
      {u"character", 3, 0, 1, 0}, {u"column", 2, 0, 1, 0},        {u"insideMargin", 0, 4, 0, 4},
      {u"leftMargin", 0, 1, 1, 0}, {u"margin", 0, 0, 0, 0},       {u"outsideMargin", 0, 5, 0, 5},
      {u"page", 1, 0, 1, 0},       {u"rightMargin", 0, 3, 1, 0},  {u"bottomMargin", 1, 0, 0, 3},
      {u"line", 1, 0, 3, 0},       {u"paragraph", 1, 0, 2, 0},    {u"topMargin", 1, 0, 0, 1},
      {u"Page", 1, 0, 1, 0},       {u"", 1, 0, 1, 0},
  };
  for (const Base& b : bases) {
    const POSITION_BASE h = HorizontalPositionBase(b.name);
    const POSITION_BASE v = VerticalPositionBase(b.name);
    EXPECT_EQ(h.relative_to, b.h_relative) << static_cast<int>(b.name[0]);
    EXPECT_EQ(h.alignment, b.h_align) << static_cast<int>(b.name[0]);
    EXPECT_EQ(v.relative_to, b.v_relative) << static_cast<int>(b.name[0]);
    EXPECT_EQ(v.alignment, b.v_align) << static_cast<int>(b.name[0]);
  }

  struct Alignment {
    const char16_t* text;
    int horizontal, vertical;
  };
  // -1 means no alignment on that axis; "Center" shows that case counts.
  const Alignment alignments[] = {
      {u"left", 1, -1},   {u"top", -1, 1},      {u"center", 2, 2},  {u"right", 3, -1}, {u"bottom", -1, 3},
      {u"inside", 4, 4},  {u"outside", 5, 5},   {u"Center", -1, -1}, {u"", -1, -1},
  };
  for (const Alignment& a : alignments) {
    EXPECT_EQ(HorizontalAlignment(a.text), a.horizontal) << static_cast<int>(a.text[0]);
    EXPECT_EQ(VerticalAlignment(a.text), a.vertical) << static_cast<int>(a.text[0]);
  }
}

}  // namespace
