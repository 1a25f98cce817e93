// The memo of short texts that the property readers keep: what it finds,
// what it forgets, and texts it never keeps.
#include <gtest/gtest.h>

#include <string>

#include "import/reader/text_memo.h"

namespace {

TEST(TextMemo, FindsWhatItRemembersUntilReplacedOrCleared) {
  CFTextMemo<int, 8, 2> memo;
  EXPECT_EQ(memo.Find(u"Arial"), nullptr);
  EXPECT_EQ(memo.Find(u""), nullptr);  // nothing is remembered yet, not even the empty text
  memo.Remember(u"Arial", 3);
  memo.Remember(u"", 7);
  ASSERT_NE(memo.Find(u"Arial"), nullptr);
  EXPECT_EQ(*memo.Find(u"Arial"), 3);
  EXPECT_EQ(*memo.Find(u""), 7);
  EXPECT_EQ(memo.Find(u"Aria"), nullptr);
  EXPECT_EQ(memo.Find(u"arial"), nullptr);
  // A third text takes the oldest entry's place.
  memo.Remember(u"Calibri", 5);
  EXPECT_EQ(memo.Find(u"Arial"), nullptr);
  EXPECT_EQ(*memo.Find(u"Calibri"), 5);
  EXPECT_EQ(*memo.Find(u""), 7);
  // Longer texts are never kept.
  memo.Remember(u"Bookman Old Style", 9);
  EXPECT_EQ(memo.Find(u"Bookman Old Style"), nullptr);
  EXPECT_EQ(*memo.Find(u"Calibri"), 5);
  memo.Clear();
  EXPECT_EQ(memo.Find(u"Calibri"), nullptr);
  EXPECT_EQ(memo.Find(u""), nullptr);
}

}  // namespace
