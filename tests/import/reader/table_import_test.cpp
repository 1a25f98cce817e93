// Tables of the main story become host table records: grid, widths,
// alignment, merged cells, nesting, and hostile structures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_run.h"
#include "table_markup.h"
#include "support/export_fixtures.h"
#include "support/text_block_check.h"

namespace {

using importfx::ImportCall;
using importfx::ImportDocument;
using namespace tablefx;

using Ints = std::vector<std::int32_t>;

// Cell ranges are 1-based, include both ends and count the paragraph end as one character. "a"
// fills 1 to 2, "bc" 3 to 5, "d" 6 to 7 and "e" 8 to 9. The two rows have the same columns and
// still give two records of one row.
TEST(TableImport, CellsOfEachRowBecomeATableRecordWithTheirText) {
  const auto document = Imported(Tbl(Tr(Tc(P("a")) + Tc(P("bc"))) + Tr(Tc(P("d")) + Tc(P("e"))), "",
                                     Grid({2000, 3000})) +
                                 P("after"));
  ASSERT_EQ(document->blocks.size(), 1u);
  EXPECT_EQ(document->Text(), u"a\nbc\nd\ne\nafter\n");
  const auto tables = TablesOf(document->blocks[0]);
  // Fatal, because the positions are read from both records after the loop.
  ASSERT_EQ(tables.size(), 2u);
  for (const Table& table : tables) {
    EXPECT_EQ(table.rows, 1);
    EXPECT_EQ(table.columns, 2);
    // The first cell's left margin (108) is outdented and shifted back to 0.
    EXPECT_EQ(Lefts(table), (Ints{0, 2000}));
    EXPECT_EQ(Widths(table), (Ints{2000, 3000}));
  }
  EXPECT_EQ(tables[0].cells[0].start, 1u);
  EXPECT_EQ(tables[0].cells[0].end, 2u);
  EXPECT_EQ(tables[0].cells[1].start, 3u);
  EXPECT_EQ(tables[0].cells[1].end, 5u);
  EXPECT_EQ(tables[1].cells[1].start, 8u);
  EXPECT_EQ(tables[1].cells[1].end, 9u);
}

// Grids built from the cells' widths, widened by later rows and scaled to the
// table's width.
TEST(TableImport, GridFollowsTheCellWidths) {
  struct Case {
    const char* name;
    std::string table;
    // One list per row of the markup. Rows become records one to one, so the same index serves for
    // both.
    std::vector<Ints> widths;  // per row
    std::vector<Ints> lefts;
  };
  // The columns add up to 6000. The spanning row asks for 7000, and the missing 1000 goes to the
  // last column, giving 2000, 3000 and 2000. Scaled to 6000 these become 1714 and 2571, each
  // rounded down, and the last column takes the rest, 6000 - 4285 = 1715, so rounding does not
  // change the table's width.
  const std::string three = Tr(Tc(P("a"), Dxa("tcW", 2000)) + Tc(P("b"), Dxa("tcW", 3000)) + Tc(P("c"), Dxa("tcW", 1000)));
  const std::string spanning = Tr(Tc(P("d"), "<w:gridSpan w:val=\"3\"/>" + Dxa("tcW", 7000)));
  // A column without any width counts 283, so a span of three over a grid of one column is 1000 +
  // 2 * 283 = 1566. The clamp counts the cells still to come in the row: with three columns and
  // two cells, the first may take at most two, which is 4000. A width before the row is a demand
  // on the grid like that of a cell: 1500 widens the first column for the other row too.
  const Case cases[] = {
      {"columns from the first row", Tbl(three), {{2000, 3000, 1000}}, {{0, 2000, 5000}}},
      {"a spanning row widens the last column", Tbl(three + spanning), {{2000, 3000, 2000}, {7000}}, {{0, 2000, 5000}, {0}}},
      {"scaled back to the table width",
       Tbl(three + spanning, Dxa("tblW", 6000)),
       {{1714, 2571, 1715}, {6000}},
       {{0, 1714, 4285}, {0}}},
      {"a cell beyond the grid adds 283-twip columns",
       Tbl(Tr(Tc(P("a"), "<w:gridSpan w:val=\"3\"/>")), "", Grid({1000})),
       {{1566}},
       {{0}}},
      // A span the grid could not hold beside the row's other cells takes
      // what the grid leaves them, at least one column: no cells overlap.
      {"an absurd span is clamped to the grid",
       Tbl(Tr(Tc(P("a"), "<w:gridSpan w:val=\"2000000000\"/>") + Tc(P("b")) + Tc(P("c"))) +
               Tr(Tc(P("d"), "<w:gridSpan w:val=\"2147483647\"/>") + Tc(P("e"))),
           "", Grid({2000, 2000, 2000})),
       {{2000, 2000, 2000}, {4000, 2000}},
       {{0, 2000, 4000}, {0, 4000}}},
      {"an absurd span without a grid takes one column",
       Tbl(Tr(Tc(P("a"), "<w:gridSpan w:val=\"2000000000\"/>") + Tc(P("b")))), {{283, 283}}, {{0, 283}}},
      {"grid before beyond the grid spans the whole grid",
       Tbl(Tr(Tc(P("a")), "<w:gridBefore w:val=\"5\"/>"), "", Grid({1000, 1200, 1400})),
       {{3600}},
       {{0}}},
      {"grid before on an empty grid is dropped", Tbl(Tr(Tc(P("a")), "<w:gridBefore w:val=\"2\"/>")), {{283}}, {{0}}},
      {"grid before skips columns, widened to the width before",
       Tbl(Tr(Tc(P("a")) + Tc(P("b"))) + Tr(Tc(P("c")), "<w:gridBefore w:val=\"1\"/>" + Dxa("wBefore", 1500)), "",
           Grid({1000, 2000})),
       {{1500, 2000}, {2000}},
       {{0, 1500}, {1500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = TablesOf(Imported(c.table + P("x"))->blocks[0]);
    // A wrong record count must stop the case, or the loop would index past the expected rows.
    ASSERT_EQ(tables.size(), c.widths.size());
    for (std::size_t r = 0; r < tables.size(); ++r) {
      EXPECT_EQ(Widths(tables[r]), c.widths[r]) << "row " << r;
      EXPECT_EQ(Lefts(tables[r]), c.lefts[r]) << "row " << r;
    }
  }
}

// Rows are placed against the text column (9360 twips on the default page).
TEST(TableImport, RowsAlignAgainstTheTextColumn) {
  struct Case {
    const char* name;
    std::string props;
    int cell_width;
    std::int32_t left;
  };
  // Centred is (9360 - 6000) / 2 = 1680 and right is 9360 - 6000 = 3360. A right-aligned row of
  // 10000 would start at -640 and is held at 0 instead, with its width kept. The indent is
  // measured to the cell's text, so the edge is 500 - 108 = 392; without an indent the resulting
  // -108 is moved back to 0.
  const Case cases[] = {
      {"centred", "<w:jc w:val=\"center\"/>", 6000, 1680},
      {"right", "<w:jc w:val=\"right\"/>", 6000, 3360},
      {"right and wider than the column", "<w:jc w:val=\"right\"/>", 10000, 0},
      {"left with an indent, less the first cell's margin", Dxa("tblInd", 500), 6000, 392},
      {"left without an indent shifted back to 0", "", 6000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables =
        TablesOf(Imported(Tbl(Tr(Tc(P("a"), Dxa("tcW", c.cell_width))), c.props) + P("x"))->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells[0].left, c.left);
    EXPECT_EQ(tables[0].cells[0].width, c.cell_width);
  }
}

// The table has no grid and the rows have three, two and one cell. Five cells of one letter and a
// paragraph end precede "f", so it starts at 2 * 5 + 1 = 11.
TEST(TableImport, RowsWithDifferentCellCountsAreRecordsOfTheirOwn) {
  const auto tables = TablesOf(
      Imported(Tbl(Tr(Tc(P("a")) + Tc(P("b")) + Tc(P("c"))) + Tr(Tc(P("d")) + Tc(P("e"))) + Tr(Tc(P("f")))) + P("x"))
          ->blocks[0]);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].columns, 3);
  EXPECT_EQ(tables[1].columns, 2);
  EXPECT_EQ(tables[2].columns, 1);
  EXPECT_EQ(tables[2].cells[0].start, 11u);
}

TEST(TableImport, NestedTableFollowsItsRowAndFitsItsCell) {
  // The outer cell is 4000 wide with margins of 108: the inner table of
  // 2 x 4000 is scaled into 3784. The empty paragraph that closes the outer
  // cell after the inner table is dropped.
  const std::string inner = Tbl(Tr(Tc(P("i"), Dxa("tcW", 4000)) + Tc(P("j"), Dxa("tcW", 4000))));
  // Rows before and after the one with the nested table show that positions go on correctly once
  // the closing paragraph is gone: "c" starts at 9, directly after the end of "j" at 8.
  const std::string outer = Tbl(Tr(Tc(P("a"), Dxa("tcW", 4000))) + Tr(Tc(P("b") + inner + "<w:p/>", Dxa("tcW", 4000))) +
                                Tr(Tc(P("c"), Dxa("tcW", 4000))));
  const auto document = Imported(outer + P("x"));
  EXPECT_EQ(document->Text(), u"a\nb\ni\nj\nc\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 4u);
  // Row 1, row 2, the table nested in row 2, row 3.
  EXPECT_EQ(tables[0].cells[0].start, 1u);
  EXPECT_EQ(tables[1].cells[0].start, 3u);
  EXPECT_EQ(tables[1].cells[0].end, 8u);  // the cell ends with the nested table
  // The records are told apart by their order alone, so the column count confirms that this one is
  // the nested table before its second cell is read.
  ASSERT_EQ(tables[2].columns, 2);
  EXPECT_EQ(tables[2].cells[0].start, 5u);
  EXPECT_EQ(tables[2].cells[1].end, 8u);
  // The inner columns add up to 8000 and shrink in proportion, so each gets 3784 / 2 = 1892.
  EXPECT_EQ(Widths(tables[2]), (Ints{1892, 1892}));
  EXPECT_EQ(tables[3].cells[0].start, 9u);
}

// Every level closes with an empty paragraph that the import drops, so the outermost cell ends at
// 6, the paragraph end of "z". Records come outermost first, before the tables that their cells
// contain, and no level may show up a second time.
TEST(TableImport, ThreeLevelNestIsEmittedOnceInOrder) {
  const std::string level3 = Tbl(Tr(Tc(P("z"))));
  const std::string level2 = Tbl(Tr(Tc(P("y") + level3 + "<w:p/>")));
  const auto document = Imported(Tbl(Tr(Tc(P("x") + level2 + "<w:p/>"))) + P("end"));
  EXPECT_EQ(document->Text(), u"x\ny\nz\nend\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].cells[0].start, 1u);
  EXPECT_EQ(tables[0].cells[0].end, 6u);
  EXPECT_EQ(tables[1].cells[0].start, 3u);
  EXPECT_EQ(tables[2].cells[0].start, 5u);
}

// The host version decides the form of a merge. At 1800 the merged cells stay as cells with flags,
// at 1500 they are joined into one. The text is the same either way, because the continuation's
// text is dropped in both.
TEST(TableImport, HorizontalMergeByHostVersion) {
  const std::string table =
      Tbl(Tr(Tc(P("a"), "<w:hMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:hMerge/>") + Tc(P("c"))), "",
          Grid({1000, 2000, 3000}));
  {
    SCOPED_TRACE("kept");
    const auto document = Imported(table + P("x"), 1800);
    EXPECT_EQ(document->Text(), u"a\nc\nx\n");  // the absorbed cell's text goes
    const auto tables = TablesOf(document->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    // Fatal, because the flags of the absorbed cell are read next and a joined row would have just
    // two cells.
    ASSERT_EQ(tables[0].columns, 3);
    EXPECT_EQ(tables[0].cells[0].merge, kMergesRight);
    EXPECT_EQ(tables[0].cells[1].merge, kMergedLeft);
    // An absorbed cell still needs a range, and a start one past its end says that it holds no
    // character, not even a paragraph end.
    EXPECT_EQ(tables[0].cells[1].start, tables[0].cells[1].end + 1);  // empty
    // The starting cell takes the widths of its whole range, 1000 + 2000, even though the absorbed
    // cell keeps a record of its own.
    EXPECT_EQ(tables[0].cells[0].width, 3000);  // the whole range
  }
  {
    SCOPED_TRACE("joined");
    const auto document = Imported(table + P("x"), 1500);
    EXPECT_EQ(document->Text(), u"a\nc\nx\n");
    const auto tables = TablesOf(document->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].columns, 2);
    EXPECT_EQ(Widths(tables[0]), (Ints{3000, 3000}));
    // "b" and its paragraph end are gone, so "c" follows at 3, directly after "a" at 1 to 2.
    EXPECT_EQ(tables[0].cells[1].start, 3u);
  }
  {
    SCOPED_TRACE("a continuation in the first cell is ignored");
    // There is no cell to the left that it could continue, so both cells remain, even at the
    // version that joins cells.
    const auto tables = TablesOf(Imported(Tbl(Tr(Tc(P("a"), "<w:hMerge/>") + Tc(P("b")))) + P("x"), 1500)->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].columns, 2);
  }
}

TEST(TableImport, CellFormatsCarryShadingMarginsAndRowValues) {
  const std::string table = Tbl(Tr(Tc(P("a"), "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"000000\"/>") +
                                       Tc(P("b"), "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"404040\"/>"
                                                  "<w:vAlign w:val=\"center\"/>"),
                                   "<w:cantSplit/><w:trHeight w:val=\"400\" w:hRule=\"exact\"/><w:tblHeader/>"));
  const auto document = Imported(table + P("x"));
  const CFHostBlock& block = document->blocks[0];
  const auto tables = TablesOf(block);
  ASSERT_EQ(tables.size(), 1u);
  // A cell refers to its format by a 1-based number, so the subtraction gives the table index.
  const HOST_CELL_FORMAT dark = block.CellFormat(tables[0].cells[0].format - 1u);
  const HOST_CELL_FORMAT grey = block.CellFormat(tables[0].cells[1].format - 1u);
  EXPECT_EQ(dark.Shading(), 0x000000u);
  EXPECT_EQ(grey.Shading(), 0x404040u);
  EXPECT_EQ(grey.VerticalAlignment(), kCellCentre);
  // The markup states no margin, so this is the default of 108, the same value that the alignment
  // tests take off an indent.
  EXPECT_EQ(dark.Distance(kSideLeft), 108);
  // Height and flags belong to the row in the markup, but the host keeps them in the format of a
  // cell, which is why they are read from there.
  EXPECT_EQ(dark.RowHeight(), 400);
  EXPECT_EQ(dark.RowFlags(), kRowNoBreak | kRowHeader);
  // Automatic text on the black cell turns white; on luminance 64 it stays.
  EXPECT_EQ(block.Run(0).TextColour(), 0x00FFFFFFu);
  EXPECT_EQ(block.Run(1).TextColour(), 0x40000000u);
}

// Widths of type pct are in fiftieths of a percent, so 2500 is one half. It is taken from the
// table's width if there is one (6000 gives 3000), otherwise from the text column (9360 gives
// 4680). When the table is itself a half of the column, the cell is half of that again: 2340. An
// auto cell, and one of 0 dxa, gets the width of an unstated column, 283.
TEST(TableImport, WidthsResolveByType) {
  struct Case {
    const char* name;
    std::string table_width;
    std::string cell_width;
    std::int32_t width;
  };
  // The text column is 9360 wide; a table width of 0 leaves the cells to
  // the text column.
  const Case cases[] = {
      {"dxa", "", Dxa("tcW", 2500), 2500},
      {"pct of the table's width", Dxa("tblW", 6000), "<w:tcW w:w=\"2500\" w:type=\"pct\"/>", 3000},
      {"pct of the text column", "", "<w:tcW w:w=\"2500\" w:type=\"pct\"/>", 4680},
      {"table pct against the text column", "<w:tblW w:w=\"2500\" w:type=\"pct\"/>",
       "<w:tcW w:w=\"2500\" w:type=\"pct\"/>", 2340},
      {"auto", "", "<w:tcW w:w=\"2500\" w:type=\"auto\"/>", 283},
      {"dxa 0 becomes auto", "", "<w:tcW w:w=\"0\" w:type=\"dxa\"/>", 283},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tables = TablesOf(Imported(Tbl(Tr(Tc(P("a"), c.cell_width)), c.table_width) + P("x"))->blocks[0]);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].cells[0].width, c.width);
  }
}

TEST(TableImport, TableAcrossTextBlocksIsCutBetweenRows) {
  // 40 rows of 2000 characters: the story needs several blocks, each of
  // which carries the rows whose text it holds.
  std::string rows;
  // The two cells differ in length by one character, which makes a mix-up of their ranges visible
  // in the check of the first cell's length below.
  for (int r = 0; r < 40; ++r) rows += Tr(Tc(P(std::string(1000, 'a'))) + Tc(P(std::string(999, 'b'))));
  const auto document = Imported(Tbl(rows) + P("end"));
  ASSERT_GE(document->blocks.size(), 3u);
  std::size_t records = 0;
  for (const CFHostBlock& block : document->blocks) {
    for (const Table& table : TablesOf(block)) {
      ++records;
      ASSERT_EQ(table.columns, 2);
      // Ranges count within their own block. One that still counted from the start of the story,
      // or a row whose text went on in the next block, would go past the block's text.
      EXPECT_LE(table.cells[1].end, block.TextLength());
      // The range holds the 1000 letters and the paragraph end, 1001 characters; as both ends are
      // included, the difference is 1000.
      EXPECT_EQ(table.cells[0].end - table.cells[0].start, 1000u);
    }
  }
  // The sum over the blocks shows that no row was lost at a cut and that none was written into two
  // blocks.
  EXPECT_EQ(records, 40u);
}

TEST(TableImport, NestedTablesTravelWithTheirRowsAcrossBlocks) {
  std::string rows;
  for (int r = 0; r < 30; ++r) {
    // An outer row has one cell and the nested one has two, so the loop below can tell them apart
    // by their column count. With its nested table a row holds 1501 + 501 + 2 = 2004 characters,
    // and the cuts must fall between such units.
    rows += Tr(Tc(P(std::string(1500, 'a')) + Tbl(Tr(Tc(P(std::string(500, 'n'))) + Tc(P("m")))) + "<w:p/>"));
  }
  const auto document = Imported(Tbl(rows));  // the story ends with the table
  ASSERT_GE(document->blocks.size(), 2u);
  std::size_t outer = 0;
  std::size_t inner = 0;
  for (const CFHostBlock& block : document->blocks) {
    const auto tables = TablesOf(block);
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (tables[t].columns == 1) {
        ++outer;
        // The row's descriptor comes first, the table nested in it next.
        ASSERT_LT(t + 1, tables.size());
        EXPECT_EQ(tables[t + 1].columns, 2);
        // With the closing paragraph dropped, both ranges end on the same character, the paragraph
        // end of "m".
        EXPECT_EQ(tables[t + 1].cells[1].end, tables[t].cells[0].end);
      } else {
        ++inner;
      }
    }
  }
  // Equal counts in both totals rule out a nested table that was left behind or repeated at a
  // block boundary.
  EXPECT_EQ(outer, 30u);
  EXPECT_EQ(inner, 30u);
}

TEST(TableImport, TextAfterANestedTableWhoseMergeDroppedText) {
  // The nested table loses "b" and its paragraph end to the merge; the
  // paragraph after it in the outer cell is whole text, not the closing
  // empty paragraph, and stays.
  const std::string inner =
      Tbl(Tr(Tc(P("a"), "<w:hMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:hMerge/>") + Tc(P("c"))));
  // Both forms of the merge drop text before the paragraph is looked at, so positions noted
  // earlier have moved by then in either version.
  for (const std::uint16_t version : {1500, 1800}) {
    SCOPED_TRACE(version);
    const auto document = Imported(Tbl(Tr(Tc(inner + P("xy")))) + P("end"), version);
    EXPECT_EQ(document->Text(), u"a\nc\nxy\nend\n");
  }
}

TEST(TableImport, TableWhoseWholeTextAMergeDropsLeavesNothing) {
  // The merge starts in an empty cell and the continuation holds all the
  // table's text: resolving the merge deletes it, and the table goes.
  const std::string table = Tbl(Tr(Tc("", "<w:hMerge w:val=\"restart\"/>") + Tc(P("b"), "<w:hMerge/>")));
  // The neighbours "a" and "x" must close up without a stray paragraph end, whether cells are
  // flagged or joined, and no record with an empty range may be left behind.
  for (const std::uint16_t version : {1500, 1800}) {
    SCOPED_TRACE(version);
    const auto document = Imported(P("a") + table + P("x"), version);
    EXPECT_EQ(document->Text(), u"a\nx\n");
    EXPECT_TRUE(TablesOf(document->blocks[0]).empty());
  }
}

// This is the counterpart of the dropped closing paragraph: an empty paragraph goes when a nested
// table ended right before it, and here there is none. The cell's range is the single position of
// its paragraph end, so start and end are both 1.
TEST(TableImport, EmptyFirstCellOfTheStoryKeepsItsParagraph) {
  // No nested table ended before this cell: its one paragraph end is its text.
  const auto document = Imported(Tbl(Tr(Tc("<w:p/>") + Tc(P("a")))) + P("x"));
  EXPECT_EQ(document->Text(), u"\na\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[0].start, 1u);
  EXPECT_EQ(tables[0].cells[0].end, 1u);
}

// An outer cell 300 wide (84 inside its margins) around a table indented
// beyond it, whose cells carry left and right borders of 240.
std::string NarrowNest(int cells) {
  // Border sizes are in eighths of a point: 96 is 12 points, or 240 twips. One such border is
  // already wider than the 300 - 2 * 108 = 84 that the outer cell leaves.
  const std::string borders =
      "<w:tcBorders><w:left w:val=\"single\" w:sz=\"96\"/><w:right w:val=\"single\" w:sz=\"96\"/></w:tcBorders>";
  std::string row;
  // The number of cells decides the outcome, so it is the one thing that the caller sets; the
  // outer cell and the indent stay the same.
  for (int c = 0; c < cells; ++c) row += Tc(P("n"), Dxa("tcW", 500) + borders);
  return Tbl(Tr(Tc(P("a") + Tbl(Tr(row), Dxa("tblInd", 5000)) + "<w:p/>", Dxa("tcW", 300))));
}

TEST(TableImport, NestedTableThatCannotShrinkIntoItsCell) {
  // One cell gives up the excess and its border widths.
  const auto document = Imported(NarrowNest(1) + P("x"));
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 2u);
  // The indent of 5000 is given up as well, or the table would begin outside its cell. The cell
  // then shrinks from 500 to the 84 available.
  EXPECT_EQ(tables[1].cells[0].left, 0);
  EXPECT_EQ(tables[1].cells[0].width, 84);
  const HOST_CELL_FORMAT format = document->blocks[0].CellFormat(tables[1].cells[0].format - 1u);
  // The borders have to go to zero because two of 240 would not fit into 84.
  EXPECT_EQ(format.BorderWidth(kSideLeft), 0);
  EXPECT_EQ(format.BorderWidth(kSideRight), 0);
  // Two cells, neither of which can give up width: the import fails.
  EXPECT_EQ(importfx::Import(docxfx::Docx(NarrowNest(2) + P("x"))).code, 9);
}

TEST(TableImport, HostileStructuresEndWithTheirCode) {
  std::string wide_grid;
  std::string wide_row;
  // The row has as many cells as the grid has columns, so neither is cut down for lack of the
  // other before the sheer number is met.
  for (int c = 0; c < 3000; ++c) {
    wide_grid += "<w:gridCol w:w=\"100\"/>";
    wide_row += Tc(P("c"));
  }
  std::string deep = P("core");
  // Each level wraps the previous string in a table, a row and a cell, three elements deep, and
  // adds the closing paragraph. So 40 levels nest 120 of them and 100 levels 300, and the reader's
  // limit has to lie between the two.
  for (int level = 0; level < 40; ++level) deep = Tbl(Tr(Tc(deep + "<w:p/>")));
  std::string too_deep = P("core");
  for (int level = 0; level < 100; ++level) too_deep = Tbl(Tr(Tc(too_deep + "<w:p/>")));
  struct Case {
    const char* name;
    std::string body;
    int code;
  };
  // The case with huge widths holds the largest 32-bit value twice in a row, so adding the widths
  // would overflow 32 bits, and a grid column whose digits do not even fit that type. Code 0 asks
  // for an import that goes through; how the resulting table looks is not checked here. Nesting
  // that is too deep ends like XML that is not well-formed, with 2.
  const Case cases[] = {
      {"absurd grid span", Tbl(Tr(Tc(P("a"), "<w:gridSpan w:val=\"2147483647\"/>") + Tc(P("b")))), 0},
      {"huge widths", Tbl(Tr(Tc(P("a"), Dxa("tcW", 2147483647)) + Tc(P("b"), Dxa("tcW", 2147483647))),
                          Dxa("tblW", 2147483647), "<w:tblGrid><w:gridCol w:w=\"99999999999\"/></w:tblGrid>"),
       0},
      {"thousands of columns", Tbl(Tr(wide_row), "", "<w:tblGrid>" + wide_grid + "</w:tblGrid>"), 0},
      {"40 levels of nesting", deep, 0},
      {"nesting beyond the reader's depth", too_deep, 2},
      {"cells outside rows and rows outside tables", Tbl(Tc(P("a"))) + Tr(Tc(P("b"))), 0},
      {"a table without rows", Tbl("", Dxa("tblW", 3000)), 0},
      {"a cell without paragraphs", Tbl(Tr("<w:tc/>" + Tc(P("a")))), 0},
      {"a row without cells", Tbl(Tr("")), 0},
      {"merged cells of absurd spans",
       Tbl(Tr(Tc(P("a"), "<w:hMerge w:val=\"restart\"/><w:gridSpan w:val=\"2147483647\"/>") +
              Tc(P("b"), "<w:hMerge/><w:gridSpan w:val=\"2147483647\"/>") + Tc(P("c")))),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Merges are resolved differently for the two versions, so a structure can be harmless to one
    // path and not to the other.
    for (const std::uint16_t version : {1500, 1800}) {
      ImportCall call;
      // Both places that state a version get the same one, so the outcome does not depend on which
      // of them the import goes by.
      call.slot_version = version;
      call.params_version = version;
      EXPECT_EQ(importfx::Import(docxfx::Docx(c.body + P("x")), call).code, c.code) << version;
    }
  }
}

// This goes through the exporter first, so it covers the markup that the exporter really writes
// and not just the handmade one of the other tests.
TEST(TableImport, ExportedTableComesBackWithItsCells) {
  exportfx::TestBlock block;
  block.Add(u"one");
  block.Add(u"two");
  block.Add(u"after");
  HOST_CELL_FORMAT format = HOST_CELL_FORMAT::NewCell(1800);
  for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) {
    format.SetBorderWidth(side, 20);
    format.SetDistance(side, 100);
  }
  block.AddCellFormat(format);
  // The spans give the ranges of the first two paragraphs, which become the two cells. The third
  // stays outside, so the import must also find the end of the table.
  const auto [start1, end1] = block.Span(0);
  const auto [start2, end2] = block.Span(1);
  block.AddTable(1, 1, 2, {{start1, end1, 0, 2000, 1, 0}, {start2, end2, 2000, 3000, 1, 0}});
  exportfx::TestDocument source;
  source.AddBlock(block);
  source.AddPageFormat();
  const exportfx::ExportResult exported = exportfx::Export(source.Build());
  // Without a successful export there is no package to import, and a failure further down would
  // point at the wrong side.
  ASSERT_EQ(exported.code, 0);

  const auto document = ImportDocument(exported.package);
  ASSERT_EQ(document->blocks.size(), 1u);
  // A check of the whole block comes before the single values, since ranges that look right could
  // still stand in a block that is inconsistent elsewhere.
  EXPECT_EQ(blockcheck::BlockFault(document->blocks[0]), "");
  EXPECT_EQ(document->Text(), u"one\ntwo\nafter\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  ASSERT_EQ(tables[0].columns, 2);
  // The borders of 20 and distances of 100 set above must not leak into the geometry: widths and
  // left edges come back exactly as they went in.
  EXPECT_EQ(Widths(tables[0]), (Ints{2000, 3000}));
  EXPECT_EQ(Lefts(tables[0]), (Ints{0, 2000}));
  // "one" and its paragraph end fill 1 to 4, so "two" covers 5 to 8.
  EXPECT_EQ(tables[0].cells[1].start, 5u);
  EXPECT_EQ(tables[0].cells[1].end, 8u);
}

TEST(TableImport, HiddenEmptyParagraphKeepsItsMarkOnlyAsTheLastOfItsCell) {
  // The vanish property stands in the paragraph's mark, and there is no run, so the paragraph has
  // nothing but a hidden end.
  const std::string hidden = "<w:p><w:pPr><w:rPr><w:vanish/></w:rPr></w:pPr></w:p>";
  const auto document = Imported(Tbl(Tr(Tc(hidden + P("a")) + Tc(hidden))) + P("x"));
  // In the first cell the hidden paragraph goes without a trace, because "a" follows and gives the
  // cell its end. In the second it is the last one, and its mark stays as the one character at
  // position 3, so that the cell has text to refer to.
  EXPECT_EQ(document->Text(), u"a\n\nx\n");
  const auto tables = TablesOf(document->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].cells[1].start, 3u);
  EXPECT_EQ(tables[0].cells[1].end, 3u);
}

TEST(TableImport, MergedCellLosesTheTableNestedInItsText) {
  const std::string inner = Tbl(Tr(Tc(P("n"))));
  // The same nested table stands in an absorbed cell and in an ordinary one. The first must vanish
  // with its cell's text, record included, while the second has to survive with its positions
  // moved up.
  const std::string table = Tbl(Tr(Tc(P("a"), "<w:hMerge w:val=\"restart\"/>") +
                                   Tc(P("b") + inner + "<w:p/>", "<w:hMerge/>") + Tc(P("c"))) +
                                Tr(Tc(P("d")) + Tc(P("e") + inner + "<w:p/>") + Tc(P("f"))));
  for (const std::uint16_t version : {1500, 1800}) {
    SCOPED_TRACE(version);
    const auto document = Imported(table + P("x"), version);
    EXPECT_EQ(document->Text(), u"a\nc\nd\ne\nn\nf\nx\n");
    const auto tables = TablesOf(document->blocks[0]);
    // Row 1, row 2 and the table left in row 2.
    ASSERT_EQ(tables.size(), 3u);
    // After the drop the text counts a 1, c 3, d 5, e 7 and n 9, each followed by its paragraph
    // end. The nested record therefore starts at 9, and the cell around it ends with it at 10.
    EXPECT_EQ(tables[2].cells[0].start, 9u);
    EXPECT_EQ(tables[1].cells[1].end, 10u);
  }
}

}  // namespace
