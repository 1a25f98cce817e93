#include "platform/unicode.h"

#include <gtest/gtest.h>

namespace {

using platform::ToUtf16;
using platform::ToUtf8;

TEST(Unicode, RoundTripsEveryPlane) {
  const std::u16string text = u"a\u00E9\u20AC\U0001F600z";
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(ToUtf16(ToUtf8(text)), text);
}

TEST(Unicode, LoneSurrogatesBecomeReplacementCharacters) {
  const char16_t high[] = {u'a', 0xD800, u'b', 0};
  const char16_t low[] = {0xDC00, 0};
  EXPECT_EQ(ToUtf8(high), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(ToUtf8(low), "\xEF\xBF\xBD");
}

TEST(Unicode, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* in;
    std::u16string out;
  } cases[] = {
      {"\x80", u"\uFFFD"},                     // stray continuation byte
      {"\xC3", u"\uFFFD"},                     // truncated
      {"\xC0\xAF", u"\uFFFD"},                 // overlong
      {"\xED\xA0\x80", u"\uFFFD"},             // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},         // beyond U+10FFFF
      {"a\xE2\x82z", u"a\uFFFDz"},             // cut short before an ASCII byte
  };
  for (const Case& c : cases) EXPECT_EQ(ToUtf16(c.in), c.out) << c.in;
}

TEST(Unicode, AsciiRunsOfAnyLengthAroundOtherCharacters) {
  // Runs of ASCII are converted eight bytes at a time; what follows a run, at
  // every offset, must come out the same.
  const struct {
    std::string utf8;
    std::u16string utf16;
  } inserts[] = {{"\xC3\xA9", u"\u00E9"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}, {"\x80", u"\uFFFD"}, {"\xE2\x82", u"\uFFFD"}};
  for (const auto& insert : inserts) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9}) {
        const std::string a(before, 'a');
        const std::string b(after, 'b');
        const std::u16string expected = std::u16string(before, u'a') + insert.utf16 + std::u16string(after, u'b');
        EXPECT_EQ(ToUtf16(a + insert.utf8 + b), expected) << before << " " << after;
      }
    }
  }
}

}  // namespace
