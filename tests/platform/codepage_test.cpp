/*
 * Checks conversions between byte strings and UTF-16, the setting for the default code page, and
 * multiplication followed by a rounded division. Widen and Narrow call the converter twice, first
 * without a buffer to learn the size and then to fill one, so every conversion made through them
 * also checks that both calls agree on the length. The default code page outlives a single test,
 * so the test that changes it sets it back.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

std::u16string Widen(unsigned code_page, const std::string& bytes) {
  const int n = platform::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  const int written =
      platform::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  EXPECT_EQ(written, n);
  return out;
}

std::string Narrow(unsigned code_page, const std::u16string& text, bool* used_default = nullptr) {
  // The measuring call asks for no default flag; used_default is filled by the converting call
  // alone.
  const int n = platform::WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                              nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(platform::WideCharToMultiByte(code_page, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                                          nullptr, used_default),
            n);
  return out;
}

TEST(CodePage, FixedTableOf1252MapsTheUnassignedBytesToThemselves) {
  // 81, 8D, 8F, 90 and 9D have no character assigned and become the control characters of the same
  // value. Without that, the round trip over all 256 bytes below would lose them.
  EXPECT_EQ(Widen(1252, "\x80\x81\x8D\x8F\x90\x9D\x9F\xE9"), u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00E9");
  // Every byte goes there and back.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Starts as true, so that the check for false proves the conversion wrote the flag.
  bool defaulted = true;
  EXPECT_EQ(Narrow(1252, Widen(1252, all), &defaulted), all);
  EXPECT_FALSE(defaulted);
  EXPECT_EQ(Narrow(1252, u"a\u0100b", &defaulted), "a?b");
  EXPECT_TRUE(defaulted);
}

// On Windows the default is the system's: 1252 for the English system that
// the tests run on (tools/run-under-wine.sh).
TEST(CodePage, AnsiCodePageIsASettingThatDefaultsTo1252) {
  EXPECT_EQ(platform::GetACP(), 1252u);
  EXPECT_EQ(Widen(platform::CP_ACP, "\x80"), u"\u20AC");
  ASSERT_TRUE(platform::SetAnsiCodePage(1251));
  EXPECT_EQ(Widen(platform::CP_ACP, "\xC0"), u"\u0410");
  // A refused code page leaves the current one, 1251, in place.
  EXPECT_FALSE(platform::SetAnsiCodePage(4242));
  EXPECT_EQ(platform::GetACP(), 1251u);
  // Restored because later tests in the same process would otherwise convert CP_ACP text as 1251.
  ASSERT_TRUE(platform::SetAnsiCodePage(1252));
}

TEST(CodePage, OtherCodePagesGoThroughTheSystemConverter) {
  EXPECT_EQ(Widen(1250, "\x8A"), u"\u0160");
  EXPECT_EQ(Widen(932, "\x82\xA0"), u"\u3042");  // a double-byte character
  EXPECT_EQ(Narrow(932, u"x\u3042"), "x\x82\xA0");
  // Bytes the code page does not map become U+FFFD; characters it cannot
  // hold become the default character.
  EXPECT_EQ(Widen(1253,
                  "a\xAA"
                  "b"),
            u"a\uFFFDb");
  bool defaulted = false;
  EXPECT_EQ(Narrow(1251, u"\u0416\u00E9", &defaulted), "\xC6?");
  EXPECT_TRUE(defaulted);
  EXPECT_EQ(Narrow(437, u"\U0001F600"), "?");  // a surrogate pair is one character
}

TEST(CodePage, Utf8IsConvertedByHandAndLoneSurrogatesBecomeReplacements) {
  // Two bytes give one unit and four bytes give a surrogate pair, so 6 bytes become 3 units.
  EXPECT_EQ(Widen(65001, "\xC3\xA9\xF0\x9F\x98\x80"), u"\u00E9\U0001F600");
  EXPECT_EQ(Narrow(65001, std::u16string(u"a") + char16_t(0xD800) + u"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(CodePage, SizesAndFailures) {
  char16_t out[4];
  // -1 takes the text up to and including its terminator.
  EXPECT_EQ(platform::MultiByteToWideChar(1252, 0, "abc", -1, out, 4), 4);
  EXPECT_EQ(out[3], u'\0');
  // A buffer that is too small yields 0, not the count of characters that fitted. The next line
  // checks the same for a code page that goes through the system converter.
  EXPECT_EQ(platform::MultiByteToWideChar(1252, 0, "abcde", 5, out, 4), 0);  // too small
  EXPECT_EQ(platform::MultiByteToWideChar(932, 0, "abcde", 5, out, 4), 0);
  EXPECT_EQ(platform::MultiByteToWideChar(1252, 0, "abc", 0, out, 4), 0);
  EXPECT_EQ(platform::MultiByteToWideChar(4242, 0, "abc", 3, out, 4), 0);
  char bytes[2];
  EXPECT_EQ(platform::WideCharToMultiByte(1252, 0, u"abc", 3, bytes, 2, nullptr, nullptr), 0);
}

TEST(CodePage, ValidCodePagesAreThoseThatConvert) {
  for (unsigned cp : {437u, 850u, 874u, 932u, 936u, 949u, 950u, 1250u, 1252u, 1255u, 1258u, 10000u, 28591u, 65001u})
    EXPECT_TRUE(platform::IsValidCodePage(cp)) << cp;
  for (unsigned cp : {0u, 1u, 3u, 4242u, 99999u}) EXPECT_FALSE(platform::IsValidCodePage(cp)) << cp;
}

// The sign follows from all three operands, and a half moves away from zero: 10 * 3 / 4 is 7.5 and
// gives 8, or -8 when one or three operands are negative. Overflow and a zero divisor both give
// -1; INT_MIN * -1 overflows because it is one more than INT_MAX.
TEST(MulDiv, RoundsHalfAwayFromZeroAndReportsOverflow) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {10, 3, 4, 8},    // 7.5
      {-10, 3, 4, -8},  // -7.5
      {10, -3, 4, -8},
      {10, 3, -4, -8},
      {-10, -3, -4, -8},
      {7, 1, 3, 2},  // 2.33
      {8, 1, 3, 3},  // 2.67
      {1440, 96, 1440, 96},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // the product needs 64 bits
      {INT_MAX, 2, 1, -1},                   // overflow
      {INT_MIN, 1, 1, INT_MIN},
      {INT_MIN, -1, 1, -1},  // overflow
      {5, 5, 0, -1},         // zero divisor
  };
  for (const Case& c : cases) EXPECT_EQ(platform::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

}  // namespace
