// DrawingML placement values.
#include "import/drawings/drawing_values.h"

#include <algorithm>
#include <limits>

#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/vocabulary_types.h"

namespace {

// Turns the text of drawing markup into the integers a shape record holds. Lengths are parsed to
// 64 bits, rounded by adding 317 before the division by 635, and narrowed to 32 bits only once
// limited. Position names are looked up in a table per axis, so a name listed only for the other
// axis counts as unknown. HandleAnchorChild stores the base first, and EndPositionAlign may then
// replace its alignment.
constexpr std::uint64_t kHalfTwip = kEmuPerTwip / 2;

// Relative-to codes of a shape.
constexpr int kRelativeMargin = 0;
constexpr int kRelativePage = 1;
constexpr int kRelativeText = 2;  // column horizontally, paragraph vertically
constexpr int kRelativeInline = 3;  // character horizontally, line vertically

// Alignment codes; 0 is alignment by offset.
constexpr int kAlignByOffset = 0;
constexpr int kAlignStart = 1;  // left or top
constexpr int kAlignCenter = 2;
constexpr int kAlignEnd = 3;  // right or bottom
constexpr int kAlignInside = 4;
constexpr int kAlignOutside = 5;

// Each table in code-unit order; the value holds relative-to << 8 | alignment.
constexpr std::uint32_t Base(int relative_to, int alignment) {
  return static_cast<std::uint32_t>(relative_to) << 8 | static_cast<std::uint32_t>(alignment);
}

// A name for one side's margin is the margin base with a preset alignment: "rightMargin" packs to
// 0x003, "column" to 0x200. An offset read later leaves that preset in place.
constexpr NAMED_VALUE kHorizontalBases[] = {
    {u"character", Base(kRelativeInline, kAlignByOffset)},
    {u"column", Base(kRelativeText, kAlignByOffset)},
    {u"insideMargin", Base(kRelativeMargin, kAlignInside)},
    {u"leftMargin", Base(kRelativeMargin, kAlignStart)},
    {u"margin", Base(kRelativeMargin, kAlignByOffset)},
    {u"outsideMargin", Base(kRelativeMargin, kAlignOutside)},
    {u"page", Base(kRelativePage, kAlignByOffset)},
    {u"rightMargin", Base(kRelativeMargin, kAlignEnd)},
};

// "line" shares code 3 with "character"; FinishShape tests both axes for 3 when it decides whether
// a shape at offset 0, 0 is in line.
constexpr NAMED_VALUE kVerticalBases[] = {
    {u"bottomMargin", Base(kRelativeMargin, kAlignEnd)},
    {u"insideMargin", Base(kRelativeMargin, kAlignInside)},
    {u"line", Base(kRelativeInline, kAlignByOffset)},
    {u"margin", Base(kRelativeMargin, kAlignByOffset)},
    {u"outsideMargin", Base(kRelativeMargin, kAlignOutside)},
    {u"page", Base(kRelativePage, kAlignByOffset)},
    {u"paragraph", Base(kRelativeText, kAlignByOffset)},
    {u"topMargin", Base(kRelativeMargin, kAlignStart)},
};

constexpr NAMED_VALUE kHorizontalAlignments[] = {
    {u"center", kAlignCenter}, {u"inside", kAlignInside}, {u"left", kAlignStart},
    {u"outside", kAlignOutside}, {u"right", kAlignEnd},
};

constexpr NAMED_VALUE kVerticalAlignments[] = {
    {u"bottom", kAlignEnd}, {u"center", kAlignCenter}, {u"inside", kAlignInside},
    {u"outside", kAlignOutside}, {u"top", kAlignStart},
};

template <int N>
POSITION_BASE FindBase(std::u16string_view relative_from, const NAMED_VALUE (&table)[N]) {
  const int row = FindNamedValueRow(relative_from, table);
  if (row < 0) return {kRelativePage, kAlignByOffset};
  const std::uint32_t value = table[row].value;
  // Undoes Base: 0x200 gives relative-to 2, alignment 0.
  return {static_cast<int>(value >> 8), static_cast<int>(value & 0xFF)};
}

template <int N>
int FindAlignment(std::u16string_view text, const NAMED_VALUE (&table)[N]) {
  const int row = FindNamedValueRow(text, table);
  // Unknown text cannot give 0, which is the code for alignment by offset; on -1 EndPositionAlign
  // keeps the alignment that came with the base.
  return row < 0 ? -1 : static_cast<int>(table[row].value);
}

}  // namespace

std::int32_t UnsignedEmuToTwips(std::u16string_view text) {
  const auto emu = static_cast<std::uint64_t>(ParseInt64(text, false));
  // 317 EMU gives 634 / 635 = 0, and 318 gives 635 / 635 = 1.
  const std::uint64_t twips = (emu + kHalfTwip) / static_cast<std::uint64_t>(kEmuPerTwip);
  return static_cast<std::int32_t>(std::min<std::uint64_t>(twips, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t SignedEmuToTwips(std::u16string_view text) {
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(kHalfTwip);
  // Capping the top end keeps the addition of 317 below from overflowing; the bottom end needs no
  // cap, since a positive number is added.
  const std::int64_t emu = std::min(ParseInt64(text, true), kLimit);
  const std::int64_t twips = (emu + static_cast<std::int64_t>(kHalfTwip)) / kEmuPerTwip;
  // A 64-bit value divided by 635 can still exceed 32 bits, so the limits are applied before the
  // cast.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(twips, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

POSITION_BASE HorizontalPositionBase(std::u16string_view relative_from) {
  return FindBase(relative_from, kHorizontalBases);
}

POSITION_BASE VerticalPositionBase(std::u16string_view relative_from) { return FindBase(relative_from, kVerticalBases); }

int HorizontalAlignment(std::u16string_view text) { return FindAlignment(text, kHorizontalAlignments); }

int VerticalAlignment(std::u16string_view text) { return FindAlignment(text, kVerticalAlignments); }
