// The readers of formatting attributes (shading, widths, borders, frames) and
// the resolution of theme and shading colours.
#include <limits>

#include "foundation/util/color_values.h"
#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"
#include "foundation/xml/sax_dispatch.h"

namespace {

// The row number serves directly as the index into theme_colors_, so the order of kThemeColorNames
// and the theme table must agree. An unknown name becomes THEME_NONE, which ResolveThemeColor
// answers with kAutoColor.
int ThemeColorIndexOf(std::u16string_view name) {
  const int row = FindValueName(name, kThemeColorNames);
  return row < 0 ? THEME_NONE : row;
}

bool IsThemeColorIndex(int index) { return index >= 0 && index < kThemeColorCount; }

}  // namespace

// A value that does not parse gives -1, the same as an absent attribute, so a malformed shade or
// tint leaves the theme colour unmodified.
int CFSaxDispatch::ReadThemeByte() const { return ParseThemeShade(attributes_.value()); }

// Starts from the defaults, so nothing survives from an earlier use of `out`. Each attribute fills
// a field of its own, which makes their order irrelevant; theme and literal colours are both kept,
// and ResolveShadingColor chooses between them later.
void CFSaxDispatch::ReadShading(SHADING_PROPS* out) {
  *out = SHADING_PROPS{};
  while (NextAttribute()) {
    const std::u16string_view value = attributes_.value();
    switch (attributes_.id()) {
      case AT_color:
        ParseColor(value, &out->color);
        break;
      case AT_fill:
        ParseColor(value, &out->fill);
        break;
      case AT_val:
        out->pattern = FindValueName(value, kShadingPatterns);
        break;
      case AT_themeColor:
        out->color_theme.index = ThemeColorIndexOf(value);
        break;
      case AT_themeFill:
        out->fill_theme.index = ThemeColorIndexOf(value);
        break;
      case AT_themeShade:
        out->color_theme.shade = ReadThemeByte();
        break;
      case AT_themeTint:
        out->color_theme.tint = ReadThemeByte();
        break;
      case AT_themeFillShade:
        out->fill_theme.shade = ReadThemeByte();
        break;
      case AT_themeFillTint:
        out->fill_theme.tint = ReadThemeByte();
        break;
      default:
        break;
    }
  }
}

// Here the order of attributes matters: an unknown type resets the whole record, but a `w` after
// it is still stored. With w=500 first the result is 0, with w=500 last it is 500, both with the
// default type.
void CFSaxDispatch::ReadWidth(WIDTH_VALUE* out) {
  *out = WIDTH_VALUE{};
  while (NextAttribute()) {
    switch (attributes_.id()) {
      case AT_type: {
        const int type = FindValueName(attributes_.value(), kWidthTypes);
        if (type < 0) {
          *out = WIDTH_VALUE{};  // also forgets a `w` read before
        } else {
          out->type = type;
        }
        break;
      }
      case AT_w:
        out->value = ParseInt(attributes_.value(), true);
        break;
      default:
        break;
    }
  }
}

void CFSaxDispatch::ReadBorder(BORDER_LINE* out) {
  *out = BORDER_LINE{};
  while (NextAttribute()) {
    const std::u16string_view value = attributes_.value();
    switch (attributes_.id()) {
      case AT_val: {
        const int type = FindValueName(value, kBorderTypes);
        // An unknown style counts as no border, so BorderSizeToTwips gives it width 0 whatever
        // size was read.
        out->type = type < 0 ? BORDER_NONE : type;
        break;
      }
      case AT_sz:
        out->size = ParseInt(value, true);
        break;
      case AT_space: {
        // Points to twips, within an int.
        const std::int64_t twips = std::int64_t{ParseInt(value, true)} * 20;
        // The product is formed in 64 bits because it can exceed an int: 4 points give 80 twips,
        // while 200000000 points give 4000000000 and are held at the int maximum.
        out->space = twips > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                     : twips < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                                : static_cast<int>(twips);
        break;
      }
      case AT_color:
        ParseColor(value, &out->color);
        break;
      case AT_themeColor:
        out->theme.index = ThemeColorIndexOf(value);
        break;
      case AT_themeShade:
        out->theme.shade = ReadThemeByte();
        break;
      case AT_themeTint:
        out->theme.tint = ReadThemeByte();
        break;
      default:
        break;
    }
  }
}

