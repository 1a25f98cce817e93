/*
 * Checks how readers turn the attributes of one element into property structs, and how the border
 * and colour helpers turn such values into twips and final colours. ReadOn parses a tiny document
 * and runs a reader while its w:b element is current. Structs are reused between reads, so later
 * expectations also show what a reader resets. The colour tests parse nothing and call the
 * dispatch directly, where the order of SetThemeColor and the lookups matters.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "dispatch_fixture.h"
#include "foundation/util/color_values.h"
#include "foundation/xml/property_values.h"

namespace {

using dispatchtest::Action;
using dispatchtest::TestDispatch;
using dispatchtest::WordDocument;

// Runs `read` on the single w:b element of a body holding `element`.
void ReadOn(TestDispatch& d, const std::string& element, std::function<void(TestDispatch&)> read) {
  // document keeps the default push, so B gets body, and passing its children through lets B see
  // `element` as well.
  d.actions = {{EL_body, Action::kPassThrough}};
  // `read` is captured by value because the callback stays in d.inspect after ReadOn returns. The
  // id test is needed since inspect also runs for document and body.
  d.inspect = [read](TestDispatch& t) {
    if (t.CurrentRecord().element_id == EL_b) read(t);
  };
  d.Parse(WordDocument("<w:body>" + element + "</w:body>"));
}

bool SameRef(const THEME_COLOR_REF& a, const THEME_COLOR_REF& b) {
  return a.index == b.index && a.shade == b.shade && a.tint == b.tint;
}

TEST(PropertyReaders, Shading) {
  TestDispatch d;
  SHADING_PROPS s;
  ReadOn(d, "<w:b/>", [&](TestDispatch& t) { t.ReadShading(&s); });
  EXPECT_EQ(s.pattern, SHADING_NIL);
  EXPECT_EQ(s.color, kAutoColor);
  EXPECT_EQ(s.fill, kAutoColor);
  EXPECT_TRUE(SameRef(s.color_theme, THEME_COLOR_REF{}));
  EXPECT_TRUE(SameRef(s.fill_theme, THEME_COLOR_REF{}));

  // A COLORREF keeps red in its low byte, so FF0000 is read as 0x000000FF. Theme parts fail one by
  // one: tint x1 becomes -1 while shade BF survives, and an unknown themeFill gives THEME_NONE
  // without discarding the fill tint 80.
  ReadOn(d,
         "<w:b w:val=\"pct25\" w:color=\"FF0000\" w:fill=\"zz\" w:themeColor=\"accent2\" w:themeShade=\"BF\" "
         "w:themeTint=\"x1\" w:themeFill=\"nonsense\" w:themeFillShade=\"1\" w:themeFillTint=\"80\"/>",
         [&](TestDispatch& t) { t.ReadShading(&s); });
  EXPECT_EQ(s.pattern, 10);
  EXPECT_EQ(s.color, 0x000000FFu);
  EXPECT_EQ(s.fill, kAutoColor);  // did not parse: the default stays
  EXPECT_TRUE(SameRef(s.color_theme, (THEME_COLOR_REF{THEME_ACCENT2, 0xBF, -1})));
  EXPECT_TRUE(SameRef(s.fill_theme, (THEME_COLOR_REF{THEME_NONE, -1, 0x80})));

  ReadOn(d, "<w:b w:val=\"weird\"/>", [&](TestDispatch& t) { t.ReadShading(&s); });
  EXPECT_EQ(s.pattern, SHADING_UNKNOWN);
}

TEST(PropertyReaders, BorderWidthAndFrame) {
  TestDispatch d;
  BORDER_LINE line;
  ReadOn(d, "<w:b w:val=\"double\" w:sz=\"4\" w:space=\"2\" w:color=\"auto\" w:themeColor=\"text1\" w:themeTint=\"99\"/>",
         [&](TestDispatch& t) { t.ReadBorder(&line); });
  EXPECT_EQ(line.type, BORDER_DOUBLE);
  EXPECT_EQ(line.size, 4);
  EXPECT_EQ(line.space, 40);
  EXPECT_EQ(line.color, kAutoColor);
  EXPECT_TRUE(SameRef(line.theme, (THEME_COLOR_REF{THEME_TEXT1, -1, 0x99})));
  ReadOn(d, "<w:b w:val=\"squiggle\" w:space=\"999999999999\"/>", [&](TestDispatch& t) { t.ReadBorder(&line); });
  EXPECT_EQ(line.type, BORDER_NONE);
  EXPECT_EQ(line.space, INT_MAX);  // saturated, not wrapped

  WIDTH_VALUE width;
  ReadOn(d, "<w:b w:w=\"5000\" w:type=\"pct\"/>", [&](TestDispatch& t) { t.ReadWidth(&width); });
  EXPECT_EQ(width.type, WIDTH_PCT);
  EXPECT_EQ(width.value, 5000);
  // Attribute order decides the value here. The unknown type comes after w and resets the width to
  // 0 DXA, losing 5000; in the next read it comes first, so the w that follows still stores 12.
  ReadOn(d, "<w:b w:w=\"5000\" w:type=\"percent\"/>", [&](TestDispatch& t) { t.ReadWidth(&width); });
  EXPECT_EQ(width.type, WIDTH_DXA);
  EXPECT_EQ(width.value, 0);
  ReadOn(d, "<w:b w:type=\"bogus\" w:w=\"12\"/>", [&](TestDispatch& t) { t.ReadWidth(&width); });
  EXPECT_EQ(width.type, WIDTH_DXA);
  EXPECT_EQ(width.value, 12);

  // The 9s must be replaced by the reads. The first read adds bit 0x80 to flags and keeps the 0x1
  // already there; the second resets the absent x and xAlign to 0 and -1.
  int anchor = 9, x = 9, alignment = 9;
  std::uint32_t flags = 0x1;
  ReadOn(d, "<w:b w:hAnchor=\"text\" w:x=\"-720\" w:xAlign=\"outside\"/>",
         [&](TestDispatch& t) { t.ReadFrameHorizontal(&anchor, &x, &alignment, &flags); });
  EXPECT_EQ(flags, 0x81u);
  EXPECT_EQ(anchor, FRAME_ANCHOR_TEXT);
  EXPECT_EQ(x, -720);
  EXPECT_EQ(alignment, FRAME_ALIGN_OUTSIDE);
  ReadOn(d, "<w:b w:hAnchor=\"column\"/>",
         [&](TestDispatch& t) { t.ReadFrameHorizontal(&anchor, &x, &alignment, &flags); });
  EXPECT_EQ(anchor, -1);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(alignment, -1);
}

TEST(BorderSizeToTwips, Table) {
  struct Case {
    int type;
    int size;
    bool art;
    int expected;
  };
  // A size unit is an eighth of a point, 2.5 twips, so a single line of 4 gives 10, and double and
  // triple lines give 2 and 3 times that. Size 0 gives 15 per line instead of nothing. The art
  // flag makes type 0 count in whole points, 10 x 20 = 200, but BORDER_SINGLE ignores it and stays
  // at 25.
  const Case cases[] = {
      {BORDER_SINGLE, 4, false, 10},  {BORDER_DOUBLE, 4, false, 20}, {BORDER_TRIPLE, 0, false, 45},
      {BORDER_DOUBLE, 0, false, 30},  {BORDER_THICK, 0, false, 15},  {BORDER_THICK, 8, false, 40},
      {BORDER_TRIPLE, 4, false, 30},  {0, 10, true, 200},            {0, 10, false, 25},
      {BORDER_SINGLE, 10, true, 25},  {BORDER_SINGLE, 0, false, 15}, {BORDER_NONE, 8, false, 0},
      {BORDER_NIL, 8, false, 0},      {-1, 8, false, 0},             {BORDER_NOT_GIVEN, 8, false, 0},
      {BORDER_SINGLE, INT_MAX, true, INT_MAX},
      {0, -1, true, INT_MAX},  // a negative size counts as unsigned, saturated
  };
  for (const Case& c : cases) {
    BORDER_LINE line;
    line.type = c.type;
    line.size = c.size;
    EXPECT_EQ(BorderSizeToTwips(line, c.art), c.expected) << c.type << " " << c.size << " " << c.art;
  }
  int line_styles = 0;
  for (int type = 0; type < kBorderTypeCount; ++type) line_styles += IsLineBorderStyle(type);
  EXPECT_EQ(line_styles, 25);
  EXPECT_FALSE(IsLineBorderStyle(BORDER_NONE));
  EXPECT_TRUE(IsLineBorderStyle(BORDER_THICK_THIN_LARGE_GAP));
}

// Hue, saturation and luminance come from the same colour, so shades and tints worked out from
// them agree with the plain colour.
THEME_COLOR_ENTRY EntryFor(COLORREF color) {
  THEME_COLOR_ENTRY entry;
  entry.color = color;
  ColorRefToHsl(color, &entry.hue, &entry.saturation, &entry.luminance);
  return entry;
}

TEST(ThemeColors, ResolvesShadesAndTintsAndForgetsOnChange) {
  TestDispatch d;
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, -1, -1}), kAutoColor);
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, -1, -1}), kAutoColor);  // also when asked again
  EXPECT_EQ(d.ResolveThemeColor({THEME_NONE, -1, -1}), kAutoColor);
  EXPECT_EQ(d.ResolveThemeColor({99, -1, -1}), kAutoColor);

  // The lookups above ran before this entry existed, so their automatic result must not outlive
  // this call.
  d.SetThemeColor(THEME_ACCENT1, EntryFor(0x00FF0000));  // blue
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, -1, -1}), 0x00FF0000u);
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, 0x80, -1}), 0x00800000u);  // shade: luminance x 128/255
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, 0x80, -1}), 0x00800000u);  // cached
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, 0x00, 0x00}), 0x00FFFFFFu);  // a tint of 0 is white, tint wins
  d.SetThemeColor(THEME_ACCENT1, EntryFor(0x000000FF));
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, 0x00, 0x00}), 0x00FFFFFFu);
  EXPECT_EQ(d.ResolveThemeColor({THEME_ACCENT1, -1, -1}), 0x000000FFu);  // the old result is forgotten
}

TEST(ThemeColors, ShadingColor) {
  TestDispatch d;
  SHADING_PROPS s;
  s.pattern = 17;  // pct50
  s.color = 0;
  s.fill = 0x00FFFFFF;
  // Half black and half white is 127.5 per channel, cut to 0x7F. The second argument comes back
  // when the shading yields no colour; its nonzero high byte keeps it distinct from a plain RGB
  // result.
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x007F7F7Fu);
  s.fill = kAutoColor;  // white under an automatic fill
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x007F7F7Fu);
  s.pattern = SHADING_SOLID;
  s.color = kAutoColor;  // the window-text colour
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), d.WindowTextColor());
  s.pattern = SHADING_CLEAR;
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x50000000u);
  s.fill = 0x00123456;
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x00123456u);
  s.pattern = SHADING_UNKNOWN;
  // An unknown pattern ignores even the explicit fill that is still set.
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x50000000u);
  s.pattern = 1;  // diagCross: no share, as clear
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x00123456u);
  d.SetThemeColor(THEME_LIGHT1, EntryFor(0x00ABCDEF));
  s.pattern = SHADING_NIL;
  s.fill_theme.index = THEME_LIGHT1;
  // s.fill still holds 0x00123456, so this also shows that a theme fill wins over the plain one.
  EXPECT_EQ(d.ResolveShadingColor(s, 0x50000000), 0x00ABCDEFu);
}

}  // namespace
