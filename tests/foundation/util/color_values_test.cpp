/*
 * Checks the colour parsers, the conversions between COLORREF and HSL, the blending of shading
 * patterns and the lookup of language ids. The parser tests go through Parsed, which turns a
 * failure into kUnset, so one expected value per parser covers both outcomes. A COLORREF keeps red
 * in its lowest byte, hence the expected values read in reverse of the hex text. The table tests
 * walk the program's own tables and hold for rows added later only if these keep the same rules.
 */
#include "foundation/util/color_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "foundation/util/language_ids.h"
#include "foundation/vocabulary/value_tables.h"
#include "platform/system_colors.h"
#include "platform/unicode.h"

namespace {

std::string U8(std::u16string_view text) { return platform::ToUtf8(text); }

// Its top byte is 12, while the colours expected here have 00 and the automatic colour has FF, so
// it cannot be mistaken for a result.
constexpr COLORREF kUnset = 0x12345678;

// A parser's result: the colour, or kUnset when it did not parse.
template <class Parser>
COLORREF Parsed(Parser parser, std::u16string_view text) {
  COLORREF color = kUnset;
  return parser(text, &color) ? color : kUnset;
}

TEST(ParseColors, HexAutoAndVml) {
  struct Case {
    std::u16string_view text;
    COLORREF hex;    // ParseHexColor
    COLORREF color;  // ParseColor
    COLORREF vml;    // ParseVmlColor
  };
  // "1F2E3D" has red 1F, which ends up lowest: 0x003D2E1F. For "abcd" the first three digits are
  // doubled to AA, BB and CC and the fourth is ignored.
  const Case cases[] = {
      {u"#F00", 0x000000FF, 0x000000FF, 0x000000FF},
      {u"1F2E3D", 0x003D2E1F, 0x003D2E1F, kUnset},  // VML needs the "#"
      {u"1F2E3Dxyz", 0x003D2E1F, 0x003D2E1F, kUnset},
      {u"abcd", 0x00CCBBAA, 0x00CCBBAA, kUnset},  // 3 to 5 digits: RGB
      {u"12", kUnset, kUnset, kUnset},
      {u"#", kUnset, kUnset, kUnset},
      {u"G00", kUnset, kUnset, kUnset},
      {u"auto", kUnset, 0xFF000000, kUnset},
      {u"AUTO", kUnset, kUnset, kUnset},
      {u"red", kUnset, kUnset, 0x000000FF},
      {u"Red", kUnset, kUnset, kUnset},  // names are case-sensitive
      {u"aliceBlue", kUnset, kUnset, kUnset},  // a preset name, not an HTML one
      {u"teal [3]", kUnset, kUnset, 0x00808000},
      {u" #00FF00 [12]", kUnset, kUnset, 0x0000FF00},
      {u" [5]", kUnset, kUnset, kUnset},
      {u"windowText", kUnset, kUnset, platform::GetSysColor(platform::kSystemColorWindowText)},
      {u"highlight", kUnset, kUnset, platform::GetSysColor(13)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Parsed(ParseHexColor, c.text), c.hex) << U8(c.text);
    EXPECT_EQ(Parsed(ParseColor, c.text), c.color) << U8(c.text);
    EXPECT_EQ(Parsed(ParseVmlColor, c.text), c.vml) << U8(c.text);
  }
}

TEST(ParseColors, NamedTables) {
  EXPECT_EQ(Parsed(ParseHighlightColor, u"darkCyan"), 0x00808000u);
  EXPECT_EQ(Parsed(ParseHighlightColor, u"none"), kAutoColor);
  EXPECT_EQ(Parsed(ParseHighlightColor, u"aqua"), kUnset);
  // RgbToColorRef lets the expected value be written in the usual order of red, green, blue.
  EXPECT_EQ(Parsed(ParsePresetColor, u"aliceBlue"), RgbToColorRef(0xF0F8FF));
  EXPECT_EQ(Parsed(ParsePresetColor, u"yellowGreen"), RgbToColorRef(0x9ACD32));
  EXPECT_EQ(Parsed(ParsePresetColor, u"dkBlue"), RgbToColorRef(0x00008B));
  EXPECT_EQ(Parsed(ParseSystemColor, u"btnFace"), platform::GetSysColor(15));
  EXPECT_EQ(Parsed(ParseSystemColor, u"3dDkShadow"), platform::GetSysColor(21));
  EXPECT_EQ(Parsed(ParseSystemColor, u"nonsense"), kUnset);

  // The 16 HTML names, and only those, are found in the preset table.
  int html = 0;
  // FindHtmlColorName returns an index into this same table, negative for a name that is not an
  // HTML one.
  for (const NAMED_VALUE& row : kPresetColors) {
    const int found = FindHtmlColorName(row.name);
    if (found >= 0) {
      ++html;
      EXPECT_EQ(std::u16string_view(kPresetColors[found].name), std::u16string_view(row.name));
    }
  }
  // The count also fails if an HTML name stood in the table twice.
  EXPECT_EQ(html, 16);

  // Valid indexes run from 0 to 29. Outside them the index is -1, and GetSystemColor leaves the
  // caller's colour untouched.
  EXPECT_EQ(SystemColorIndex(0), 21);
  EXPECT_EQ(SystemColorIndex(29), 8);
  EXPECT_EQ(SystemColorIndex(30), -1);
  EXPECT_EQ(SystemColorIndex(-1), -1);
  COLORREF color = kUnset;
  EXPECT_FALSE(GetSystemColor(30, &color));
  EXPECT_EQ(color, kUnset);
}

TEST(Hsl, RoundTripsAndKnownValues) {
  double h, s, l;
  ColorRefToHsl(0x000000FF, &h, &s, &l);  // red
  EXPECT_DOUBLE_EQ(h, 0);
  EXPECT_DOUBLE_EQ(s, 1);
  EXPECT_DOUBLE_EQ(l, 0.5);
  ColorRefToHsl(0x00FF0000, &h, &s, &l);  // blue
  EXPECT_NEAR(h, 2.0 / 3.0, 1e-12);
  // Red is the largest channel here, so the hue is (0 - 1) / 6, or -1/6, and adding a full turn
  // gives 5/6.
  ColorRefToHsl(0x00FF00FF, &h, &s, &l);  // magenta: a negative hue wraps
  EXPECT_NEAR(h, 5.0 / 6.0, 1e-12);
  ColorRefToHsl(0x00808080, &h, &s, &l);
  EXPECT_DOUBLE_EQ(s, 0);
  EXPECT_EQ(HslToColorRef(0, 0, 1), 0x00FFFFFFu);
  // Half of 255 is 127.5, which is cut to 127, or 7F, rather than rounded to 80.
  EXPECT_EQ(HslToColorRef(0, 0, 0.5), 0x007F7F7Fu);  // truncated
  EXPECT_EQ(HslToColorRef(0, 1, 0.5), 0x000000FFu);
  EXPECT_EQ(HslToColorRef(1.0 / 3.0, 1, 0.25), 0x00007F00u);
  EXPECT_EQ(HslToColorRef(0, 1, 7), 0x00FFFFFFu);  // out of range stays a colour
  for (COLORREF c : {0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0x00FFFFFFu, 0x00000000u}) {
    ColorRefToHsl(c, &h, &s, &l);
    EXPECT_EQ(HslToColorRef(h, s, l), c) << std::hex << c;
  }
}

TEST(BlendShadingPattern, ByShare) {
  COLORREF fill = 0x00FFFFFF;
  EXPECT_TRUE(BlendShadingPattern(0, &fill, 17));  // pct50
  EXPECT_EQ(fill, 0x007F7F7Fu);
  fill = 0x00FFFFFF;
  EXPECT_TRUE(BlendShadingPattern(0x000000FF, &fill, 6));  // pct10: 10 % red into white
  // Red stays at 255; green and blue keep 90 % of 255, that is 229.5, cut to 229 or E5.
  EXPECT_EQ(fill, 0x00E5E5FFu);
  fill = 0x00123456;
  EXPECT_FALSE(BlendShadingPattern(0, &fill, 1));  // diagCross has no share
  EXPECT_FALSE(BlendShadingPattern(0, &fill, 38));
  EXPECT_FALSE(BlendShadingPattern(0, &fill, -1));
  // None of the three refused patterns may have changed the fill.
  EXPECT_EQ(fill, 0x00123456u);
  EXPECT_TRUE(BlendShadingPattern(0x00ABCDEF, &fill, SHADING_SOLID));
  EXPECT_EQ(fill, 0x00ABCDEFu);
}

TEST(Languages, IdsAndTagsInAnyCase) {
  struct Case {
    std::u16string_view text;
    std::uint32_t expected;
  };
  // Four leading digits are read as hex, so "0407" is 1031 and "1031" is 0x1031, whereas the three
  // of "103" are decimal. Empty text, 0 and a bare "en" fall back to 1024.
  const Case cases[] = {
      {u"en-US", 1033}, {u"EN-us", 1033},  {u"0407", 1031},    {u"0409xyz", 1033}, {u"1031", 0x1031}, {u"103", 103},
      {u"x-none", 1024}, {u"", 1024},       {u"0", 1024},       {u"zh-HK", 3076},   {u"ZH-hans", 4},
      {u"zh-hant", 31748}, {u"ks", 1120}, {u"KS", 1120},       {u"en", 1024},
  };
  for (const Case& c : cases) {
    std::uint32_t id = 0;
    EXPECT_TRUE(ParseLanguage(c.text, &id)) << U8(c.text);
    EXPECT_EQ(id, c.expected) << U8(c.text);
  }
}

// Also guards the table itself: two rows whose tags differ only in case but have different values
// would fail here, since one lookup cannot return both.
TEST(Languages, EveryRowIsFoundByItsOwnTagInEveryCase) {
  for (const NAMED_VALUE& row : kLanguageTags) {
    std::u16string lower(row.name);
    std::u16string upper(row.name);
    // Case is changed for ASCII letters alone, by their distance of 32, independent of the locale.
    for (char16_t& c : lower) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    for (char16_t& c : upper) c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    for (const std::u16string& tag : {std::u16string(row.name), lower, upper}) {
      std::uint32_t id = 0;
      LanguageTagToLcid(tag, &id);
      EXPECT_EQ(id, row.value) << U8(tag);
    }
  }
}

}  // namespace