// The frame flag is set even when the element has no attributes, and the other bits of `flags` are
// kept. An alignment of -1 means that none was given.
void CFSaxDispatch::ReadFrameHorizontal(int* anchor, int* x, int* alignment, std::uint32_t* flags) {
  *flags |= kParagraphFrameFlag;
  *anchor = FRAME_ANCHOR_PAGE;
  *x = 0;
  *alignment = -1;
  while (NextAttribute()) {
    switch (attributes_.id()) {
      case AT_hAnchor:
        *anchor = FindValueName(attributes_.value(), kFrameAnchors);
        break;
      case AT_x:
        *x = ParseInt(attributes_.value(), true);
        break;
      case AT_xAlign:
        *alignment = FindValueName(attributes_.value(), kFrameAlignments);
        break;
      default:
        break;
    }
  }
}

void CFSaxDispatch::SetThemeColor(int index, const THEME_COLOR_ENTRY& entry) {
  if (!IsThemeColorIndex(index)) return;
  theme_colors_[index] = entry;
  // Drops the colour resolved from the old entry; otherwise ResolveThemeColor would go on
  // returning it for the same shade and tint.
  theme_color_cache_[index] = THEME_COLOR_CACHE{};
}

// Returns kAutoColor when the reference names no usable theme colour, which callers take as the
// sign to fall back to the literal colour. Each theme index caches one result, that of the last
// shade and tint asked for, so alternating between two tints of one colour recomputes every time.
COLORREF CFSaxDispatch::ResolveThemeColor(const THEME_COLOR_REF& ref) {
  if (ref.index == THEME_NONE || !IsThemeColorIndex(ref.index)) return kAutoColor;
  THEME_COLOR_CACHE& cache = theme_color_cache_[ref.index];
  if (cache.shade == ref.shade && cache.tint == ref.tint) return cache.color;

  const THEME_COLOR_ENTRY& entry = theme_colors_[ref.index];
  COLORREF result;
  if (entry.color == kAutoColor) {
    result = kAutoColor;
  } else if (ref.shade == -1 && ref.tint == -1) {
    // Without a shade or tint the stored colour is returned as it is, with no conversion through
    // hue, saturation and luminance that could round it.
    result = entry.color;
  } else {
    double luminance = entry.luminance;
    if (ref.tint != -1) {  // a tint wins over a shade
      const double tint = ref.tint / 255.0;
      // Moves the luminance towards white: 255 leaves it unchanged and 0 gives 1. For luminance
      // 0.4 and tint 153, the factor is 0.6 and the result 0.24 + 0.4 = 0.64.
      luminance = luminance * tint + (1 - tint);
      if (luminance > 1) luminance = 1;
    } else {
      // Scales towards black: luminance 0.4 with shade 153 becomes 0.24, and shade 0 gives 0.
      luminance = luminance * ref.shade / 255.0;
    }
    result = HslToColorRef(entry.hue, entry.saturation, luminance);
  }
  cache = THEME_COLOR_CACHE{result, ref.shade, ref.tint};
  return result;
}

// For fill and pattern colour alike, a theme colour that resolves wins over the literal one. A
// pattern colour still automatic becomes the window text colour, whereas an automatic fill stays
// so and lets `fallback` show.
COLORREF CFSaxDispatch::ResolveShadingColor(const SHADING_PROPS& shading, COLORREF fallback) {
  COLORREF fill = ResolveThemeColor(shading.fill_theme);
  if (fill == kAutoColor) fill = shading.fill;
  COLORREF color = ResolveThemeColor(shading.color_theme);
  if (color == kAutoColor) color = shading.color;
  if (color == kAutoColor) color = window_text_color_;

  const COLORREF fill_or_fallback = fill != kAutoColor ? fill : fallback;
  switch (shading.pattern) {
    case SHADING_SOLID:
      return color;
    case SHADING_CLEAR:
    case SHADING_NIL:
      return fill_or_fallback;
    case SHADING_UNKNOWN:
      // A pattern not in the table discards even an explicit fill.
      return fallback;
    default: {
      COLORREF blended = fill != kAutoColor ? fill : 0x00FFFFFF;  // white under an automatic fill
      return BlendShadingPattern(color, &blended, shading.pattern) ? blended : fill_or_fallback;
    }
  }
}
