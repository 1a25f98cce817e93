// Vertically merged cells on hosts that cannot join rows: the rows a merge
// ties together become one row, with nested tables for the other columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table_markup.h"

namespace {

using namespace tablefx;
using Ints = std::vector<std::int32_t>;

constexpr std::uint16_t kNesting = 1500;
const std::string kRestart = "<w:vMerge w:val=\"restart\"/>";
const std::string kContinue = "<w:vMerge/>";
std::string W(int width) { return Dxa("tcW", width); }

TEST(TableVerticalMergeNested, MergedColumnBecomesOneCellBesideANestedTable) {
  std::string rows = Tr(Tc(P("a"), W(2000) + kRestart) + Tc(P("b"), W(3000)));
  rows += Tr(Tc(P("c"), W(2000) + kContinue) + Tc(P("d"), W(3000)));
  rows += Tr(Tc(P("e"), W(2000) + kContinue) + Tc(P("f"), W(3000)));
  const auto document = Imported(Tbl(rows) + P("x"), kNesting);
  EXPECT_EQ(document->Text(), u"a\nb\nd\nf\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  // The new row, then the three rows of the table nested in its right cell.
  ASSERT_EQ(tables.size(), 4u);
  ASSERT_EQ(tables[0].cells.size(), 2u);
  EXPECT_EQ(Lefts(tables[0]), (Ints{0, 2000}));
  EXPECT_EQ(Widths(tables[0]), (Ints{2000, 3000}));
  EXPECT_EQ(tables[0].cells[0].start, 1u);
  EXPECT_EQ(tables[0].cells[0].end, 2u);
  EXPECT_EQ(tables[0].cells[1].start, 3u);
  EXPECT_EQ(tables[0].cells[1].end, 8u);
  for (std::size_t r = 1; r < 4; ++r) {
    ASSERT_EQ(tables[r].cells.size(), 1u);
    EXPECT_EQ(tables[r].cells[0].start, 1u + 2 * r);
  }
}

TEST(TableVerticalMergeNested, TextsFollowTheNewStructure) {
  // Middle column merged over two rows, plain columns on both sides: the
  // left column's texts come first, then the merged cell, then the right.
  std::string rows = Tr(Tc(P("a")) + Tc(P("b"), kRestart) + Tc(P("c")));
  rows += Tr(Tc(P("d")) + Tc(P("e"), kContinue) + Tc(P("f")));
  rows += Tr(Tc(P("g")) + Tc(P("h")) + Tc(P("i")));
  const auto document = Imported(Tbl(rows, "", Grid({1000, 1000, 1000})) + P("x"), kNesting);
  EXPECT_EQ(document->Text(), u"a\nd\nb\nc\nf\ng\nh\ni\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  // The new row, the left table (2 rows), the right table (2 rows), row 3.
  ASSERT_EQ(tables.size(), 6u);
  EXPECT_EQ(Lefts(tables[0]), (Ints{0, 1000, 2000}));
  EXPECT_EQ(tables[0].cells[1].start, 5u);
  EXPECT_EQ(tables[0].cells[1].end, 6u);
  EXPECT_EQ(tables[1].cells[0].start, 1u);
  EXPECT_EQ(tables[2].cells[0].start, 3u);
  EXPECT_EQ(tables[3].cells[0].start, 7u);
  EXPECT_EQ(tables[4].cells[0].start, 9u);
  EXPECT_EQ(Lefts(tables[5]), (Ints{0, 1000, 2000}));
  EXPECT_EQ(tables[5].cells[0].start, 11u);
}

TEST(TableVerticalMergeNested, EdgesWithinTheToleranceAreOneEdge) {
  // The second row's edge lies 5 twips off the first row's: it moves onto
  // it; 6 twips off, the rows share no inner edge and stay as they are.
  struct Case {
    int offset;
    std::size_t records;
  };
  for (const Case c : {Case{5, 3u}, Case{6, 2u}}) {
    SCOPED_TRACE(c.offset);
    const std::string two = "<w:gridSpan w:val=\"2\"/>";
    const std::string rows =
        Tr(Tc(P("a"), kRestart) + Tc(P("b"), two)) + Tr(Tc(P("c"), two + kContinue) + Tc(P("d")));
    const auto document = Imported(Tbl(rows, "", Grid({2000, c.offset, 3000 - c.offset})) + P("x"), kNesting);
    EXPECT_EQ(TablesOf(document->blocks[0]).size(), c.records);
  }
}

TEST(TableVerticalMergeNested, MergesInANestedTableAreRebuiltThere) {
  const std::string inner = Tbl(Tr(Tc(P("i"), kRestart) + Tc(P("j"))) + Tr(Tc(P("k"), kContinue) + Tc(P("l"))));
  const auto document = Imported(Tbl(Tr(Tc(P("a") + inner + "<w:p/>") + Tc(P("b")))) + P("x"), kNesting);
  EXPECT_EQ(document->Text(), u"a\ni\nj\nl\nb\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  // Outer row, the inner table's new row, and the two rows nested in it.
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[1].cells.size(), 2u);
  EXPECT_EQ(tables[2].cells[0].start, 5u);
  EXPECT_EQ(tables[3].cells[0].start, 7u);
}

TEST(TableVerticalMergeNested, ANestedTableInAPlainCellMovesWithIt) {
  const std::string inner = Tbl(Tr(Tc(P("n"))));
  std::string rows = Tr(Tc(P("a"), kRestart) + Tc(P("b") + inner + "<w:p/>"));
  rows += Tr(Tc(P("c"), kContinue) + Tc(P("d")));
  const auto document = Imported(Tbl(rows) + P("x"), kNesting);
  EXPECT_EQ(document->Text(), u"a\nb\nn\nd\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  // New row; nested row 1, the table in it; nested row 2.
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables[1].cells[0].end, 6u);
  EXPECT_EQ(tables[2].cells[0].start, 5u);
  EXPECT_EQ(tables[3].cells[0].start, 7u);
}

TEST(TableVerticalMergeNested, ContinuationWithoutARestartIsLeftAlone) {
  const std::string rows = Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(P("c"), kContinue) + Tc(P("d")));
  const auto document = Imported(Tbl(rows) + P("x"), kNesting);
  EXPECT_EQ(document->Text(), u"a\nb\nc\nd\nx\n");
  EXPECT_EQ(TablesOf(document->blocks[0]).size(), 2u);
}

TEST(TableVerticalMergeNested, RowsWhoseWholeTextTheMergeTakesGo) {
  std::string rows = Tr(Tc(P("a"), kRestart) + Tc(P("b"), kRestart));
  for (int r = 0; r < 1000; ++r) rows += Tr(Tc(P("c"), kContinue) + Tc(P("d"), kContinue));
  const auto document = Imported(Tbl(rows) + P("x"), kNesting);
  EXPECT_EQ(document->Text(), u"a\nb\nx\n");
  EXPECT_EQ(TablesOf(document->blocks[0]).size(), 1u);
}

TEST(TableVerticalMergeNested, GroupTooLongForOneRowIsRebuiltInParts) {
  // 101 rows of 1003 characters tied by one merge: one row cannot hold them
  // all, so the group is rebuilt as far as its text fits, then again.
  std::string rows = Tr(Tc(P("a"), kRestart) + Tc(P(std::string(1000, 'b'))));
  for (int r = 0; r < 100; ++r) rows += Tr(Tc(P("c"), kContinue) + Tc(P(std::string(1000, 'd'))));
  const auto document = Imported(Tbl(rows) + P("x"), kNesting);
  const std::u16string text = document->Text();
  EXPECT_EQ(text.size(), 101u * 1001u + 2u * 2u + 2u);
  EXPECT_EQ(text.substr(0, 2), u"a\n");
  EXPECT_NE(text.find(u"\nc\nd"), std::u16string::npos);  // the second part's merged cell
}

}  // namespace
