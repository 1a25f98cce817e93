// Vertically merged cells on hosts that join rows into one table record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/export_fixtures.h"
#include "table_markup.h"

namespace {

using namespace tablefx;
using Ints = std::vector<std::int32_t>;
using Merge = std::vector<std::uint16_t>;

// The host version for which these tests expect merged rows in one record; 1500 stands for the
// hosts that get them in another form.
constexpr std::uint16_t kJoining = 1800;
const std::string kRestart = "<w:vMerge w:val=\"restart\"/>";
// A w:vMerge without w:val means "continue", so this cell belongs to the merge of the cell above
// it.
const std::string kContinue = "<w:vMerge/>";
std::string W(int width) { return Dxa("tcW", width); }
// The size is in eighths of a point and the host's width in twentieths, so the expected widths are
// 2.5 times the size: 16 gives 40, 8 gives 20.
std::string Border(const char* side, int size) {
  return std::string("<w:tcBorders><w:") + side + " w:val=\"single\" w:sz=\"" + std::to_string(size) +
         "\"/></w:tcBorders>";
}

// Cells number their formats from 1, so a format of 0 would wrap round here. The lookup is in
// block 0 only: the cell must come from that block's tables.
HOST_CELL_FORMAT FormatOf(const importfx::ImportedDocument& document, const Cell& cell) {
  return document.blocks[0].CellFormat(cell.format - 1u);
}

TEST(TableVerticalMergeJoined, TwoRowsBecomeOneRecordWithTheLowerCellMergedAbove) {
  const std::string table = Tbl(Tr(Tc(P("a"), W(2000) + kRestart) + Tc(P("b"), W(3000))) +
                                Tr(Tc(P("c"), W(2000) + kContinue + Border("bottom", 16)) + Tc(P("d"), W(3000))));
  const auto document = Imported(table + P("x"), kJoining);
  EXPECT_EQ(document->Text(), u"a\nb\nd\nx\n");  // the continuation's text goes
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows, 2);
  ASSERT_EQ(tables[0].columns, 2);
  // The cells stand row after row, so cell (r, c) is at r * columns + c; index 2 is the lower left
  // one, the continuation.
  ASSERT_EQ(tables[0].cells.size(), 4u);
  EXPECT_EQ(Merges(tables[0]), (Merge{0, 0, kMergedAbove, 0}));
  EXPECT_EQ(tables[0].cells[2].end + 1, tables[0].cells[2].start);  // empty
  // Left edges start again at 0 in each row of the record.
  EXPECT_EQ(Lefts(tables[0]), (Ints{0, 2000, 0, 2000}));
  // The top cell shows the bottom border of the merge's last cell.
  EXPECT_EQ(FormatOf(*document, tables[0].cells[0]).BorderWidth(kSideBottom), 40);
  // The border of the continuation goes only to the cell it is merged into, not to that cell's
  // neighbour.
  EXPECT_EQ(FormatOf(*document, tables[0].cells[1]).BorderWidth(kSideBottom), 0);
}

