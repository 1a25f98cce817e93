#include "foundation/util/sorted_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using namespace std::literals;

constexpr const char16_t* kNames[] = {u"Ab", u"B", u"a", u"ab", u"abc", u"b", u"\u00E9", u"\uFFFF"};
constexpr int kCount = 8;

// Rows wider than a pointer, with the name first.
struct WideRow {
  const char16_t* name;
  std::uint64_t payload;
  std::uint32_t tail;
};
constexpr WideRow kRows[] = {{u"alpha", 1, 0}, {u"beta", 2, 0}, {u"gamma", 3, 0}, {u"zeta", 4, 0}};

TEST(SortedSearch, FindsEveryRowAndNothingElse) {
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(FindSortedString(kNames[i], kNames, kCount), i);
    // Every prefix of a table with a single row is searched, too.
    EXPECT_EQ(FindSortedString(kNames[i], kNames + i, 1), 0);
  }
  for (auto key : {u""sv, u"A"sv, u"Abc"sv, u"aa"sv, u"abcd"sv, u"c"sv, u"\u00E8"sv, u"\uFFFF\uFFFF"sv}) {
    EXPECT_EQ(FindSortedString(key, kNames, kCount), -1) << key.size();
  }
}

TEST(SortedSearch, CountedKeysMatchOnlyRowsOfTheirLength) {
  const char16_t text[] = u"abcd";
  EXPECT_EQ(FindSortedStringN(text, 1, kNames, kCount), 2);
  EXPECT_EQ(FindSortedStringN(text, 2, kNames, kCount), 3);
  EXPECT_EQ(FindSortedStringN(text, 3, kNames, kCount), 4);
  EXPECT_EQ(FindSortedStringN(text, 4, kNames, kCount), -1);
  EXPECT_EQ(FindSortedStringN(nullptr, 0, kNames, kCount), -1);
  // A NUL inside a counted key does not match a row's terminator.
  EXPECT_EQ(FindSortedStringN(u"a\0c", 3, kNames, kCount), -1);
  EXPECT_EQ(FindSortedStringN(u"ab\0", 3, kNames, kCount), -1);
}

TEST(SortedSearch, EmptyTablesFindNothing) {
  EXPECT_EQ(FindSortedString(u"a", kNames, 0), -1);
  EXPECT_EQ(FindSortedRow(u"alpha", kRows, sizeof(WideRow), 0), -1);
  EXPECT_EQ(FindSortedStringNoCase(u"a", kNames, -3), -1);
}

TEST(SortedSearch, RowsAreSteppedByTheirStride) {
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(FindSortedRow(kRows[i].name, kRows, sizeof(WideRow), 4), i);
    EXPECT_EQ(FindSortedRowNoCase(kRows[i].name, kRows, sizeof(WideRow), 4), i);
  }
  EXPECT_EQ(FindSortedRowN(u"betamax", 4, kRows, sizeof(WideRow), 4), 1);
  EXPECT_EQ(FindSortedRow(u"delta", kRows, sizeof(WideRow), 4), -1);
  EXPECT_EQ(FindSortedRowNoCase(u"ZETA", kRows, sizeof(WideRow), 4), 3);
}

TEST(SortedSearch, ByIndexGivesTheTableRow) {
  // An unsorted table and its rows in key order.
  constexpr const char16_t* kTable[] = {u"", u"PAGE", u"DATE", u"=", u"TIME"};
  constexpr int kOrder[] = {3, 2, 1, 4};
  EXPECT_EQ(FindSortedStringByIndex(u"=", kTable, kOrder, 4), 3);
  EXPECT_EQ(FindSortedStringByIndex(u"DATE", kTable, kOrder, 4), 2);
  EXPECT_EQ(FindSortedStringByIndex(u"PAGE", kTable, kOrder, 4), 1);
  EXPECT_EQ(FindSortedStringByIndex(u"TIME", kTable, kOrder, 4), 4);
  EXPECT_EQ(FindSortedStringByIndex(u"", kTable, kOrder, 4), -1);
  EXPECT_EQ(FindSortedStringByIndex(u"page", kTable, kOrder, 4), -1);
}

TEST(SortedSearch, NoCaseFoldsOnlyAsciiLetters) {
  constexpr const char16_t* kMixed[] = {u"Erster", u"First", u"Lower", u"Title case", u"Upper", u"\u00E4rger"};
  EXPECT_EQ(FindSortedStringNoCase(u"FIRST", kMixed, 6), 1);
  EXPECT_EQ(FindSortedStringNoCase(u"title CASE", kMixed, 6), 3);
  EXPECT_EQ(FindSortedStringNoCase(u"upper", kMixed, 6), 4);
  EXPECT_EQ(FindSortedStringNoCase(u"\u00E4RGER", kMixed, 6), 5);
  EXPECT_EQ(FindSortedStringNoCase(u"\u00C4RGER", kMixed, 6), -1);
  EXPECT_EQ(FindSortedStringNoCase(u"Lowe", kMixed, 6), -1);
  EXPECT_EQ(FindSortedString(u"FIRST", kMixed, 6), -1);
}

}  // namespace
