/*
 * Checks the parsers and the formatter for numbers in UTF-16 text, mostly through tables with one
 * input and its expected result per row. The integer parsers and ParseLength always return a
 * number, with 0 for text they cannot use. ParseHex, ParseFixedFraction, ParseOnOff and ParseBool
 * instead report success and pass the value through a pointer. Many rows sit right at a limit,
 * where a parser must saturate instead of wrapping.
 */
#include "foundation/util/number_parsers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/vocabulary/value_tables.h"
#include "platform/unicode.h"

namespace {

using namespace std::literals;

std::string U8(std::u16string_view text) { return platform::ToUtf8(text); }

TEST(ParseInt, Table) {
  struct Case {
    std::u16string_view text;
    bool saturate;
    std::int32_t expected;
  };
  // Reading skips leading blanks and tabs, takes one sign and stops at the first character that is
  // no digit, so "- 5" gives 0. Without saturation an overflow gives -1 whatever the sign:
  // "-99999999999" is not turned into 1.
  const Case cases[] = {
      {u"", true, 0},
      {u" ", true, 0},
      {u"\t", true, 0},
      {u" \t-12abc", true, -12},
      {u"+", true, 0},
      {u"-", true, 0},
      {u"+7", true, 7},
      {u"- 5", true, 0},
      {u"abc", true, 0},
      {u"000000000000000000042", true, 42},  // leading zeros are no overflow
      {u"2147483647", true, INT_MAX},
      {u"2147483648", true, INT_MAX},
      {u"-2147483648", true, INT_MIN},
      {u"-2147483649", true, INT_MIN},
      {u"4294967295", true, INT_MAX},
      {u"99999999999", true, INT_MAX},
      {u"-99999999999", true, INT_MIN},
      // Without saturation: the 32-bit pattern, -1 beyond 32 bits.
      {u"4294967295", false, -1},
      {u"2147483648", false, INT_MIN},
      {u"99999999999", false, -1},
      {u"-99999999999", false, -1},
      {u"-1", false, -1},
      {u"12 34", false, 12},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInt(c.text, c.saturate), c.expected) << U8(c.text) << " saturate " << c.saturate;
  }
}

TEST(ParseInt64, SaturatesAtSixtyFourBits) {
  EXPECT_EQ(ParseInt64(u"9223372036854775807", true), INT64_MAX);
  EXPECT_EQ(ParseInt64(u"9223372036854775808", true), INT64_MAX);
  EXPECT_EQ(ParseInt64(u"-9223372036854775808", true), INT64_MIN);
  EXPECT_EQ(ParseInt64(u"-9223372036854775809", true), INT64_MIN);
  EXPECT_EQ(ParseInt64(u"18446744073709551615", false), -1);
  EXPECT_EQ(ParseInt64(u"18446744073709551616", true), INT64_MAX);
  // One more than the largest 64-bit pattern. The -1 is the overflow result here, while for the
  // value two lines above it is the pattern itself.
  EXPECT_EQ(ParseInt64(u"18446744073709551616", false), -1);
  EXPECT_EQ(ParseInt64(u" -42x", true), -42);
}

TEST(FormatInt, BasesAndSigns) {
  // The longest text written here is the 64 binary digits of -1 plus the terminating zero, on
  // which the string views below rely.
  char16_t buffer[kFormatIntBufferSize];
  EXPECT_EQ(FormatInt(255, buffer, 16, false), 2u);
  EXPECT_EQ(std::u16string_view(buffer), u"ff");
  FormatInt(-255, buffer, 10, true);
  EXPECT_EQ(std::u16string_view(buffer), u"-255");
  // The smallest value has no positive counterpart in 64 bits, so simply negating it before taking
  // the digits would overflow.
  FormatInt(INT64_MIN, buffer, 10, true);
  EXPECT_EQ(std::u16string_view(buffer), u"-9223372036854775808");
  FormatInt(-1, buffer, 2, false);  // the 64-bit pattern
  EXPECT_EQ(std::u16string_view(buffer), std::u16string(64, u'1'));
  FormatInt(35, buffer, 36, false);
  EXPECT_EQ(std::u16string_view(buffer), u"z");
  FormatInt(0, buffer, 99, false);  // a base out of range counts as 10
  EXPECT_EQ(std::u16string_view(buffer), u"0");
}