TEST(TableVerticalMergeJoined, LongerChainsAndSeveralColumns) {
  // Three rows of four cells; the first and third columns are merged over
  // all rows, the second one only over the last two.
  std::string rows = Tr(Tc(P("a"), kRestart) + Tc(P("b")) + Tc(P("c"), kRestart) + Tc(P("y")));
  // The "y" cells take no part in a merge. They keep text in every row: without one the third row,
  // all continuations, would have none left, and such a row is dropped from the record.
  rows += Tr(Tc(P("d"), kContinue) + Tc(P("e"), kRestart) + Tc(P("f"), kContinue) + Tc(P("y")));
  rows += Tr(Tc(P("g"), kContinue) + Tc(P("h"), kContinue) + Tc(P("i"), kContinue + Border("bottom", 8)) + Tc(P("y")));
  const auto document = Imported(Tbl(rows) + P("x"), kJoining);
  // The texts d, f, g, h and i go with their continuations; "e" stays because it starts the merge
  // of the second column.
  EXPECT_EQ(document->Text(), u"a\nb\nc\ny\ne\ny\ny\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows, 3);
  ASSERT_EQ(tables[0].columns, 4);
  // In the second column index 1 is an ordinary cell, 5 starts the merge and 9 continues it; the
  // first and third columns are merged at 4, 8 and at 6, 10.
  EXPECT_EQ(Merges(tables[0]),
            (Merge{0, 0, 0, 0, kMergedAbove, 0, kMergedAbove, 0, kMergedAbove, kMergedAbove, kMergedAbove, 0}));
  // Cell 2 starts the third column's merge. Its bottom border comes from "i", two rows below: size
  // 8 gives 20.
  EXPECT_EQ(FormatOf(*document, tables[0].cells[2]).BorderWidth(kSideBottom), 20);
}

TEST(TableVerticalMergeJoined, ContinuationWithoutAMatchingCellAboveStaysAndLosesItsTopBorder) {
  struct Case {
    const char* name;
    std::string rows;
  };
  // Would give a width of 40 if the cell kept it; the test expects 0 on the continuation, though
  // it is not joined to anything.
  const std::string top = Border("top", 16);
  const std::string two = "<w:gridSpan w:val=\"2\"/>";
  // In the first case "a" covers 0 to 2000 and "c" only 0 to 1000, so their right edges do not
  // meet. In the second the edges agree, but "a" has no w:vMerge to continue.
  const Case cases[] = {
      {"edges differ", Tr(Tc(P("a"), two + kRestart) + Tc(P("b"))) + Tr(Tc(P("c"), kContinue + top) + Tc(P("d"), two))},
      {"no merge starts above", Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(P("c"), kContinue + top) + Tc(P("d")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = Imported(Tbl(c.rows, "", Grid({1000, 1000, 1000})) + P("x"), kJoining);
    EXPECT_EQ(document->Text(), u"a\nb\nc\nd\nx\n");
    const auto tables = TablesOf(document->blocks[0]);
    // Without a join each row has a record of its own, so the continuation is cell 0 of the second
    // one.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[1].rows, 1);
    EXPECT_EQ(Merges(tables[1]), (Merge{0, 0}));
    EXPECT_EQ(FormatOf(*document, tables[1].cells[0]).BorderWidth(kSideTop), 0);
  }
}

// An empty cell (no paragraph) right after a merged cell whose text goes
// keeps its place and stays empty.
TEST(TableVerticalMergeJoined, EmptyCellAfterADeletedTextStays) {
  struct Case {
    const char* name;
    std::string rows;
    std::u16string text;
    Merge merges;
    std::size_t empty;  // the empty cell's index in the record
  };
  // In the first case the empty cell is index 5, row 1 and column 1 of four, with deleted texts on
  // both sides. In the second it is index 2, behind a cell whose text goes into a merge to its
  // left. Neither may take a merge flag from its neighbours.
  const Case cases[] = {
      {"between two continuations",
       Tr(Tc(P("a"), kRestart) + Tc(P("b")) + Tc(P("c"), kRestart) + Tc(P("g"))) +
           Tr(Tc(P("d"), kContinue) + "<w:tc/>" + Tc(P("e"), kContinue) + Tc(P("f"))),
       u"a\nb\nc\ng\nf\nx\n",
       {0, 0, 0, 0, kMergedAbove, 0, kMergedAbove, 0},
       5},
      {"after a horizontally merged cell",
       Tr(Tc(P("a"), "<w:hMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:hMerge/>") + "<w:tc/>" + Tc(P("c"))),
       u"a\nc\nx\n",
       {kMergesRight, kMergedLeft, 0, 0},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = Imported(Tbl(c.rows) + P("x"), kJoining);
    EXPECT_EQ(document->Text(), c.text);
    const auto tables = TablesOf(document->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(Merges(tables[0]), c.merges);
    ASSERT_EQ(tables[0].cells.size(), c.merges.size());
    const Cell& empty = tables[0].cells[c.empty];
    // An empty cell's end lies one before its start, so both bounds must move by the same amount
    // when text before the cell is deleted.
    EXPECT_EQ(empty.end + 1, empty.start);
  }
}

// With no row above there is nothing to continue, so the cell keeps its text and gets no merge
// flag.
TEST(TableVerticalMergeJoined, ContinuationInTheFirstRowIsAnOrdinaryCell) {
  const auto document = Imported(Tbl(Tr(Tc(P("a"), kContinue) + Tc(P("b")))) + P("x"), kJoining);
  EXPECT_EQ(document->Text(), u"a\nb\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(Merges(tables[0]), (Merge{0, 0}));
}

// Rows of different structures are split into the same cells.
TEST(TableVerticalMergeJoined, RowsAreSplitToTheSameCells) {
  struct Case {
    const char* name;
    std::string rows;
    Ints lefts;   // of the joined record
    Ints widths;
    Merge merges;
  };
  // A record has the same number of cells in each of its rows. Where one row has a cell of 2000
  // and the other two of 1000, the wide cell is cut at the other row's edge: the first piece gets
  // kMergesRight, the second kMergedLeft, and both rows end up with the lefts 0, 1000 and 2000.
  // The cases put the wide cell in either row, before and after the merged column.
  const Case cases[] = {
      {"fewer cells after the continuation: its neighbour is halved",
       Tr(Tc(P("a"), W(1000) + kRestart) + Tc(P("b"), W(1000)) + Tc(P("c"), W(1000))) +
           Tr(Tc(P("d"), W(1000) + kContinue) + Tc(P("e"), W(2000) + "<w:gridSpan w:val=\"2\"/>")),
       {0, 1000, 2000, 0, 1000, 2000},
       {1000, 1000, 1000, 1000, 1000, 1000},
       {0, 0, 0, kMergedAbove, kMergesRight, kMergedLeft}},
      {"more cells after the continuation: the row above is split",
       Tr(Tc(P("a"), W(1000) + kRestart) + Tc(P("b"), W(2000) + "<w:gridSpan w:val=\"2\"/>")) +
           Tr(Tc(P("d"), W(1000) + kContinue) + Tc(P("e"), W(1000)) + Tc(P("f"), W(1000))),
       {0, 1000, 2000, 0, 1000, 2000},
       {1000, 1000, 1000, 1000, 1000, 1000},
       {0, kMergesRight, kMergedLeft, kMergedAbove, 0, 0}},
      {"fewer cells before the continuation",
       Tr(Tc(P("a"), W(1000)) + Tc(P("b"), W(1000)) + Tc(P("c"), W(1000) + kRestart)) +
           Tr(Tc(P("d"), W(2000) + "<w:gridSpan w:val=\"2\"/>") + Tc(P("f"), W(1000) + kContinue)),
       {0, 1000, 2000, 0, 1000, 2000},
       {1000, 1000, 1000, 1000, 1000, 1000},
       {0, 0, 0, kMergesRight, kMergedLeft, kMergedAbove}},
      {"more cells before the continuation",
       Tr(Tc(P("a"), W(2000) + "<w:gridSpan w:val=\"2\"/>") + Tc(P("c"), W(1000) + kRestart)) +
           Tr(Tc(P("d"), W(1000)) + Tc(P("e"), W(1000)) + Tc(P("f"), W(1000) + kContinue)),
       {0, 1000, 2000, 0, 1000, 2000},
       {1000, 1000, 1000, 1000, 1000, 1000},
       {kMergesRight, kMergedLeft, 0, 0, 0, kMergedAbove}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = Imported(Tbl(c.rows) + P("x"), kJoining);
    const auto tables = TablesOf(document->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].rows, 2);
    EXPECT_EQ(Lefts(tables[0]), c.lefts);
    EXPECT_EQ(Widths(tables[0]), c.widths);
    EXPECT_EQ(Merges(tables[0]), c.merges);
  }
}

// The first two rows have the same cells and need no split between them. Only the third row, with
// "f" and "g" under the wide cell, brings in the edge at 2000, and the cut has to reach back
// through both rows above, not just the nearest.
TEST(TableVerticalMergeJoined, ASplitOfTheRowAboveRepeatsInTheRowsJoinedToIt) {
  const std::string two = "<w:gridSpan w:val=\"2\"/>";
  std::string rows = Tr(Tc(P("a"), kRestart) + Tc(P("b"), two));
  // The second argument holds the row's properties; the checks at the end use this flag to tell
  // which row's format an added piece received.
  rows += Tr(Tc(P("c"), kContinue) + Tc(P("d"), two), "<w:cantSplit/>");
  rows += Tr(Tc(P("e"), kContinue) + Tc(P("f")) + Tc(P("g")));
  const auto document = Imported(Tbl(rows, "", Grid({1000, 1000, 1000})) + P("x"), kJoining);
  EXPECT_EQ(document->Text(), u"a\nb\nd\nf\ng\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows, 3);
  ASSERT_EQ(tables[0].columns, 3);
  EXPECT_EQ(Merges(tables[0]), (Merge{0, kMergesRight, kMergedLeft, kMergedAbove, kMergesRight, kMergedLeft,
                                      kMergedAbove, 0, 0}));
  EXPECT_EQ(Lefts(tables[0]), (Ints{0, 1000, 2000, 0, 1000, 2000, 0, 1000, 2000}));
  // The piece added to the row that cannot split has that row's format.
  EXPECT_EQ(FormatOf(*document, tables[0].cells[5]).RowFlags() & kRowNoBreak, kRowNoBreak);
  // Cell 2 is the piece added to the first row, which has no w:cantSplit; cell 5 is the one added
  // to the second row.
  EXPECT_EQ(FormatOf(*document, tables[0].cells[2]).RowFlags() & kRowNoBreak, 0);
}

TEST(TableVerticalMergeJoined, ChainWhoseTextPassesTheRecordLimitIsNotJoined) {
  // Each text alone fits below 65536, but the two together make 70000 characters, more than a
  // 16-bit text position can reach.
  const std::string rows = Tr(Tc(P(std::string(40000, 'a')), kRestart) + Tc(P("b"))) +
                           Tr(Tc(P(std::string(30000, 'c')), kContinue) + Tc(P("d")));
  const auto document = Imported(Tbl(rows) + P("x"), kJoining);
  // Text of this length may be spread over several blocks, so the records are counted over all of
  // them.
  std::size_t records = 0;
  for (const CFHostBlock& block : document->blocks) {
    for (const Table& table : TablesOf(block)) {
      ++records;
      EXPECT_EQ(table.rows, 1);
      EXPECT_EQ(Merges(table), (Merge{0, 0}));
    }
  }
  EXPECT_EQ(records, 2u);
  // The 8 are the letters b, d and x and the five paragraph marks.
  EXPECT_EQ(document->Text().size(), 40000u + 30000u + 8u);
}

TEST(TableVerticalMergeJoined, MergesInANestedTableAreJoinedThere) {
  const std::string inner = Tbl(Tr(Tc(P("i"), kRestart) + Tc(P("j"))) + Tr(Tc(P("k"), kContinue) + Tc(P("l"))));
  // The empty paragraph behind the inner table is there for the cell's sake; the expected text has
  // no line for it.
  const auto document = Imported(Tbl(Tr(Tc(P("a") + inner + "<w:p/>") + Tc(P("b")))) + P("x"), kJoining);
  EXPECT_EQ(document->Text(), u"a\ni\nj\nl\nb\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  // The outer table comes first in the list, the nested one second.
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[1].rows, 2);
  EXPECT_EQ(Merges(tables[1]), (Merge{0, 0, kMergedAbove, 0}));
}

TEST(TableVerticalMergeJoined, RowsWhoseWholeTextTheMergeTakesGo) {
  // Every cell of the lower rows continues the merge: their rows go with
  // their text, and what is left is the first row.
  std::string rows = Tr(Tc(P("a"), kRestart) + Tc(P("b"), kRestart));
  // The number of rows also puts a long chain through the join; the record must still end with one
  // row and no merge flags.
  for (int r = 0; r < 1000; ++r) rows += Tr(Tc(P("c"), kContinue) + Tc(P("d"), kContinue));
  const auto document = Imported(Tbl(rows) + P("x"), kJoining);
  EXPECT_EQ(document->Text(), u"a\nb\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].rows, 1);
  EXPECT_EQ(Merges(tables[0]), (Merge{0, 0}));
}

TEST(TableVerticalMergeJoined, HostileMergesEndWell) {
  std::string continues;
  // No row holds a restart, so the first and third cells of every row continue a merge that does
  // not exist.
  for (int r = 0; r < 1000; ++r) continues += Tr(Tc(P("c"), kContinue) + Tc(P("d")) + Tc(P("e"), kContinue));
  struct Case {
    const char* name;
    std::string body;
  };
  // 2147483647 is the largest 32-bit signed value, so adding anything to such a width or span in
  // that type would overflow. For these inputs the loop checks only that the import succeeds and
  // its blocks keep their invariants, not the shape of the tables.
  const Case cases[] = {
      {"a continue in cells of 1000 rows", Tbl(continues)},
      {"absurd spans", Tbl(Tr(Tc(P("a"), kRestart + "<w:gridSpan w:val=\"2147483647\"/>") + Tc(P("b"))) +
                           Tr(Tc(P("c"), kContinue + "<w:gridSpan w:val=\"2147483647\"/>") + Tc(P("d"))))},
      {"absurd widths", Tbl(Tr(Tc(P("a"), W(2147483647) + kRestart) + Tc(P("b"), W(5))) +
                            Tr(Tc(P("c"), W(2147483647) + kContinue) + Tc(P("d"), W(1)) + Tc(P("e"), W(1))))},
      {"a continue beside kept horizontal merges",
       Tbl(Tr(Tc(P("a"), kRestart + "<w:hMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:hMerge/>") + Tc(P("c"))) +
           Tr(Tc(P("d"), kContinue) + Tc(P("e"), "<w:hMerge w:val=\"restart\"/>") + Tc(P("f"), "<w:hMerge/>")))},
      {"the merge takes the table's whole text",
       Tbl(Tr(Tc("", kRestart)) + Tr(Tc(P("b"), kContinue)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::uint16_t version : {1500, 1800}) {
      importfx::ImportCall call;
      call.slot_version = version;
      call.params_version = version;
      // The paragraphs around the table leave the story some text even when the table vanishes.
      const auto result = importfx::Import(docxfx::Docx(P("a") + c.body + P("x")), call);
      ASSERT_EQ(result.code, 0) << version;
      const auto document = importfx::ReadResult(result.block);
      for (const CFHostBlock& block : document->blocks) EXPECT_EQ(blockcheck::BlockFault(block), "") << version;
    }
  }
  // The last case again, now with its result: the top cell has no paragraph and the text of the
  // lower one goes with the merge, so nothing is left for a record to cover.
  const auto document = Imported(P("a") + Tbl(Tr(Tc("", kRestart)) + Tr(Tc(P("b"), kContinue))) + P("x"), kJoining);
  EXPECT_EQ(document->Text(), u"a\nx\n");
  EXPECT_TRUE(TablesOf(document->blocks[0]).empty());
}

TEST(TableVerticalMergeJoined, ExportedMergeComesBackMergedOnBothHostKinds) {
  // A 2 x 2 record whose lower-left cell, without text, is merged into the
  // cell above.
  exportfx::TestBlock block;
  // Three texts for four cells: the merged cell has none of its own, and "after" follows the
  // table.
  for (const char16_t* text : {u"a", u"b", u"d", u"after"}) block.Add(text);
  block.AddCellFormat(HOST_CELL_FORMAT::NewCell(1800));
  const auto [a_start, a_end] = block.Span(0);
  const auto [b_start, b_end] = block.Span(1);
  const auto [d_start, d_end] = block.Span(2);
  // The cells are given row after row as start, end, left edge, width, format number and merge
  // flag. The third is empty, its start one past its end, and it takes its place directly behind
  // "b", where the next text begins.
  block.AddTable(1, 2, 2,
                 {{a_start, a_end, 0, 2000, 1, 0},
                  {b_start, b_end, 2000, 2000, 1, 0},
                  {static_cast<std::uint16_t>(b_end + 1), b_end, 0, 2000, 1, kMergedAbove},
                  {d_start, d_end, 2000, 2000, 1, 0}});
  exportfx::TestDocument source;
  source.AddBlock(block);
  source.AddPageFormat();
  const exportfx::ExportResult exported = exportfx::Export(source.Build());
  ASSERT_EQ(exported.code, 0);
  // The same exported package is read for both kinds of host. The text has to be equal; only the
  // table records may differ.
  for (const std::uint16_t version : {1500, 1800}) {
    SCOPED_TRACE(version);
    importfx::ImportCall call;
    call.slot_version = version;
    call.params_version = version;
    const auto document = importfx::ImportDocument(exported.package, call);
    EXPECT_EQ(document->Text(), u"a\nb\nd\nafter\n");
    const auto tables = TablesOf(document->blocks[0]);
    if (version == kJoining) {
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].rows, 2);
      EXPECT_EQ(Merges(tables[0]), (Merge{0, 0, kMergedAbove, 0}));
    } else {
      // One row of the merged cell and a cell holding the right column.
      ASSERT_EQ(tables.size(), 3u);
      EXPECT_EQ(Widths(tables[0]), (Ints{2000, 2000}));
      // Positions count from 1 and include the paragraph marks: "a" takes 1 and 2, "b" 3 and 4,
      // "d" 5 and 6. The right cell from 3 to 6 therefore holds "b" and "d" together.
      EXPECT_EQ(tables[0].cells[1].start, 3u);
      EXPECT_EQ(tables[0].cells[1].end, 6u);
    }
  }
}

}  // namespace

namespace {

// Every pass over merged rows deletes texts from the story after the table;
// a story whose merged tables would cost more than the budget keeps the
// cells of the table that overdraws it as ordinary cells (linear time).
TEST(TableVerticalMergeJoined, AMergeTooCostlyForTheStoryLeavesItsCellsOrdinary) {
  // A table of one column in which every row after the first continues the merge, so a full merge
  // leaves a single "ab".
  const auto merged_rows = [](int rows) {
    std::string table = Tr(Tc(P("ab"), kRestart));
    for (int r = 1; r < rows; ++r) table += Tr(Tc(P("ab"), kContinue));
    return Tbl(table);
  };
  // Both values are written as std::uint16_t because the braced list needs one common type for its
  // elements.
  for (const std::uint16_t version : {std::uint16_t{1500}, kJoining}) {
    SCOPED_TRACE(version);
    // 20000 rows, each deletion moving about 60000 characters: over the budget.
    const auto costly = Imported(merged_rows(20000) + P("x"), version);
    // Each cell keeps "ab" and its paragraph mark, 3 characters, and "x" with its mark adds 2:
    // 60002 in all.
    EXPECT_EQ(costly->Text().size(), 20000u * 3 + 2);  // every cell keeps its text
    std::size_t records = 0;
    for (const CFHostBlock& block : costly->blocks) records += TablesOf(block).size();
    // One record for each row shows that the whole table was left unmerged, not just the rows
    // after the budget ran out.
    EXPECT_EQ(records, 20000u);
    // A smaller one is merged.
    const auto merged = Imported(merged_rows(50) + P("x"), version);
    // The 49 continuations have lost their text on both kinds of host, so the refusal above
    // depends on the cost and not on the shape of the table.
    EXPECT_EQ(merged->Text(), u"ab\nx\n");
  }
}

}  // namespace
