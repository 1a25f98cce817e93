// The values of DrawingML placement markup: EMU lengths in twips, and the
// relative-to and alignment codes of wp:positionH / wp:positionV.
#pragma once

#include <cstdint>
#include <string_view>

// EMU per twip (914400 EMU to the inch, 1440 twips to the inch).
inline constexpr std::int64_t kEmuPerTwip = 635;

// A length that cannot be negative (wp:extent, the wrap distances): the
// text read without saturation as a 64-bit pattern, rounded to twips in
// unsigned arithmetic, t = (v + 317) / 635; a result beyond the int range
// stays at INT32_MAX.
std::int32_t UnsignedEmuToTwips(std::u16string_view text);
// A signed length (offsets, effect extents): the text read with saturation,
// (v + 317) / 635 with the quotient truncated toward zero; -635 gives 0,
// -953 gives -1.
std::int32_t SignedEmuToTwips(std::u16string_view text);

// The base of a position: relative-to code and alignment code of
// SHAPE_RECORD.
struct POSITION_BASE {
  int relative_to;
  int alignment;
};

// relativeFrom of wp:positionH and wp:positionV; a value that is not known
// is the page with alignment by offset.
POSITION_BASE HorizontalPositionBase(std::u16string_view relative_from);
POSITION_BASE VerticalPositionBase(std::u16string_view relative_from);

// The alignment code of the text of wp:align, -1 for a text that is not
// known on that axis.
int HorizontalAlignment(std::u16string_view text);
int VerticalAlignment(std::u16string_view text);
