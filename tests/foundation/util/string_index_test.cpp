#include "foundation/util/string_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(StringIndex, FindsEveryKeyItHoldsAndTheFirstOfEqualOnes) {
  std::vector<std::u16string> keys;
  for (int i = 0; i < 5000; ++i) keys.push_back(u"rId" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                std::u16string(static_cast<std::size_t>(i / 26 + 1), u'x'));
  keys.push_back(keys[7]);  // a second key equal to an earlier one
  keys.push_back(u"");
  const auto key_at = [&](std::size_t i) { return std::u16string_view(keys[i]); };

  // Grown one key at a time, and made at its size ahead.
  for (const bool reserved : {false, true}) {
    CFStringIndex<char16_t> index;
    EXPECT_EQ(index.Find(u"rIdA", key_at), -1);  // empty
    if (reserved) index.Reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(index.Add(keys[i], static_cast<std::uint32_t>(i), key_at), i != 5000) << i;
    }
    for (std::size_t i = 0; i < 5000; ++i) EXPECT_EQ(index.Find(keys[i], key_at), static_cast<std::ptrdiff_t>(i));
    EXPECT_EQ(index.Find(keys[7], key_at), 7);
    EXPECT_EQ(index.Find(u"", key_at), 5001);
    EXPECT_EQ(index.Find(u"rId", key_at), -1);
    EXPECT_EQ(index.Find(u"rIdAy", key_at), -1);

    index.Clear();
    EXPECT_EQ(index.Find(keys[0], key_at), -1);
    EXPECT_TRUE(index.Add(keys[3], 3, key_at));
    EXPECT_EQ(index.Find(keys[3], key_at), 3);
  }
}

}  // namespace
