// The export's table model of a text block: cells and interned formats,
// horizontal and vertical merges, the column grid, outer borders and
// margins, the tree of nested and neighbouring tables, splits at section
// ends, the reuse of the tables from block to block, and hostile records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "export_inspector.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/util/le_bytes.h"
#include "support/error_code.h"

namespace exportfx {
namespace {

using fltexp::FE_CELL;
using fltexp::FE_SPAN;
using fltexp::FE_TABLE;
using testsupport::CodeOf;

// Short names for the merge flags keep the expected flag lists readable. L is 0x1, on a cell
// merged into its left neighbour, and A is 0x2, on one that continues the cell above. R is 0x4, on
// the first cell of a horizontal run.
constexpr std::uint16_t L = kMergedLeft;
constexpr std::uint16_t A = kMergedAbove;
constexpr std::uint16_t R = kMergesRight;

// A cell with text from `start` to `end` (end below start: no text).
TestCell Cell(std::uint16_t start, std::uint16_t end, std::int32_t left, std::int32_t width, std::uint16_t format = 1,
              std::uint16_t flags = 0) {
  // Both positions belong to the cell, so a start equal to the end is one position of text:
  // Cell(13, 13, 0, 500) holds position 13 alone.
  return TestCell{start, end, left, width, format, flags};
}

// A cell without text of its own at `position`.
TestCell Empty(std::uint16_t position, std::int32_t left, std::int32_t width, std::uint16_t flags,
               std::uint16_t format = 1) {
  // The end is one below the start, as in 9 and 8, which marks the cell as having no text.
  // Position 0 can't be used, because its end would wrap to 65535. The next cell may start at the
  // same position, since this one takes up none. The flags come before the format here, the other
  // way round than in Cell().
  return TestCell{position, static_cast<std::uint16_t>(position - 1), left, width, format, flags};
}

// The widths are given in twips in the order of the cell sides: left, top, right, bottom. Expected
// values in the tests below are worked out from the numbers set here.
HOST_CELL_FORMAT Format(std::uint16_t left, std::uint16_t top, std::uint16_t right, std::uint16_t bottom,
                        std::uint32_t colour = 0x00112233) {
  HOST_CELL_FORMAT f = HOST_CELL_FORMAT::NewCell(1800);
  // This list is indexed by the side itself, so its order has to match the values of the side
  // constants, 0 to 3.
  const std::uint16_t widths[] = {left, top, right, bottom};
  for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) {
    f.SetBorderWidth(side, widths[side]);
    // Each side gets a colour of its own, so a border taken from the wrong side shows up. A base
    // of 0x300 gives 0x300 left, 0x301 top, 0x302 right and 0x303 bottom.
    f.SetBorderColour(side, colour + side);
    // The distances are 100 left, 101 top, 102 right and 103 bottom. The expected margins start
    // from these.
    f.SetDistance(side, static_cast<std::int16_t>(100 + side));
  }
  return f;
}

// A block with one paragraph and one cell format, to which a test adds its
// tables; the model reads no text.
TestBlock TableBlock() {
  TestBlock block;
  block.Add(u"Cells");
  // This is format 1, the default of Cell() and Empty(), with no border on any side. Formats a
  // test adds are numbered from 2. Since the model reads no text, the cells of a test may lie far
  // beyond this one paragraph.
  block.AddCellFormat(Format(0, 0, 0, 0));
  return block;
}

// A one-row table of cells 1000 twips wide, at positions 1, 3, 5, ...
std::vector<TestCell> Row(const std::vector<std::uint16_t>& flags, std::uint16_t first = 1) {
  // With three flags and the default first position, the cells hold positions 1 to 2, 3 to 4 and 5
  // to 6, with left edges 0, 1000 and 2000. Every cell has text here; a test that needs an empty
  // one lowers its end afterwards.
  std::vector<TestCell> cells;
  for (std::size_t j = 0; j < flags.size(); ++j)
    cells.push_back(Cell(static_cast<std::uint16_t>(first + 2 * j), static_cast<std::uint16_t>(first + 2 * j + 1),
                         static_cast<std::int32_t>(1000 * j), 1000, 1, flags[j]));
  return cells;
}

// A test whose sections use page format 2 has to ask for two page formats, since the default adds
// just one.
Bytes DocumentOf(const std::vector<TestBlock>& blocks, std::uint16_t page_formats = 1) {
  TestDocument doc;
  for (const TestBlock& block : blocks) doc.AddBlock(block);
  for (std::uint16_t k = 0; k < page_formats; ++k) doc.AddPageFormat();
  return doc.Build();
}

// The table models of the blocks of a document's main story, one block at a
// time.
class Model {
 public:
  // The two constructors for blocks end in the one for bytes and use a single page format. Tests
  // with several page formats build the bytes with DocumentOf() and pass them in.
  explicit Model(const std::vector<TestBlock>& blocks) : Model(DocumentOf(blocks)) {}
  explicit Model(const TestBlock& block) : Model(std::vector<TestBlock>{block}) {}
  explicit Model(const Bytes& document) : e_(std::make_unique<ExportUnderTest>(document)) {
    // Reading comes before the story is started, and an error from either leaves the constructor
    // as an exception. The test with hostile bytes relies on this to tell a document the reader
    // rejects from a model that fails.
    e_->Read();
    Inspect::StartMainStory(**e_);
  }

  // Attaches the story's next block and builds its model; the code.
  int Build() {
    // The block has to be attached before its tables are built. Each call moves on to the story's
    // next block, so a second call doesn't rebuild the same model. The result is 0 on success and
    // 9 for inconsistent records.
    return CodeOf([&] {
      (*e_)->NextTextBlock(CFHostBlock::kCollectStrings);
      (*e_)->BuildExportTables();
    });
  }
  const CFExport& Export() const { return **e_; }
  // The root counts as a table in use, so a block with three table records gives 4.
  std::uint32_t InUse() const { return Inspect::TablesInUse(Export()); }
  const FE_TABLE& Root() const { return *Inspect::TableRoot(Export()); }
  // Slot 0 is the root, then come the tables in the order of their records, group by group, and
  // then the pieces split off at section ends. A slot beyond those in use can still be read if an
  // earlier block used it, because the objects are kept.
  const FE_TABLE& Slot(std::size_t slot) const { return *Inspect::Tables(Export()).at(slot); }

