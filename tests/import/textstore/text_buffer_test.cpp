#include "import/textstore/text_buffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text survives growth from a small block into a mapping of its own and
// the remaps after it, and every edit keeps the units around it.
TEST(TextBuffer, KeepsItsTextWhileGrowingIntoAMappingAndBeyond) {
  CFTextBuffer text;
  std::u16string expected;
  for (std::uint32_t i = 0; expected.size() < 5'000'000; ++i) {
    const char16_t piece[3] = {static_cast<char16_t>(u'a' + i % 26), static_cast<char16_t>(i & 0xFFFF), u'\n'};
    text.append(std::u16string_view(piece, 3));
    text.push_back(u'.');
    expected.append(piece, 3).push_back(u'.');
  }
  ASSERT_EQ(std::u16string_view(text), expected);

  text.erase(1, 4'000'000);
  expected.erase(1, 4'000'000);
  text.resize(text.size() + 3, u'x');
  expected.append(3, u'x');
  text[0] = u'Z';
  expected[0] = u'Z';
  EXPECT_EQ(std::u16string_view(text), expected);
  EXPECT_EQ(text.back(), u'x');

  text.assign(u"short");
  EXPECT_EQ(std::u16string_view(text), u"short");
  text.resize(2);
  EXPECT_EQ(std::u16string_view(text), u"sh");
  text.Release();
  EXPECT_TRUE(text.empty());
  text.push_back(u'n');  // usable again after its room went back
  EXPECT_EQ(std::u16string_view(text), u"n");
}

}  // namespace
