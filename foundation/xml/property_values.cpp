/*
 * Converts the text of a theme shade or tint to a number, and a border side's style and size to a
 * width in twips. The functions keep no state. BorderSizeToTwips picks its formula by border type,
 * gives a visible border of size 0 a fixed width, and asks IsLineBorderStyle which unit an art
 * caller's size is in.
 */
#include "foundation/xml/property_values.h"

#include <limits>

#include "foundation/util/number_parsers.h"

namespace {

// Widths stay within an int instead of wrapping.
int ClampedWidth(std::uint64_t twips) {
  return twips > static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                              : static_cast<int>(twips);
}

}  // namespace

int ParseThemeShade(std::u16string_view text) {
  std::uint32_t value;
  return ParseHex(text, &value, 2) ? static_cast<int>(value) : -1;
}

int BorderSizeToTwips(const BORDER_LINE& line, bool art) {
  // The size counts as unsigned, as in the host's own computation.
  const std::uint64_t sz = static_cast<std::uint32_t>(line.size);
  switch (line.type) {
    case BORDER_NIL:
    case BORDER_NONE:
    case -1:
    case BORDER_NOT_GIVEN:
      return 0;
    case BORDER_DOUBLE:
      return sz == 0 ? 30 : ClampedWidth((sz * 40) >> 3);
    case BORDER_THICK:
      return sz == 0 ? 15 : ClampedWidth((sz * 40) >> 3);
    case BORDER_TRIPLE:
      // Adding 4 before the shift rounds to the nearest twip: size 3 gives 184 >> 3 = 23 for 22.5.
      return sz == 0 ? 45 : ClampedWidth((sz * 60 + 4) >> 3);
    default:
      if (sz == 0) return 15;
      // Size 12 is 240 twips for an art border, but 244 >> 3 = 30 for a line style, even with
      // `art` set.
      if (art && !IsLineBorderStyle(line.type)) return ClampedWidth(sz * 20);
      return ClampedWidth((sz * 20 + 4) >> 3);
  }
}

bool IsLineBorderStyle(int type) {
  switch (type) {
    case BORDER_DASH_DOT_STROKED:
    case BORDER_DASH_SMALL_GAP:
    case BORDER_DASHED:
    case BORDER_DOT_DASH:
    case BORDER_DOT_DOT_DASH:
    case BORDER_DOTTED:
    case BORDER_DOUBLE:
    case BORDER_DOUBLE_WAVE:
    case BORDER_INSET:
    case BORDER_OUTSET:
    case BORDER_SINGLE:
    case BORDER_THICK:
    case BORDER_THREE_D_EMBOSS:
    case BORDER_THREE_D_ENGRAVE:
    case BORDER_TRIPLE:
    case BORDER_WAVE:
      return true;
    default:
      // Relies on the thick-and-thin styles being consecutive rows of the border types.
      return type >= BORDER_THICK_THIN_LARGE_GAP && type <= BORDER_THIN_THICK_THIN_SMALL_GAP;
  }
}