 private:
  std::unique_ptr<ExportUnderTest> e_;
};

// The lists made by this helper and the next two follow the cells row by row. In a table of three
// columns, index 5 is the last cell of the second row.
std::vector<std::uint16_t> FlagsOf(const FE_TABLE& table) {
  std::vector<std::uint16_t> flags;
  for (const FE_CELL& cell : table.cell_list) flags.push_back(cell.flags);
  return flags;
}

// A span of 0 belongs to a cell merged into its left neighbour; the first cell of the run carries
// the columns of the whole run.
std::vector<std::int32_t> SpansOf(const FE_TABLE& table) {
  std::vector<std::int32_t> spans;
  for (const FE_CELL& cell : table.cell_list) spans.push_back(cell.grid_span);
  return spans;
}

// Format numbers count from 1 within the table, so number n stands for entry n - 1 of its list of
// formats.
std::vector<std::uint16_t> FormatsOf(const FE_TABLE& table) {
  std::vector<std::uint16_t> formats;
  for (const FE_CELL& cell : table.cell_list) formats.push_back(cell.format);
  return formats;
}

TEST(BorderWidthToEighths, ConvertsTwipsToEighthsOfAPoint) {
  // A point has 20 twips, so the result is twips * 8 / 20, rounded to the nearest: 3 gives 1.2 and
  // so 1, 4 gives 1.6 and so 2. A positive width never falls to 0, as 1 twip (0.4) shows, and 255
  // is the upper limit, first reached at 637 (254.8). Negative widths give 0.
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {0, 0}, {-5, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {20, 8}, {636, 254}, {637, 255}, {700, 255}, {70000, 255}};
  for (const auto& [twips, eighths] : cases) EXPECT_EQ(BorderWidthToEighths(twips), eighths) << twips;
}

TEST(TableModel, ABlockWithoutTablesKeepsOnlyTheRoot) {
  Model model(TableBlock());
  ASSERT_EQ(model.Build(), 0);
  EXPECT_EQ(model.InUse(), 1u);
  EXPECT_EQ(&model.Root(), &model.Slot(0));
  EXPECT_EQ(model.Root().first_child, nullptr);
  EXPECT_EQ(model.Root().level, 0u);
  // A next table position of 0 can stand for no table, because a record that starts at position 0
  // is rejected.
  EXPECT_EQ(Inspect::NextTablePosition(model.Export()), 0u);
  EXPECT_EQ(Inspect::CellEnd(model.Export()), 0u);
}

TEST(TableModel, CopiesTheCellsAndInternsTheirFormatsPerTable) {
  TestBlock block = TableBlock();
  block.AddCellFormat(Format(0, 0, 0, 0));  // 2: the same bytes as 1
  block.AddCellFormat(Format(5, 5, 5, 5));  // 3
  // This format differs from format 3 in one border colour, which is stored in the tail. If
  // formats were compared without their tails, the two would fall together and the second table
  // would end up with two formats instead of three.
  HOST_CELL_FORMAT other_colour = Format(5, 5, 5, 5);
  other_colour.SetBorderColour(kSideBottom, 0x00ABCDEF);
  block.AddCellFormat(other_colour);  // 4: differs from 3 in its tail alone
  block.SetCellFormatTails(true);
  // The host formats 3, 1, 2, 3 are numbered by first appearance: 3 becomes 1, 1 becomes 2, 2 has
  // the same bytes as 1 and so also becomes 2, and the last 3 finds number 1 again. The flags 0x38
  // of the last cell lie outside the kept bits and should vanish.
  block.AddTable(
      1, 2, 2,
      {Cell(2, 3, 0, 1500, 3), Cell(4, 5, 1500, 2500, 1), Cell(6, 7, 0, 1500, 2), Cell(8, 9, 1500, 2500, 3, 0x38)});
  block.AddTable(1, 1, 3, {Cell(12, 13, 0, 1000, 2), Cell(14, 15, 1000, 1000, 4), Cell(16, 17, 2000, 1000, 3)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  ASSERT_EQ(model.InUse(), 3u);

  const FE_TABLE& t = model.Slot(1);
  EXPECT_EQ(t.rows, 2u);
  EXPECT_EQ(t.columns, 2u);
  EXPECT_EQ(t.first_position, 2u);
  EXPECT_EQ(t.end_position, 9u);
  EXPECT_EQ(t.level, 1u);
  EXPECT_EQ(t.parent, &model.Root());
  ASSERT_EQ(t.cell_list.size(), 4u);
  // The cell pointer and both cursors have to point into the table's own list, and start at its
  // first cell.
  EXPECT_EQ(t.cells, t.cell_list.data());
  EXPECT_EQ(t.row_cursor, t.cells);
  EXPECT_EQ(t.cell_cursor, t.cells);
  const FE_CELL& last = t.cell_list[3];
  EXPECT_EQ(last.text_start, 8);
  EXPECT_EQ(last.text_end, 9);
  EXPECT_EQ(last.left, 1500);
  EXPECT_EQ(last.width, 2500);
  EXPECT_EQ(last.flags, 0) << "only the merge flags 0x1, 0x2 and 0x4 are kept";
  EXPECT_EQ(FormatsOf(t), (std::vector<std::uint16_t>{1, 2, 2, 1})) << "host formats 1 and 2 are equal";
  ASSERT_EQ(t.formats.size(), 2u);
  EXPECT_EQ(t.formats[0], Format(5, 5, 5, 5)) << "the whole 80 bytes, with the tail";
  EXPECT_EQ(t.grid, (std::vector<std::int32_t>{0, 1500, 4000}));
  EXPECT_EQ(SpansOf(t), (std::vector<std::int32_t>{1, 1, 1, 1}));

  const FE_TABLE& u = model.Slot(2);
  EXPECT_EQ(FormatsOf(u), (std::vector<std::uint16_t>{1, 2, 3})) << "format numbers start again in each table";
  ASSERT_EQ(u.formats.size(), 3u);
  EXPECT_EQ(u.formats[1], other_colour);
  EXPECT_EQ(t.next, &u);
  EXPECT_EQ(model.Root().first_child, &t);
  EXPECT_EQ(model.Root().last_child, &u);

  // After the build the export stands before the first table: the position is where that table
  // starts, 2, and the cell end is the last position of its first cell, 3.
  EXPECT_EQ(Inspect::NextTablePosition(model.Export()), 2u);
  EXPECT_EQ(Inspect::CellEnd(model.Export()), 3u);
  // The entries are indexed by level. Level 0 has none, level 1 holds the first top-level table,
  // and a null entry ends the chain.
  EXPECT_EQ(Inspect::TableLevels(model.Export()), (std::vector<FE_TABLE*>{nullptr, model.Root().first_child, nullptr}));
}

TEST(TableModel, WithoutTailsAFormatHasAutomaticSideColours) {
  TestBlock block = TableBlock();
  // The block doesn't ask for tails, so the colours that Format() set for its format are not
  // stored, while widths and distances are.
  block.AddTable(1, 1, 1, {Cell(1, 2, 0, 1000)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const HOST_CELL_FORMAT& f = model.Slot(1).formats.at(0);
  for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) EXPECT_EQ(f.BorderColour(side), kAutoLineColour);
  EXPECT_EQ(f.Distance(kSideTop), 101) << "the 28 bytes of the record table";
}

TEST(TableModel, ResolvesHorizontalMergeFlagsRowByRow) {
  // E lies outside the merge flags, so it can share a list with them. It is stripped before the
  // cells are built and never reaches the block.
  const std::uint16_t E = 0x100;  // in a case: the cell has no text
  const std::uint16_t kTop = fltexp::kCellFirstRowAbove;
  struct Case {
    const char* what;
    std::vector<std::uint16_t> host, model;
    std::vector<std::int32_t> spans;
  };
  // The cases show that a merge flag counts only on a cell without text. In the first one the host
  // marks just the two empty cells; the model adds R to the cell before them and gives it the span
  // 3, for the edges 0 to 3000. An empty cell marked A in the first row has nothing above to
  // continue, so it gets a flag of its own in place of A.
  const Case cases[] = {
      {"an empty cell merged left opens a run at its neighbour", {0, L | E, L | E, 0}, {R, L, L, 0}, {3, 0, 0, 1}},
      {"a run's first cell marked by the host", {R, L | E, 0}, {R, L, 0}, {2, 0, 1}},
      {"a row's first cell never keeps 0x1", {L | E, 0}, {0, 0}, {1, 1}},
      {"a cell with text is an ordinary cell", {0, L, 0}, {0, 0, 0}, {1, 1, 1}},
      {"0x4 without a merged cell after it is dropped", {R, 0, R}, {0, 0, 0}, {1, 1, 1}},
      {"0x4 before a cell with text is dropped", {R, L, 0}, {0, 0, 0}, {1, 1, 1}},
      {"first row: merged above without text", {0, A | E, A}, {0, kTop, 0}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> flags;
    for (std::uint16_t f : c.host) flags.push_back(f & ~E);
    std::vector<TestCell> cells = Row(flags);
    for (std::size_t j = 0; j < cells.size(); ++j) {
      // Lowering the end below the start takes the cell's text away but keeps its edges, so the
      // spans can still be checked.
      if (c.host[j] & E) cells[j].end = static_cast<std::uint16_t>(cells[j].start - 1);
    }
    TestBlock block = TableBlock();
    block.AddTable(1, 1, static_cast<std::uint16_t>(cells.size()), cells);
    Model model(block);
    ASSERT_EQ(model.Build(), 0) << c.what;
    EXPECT_EQ(FlagsOf(model.Slot(1)), c.model) << c.what;
    EXPECT_EQ(SpansOf(model.Slot(1)), c.spans) << c.what;
  }
}

TEST(TableModel, GridOfRowsWithDifferentCells) {
  // 0, 2000, 5000 to 6000 above 0 (merged over 2000) and 5000 to 6000.
  TestBlock block = TableBlock();
  // The first cell of the second row already reaches from 0 to 5000, while the merged cell after
  // it starts at 2000 and ends at the same edge. The run covers the grid columns 0 to 2000 and
  // 2000 to 5000, so its span is 2 and the merged cell's is 0.
  block.AddTable(1, 2, 3,
                 {Cell(1, 2, 0, 2000), Cell(3, 4, 2000, 3000), Cell(5, 6, 5000, 1000), Cell(7, 8, 0, 5000),
                  Empty(9, 2000, 3000, L), Cell(9, 10, 5000, 1000)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& t = model.Slot(1);
  EXPECT_EQ(t.grid, (std::vector<std::int32_t>{0, 2000, 5000, 6000}));
  EXPECT_EQ(SpansOf(t), (std::vector<std::int32_t>{1, 1, 1, 2, 0, 1}));
}

TEST(TableModel, VerticalMergeOfTheRightColumn) {
  TestBlock block = TableBlock();
  const std::uint16_t upper = block.AddCellFormat(Format(10, 20, 30, 40));
  // The last cell has format 1 of its own, not the format of the cell it continues, so the check
  // on formats shows that the number is really taken over.
  block.AddTable(1, 2, 2,
                 {Cell(1, 2, 0, 1000), Cell(3, 4, 1000, 1000, upper), Cell(5, 6, 0, 1000), Empty(7, 1000, 1000, A, 1)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& t = model.Slot(1);
  // The upper cell is marked as merging below although the host set no flag on it; the mark comes
  // from the continuation in the next row.
  EXPECT_EQ(FlagsOf(t), (std::vector<std::uint16_t>{0, fltexp::kCellMergesBelow, 0, A}));
  ASSERT_EQ(t.spans.size(), 1u);
  const FE_SPAN& s = t.spans[0];
  EXPECT_EQ((std::vector<std::int64_t>{s.first_row, s.last_row, s.first_column, s.last_column, s.left, s.right}),
            (std::vector<std::int64_t>{0, 1, 1, 1, 1000, 2000}));
  EXPECT_EQ(t.cell_list[3].format, t.cell_list[1].format) << "the continuation takes the first cell's format";
  EXPECT_EQ(t.formats.size(), 2u);
}

TEST(TableModel, VerticalMergeOfAHorizontalRunOverThreeRows) {
  // Columns 0..1 are one cell merged over rows 0 to 2; column 2 is plain.
  TestBlock block = TableBlock();
  // The last row has text in every cell and so ends the merge; without it, the merge would simply
  // run to the end of the table.
  block.AddTable(1, 4, 3,
                 {Cell(1, 2, 0, 1000), Empty(3, 1000, 1000, L), Cell(3, 4, 2000, 1000),   //
                  Empty(5, 0, 1000, A), Empty(5, 1000, 1000, L), Cell(5, 6, 2000, 1000),  //
                  Empty(7, 0, 1000, A), Empty(7, 1000, 1000, L), Cell(7, 8, 2000, 1000),  //
                  Cell(9, 10, 0, 1000), Cell(11, 12, 1000, 1000), Cell(13, 14, 2000, 1000)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& t = model.Slot(1);
  const std::uint16_t B = fltexp::kCellMergesBelow;
  // The flag for merging below is on both cells of the run in each row but the last one of the
  // merge. A stays on the run's first cell only, and the cells merged left don't get it.
  EXPECT_EQ(FlagsOf(t), (std::vector<std::uint16_t>{R | B, L | B, 0, R | A | B, L | B, 0, R | A, L, 0, 0, 0, 0}));
  ASSERT_EQ(t.spans.size(), 1u);
  const FE_SPAN& s = t.spans[0];
  // The right edge 2000 is that of the whole run, not of its first cell, which ends at 1000.
  EXPECT_EQ((std::vector<std::int64_t>{s.first_row, s.last_row, s.first_column, s.last_column, s.left, s.right}),
            (std::vector<std::int64_t>{0, 2, 0, 1, 0, 2000}));
  EXPECT_EQ(SpansOf(t), (std::vector<std::int32_t>{2, 0, 1, 2, 0, 1, 2, 0, 1, 1, 1, 1}));
}

TEST(TableModel, VerticalMergesOfSeveralColumnsAreKeptInTheOrderTheyOpened) {
  // Column 0 is merged over rows 0..1, column 2 over rows 0..2, column 1
  // over rows 1..2; each merge's first cell has a format of its own.
  TestBlock block = TableBlock();
  const std::uint16_t f0 = block.AddCellFormat(Format(1, 0, 0, 0));
  const std::uint16_t f1 = block.AddCellFormat(Format(2, 0, 0, 0));
  const std::uint16_t f2 = block.AddCellFormat(Format(3, 0, 0, 0));
  // Each continuation is given format 1, so a match with the first cell of its merge has to come
  // from the model. Column 1 opens a merge in the second row while those of columns 0 and 2 are
  // still running.
  block.AddTable(1, 3, 3,
                 {Cell(1, 2, 0, 100, f0), Cell(3, 4, 100, 100), Cell(5, 6, 200, 100, f2),  //
                  Empty(7, 0, 100, A), Cell(7, 8, 100, 100, f1), Empty(9, 200, 100, A),    //
                  Cell(9, 10, 0, 100), Empty(11, 100, 100, A), Empty(11, 200, 100, A)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& t = model.Slot(1);
  const std::uint16_t B = fltexp::kCellMergesBelow;
  EXPECT_EQ(FlagsOf(t), (std::vector<std::uint16_t>{B, 0, B, A, B, A | B, 0, A, A}));
  std::vector<std::vector<std::int64_t>> spans;
  for (const FE_SPAN& s : t.spans)
    spans.push_back({s.first_row, s.last_row, s.first_column, s.last_column, s.left, s.right});
  // Columns 0 and 2 open in row 0, from left to right, and column 1 only in row 1, so the spans
  // are in neither column order nor the order of their last rows.
  EXPECT_EQ(spans, (std::vector<std::vector<std::int64_t>>{
                       {0, 1, 0, 0, 0, 100}, {0, 2, 2, 2, 200, 300}, {1, 2, 1, 1, 100, 200}}));
  const std::vector<std::uint16_t> formats = FormatsOf(t);
  EXPECT_EQ(formats[3], formats[0]);
  EXPECT_EQ(formats[5], formats[2]);
  // Cell 8 lies two rows below the first cell of its merge, so the format has to be carried on
  // through the continuation between them.
  EXPECT_EQ(formats[8], formats[2]);
  EXPECT_EQ(formats[7], formats[4]);
  EXPECT_NE(formats[4], formats[0]);
}

TEST(TableModel, AContinuationPassesOverZeroWidthCellsLeftOfItsColumn) {
  // A zero-width cell above that lies left of the continuation's column is
  // passed over; one in its own column is matched and marked.
  for (const bool zero_width_in_column : {false, true}) {
    TestBlock block = TableBlock();
    // In the first case both cells 0 and 1 of the upper row start at 0, but cell 0 has no width.
    // The continuation from 0 to 1000 is the second cell of its row and has to match cell 1.
    std::vector<TestCell> cells = {Cell(1, 2, 0, 0), Cell(3, 4, 0, 1000),  Cell(5, 6, 1000, 1000),
                                   Cell(7, 8, 0, 0), Empty(9, 0, 1000, A), Cell(9, 10, 1000, 1000)};
    if (zero_width_in_column) {
      // Now the cell without width stands at 1000, where the continuation starts. The cell from
      // 1000 to 2000 after it is still needed to reach the right edge, so both are marked as
      // merging below.
      cells[0].width = 1000, cells[1].left = 1000, cells[1].width = 0;
      cells[3].width = 1000, cells[4].left = 1000;
    }
    block.AddTable(1, 2, 3, cells);
    Model model(block);
    ASSERT_EQ(model.Build(), 0);
    const std::uint16_t B = fltexp::kCellMergesBelow;
    EXPECT_EQ(FlagsOf(model.Slot(1)), zero_width_in_column ? (std::vector<std::uint16_t>{0, B, B, 0, A, 0})
                                                           : (std::vector<std::uint16_t>{0, B, 0, 0, A, 0}));
  }
}

// A continuation has to begin at the left edge of a cell above and end at the right edge of one.
// Otherwise the merged area would not be a rectangle of whole cells, and the build fails with 9.
TEST(TableModel, ContinuationsThatMatchNoCellsAboveFail) {
  struct Case {
    const char* what;
    std::int32_t upper_right_width;  // of the upper row's second cell, at 1000
    std::vector<TestCell> lower;
  };
  // In the second case the upper cell runs from 1000 to 2500 but the continuation ends at 2000. In
  // the third the upper row ends at 1500, short of the continuation's end at 2000. In the last the
  // upper row ends at 1500, just where the continuation begins.
  const Case cases[] = {
      {"left edge inside a cell above", 1000, {Cell(5, 6, 0, 500), Empty(7, 500, 1500, A)}},
      {"right edge inside a cell above", 1500, {Cell(5, 6, 0, 1000), Empty(7, 1000, 1000, A)}},
      {"right edge beyond the row above", 500, {Cell(5, 6, 0, 1000), Empty(7, 1000, 1000, A)}},
      {"left edge beyond the row above", 500, {Cell(5, 6, 0, 1500), Empty(7, 1500, 500, A)}},
  };
  for (const Case& c : cases) {
    TestBlock block = TableBlock();
    std::vector<TestCell> cells = {Cell(1, 2, 0, 1000), Cell(3, 4, 1000, c.upper_right_width)};
    cells.insert(cells.end(), c.lower.begin(), c.lower.end());
    block.AddTable(1, 2, 2, cells);
    Model model(block);
    EXPECT_EQ(model.Build(), 9) << c.what;
  }
}

TEST(TableModel, OuterBordersAndMarginsComeFromTheCornerCells) {
  TestBlock block = TableBlock();
  const std::uint16_t first = block.AddCellFormat(Format(2, 20, 0, 700, 0x100));
  const std::uint16_t second = block.AddCellFormat(Format(30, 1, 1, 1, 0x200));
  const std::uint16_t last = block.AddCellFormat(Format(1, 1, 60, 40, 0x300));
  block.SetCellFormatTails(true);
  // The last cell is merged left and has the borderless format 1, so the bottom and right borders
  // have to come from the first cell of its run. In the same way the second cell of the first row
  // is passed over when the margins are taken.
  block.AddTable(1, 2, 3,
                 {Cell(1, 2, 0, 1000, first), Empty(3, 1000, 1000, L), Cell(3, 4, 2000, 1000, second),
                  Cell(5, 6, 0, 1000), Cell(7, 8, 1000, 1000, last), Empty(9, 2000, 1000, L)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& t = model.Slot(1);
  using namespace fltexp;
  // The order is that of the table sides, not of the cell sides. Top and left come from the first
  // cell (20 twips give 8, 2 give 1), bottom and right from the last one (40 give 16, 60 give 24).
  // The inside borders are the first cell's bottom and right: 700 is cut to 255, and 0 stays 0.
  const std::int32_t widths[] = {8, 1, 16, 24, 255, 0};  // top, left, bottom, right, inside h, inside v
  const std::uint32_t colours[] = {0x101, 0x100, 0x303, 0x302, 0x103, 0};
  for (unsigned side = 0; side < kTableSideCount; ++side) {
    EXPECT_EQ(t.border_widths[side], widths[side]) << side;
    EXPECT_EQ(t.border_colours[side], colours[side]) << side << ": a side without width has no colour";
  }
  // From the first cell right of the first that is not merged left: the
  // border widths are added to the side distances.
  EXPECT_EQ((std::vector<std::int32_t>(t.margins, t.margins + 4)), (std::vector<std::int32_t>{101, 130, 103, 103}));
}

TEST(TableModel, OneColumnTableTakesItsMarginsFromItsOnlyCell) {
  TestBlock block = TableBlock();
  const std::uint16_t only = block.AddCellFormat(Format(4, 0, 8, 0));
  block.AddTable(1, 1, 1, {Cell(1, 2, 0, 1000, only)});
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& t = model.Slot(1);
  // There is no cell to the right, so the first cell serves: left is 100 + 4 and right is 102 + 8.
  EXPECT_EQ((std::vector<std::int32_t>(t.margins, t.margins + 4)), (std::vector<std::int32_t>{101, 104, 103, 110}));
  EXPECT_EQ(t.border_widths[fltexp::kTableInsideH], 0) << "one row";
  // The cell's right border of 8 twips belongs to the outer edge here and must not turn up as an
  // inside border as well.
  EXPECT_EQ(t.border_widths[fltexp::kTableInsideV], 0) << "one column";
  EXPECT_EQ(t.border_widths[fltexp::kTableRight], 3);
}

// Two tables of one parent touch if one starts at the position right after the other's end. A ends
// at 10 and B starts at 11, so they touch; B ends at 30 and C starts at 40, so they don't.
TEST(TableModel, NestsTablesByTheirTextRangesAndMarksNeighbours) {
  TestBlock block = TableBlock();
  block.AddTable(1, 1, 1, {Cell(1, 10, 0, 5000)});                      // slot 1: A
  block.AddTable(1, 1, 1, {Cell(11, 30, 0, 5000)});                     // slot 2: B, touches A
  block.AddTable(1, 1, 1, {Cell(40, 50, 0, 5000)});                     // slot 3: C, after a paragraph
  block.AddTable(2, 1, 2, {Cell(2, 3, 0, 100), Cell(4, 8, 100, 100)});  // slot 4: in A
  block.AddTable(2, 1, 1, {Cell(12, 14, 0, 100)});                      // slot 5: in B
  block.AddTable(3, 1, 1, {Cell(5, 6, 0, 50)});                         // slot 6: in slot 4
  block.AddTable(3, 1, 1, {Cell(7, 8, 0, 50)});                         // slot 7: in slot 4, touches slot 6
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  ASSERT_EQ(model.InUse(), 8u);
  const FE_TABLE* t[8];
  for (int k = 0; k < 8; ++k) t[k] = &model.Slot(k);

  struct Expect {
    const FE_TABLE *parent, *next, *first, *last;
    std::uint32_t level, flags;
  };
  // The columns are parent, next, first child, last child, level and flags. The flag 0x20 marks a
  // table that touches the one after it, and 0x10 one that touches the one before it.
  const Expect expect[8] = {
      {nullptr, nullptr, t[1], t[3], 0, 0},    {t[0], t[2], t[4], t[4], 1, 0x20},
      {t[0], t[3], t[5], t[5], 1, 0x10},       {t[0], nullptr, nullptr, nullptr, 1, 0},
      {t[1], nullptr, t[6], t[7], 2, 0},       {t[2], nullptr, nullptr, nullptr, 2, 0},
      {t[4], t[7], nullptr, nullptr, 3, 0x20}, {t[4], nullptr, nullptr, nullptr, 3, 0x10},
  };
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(t[k]->parent, expect[k].parent) << k;
    EXPECT_EQ(t[k]->next, expect[k].next) << k;
    EXPECT_EQ(t[k]->first_child, expect[k].first) << k;
    EXPECT_EQ(t[k]->last_child, expect[k].last) << k;
    EXPECT_EQ(t[k]->level, expect[k].level) << k;
    EXPECT_EQ(t[k]->flags, expect[k].flags) << k;
  }
  EXPECT_EQ(Inspect::TableLevels(model.Export()),
            (std::vector<FE_TABLE*>{nullptr, model.Root().first_child, t[1]->first_child, t[4]->first_child, nullptr}))
      << "the chain of first children";
}

// The group of a record doesn't fix its depth. All three tables of group 3 are placed by their
// positions: two become top-level tables and one a child of P at level 2, with no table of group 2
// present.
TEST(TableModel, ATableOfALaterGroupFindsItsPlaceAmongItsSiblings) {
  TestBlock block = TableBlock();
  block.AddTable(1, 1, 1, {Cell(50, 60, 0, 1000)});    // slot 1: P
  block.AddTable(1, 1, 1, {Cell(100, 110, 0, 1000)});  // slot 2: Q
  block.AddTable(3, 1, 1, {Cell(10, 20, 0, 1000)});    // slot 3: before P
  block.AddTable(3, 1, 1, {Cell(70, 99, 0, 1000)});    // slot 4: between P and Q, touching Q
  block.AddTable(3, 1, 1, {Cell(52, 55, 0, 500)});     // slot 5: inside P
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  const FE_TABLE& root = model.Root();
  std::vector<const FE_TABLE*> chain;
  for (const FE_TABLE* t = root.first_child; t; t = t->next) chain.push_back(t);
  EXPECT_EQ(chain, (std::vector<const FE_TABLE*>{&model.Slot(3), &model.Slot(1), &model.Slot(4), &model.Slot(2)}));
  EXPECT_EQ(root.last_child, &model.Slot(2));
  // Slot 4 ends at 99 and Q starts at 100, so both are marked, although Q was already linked when
  // slot 4 was put in front of it.
  EXPECT_EQ(model.Slot(4).flags, fltexp::kTableTouchesAfter);
  EXPECT_EQ(model.Slot(2).flags, fltexp::kTableTouchesBefore);
  EXPECT_EQ(model.Slot(3).flags, 0u);
  EXPECT_EQ(model.Slot(5).parent, &model.Slot(1));
  EXPECT_EQ(model.Slot(5).level, 2u);
}

TEST(TableModel, ManyTablesOfALaterGroupFillTheGapsBetweenTablesInAnyOrder) {
  // Top-level tables at 4i + 1, then, from the last group, the tables at
  // 4i - 1 from the end backwards, each touching both neighbours, and one
  // nested in every tenth of the first tables.
  constexpr std::uint16_t kCount = 1500;
  TestBlock block = TableBlock();
  for (std::uint16_t i = 0; i < kCount; ++i) {
    const auto p = static_cast<std::uint16_t>(4 * i + 1);
    block.AddTable(1, 1, 1, {Cell(p, static_cast<std::uint16_t>(p + 1), 0, 100)});
  }
  // The loop stops before 0, because 4 * 0 - 1 would wrap around. The table for i = 1 holds
  // positions 3 and 4 and so fills the gap between the tables at 1 and 5 exactly.
  for (std::uint16_t i = kCount - 1; i > 0; --i) {
    const auto p = static_cast<std::uint16_t>(4 * i - 1);
    block.AddTable(3, 1, 1, {Cell(p, static_cast<std::uint16_t>(p + 1), 0, 100)});
  }
  // These tables hold one position each, inside a table that is by now surrounded by inserted
  // ones, so the container has to be found in the middle of a long chain.
  for (std::uint16_t i = 0; i < kCount; i += 10) {
    const auto p = static_cast<std::uint16_t>(4 * i + 1);
    block.AddTable(3, 1, 1, {Cell(p, p, 0, 50)});
  }
  Model model(block);
  ASSERT_EQ(model.Build(), 0);
  std::uint32_t expected_first = 1, count = 0;
  for (const FE_TABLE* t = model.Root().first_child; t; t = t->next, ++count) {
    // Each table has to start right after the end of the one before, which proves the order of the
    // chain and that no table is lost or linked twice.
    ASSERT_EQ(t->first_position, expected_first) << count;
    EXPECT_EQ(t->level, 1u);
    // Here `odd` holds for counts 0, 2, 4 and so on, the tables of the first group. Each of these
    // but the very first follows an inserted table and has 0x10; the inserted ones have 0x20.
    const bool odd = count % 2 == 0;
    // A table put into a gap is marked with the table after it only.
    EXPECT_EQ(t->flags, odd ? (count == 0 ? 0u : 0x10u) : 0x20u) << count;
    EXPECT_EQ(t->first_child != nullptr, odd && (count / 2) % 10 == 0) << count;
    if (t->first_child) {
      EXPECT_EQ(t->first_child->parent, t);
    }
    expected_first = t->end_position + 1;
  }
  // There are 1500 tables from the first group and 1499 in the gaps. The nested ones are not in
  // this chain.
  EXPECT_EQ(count, 2u * kCount - 1);
}

TEST(TableModel, InconsistentRecordsFail) {
  struct Case {
    const char* what;
    std::vector<std::pair<unsigned, std::vector<TestCell>>> tables;  // group, one-row cells
    std::uint16_t rows = 1;
  };
  // A container has to come in a record before its content, so the table from 1 to 10 fails once
  // the one from 3 to 5 is in place. Format numbers run from 1 to the count of the block's
  // formats, here just 1, so both 0 and 2 are rejected.
  const Case cases[] = {
      {"overlapping tables", {{1, {Cell(1, 10, 0, 100)}}, {1, {Cell(5, 15, 0, 100)}}}},
      {"overlapping the last table from before", {{1, {Cell(5, 10, 0, 100)}}, {3, {Cell(1, 6, 0, 100)}}}},
      {"overlapping a sibling before the last",
       {{1, {Cell(5, 10, 0, 100)}}, {1, {Cell(20, 30, 0, 100)}}, {3, {Cell(8, 12, 0, 100)}}}},
      {"a container after its content", {{1, {Cell(3, 5, 0, 100)}}, {3, {Cell(1, 10, 0, 100)}}}},
      {"a table that starts at position 0", {{1, {Cell(0, 4, 0, 100)}}}},
      {"a table that ends before it starts", {{1, {Cell(5, 6, 0, 100), Cell(3, 4, 100, 100)}}}},
      {"a format number beyond the block's formats", {{1, {Cell(1, 2, 0, 100, 2)}}}},
      {"format number 0", {{1, {Cell(1, 2, 0, 100, 0)}}}},
      {"a record without rows", {{1, {}}}, 0},
  };
  for (const Case& c : cases) {
    TestBlock block = TableBlock();
    // The case without rows has no cells to count, so it states 3 columns; the record then fails
    // for its row count and not for a lack of columns.
    for (const auto& [group, cells] : c.tables)
      block.AddTable(group, c.rows, static_cast<std::uint16_t>(cells.empty() ? 3 : cells.size()), cells);
    Model model(block);
    EXPECT_EQ(model.Build(), 9) << c.what;
  }
}

// A 4 x 2 top-level table whose row r holds positions 4r + 1 to 4r + 4,
// with a table nested in its first and in its last row; rows 2 and 3 have a
// format of their own. Sections end at `section_ends` in this order, and a
// last one at 40.
TestBlock FourRowTable(const std::vector<std::uint16_t>& section_ends, std::uint16_t lower_flags = 0) {
  TestBlock block = TableBlock();
  const std::uint16_t lower = block.AddCellFormat(Format(9, 9, 9, 9));
  std::vector<TestCell> cells;
  for (std::uint16_t r = 0; r < 4; ++r) {
    const std::uint16_t p = static_cast<std::uint16_t>(4 * r + 1);
    const std::uint16_t format = r >= 2 ? lower : 1;
    cells.push_back(Cell(p, static_cast<std::uint16_t>(p + 1), 0, 1000, format));
    // The flags go to the second cell of the third row, which loses its text. With A it continues
    // the cell above, across the boundary after position 8.
    cells.push_back(r == 2 && lower_flags ? Empty(static_cast<std::uint16_t>(p + 2), 1000, 1000, lower_flags, format)
                                          : Cell(static_cast<std::uint16_t>(p + 2), static_cast<std::uint16_t>(p + 3),
                                                 1000, 1000, format));
  }
  block.AddTable(1, 4, 2, cells);
  // The nested tables lie at positions 1 and 13, in the first and the last row, so a split has to
  // hand each of them to the right piece.
  block.AddTable(2, 1, 1, {Cell(1, 1, 0, 500)});
  block.AddTable(2, 1, 1, {Cell(13, 13, 0, 500)});
  std::uint16_t first = 1, format = 1;
  for (std::uint16_t end : section_ends) {
    // The page format alternates between 1 and 2, so neighbouring sections differ and the document
    // needs two page formats. For the single end 8 the sections are 1 to 8 and 9 to 40.
    block.AddSectionBreak(format, first, end);
    first = static_cast<std::uint16_t>(end + 1), format = static_cast<std::uint16_t>(3 - format);
  }
  block.AddSectionBreak(format, first, 40);
  return block;
}

TestBlock FourRowTable(std::uint16_t section_end, std::uint16_t lower_flags = 0) {
  return FourRowTable(std::vector<std::uint16_t>{section_end}, lower_flags);
}

TEST(TableModel, ASectionEndBetweenRowsSplitsATopLevelTable) {
  Model split(DocumentOf({FourRowTable(8)}, 2));
  ASSERT_EQ(split.Build(), 0);
  // The root, the table and its two nested tables take slots 0 to 3; the piece split off is added
  // in slot 4.
  ASSERT_EQ(split.InUse(), 5u);
  const FE_TABLE& t = split.Slot(1);
  const FE_TABLE& k = split.Slot(4);
  EXPECT_EQ(t.rows, 2u);
  EXPECT_EQ(t.cell_list.size(), 4u);
  EXPECT_EQ(t.end_position, 8u);
  // The first piece isn't marked as touching the one after it, though the second is marked as
  // touching the one before. The section end lies between them.
  EXPECT_EQ(t.flags, 0u);
  EXPECT_EQ(t.next, &k);
  EXPECT_EQ(k.rows, 2u);
  EXPECT_EQ(k.columns, 2u);
  EXPECT_EQ(k.first_position, 9u);
  EXPECT_EQ(k.end_position, 16u);
  EXPECT_EQ(k.flags, fltexp::kTableTouchesBefore);
  EXPECT_EQ(k.parent, &split.Root());
  EXPECT_EQ(k.level, 1u);
  EXPECT_EQ(split.Root().last_child, &k);
  EXPECT_EQ(k.cells, k.cell_list.data());
  EXPECT_EQ(k.cell_list[0].text_start, 9);
  EXPECT_EQ(FormatsOf(k), (std::vector<std::uint16_t>{1, 1, 1, 1})) << "formats interned anew";
  ASSERT_EQ(k.formats.size(), 1u);
  // The block stores no tails, so the expected format is built from the record bytes alone, with
  // automatic side colours.
  EXPECT_EQ(k.formats[0], HOST_CELL_FORMAT::FromBlock(Format(9, 9, 9, 9).RecordBytes(), nullptr));
  EXPECT_EQ(k.grid, (std::vector<std::int32_t>{0, 1000, 2000}));
  EXPECT_EQ(t.first_child, &split.Slot(2));
  EXPECT_EQ(t.last_child, &split.Slot(2));
  EXPECT_EQ(k.first_child, &split.Slot(3));
  EXPECT_EQ(k.last_child, &split.Slot(3));
  // The two nested tables were siblings before the split. The link between them has to be cut, or
  // the children of the first piece would lead into those of the second.
  EXPECT_EQ(split.Slot(2).next, nullptr);
  // The new first cell has a top border of 9 twips, 3.6 eighths and so 4. The whole table's top
  // border had no width, so a value kept from before the split would show.
  EXPECT_EQ(k.border_widths[fltexp::kTableTop], BorderWidthToEighths(9)) << "borders from the new corner cells";
}

TEST(TableModel, SectionsEndingInATableSplitItIntoAPieceEach) {
  struct Expect {
    std::uint32_t rows, first, end, flags;
    bool nested;
  };
  struct Case {
    const char* what;
    std::vector<std::uint16_t> ends;
    std::vector<std::size_t> slots;  // the tables in text order
    std::vector<Expect> tables;
  };
  // With ends 4 and 12, the first split puts rows 5 to 16 in slot 4, and the second cuts 13 to 16
  // off that into slot 5. With 12 first, slot 4 gets 13 to 16, and the cut at 4 then puts 5 to 12
  // in slot 5. The text order is the same, but the slots differ.
  const Case cases[] = {
      {"in order: the second piece is split in turn",
       {4, 12},
       {1, 4, 5},
       {{1, 1, 4, 0, true}, {2, 5, 12, 0x10, false}, {1, 13, 16, 0x10, true}}},
      {"the later end first",
       {12, 4},
       {1, 5, 4},
       {{1, 1, 4, 0, true}, {2, 5, 12, 0x10, false}, {1, 13, 16, 0x10, true}}},
  };
  for (const Case& c : cases) {
    Model model(DocumentOf({FourRowTable(c.ends)}, 2));
    ASSERT_EQ(model.Build(), 0) << c.what;
    ASSERT_EQ(model.InUse(), 6u) << c.what;
    std::vector<const FE_TABLE*> chain;
    for (const FE_TABLE* t = model.Root().first_child; t; t = t->next) chain.push_back(t);
    ASSERT_EQ(chain.size(), 3u) << c.what;
    for (std::size_t k = 0; k < 3; ++k) {
      const FE_TABLE& t = *chain[k];
      const Expect& e = c.tables[k];
      EXPECT_EQ(&t, &model.Slot(c.slots[k])) << c.what << " " << k;
      EXPECT_EQ((std::vector<std::uint32_t>{t.rows, t.first_position, t.end_position, t.flags}),
                (std::vector<std::uint32_t>{e.rows, e.first, e.end, e.flags}))
          << c.what << " " << k;
      ASSERT_EQ(t.cell_list.size(), 2u * e.rows) << c.what << " " << k;
      EXPECT_EQ(t.cells, t.cell_list.data());
      EXPECT_EQ(t.cell_list.front().text_start, e.first) << c.what << " " << k;
      EXPECT_EQ(t.cell_list.back().text_end, e.end) << c.what << " " << k;
      EXPECT_EQ(t.first_child != nullptr, e.nested) << c.what << " " << k;
      // A piece has one nested table or none, so the first and last child are the same table or
      // both null.
      EXPECT_EQ(t.first_child, t.last_child) << c.what << " " << k;
      EXPECT_EQ(t.grid, (std::vector<std::int32_t>{0, 1000, 2000})) << c.what << " " << k;
      for (const FE_CELL& cell : t.cell_list) {
        // Positions above 8 belong to the third and fourth row, which have the lower format.
        // Looking up the cell's number in its own piece checks that the renumbering and the list
        // of formats agree.
        const HOST_CELL_FORMAT expected = cell.text_start > 8 ? Format(9, 9, 9, 9) : Format(0, 0, 0, 0);
        EXPECT_EQ(t.formats.at(cell.format - 1u), HOST_CELL_FORMAT::FromBlock(expected.RecordBytes(), nullptr))
            << c.what << " " << k << " " << cell.text_start;
      }
    }
    EXPECT_EQ(model.Root().last_child, chain[2]) << c.what;
    EXPECT_EQ(chain[1]->formats.size(), 2u) << c.what << ": rows 1 and 2 have two formats";
    EXPECT_EQ(chain[2]->formats.size(), 1u) << c.what;
  }
}

TEST(TableModel, ASplitTableKeepsItsNeighboursOnBothSides) {
  // P touches T, T touches N; a section ends after T's second row.
  TestBlock block = TableBlock();
  block.AddTable(1, 1, 1, {Cell(1, 2, 0, 1000)});
  block.AddTable(1, 4, 1, {Cell(3, 4, 0, 1000), Cell(5, 6, 0, 1000), Cell(7, 8, 0, 1000), Cell(9, 10, 0, 1000)});
  block.AddTable(1, 1, 1, {Cell(11, 12, 0, 1000)});
  block.AddSectionBreak(1, 1, 6);
  block.AddSectionBreak(2, 7, 40);
  Model model(DocumentOf({block}, 2));
  ASSERT_EQ(model.Build(), 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> chain;  // first position, flags
  for (const FE_TABLE* t = model.Root().first_child; t; t = t->next) chain.emplace_back(t->first_position, t->flags);
  // The mark for touching N moves from T to its second piece, which starts at 7. The first piece
  // keeps only its mark towards P.
  EXPECT_EQ(chain, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                       {1, fltexp::kTableTouchesAfter},
                       {3, fltexp::kTableTouchesBefore},
                       {7, fltexp::kTableTouchesBefore | fltexp::kTableTouchesAfter},
                       {11, fltexp::kTableTouchesBefore}}));
}

TEST(TableModel, SectionEndsThatCannotSplitATable) {
  struct Case {
    const char* what;
    std::uint16_t section_end, lower_flags;
    int code;
    std::uint32_t tables;
  };
  // Rows hold four positions each, so 6 is the end of a cell but not of a row. At 8 the rows could
  // be parted, but the cell merged across that boundary can't. An end at 30 lies behind the table,
  // which ends at 16, and leaves it whole with its two nested ones and the root.
  const Case cases[] = {
      {"a section end inside a row", 6, 0, 9, 4},
      {"a split through a vertical merge", 8, A, 9, 4},
      {"a section end after the table", 30, 0, 0, 4},
  };
  for (const Case& c : cases) {
    Model model(DocumentOf({FourRowTable(c.section_end, c.lower_flags)}, 2));
    EXPECT_EQ(model.Build(), c.code) << c.what;
    if (c.code == 0) {
      EXPECT_EQ(model.InUse(), c.tables) << c.what;
    }
  }

  // The section ends with the first cell, at position 2, and a single row offers no boundary to
  // split at.
  TestBlock one_row = TableBlock();
  one_row.AddTable(1, 1, 2, {Cell(1, 2, 0, 100), Cell(3, 4, 100, 100)});
  one_row.AddSectionBreak(1, 1, 2);
  one_row.AddSectionBreak(2, 3, 40);
  EXPECT_EQ(Model(DocumentOf({one_row}, 2)).Build(), 9) << "a section end inside a one-row table";
}

TEST(TableModel, TablesAreClearedAndReusedFromBlockToBlock) {
  TestBlock first = TableBlock();
  first.AddTable(1, 1, 1, {Cell(1, 2, 0, 1000)});
  first.AddTable(1, 1, 1, {Cell(4, 5, 0, 1000)});
  first.SetContinued(true);
  TestBlock second = TableBlock();
  TestBlock third = TableBlock();
  third.AddTable(1, 1, 2, {Cell(1, 2, 0, 1000), Cell(3, 4, 1000, 1000)});
  Model model(std::vector<TestBlock>{first, second, third});
  ASSERT_EQ(model.Build(), 0);
  ASSERT_EQ(model.InUse(), 3u);
  // The address is kept to check later that the slot still holds the same object, even while a
  // block without tables uses none but the root.
  const FE_TABLE* slot2 = &model.Slot(2);

  ASSERT_EQ(model.Build(), 0);
  EXPECT_EQ(model.InUse(), 1u);
  EXPECT_EQ(model.Root().first_child, nullptr);
  EXPECT_EQ(&model.Slot(2), slot2) << "the objects are kept";
  EXPECT_EQ(model.Slot(1).rows, 0u);
  EXPECT_TRUE(model.Slot(1).cell_list.empty());

  ASSERT_EQ(model.Build(), 0);
  EXPECT_EQ(model.InUse(), 2u);
  EXPECT_EQ(model.Slot(1).columns, 2u);
  // In the first block this table was linked to slot 2, so a link left over from there would show
  // here.
  EXPECT_EQ(model.Slot(1).next, nullptr);
  EXPECT_EQ(model.Slot(1).flags, 0u);
}

// Every byte of the table records (of both groups used) and of the section
// breaks of a valid block, set to a few values: the model is built or fails
// with 9, and never reads outside the block.
TEST(TableModel, HostileTableRecordsFailCleanly) {
  // This block has tables of two groups, a vertical row boundary at a section end and two section
  // breaks, so each kind of record below has bytes to change.
  const Bytes document = DocumentOf({FourRowTable(8)}, 2);
  std::vector<std::pair<std::size_t, std::size_t>> regions;  // offset in the document, bytes
  {
    Model model(document);
    ASSERT_EQ(model.Build(), 0);
    const CFHostBlock& host = Inspect::Block(model.Export());
    const std::size_t block_at = le::U32(document.data(), 4);
    // The records lie in the export's copy of the block, so their distance from its start is an
    // offset within the block; adding the block's place in the document gives the byte to change.
    // Only offsets are stored, which stay valid after this model is gone.
    auto region = [&](const std::uint8_t* at, std::size_t bytes) {
      regions.emplace_back(block_at + static_cast<std::size_t>(at - host.Block()), bytes);
    };
    region(host.Tables().data(), host.Tables().bytes());
    region(host.Level2Tables().data(), host.Level2Tables().bytes());
    region(host.SectionBreak(0).RecordBytes(),
           host.SectionBreakCount() * HOST_SECTION_BREAK<const std::uint8_t>::kSize);
  }
  int built = 0, failed = 0;
  for (const auto& [from, bytes] : regions) {
    for (std::size_t at = from; at < from + bytes; ++at) {
      for (std::uint8_t value : {0x00, 0x01, 0x07, 0x80, 0xFF}) {
        // A fresh copy for each value means that exactly one byte differs from the valid document.
        Bytes hostile = document;
        if (hostile[at] == value) continue;
        hostile[at] = value;
        // The document is read before the model is built: the reader rejects
        // some of the bytes (a record size that no longer fits) on its own.
        std::unique_ptr<Model> model;
        if (CodeOf([&] { model = std::make_unique<Model>(hostile); }) != 0) continue;
        // Any code but 0 and 9 stops the test and names the byte and the value, which is enough to
        // repeat the case alone.
        const int code = model->Build();
        ASSERT_TRUE(code == 0 || code == 9) << "byte " << at << " = " << int{value} << ": " << code;
        (code == 0 ? built : failed)++;
      }
    }
  }
  // Both outcomes have to occur. Otherwise the loop could pass without ever building a model, or
  // with changes that have no effect.
  EXPECT_GT(built, 0);
  EXPECT_GT(failed, 0);
}

TEST(TableModel, TheBodyLoopExportsTheParagraphsOfATableDocument) {
  TestBlock block;
  block.Add(u"Before");
  block.Add(u"Cell one");
  block.Add(u"Cell two");
  block.Add(u"After");
  block.AddCellFormat(Format(10, 10, 10, 10));
  // The cells take their positions from the second and third paragraph, since the whole export is
  // run here and has to find real text in them.
  const auto one = block.Span(1), two = block.Span(2);
  block.AddTable(1, 1, 2, {Cell(one.first, one.second, 0, 2000), Cell(two.first, two.second, 2000, 2000)});
  const auto root = ExportedDocument(DocumentOf({block}));
  ASSERT_TRUE(root);
  // The cells' paragraphs go into the table; the others stay in the body.
  EXPECT_EQ(testsupport::Count(*root, "w:body/w:p"), 2u);
  EXPECT_EQ(testsupport::Count(*root, "w:body/w:tbl/w:tr/w:tc/w:p"), 2u);

  TestBlock hostile = block;
  // The added table starts inside the first cell and ends after the last one, so it neither fits
  // into the table nor stands beside it. The code 9 has to come out of the whole export, not just
  // out of the model.
  hostile.AddTable(1, 1, 1, {Cell(one.first + 1, two.second + 2, 0, 100)});  // overlaps the table
  EXPECT_EQ(Export(DocumentOf({hostile})).code, 9);
}

}  // namespace
}  // namespace exportfx
