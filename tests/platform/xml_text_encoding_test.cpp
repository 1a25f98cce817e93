/*
 * Tests that pin the exact bytes and characters the XML writers produce. Small helpers give the
 * platform functions buffers sized by the platform's own constants and return the result as a
 * string, so the cases compare plain text. The escaping tests run through the three modes; the
 * number tests cover zero, signs, limits, rounding and non-finite values.
 */
#include "platform/xml_text_encoding.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::XmlEscape;

std::string Encoded(std::u16string_view text, XmlEscape mode) {
  // EncodeXml gets a bare pointer and no length, so the buffer is sized up front: kXmlBytesPerUnit
  // bytes for each UTF-16 unit.
  std::vector<std::uint8_t> out(text.size() * platform::kXmlBytesPerUnit);
  const std::uint8_t* end = platform::EncodeXml(text, mode, out.data());
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(end - out.data()));
}

std::string Float(float value) {
  char out[platform::kXmlNumberRoom];
  // The array is filled while the arguments are evaluated, so the string constructor already reads
  // finished text.
  return std::string(out, platform::FormatXmlFloat(value, out));
}

std::string Int(std::int32_t value) {
  char out[platform::kXmlNumberRoom];
  return std::string(out, platform::FormatXmlInt(value, out));
}

TEST(XmlTextEncoding, EscapesEachModeItsOwnCharacters) {
  const std::u16string_view all = u"&<>\"'\t\n\r";
  EXPECT_EQ(Encoded(all, XmlEscape::kName), "&<>\"'\t\n\r");
  EXPECT_EQ(Encoded(all, XmlEscape::kText), "&amp;&lt;&gt;\"'\t\n\r");
  // An XML reader turns a literal tab, line feed or carriage return in an attribute into a blank,
  // so here they go out as numeric references, while > and ' stay as they are.
  EXPECT_EQ(Encoded(all, XmlEscape::kAttribute), "&amp;&lt;>&quot;'&#9;&#10;&#13;");
}

TEST(XmlTextEncoding, DropsForbiddenCharactersAndMendsSurrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  } cases[] = {
      {std::u16string(u"a\u0000b\u0001c\u001Fd", 7), "abcd"},                       // C0 controls
      {u"\uFFFE\uFFFFx\uFFFD", "x\xEF\xBF\xBD"},                 // non-characters go, U+FFFD stays
      {u"\u007F\u0085\u00E9\u20AC", "\x7F\xC2\x85\xC3\xA9\xE2\x82\xAC"},  // allowed as they are
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                       // a pair
      {std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xEF\xBF\xBD" "b"},  // lone high
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // low then high at the end
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  // None of these inputs holds a character that a mode escapes, so the three modes must agree.
  for (const Case& c : cases)
    for (XmlEscape mode : {XmlEscape::kName, XmlEscape::kText, XmlEscape::kAttribute})
      EXPECT_EQ(Encoded(c.in, mode), c.out) << static_cast<int>(mode);
}

TEST(XmlTextEncoding, WritesIntegersInDecimal) {
  EXPECT_EQ(Int(0), "0");
  EXPECT_EQ(Int(-1), "-1");
  EXPECT_EQ(Int(720), "720");
  EXPECT_EQ(Int(std::numeric_limits<std::int32_t>::max()), "2147483647");
  // The minimum has no positive counterpart in 32 bits, so a plain negation before taking the
  // digits would overflow.
  EXPECT_EQ(Int(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(XmlTextEncoding, WritesFloatsInPlainDecimalWithSevenDigits) {
  struct Case {
    float in;
    const char* out;
  } cases[] = {
      {127 / 255.f, "0.4980392"},
      {static_cast<float>(127 / 255.0), "0.4980392"},
      {1.f, "1"},
      {0.f, "0"},
      {-0.f, "0"},
      {0.5f, "0.5"},
      {-2.5f, "-2.5"},
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {100.f, "100"},
      {1234567.f, "1234567"},
      {12345678.f, "12345680"},    // the eighth digit rounds away
      {12345675.f, "12345680"},    // an exact tie goes to the even digit ...
      {12345665.f, "12345660"},    // ... in either direction
      {9999999.f, "9999999"},
      {99999.99f, "99999.99"},
      {0.01f, "0.01"},             // 0.0099999998: rounding carries into a new digit
      {1e-4f, "0.0001"},
      {1e11f, "100000000000"},     // 99999997952
      {0.001f, "0.001"},
      {1e-10f, "0.0000000001"},
      {1e7f, "10000000"},
      {FLT_MAX, "340282300000000000000000000000000000000"},
      {-FLT_MAX, "-340282300000000000000000000000000000000"},
      {FLT_TRUE_MIN, "0.000000000000000000000000000000000000000000001401298"},
      {std::numeric_limits<float>::infinity(), "INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const Case& c : cases) {
    const std::string text = Float(c.in);
    EXPECT_EQ(text, c.out) << c.out;
    // The longest text here is that of FLT_TRUE_MIN: 44 zeros after the point and then seven
    // digits, 53 characters with the leading "0.".
    EXPECT_LE(text.size(), platform::kXmlNumberRoom);
  }
}

}  // namespace