TEST(ParseHex, TakesExactlyTheDigitsAsked) {
  std::uint32_t v = 7;
  EXPECT_TRUE(ParseHex(u"04A0zz", &v, 4));
  EXPECT_EQ(v, 0x04A0u);
  EXPECT_TRUE(ParseHex(u"fF", &v, 2));
  EXPECT_EQ(v, 0xFFu);
  // Reset to a known value, so that the check after the four refused inputs shows that a failure
  // writes nothing.
  v = 7;
  EXPECT_FALSE(ParseHex(u"0g", &v, 2));
  EXPECT_FALSE(ParseHex(u"0", &v, 2));
  EXPECT_FALSE(ParseHex(u"00", &v, 0));
  EXPECT_FALSE(ParseHex(u" 1", &v, 2));
  EXPECT_EQ(v, 7u);
  EXPECT_TRUE(ParseHex(u"123456789", &v, 9));  // beyond 32 bits: saturated
  EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST(ParseFixedFraction, Table) {
  struct Case {
    std::u16string_view text;
    bool parsed;
    std::uint32_t expected;
  };
  // The result counts in 65536ths and is capped at 65536: "0.5" gives 32768 and "2" gives 65536.
  // With the suffix f the number is already in that unit. Fractions are cut, as .3333333333 times
  // 65536 is 21845.33. A point needs a digit after it, and a minus sign is refused.
  const Case cases[] = {
      {u"32768f", true, 32768}, {u"0.5", true, 32768},     {u"2", true, 65536},       {u".25", true, 16384},
      {u"0", true, 0},          {u"  0.75", true, 49152},  {u"99999f", true, 65536},  {u"1.5", true, 65536},
      {u"0.0", true, 0},        {u".3333333333", true, 21845}, {u"", false, 0},       {u"   ", false, 0},
      {u".", false, 0},         {u"0.", false, 0},         {u"x", false, 0},          {u"-0.5", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t v = 12345;
    EXPECT_EQ(ParseFixedFraction(c.text, &v), c.parsed) << U8(c.text);
    if (c.parsed) {
      EXPECT_EQ(v, c.expected) << U8(c.text);
    }
  }
}

TEST(ParseLength, Table) {
  struct Case {
    std::u16string_view text;
    int dpi;
    // What % and em refer to: 50% of 2000 gives 1000, but em divides by 100 as well, so 2em with
    // 300 gives 2 * 300 / 100 = 6.
    int base;
    // Applies to a number without suffix. An unknown suffix does not fall back to it: "3xy" gives
    // 0 even with UNIT_PT.
    int unit;
    // In twentieths of a point for the absolute units, so an inch is 72 * 20 = 1440; UNIT_PLAIN
    // gives the bare number.
    std::int32_t expected;
  };
  // Pixels go through the resolution: 96px at 96 dpi is one inch, 1.5px at 72 dpi is 1.5 points or
  // 30. A resolution of 0 gives 0 instead of a division by zero.
  const Case cases[] = {
      {u"1in", 96, 0, UNIT_NONE, 1440},
      {u"2.54cm", 96, 0, UNIT_NONE, 1440},
      {u"12pt", 96, 0, UNIT_NONE, 240},
      {u"0.5pt", 96, 0, UNIT_NONE, 10},
      {u"96px", 96, 0, UNIT_NONE, 1440},
      {u"50%", 96, 2000, UNIT_NONE, 1000},
      {u"1.0in", 96, 0, UNIT_NONE, 1440},
      {u"3xy", 96, 0, UNIT_PT, 0},
      {u"-1in", 96, 0, UNIT_NONE, -1440},
      {u"1e2", 96, 0, UNIT_PLAIN, 100},
      {u"12700", 96, 0, UNIT_EMU, 20},
      {u"-12700", 96, 0, UNIT_EMU, -20},
      {u"10", 96, 0, UNIT_PT, 200},  // no suffix: the default unit
      {u"10", 96, 0, UNIT_NONE, 0},
      {u"10pt", 96, 0, UNIT_PLAIN, 10},  // the suffix is ignored
      {u"25.4mm", 96, 0, UNIT_NONE, 1440},
      {u"1pc", 96, 0, UNIT_NONE, 240},
      {u"2em", 96, 300, UNIT_NONE, 6},  // "e" without digits is no exponent
      {u"1.5em", 96, 200, UNIT_NONE, 3},
      {u"1E1pt", 96, 0, UNIT_NONE, 200},
      {u"100e-2in", 96, 0, UNIT_NONE, 1440},
      {u"+1in", 96, 0, UNIT_NONE, 1440},
      {u"0in", 96, 0, UNIT_NONE, 0},
      {u".5in", 96, 0, UNIT_NONE, 720},
      {u"in", 96, 0, UNIT_NONE, 0},
      {u"", 96, 0, UNIT_PT, 0},
      {u"5px", 0, 0, UNIT_NONE, 0},   // no resolution
      {u"50%", 96, 0, UNIT_NONE, 0},  // no base
      {u"1.5px", 72, 0, UNIT_NONE, 30},
      {u"1in ", 96, 0, UNIT_NONE, 0},  // the rest must be a unit exactly
      // Beyond the range: saturated, never wrapped.
      {u"99999999999in", 96, 0, UNIT_NONE, INT_MAX},
      {u"-99999999999in", 96, 0, UNIT_NONE, INT_MIN},
      {u"999999999999999999999999999999pt", 96, 0, UNIT_NONE, INT_MAX},
      {u"1e9999in", 96, 0, UNIT_NONE, INT_MAX},
      {u"1e-9999in", 96, 0, UNIT_NONE, 0},
      {u"1.5e400pt", 96, 0, UNIT_NONE, INT_MAX},
      {u"4294967296", 96, 0, UNIT_PLAIN, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLength(c.text, c.dpi, c.base, c.unit), c.expected)
        << U8(c.text) << " dpi " << c.dpi << " base " << c.base << " unit " << c.unit;
  }
}

TEST(ParseOnOffAndBool, Words) {
  struct Case {
    std::u16string_view text;
    int on_off;  // -1 not parsed
    int boolean;
  };
  // "on" and "off" are accepted by ParseOnOff alone; both parsers are case-sensitive.
  const Case cases[] = {
      {u"1", 1, 1},  {u"0", 0, 0},   {u"true", 1, 1}, {u"false", 0, 0},  {u"on", 1, -1},
      {u"off", 0, -1}, {u"True", -1, -1}, {u"", -1, -1}, {u"yes", -1, -1},
  };
  for (const Case& c : cases) {
    bool v = false;
    EXPECT_EQ(ParseOnOff(c.text, &v), c.on_off >= 0) << U8(c.text);
    if (c.on_off >= 0) {
      EXPECT_EQ(v, c.on_off == 1) << U8(c.text);
    }
    // Cleared so that a true left by ParseOnOff cannot pass for a result of ParseBool.
    v = false;
    EXPECT_EQ(ParseBool(c.text, &v), c.boolean >= 0) << U8(c.text);
    if (c.boolean >= 0) {
      EXPECT_EQ(v, c.boolean == 1) << U8(c.text);
    }
  }
}

}  // namespace
