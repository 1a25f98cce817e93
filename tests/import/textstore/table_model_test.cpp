// The table model on a store of its own: banding of the style kinds, the
// lifecycle of a nest, and the positions of open tables when the store
// deletes text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/textstore/table_model.h"
#include "store_fixture.h"

namespace {

using storetest::Look;
using storetest::StoreTest;

// The helpers pass the store's current text length to the model, so text has to be added between
// opening and closing a cell for that cell to cover anything. The order is table, row, cell, then
// the closes in reverse.
class TableModelTest : public StoreTest {
 protected:
  CFTableNesting& Nesting() { return store.TableNesting(); }
  // Dereferences the innermost open table, so a table must be open. After a nested table closes,
  // the same call gives the table around it.
  CTbl& Table() { return *Nesting().CurrentTable(); }

  void OpenTable() { Nesting().OpenTable(store.TextLength()); }
  void CloseTable() { Nesting().CloseTable(store.TextLength()); }
  void OpenRow() { Table().OpenRow(store.TextLength()); }
  void CloseRow() { Table().CloseRow(); }
  // A cell holding one paragraph of `text`.
  void Cell(std::u16string_view text) {
    Table().OpenCell(store.TextLength());
    Paragraph(text);
    Table().CloseCell(store.TextLength());
  }
  // The paragraph end takes a position of its own, so a one-letter paragraph adds two positions to
  // the text.
  void Paragraph(std::u16string_view text) {
    Text(text, Look(1));
    EndParagraph();
  }
};

// The bits that differ between the cases are 0x20, which turns the first row on, and 0x200, which
// turns horizontal banding off. With a first row the bands start at the second row; without one,
// the first row is already band 1.
TEST_F(TableModelTest, RowsAndCellsTakeTheBandKindsOfTheLook) {
  struct Case {
    const char* name;
    std::uint32_t look;
    std::vector<std::uint32_t> row_kinds;
  };
  const Case cases[] = {
      {"first row, then bands of one row", 0x04A0, {kKindFirstRow, kKindBand1Horz, kKindBand2Horz, kKindBand1Horz}},
      {"without the first row", 0x0480, {kKindBand1Horz, kKindBand2Horz, kKindBand1Horz, kKindBand2Horz}},
      {"no horizontal banding", 0x06A0, {kKindFirstRow, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    OpenTable();
    // Must be set before the first row opens, because the row kinds are read as soon as OpenRow
    // returns.
    Table().table_props.look = c.look;
    Table().table_props.row_band_size = 1;
    std::vector<std::uint32_t> kinds;
    for (int r = 0; r < 4; ++r) {
      OpenRow();
      kinds.push_back(Table().row_props.row_kinds);
      Cell(u"a");
      // Band 1 is masked out because with look 0x0480 the first row is also a band 1 row. The
      // corner kind is expected only when the first row is on, as it needs both the row and the
      // column.
      if (r == 0) {
        // The first cell of the first row: first row, first column and its corner.
        EXPECT_EQ(Table().cell_props.cell_kinds & ~kKindBand1Horz,
                  (c.look & kLookFirstRow) != 0 ? (kKindFirstRow | kKindFirstCol | kKindNwCell) : kKindFirstCol);
      }
      CloseRow();
    }
    EXPECT_EQ(kinds, c.row_kinds);
    CloseTable();
  }
}

// Three tables are nested, each with one cell. Positions run x 1, its paragraph end 2, z 3, its
// paragraph end 4, and the empty paragraph 5.
TEST_F(TableModelTest, NestIsEmittedOnceWhenTheOutermostTableCloses) {
  OpenTable();
  OpenRow();
  Table().OpenCell(store.TextLength());
  Paragraph(u"x");
  OpenTable();
  OpenRow();
  Table().OpenCell(store.TextLength());
  OpenTable();
  OpenRow();
  Cell(u"z");
  CloseRow();
  CloseTable();
  EXPECT_EQ(Nesting().Depth(), 2);
  // Adds only a paragraph end, at position 5. No text follows, so the middle and the outer cell
  // both close at this length.
  Paragraph(u"");
  Table().CloseCell(store.TextLength());
  CloseRow();
  CloseTable();
  EXPECT_EQ(Nesting().Depth(), 1);
  // A closed inner table is held in its parent's nested list, and the store gets nothing until the
  // outermost table closes.
  EXPECT_TRUE(store.Tables().empty());
  ASSERT_EQ(Nesting().TopTable()->nested.size(), 1u);
  EXPECT_EQ(Nesting().TopTable()->nested[0]->nested.size(), 1u);
  Table().CloseCell(store.TextLength());
  CloseRow();
  CloseTable();

  EXPECT_EQ(Nesting().Depth(), 0);
  EXPECT_EQ(Nesting().TopTable(), nullptr);
  ASSERT_EQ(store.Tables().size(), 3u);
  // Each descriptor's cell end covers the cells of the tables nested in it.
  EXPECT_EQ(store.Tables()[0].cell_end, 3u);
  // The cell range is half open: cells 1 and 2 belong to the middle table or to the one nested in
  // it, and 3 is one past them.
  EXPECT_EQ(store.Tables()[1].first_cell, 1u);
  EXPECT_EQ(store.Tables()[1].cell_end, 3u);
  EXPECT_EQ(store.Tables()[2].first_cell, 2u);
  // Text ends are inclusive. The outer cell runs from 1 to 5 and so spans the text of both nested
  // tables.
  EXPECT_EQ(store.Cells()[0].text_start, 1u);
  EXPECT_EQ(store.Cells()[0].text_end, 5u);
  EXPECT_EQ(store.Cells()[2].text_start, 3u);
}

TEST_F(TableModelTest, DeletionBeforeATableShiftsItsCells) {
  Paragraph(u"intro");  // 1..6
  OpenTable();
  OpenRow();
  Cell(u"a");  // 7..8
  Cell(u"b");  // 9..10
  Table().OpenCell(store.TextLength());
  Paragraph(u"c");  // 11..12, the cell still open
  // Both bounds are inclusive, so six positions go and every later one drops by six: the first
  // cell moves from 7..8 to 1..2.
  store.DeleteRange(1, 6);
  CTbl& table = Table();
  EXPECT_EQ(table.first_position, 1u);
  const std::vector<CELL>& cells = table.rows[0].cells;
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].text_start, 1u);
  EXPECT_EQ(cells[0].text_end, 2u);
  EXPECT_EQ(cells[1].text_start, 3u);
  EXPECT_EQ(cells[2].text_start, 5u);
  // Zero marks an open cell and is not a position, so the shift must leave it alone.
  EXPECT_EQ(cells[2].text_end, 0u);  // not closed yet

  // A closed cell wholly inside a deletion goes; the open one follows.
  store.DeleteRange(3, 4);
  ASSERT_EQ(table.rows[0].cells.size(), 2u);
  // The open cell started at 5 and moves down by the two deleted positions. Its text is now 3..4,
  // which gives the end expected after the close.
  EXPECT_EQ(table.rows[0].cells[1].text_start, 3u);
  Table().CloseCell(store.TextLength());
  EXPECT_EQ(table.rows[0].cells[1].text_end, 4u);
}

TEST_F(TableModelTest, DeletingTheWholeTextOfAnEndedTableReleasesTheNest) {
  Paragraph(u"intro");
  OpenTable();
  OpenRow();
  Cell(u"a");
  Cell(u"b");
  CloseRow();
  // Copied before the deletion, since afterwards there is no current table to read it from.
  const std::uint32_t first = Table().first_position;
  // Set by hand because CloseTable on an outermost table would emit the nest and leave nothing
  // open for the deletion to release.
  Table().end_position = store.TextLength();
  store.DeleteRange(first, store.TextLength());
  EXPECT_EQ(Nesting().TopTable(), nullptr);
  EXPECT_EQ(Nesting().Depth(), 0);
  EXPECT_EQ(store.Text(), u"intro\n");
}

TEST_F(TableModelTest, HostFeaturesChooseTheMergeStrategies) {
  struct Case {
    std::uint32_t features;
    CTbl::MergeStrategy merge;
    CTbl::EndStrategy end;
  };
  const Case cases[] = {
      {0x3F, &CTbl::JoinMergedCells, &CTbl::NestVerticalMerges},   // below 1500
      {0x7FF, &CTbl::JoinMergedCells, &CTbl::NestVerticalMerges},  // 1600
      {0x3FFF, &CTbl::KeepMergedCells, &CTbl::JoinVerticalMerges},  // 1700
      {0x3, &CTbl::JoinMergedCells, nullptr},                       // no vertical merges at all
  };
  for (const Case& c : cases) {
    // The constructor picks the strategies from the owner's features, so these must be set before
    // the table is built.
    owner.features = c.features;
    CTbl table(nullptr, &store, nullptr, 0, 0);
    EXPECT_EQ(table.feature_mask, c.features);
    EXPECT_TRUE(table.merge_strategy == c.merge) << std::hex << c.features;
    EXPECT_TRUE(table.end_strategy == c.end) << std::hex << c.features;
  }
}

TEST_F(TableModelTest, HostileCallsFailWithNine) {
  OpenTable();
  // A cell before any row, a row closed without cells.
  EXPECT_EQ(storetest::CodeOf([&] { Table().OpenCell(store.TextLength()); }), 9);
  OpenRow();
  // The failed calls share one table, so each failure must leave it usable for the next. Here the
  // row is open but has no cell to close.
  EXPECT_EQ(storetest::CodeOf([&] { CloseRow(); }), 9);
  EXPECT_EQ(storetest::CodeOf([&] { Table().CloseCell(store.TextLength()); }), 9);
}

}  // namespace
