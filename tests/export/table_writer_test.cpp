// Table markup in word/document.xml: w:tbl with its properties and grid,
// rows and their properties, cells with widths, merges, borders, shading,
// margins and alignment, paragraphs split at a table, nested tables, tables
// split at a section end, and hostile table and paragraph records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export_inspector.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/util/le_bytes.h"
#include "support/error_code.h"

namespace exportfx {
namespace {

using testsupport::AttrOfEach;
using testsupport::Count;
using testsupport::First;
using testsupport::RunText;
using testsupport::Select;
using testsupport::XmlNode;

// Short names for the merge flags, so that a table's cells still read as a grid in the tests. A
// horizontal merge needs a pair of cells: R on the one that stays and L on the one to its right
// that it swallows. A vertical merge needs only A on each cell below the first.
constexpr std::uint16_t L = kMergedLeft;
constexpr std::uint16_t A = kMergedAbove;
constexpr std::uint16_t R = kMergesRight;

// A cell format with one border width for every side, one colour and the
// distances left 100, top 101, right 102, bottom 103.
HOST_CELL_FORMAT Format(std::uint16_t border = 0, std::uint32_t colour = 0x00332211) {
  // Colours hold red in the lowest byte, so the default 0x00332211 appears in the markup as
  // 112233.
  HOST_CELL_FORMAT f = HOST_CELL_FORMAT::NewCell(1800);
  for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) {
    f.SetBorderWidth(side, border);
    f.SetBorderColour(side, colour);
    // The distances in the comment above depend on the side constants being 0 to 3 in the order
    // left, top, right, bottom. A different distance on each side shows up sides that are swapped
    // on the way to the markup.
    f.SetDistance(side, static_cast<std::int16_t>(100 + side));
  }
  return f;
}

// The cell of paragraph `index` of `block`.
TestCell CellOf(const TestBlock& block, std::size_t index, std::int32_t left, std::int32_t width,
                std::uint16_t format = 1, std::uint16_t flags = 0) {
  // Both ends of a span belong to the paragraph, so the cell covers exactly that paragraph's text.
  const auto [start, end] = block.Span(index);
  return TestCell{start, end, left, width, format, flags};
}

// A cell without text of its own at `position`.
TestCell Empty(std::uint16_t position, std::int32_t left, std::int32_t width, std::uint16_t flags,
               std::uint16_t format = 1) {
  // An end one below the start marks an empty range. Positions count from 1, so the subtraction
  // does not wrap; a position of 0 would give the end 65535.
  return TestCell{position, static_cast<std::uint16_t>(position - 1), left, width, format, flags};
}

// One position past the end of paragraph `index`.
std::uint16_t After(const TestBlock& block, std::size_t index) {
  return static_cast<std::uint16_t>(block.Span(index).second + 1);
}

// Builds a document with one block. A block with section breaks needs a page format for each of
// its sections, so the section test passes 2.
Bytes DocumentOf(const TestBlock& block, std::uint16_t page_formats = 1) {
  TestDocument doc;
  doc.AddBlock(block);
  for (std::uint16_t k = 0; k < page_formats; ++k) doc.AddPageFormat();
  return doc.Build();
}

// The result refers into the tree that `root` owns, so the caller has to keep `root` in a variable
// for as long as it uses the body or a node below it. Without a body the failure is recorded here
// and an empty node comes back, which then fails the caller's check of the child names.
const XmlNode& Body(const std::unique_ptr<XmlNode>& root) {
  const XmlNode* body = root ? First(*root, "w:body") : nullptr;
  if (!body) {
    ADD_FAILURE() << "no w:body";
    static const XmlNode empty;
    return empty;
  }
  return *body;
}

// The attributes of an element as "name=value" pairs, in name order.
std::string Attrs(const XmlNode* node) {
  // Text in place of a null node makes a missing element fail as a readable mismatch, so callers
  // can pass the result of First without a check.
  if (!node) return "(missing)";
  std::string out;
  for (const auto& [name, value] : node->attributes) out += (out.empty() ? "" : " ") + name + "=" + value;
  return out;
}

TEST(TableMarkup, AOneCellTableWithoutBorders) {
  TestBlock block;
  block.Add(u"Before");
  block.Add(u"Cell");
  block.Add(u"After");
  block.AddCellFormat(Format());
  // The arguments are the table group, the row count, the column count and the cells row by row.
  // Group 1 holds the outermost tables and group 2 those nested in them.
  block.AddTable(1, 1, 1, {CellOf(block, 1, 300, 2000)});
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& body = Body(root);
  ASSERT_EQ(body.ChildNames(), "w:p w:tbl w:p w:sectPr");
  EXPECT_EQ(RunText(*First(body, "w:p[1]")), "Before");
  EXPECT_EQ(RunText(*First(body, "w:p[2]")), "After");

  const XmlNode& table = *First(body, "w:tbl");
  EXPECT_EQ(table.ChildNames(), "w:tblPr w:tblGrid w:tr");
  const XmlNode& properties = *First(table, "w:tblPr");
  // ChildNames compares the order as well as the names. The order matters because WordprocessingML
  // defines the children of these property elements as a sequence.
  EXPECT_EQ(properties.ChildNames(), "w:tblW w:jc w:tblInd w:tblBorders w:tblLayout w:tblCellMar");
  EXPECT_EQ(Attrs(First(properties, "w:tblW")), "w:type=auto w:w=0");
  EXPECT_EQ(Attrs(First(properties, "w:jc")), "w:val=left");
  // Here 300 + 0 + 100 = 400: the cell's left edge, a border of width 0 and the left distance.
  EXPECT_EQ(Attrs(First(properties, "w:tblInd")), "w:type=dxa w:w=400") << "grid start + left border + distance";
  const XmlNode& borders = *First(properties, "w:tblBorders");
  EXPECT_EQ(borders.ChildNames(), "w:top w:left w:bottom w:right w:insideH w:insideV");
  for (const auto& side : borders.children) EXPECT_EQ(Attrs(side.get()), "w:val=none") << side->name;
  EXPECT_EQ(Attrs(First(properties, "w:tblLayout")), "w:type=fixed");
  const XmlNode& margins = *First(properties, "w:tblCellMar");
  EXPECT_EQ(margins.ChildNames(), "w:top w:left w:bottom w:right");
  // The markup lists top, left, bottom, right, while Format numbers the sides left, top, right,
  // bottom; hence 101, 100, 103, 102 and not a rising row.
  EXPECT_EQ(AttrOfEach(margins, "*", "w:w"), (std::vector<std::string>{"101", "100", "103", "102"}));
  EXPECT_EQ(AttrOfEach(margins, "*", "w:type"), (std::vector<std::string>{"dxa", "dxa", "dxa", "dxa"}));
  EXPECT_EQ(AttrOfEach(table, "w:tblGrid/w:gridCol", "w:w"), std::vector<std::string>{"2000"});

  // A row without flags or height has no w:trPr; a cell like its table no
  // w:tcBorders and no w:tcMar.
  const XmlNode& row = *First(table, "w:tr");
  EXPECT_EQ(row.ChildNames(), "w:tc");
  const XmlNode& cell = *First(row, "w:tc");
  EXPECT_EQ(cell.ChildNames(), "w:tcPr w:p");
  EXPECT_EQ(First(cell, "w:tcPr")->ChildNames(), "w:tcW w:shd w:vAlign");
  EXPECT_EQ(Attrs(First(cell, "w:tcPr/w:tcW")), "w:type=dxa w:w=2000");
  EXPECT_EQ(Attrs(First(cell, "w:tcPr/w:shd")), "w:fill=auto w:val=clear");
  EXPECT_EQ(Attrs(First(cell, "w:tcPr/w:vAlign")), "w:val=top");
  EXPECT_EQ(RunText(*First(cell, "w:p")), "Cell");
}

TEST(TableMarkup, CellBordersAreWrittenWhereTheyDifferFromTheTables) {
  TestBlock block;
  for (const char16_t* text : {u"a", u"b", u"c", u"d"}) block.Add(text);
  block.SetCellFormatTails(true);  // the side colours
  const std::uint16_t plain = block.AddCellFormat(Format(10, kAutoLineColour));
  HOST_CELL_FORMAT other = Format(10, kAutoLineColour);
  // Three sides of this format each differ from the plain one in another way: the top has no line,
  // the bottom has another colour and the right has another width. The left stays equal, to show
  // that an equal side is left out.
  other.SetBorderWidth(kSideTop, 0);
  other.SetBorderColour(kSideBottom, 0x0000FF);
  other.SetBorderWidth(kSideRight, 20);
  other.SetShading(0x00FF8000);
  const std::uint16_t odd = block.AddCellFormat(other);
  // The cells go row by row, so the third one, with the odd format, is the first cell of the
  // second row and appears below as cells[2].
  block.AddTable(1, 2, 2,
                 {CellOf(block, 0, 0, 1000, plain), CellOf(block, 1, 1000, 1000, plain), CellOf(block, 2, 0, 1000, odd),
                  CellOf(block, 3, 1000, 1000, plain)});
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& table = *First(Body(root), "w:tbl");

  // 10 twips are 4 eighths of a point; the automatic line colour is "auto".
  for (const auto& side : First(table, "w:tblPr/w:tblBorders")->children)
    EXPECT_EQ(Attrs(side.get()), "w:color=auto w:space=0 w:sz=4 w:val=single") << side->name;

  const std::vector<const XmlNode*> cells = Select(table, "w:tr/w:tc");
  ASSERT_EQ(cells.size(), 4u);
  for (std::size_t k : {0u, 1u, 3u}) EXPECT_FALSE(First(*cells[k], "w:tcPr/w:tcBorders")) << k;
  const XmlNode* borders = First(*cells[2], "w:tcPr/w:tcBorders");
  ASSERT_TRUE(borders);
  EXPECT_EQ(borders->ChildNames(), "w:top w:bottom w:right") << "the left side is the table's";
  // A cell side of width 0 has to cancel the line that the table gives it, so it is written as
  // nil. Leaving the side out would let the table's border show.
  EXPECT_EQ(Attrs(First(*borders, "w:top")), "w:val=nil");
  // The colour 0x0000FF has only its lowest byte set, which is red, and so becomes FF0000.
  EXPECT_EQ(Attrs(First(*borders, "w:bottom")), "w:color=FF0000 w:space=0 w:sz=4 w:val=single");
  // 20 twips are one point, which is 8 eighths.
  EXPECT_EQ(Attrs(First(*borders, "w:right")), "w:color=auto w:space=0 w:sz=8 w:val=single");
  // Shading swaps its bytes as the line colours do: 0x00FF8000 has red 00, green 80 and blue FF,
  // which gives 0080FF.
  EXPECT_EQ(Attrs(First(*cells[2], "w:tcPr/w:shd")), "w:fill=0080FF w:val=clear");
  EXPECT_EQ(First(*cells[2], "w:tcPr")->ChildNames(), "w:tcW w:tcBorders w:shd w:tcMar w:vAlign");
  // The margin includes the border: the distance 102 plus the width 20 makes 122. A wider border
  // alone is therefore enough to give a cell its own margin.
  EXPECT_EQ(Attrs(First(*cells[2], "w:tcPr/w:tcMar/w:right")), "w:type=dxa w:w=122");
}

TEST(TableMarkup, RowPropertiesAndTheGridColumnsBeforeAndAfterARow) {
  TestBlock block;
  for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e", u"f"}) block.Add(text);
  block.AddCellFormat(Format());
  HOST_CELL_FORMAT no_break = Format(), header = Format();
  no_break.SetRowFlags(kRowNoBreak);
  no_break.SetRowHeight(300);
  header.SetRowFlags(kRowHeader);
  header.SetRowHeight(200);
  // Each of the two formats carries one flag and one height, and the first row uses both. Its
  // w:trPr can only show both flags and the height 300 if the writer looks at all the cells of the
  // row and not just the first.
  const std::uint16_t first = block.AddCellFormat(no_break), second = block.AddCellFormat(header);
  block.AddTable(1, 3, 2,
                 {CellOf(block, 0, 0, 1000, first), CellOf(block, 1, 1000, 1000, second),  // whole width
                  CellOf(block, 2, 500, 500), CellOf(block, 3, 1000, 1000),                // from 500
                  CellOf(block, 4, 0, 500), CellOf(block, 5, 500, 500)});                  // to 1000
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& table = *First(Body(root), "w:tbl");
  // The grid comes from the cell edges of all rows together. The edges 0, 1000, 2000 of the first
  // row, 500, 1000, 2000 of the second and 0, 500, 1000 of the third give 0, 500, 1000, 2000, and
  // so the widths 500, 500, 1000.
  EXPECT_EQ(AttrOfEach(table, "w:tblGrid/w:gridCol", "w:w"), (std::vector<std::string>{"500", "500", "1000"}));
  const std::vector<const XmlNode*> rows = Select(table, "w:tr");
  ASSERT_EQ(rows.size(), 3u);

  // The flags and the greatest height of the row's formats.
  EXPECT_EQ(First(*rows[0], "w:trPr")->ChildNames(), "w:cantSplit w:tblHeader w:trHeight");
  EXPECT_EQ(Attrs(First(*rows[0], "w:trPr/w:trHeight")), "w:hRule=atLeast w:val=300");
  EXPECT_EQ(First(*rows[1], "w:trPr")->ChildNames(), "w:gridBefore w:wBefore");
  // The second row starts at 500, which leaves out one grid column of width 500.
  EXPECT_EQ(Attrs(First(*rows[1], "w:trPr/w:gridBefore")), "w:val=1");
  EXPECT_EQ(Attrs(First(*rows[1], "w:trPr/w:wBefore")), "w:type=dxa w:w=500");
  EXPECT_EQ(First(*rows[2], "w:trPr")->ChildNames(), "w:gridAfter w:wAfter");
  // The third row stops at 1000 and leaves out the last grid column, which is 1000 wide.
  EXPECT_EQ(Attrs(First(*rows[2], "w:trPr/w:gridAfter")), "w:val=1");
  EXPECT_EQ(Attrs(First(*rows[2], "w:trPr/w:wAfter")), "w:type=dxa w:w=1000");

  // Grid spans other than 1.
  EXPECT_EQ(AttrOfEach(table, "w:tr/w:tc/w:tcPr/w:gridSpan", "w:val"), std::vector<std::string>{"2"});
  EXPECT_EQ(Count(*rows[0], "w:tc[1]/w:tcPr/w:gridSpan"), 1u);
  std::string text;
  for (const XmlNode* cell : Select(table, "w:tr/w:tc")) text += RunText(*cell);
  EXPECT_EQ(text, "abcdef");
}

TEST(TableMarkup, MergedCells) {
  // Column 1 is merged over all three rows, column 0 over the last two; a
  // horizontal merge joins the two cells of a second table's row. The two
  // tables touch: they are the rows of one w:tbl, whose grid holds the
  // edges of both.
  TestBlock block;
  for (const char16_t* text : {u"a", u"b", u"c", u"h", u"i", u"After"}) block.Add(text);
  block.SetCellFormatTails(true);
  block.AddCellFormat(Format(10));
  HOST_CELL_FORMAT top = Format(10);
  top.SetBorderWidth(kSideTop, 20);
  const std::uint16_t upper = block.AddCellFormat(top);
  // The position just behind "c". The three cells merged upwards have no text of their own and can
  // share it as their empty range.
  const std::uint16_t p = After(block, 2);
  block.AddTable(1, 3, 2,
                 {CellOf(block, 0, 0, 1000), CellOf(block, 1, 1000, 1000, upper),  //
                  CellOf(block, 2, 0, 1000), Empty(p, 1000, 1000, A),              //
                  Empty(p, 0, 1000, A), Empty(p, 1000, 1000, A)});
  // This table starts at the paragraph right after the first table's last text, with nothing
  // between them, and that is what makes the two one w:tbl. Its last cell ends at 2500 and so adds
  // a third grid column of 500 that the first table's rows do not reach.
  block.AddTable(1, 1, 3,
                 {CellOf(block, 3, 0, 1000, 1, R), Empty(After(block, 3), 1000, 1000, L), CellOf(block, 4, 2000, 500)});
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& body = Body(root);
  ASSERT_EQ(body.ChildNames(), "w:tbl w:p w:sectPr");
  EXPECT_EQ(RunText(*First(body, "w:p")), "After");

  const XmlNode& table = *First(body, "w:tbl");
  EXPECT_EQ(AttrOfEach(table, "w:tblGrid/w:gridCol", "w:w"), (std::vector<std::string>{"1000", "1000", "500"}));
  ASSERT_EQ(Count(table, "w:tr"), 4u);
  for (std::size_t r = 1; r <= 3; ++r) {
    const std::string row = "w:tr[" + std::to_string(r) + "]/w:trPr/";
    EXPECT_EQ(Attrs(First(table, row + "w:gridAfter")), "w:val=1") << r;
    EXPECT_EQ(Attrs(First(table, row + "w:wAfter")), "w:type=dxa w:w=500") << r;
  }
  std::vector<const XmlNode*> cells = Select(table, "w:tr/w:tc");
  // Three rows of two cells make six, and the last row adds two, because its middle cell is merged
  // to the left and is not written.
  ASSERT_EQ(cells.size(), 8u);
  // The last row's two cells have to be copied out before the resize below drops them from the
  // list.
  const std::vector<const XmlNode*> joined(cells.begin() + 6, cells.end());
  cells.resize(6);
  const char* merges[] = {"", "restart", "restart", "continue", "continue", "continue"};
  for (std::size_t k = 0; k < 6; ++k) {
    const XmlNode* merge = First(*cells[k], "w:tcPr/w:vMerge");
    EXPECT_EQ(merge ? merge->Attr("w:val") : "", merges[k]) << k;
  }
  // A continuation has one empty paragraph and the borders of the cell it
  // continues.
  for (std::size_t k : {3u, 4u, 5u}) {
    EXPECT_EQ(cells[k]->ChildNames(), "w:tcPr w:p") << k;
    EXPECT_EQ(Count(*cells[k], "w:p/w:r"), 0u) << k;
  }
  EXPECT_EQ(Attrs(First(*cells[1], "w:tcPr/w:tcBorders/w:top")), "w:color=112233 w:space=0 w:sz=8 w:val=single");
  // cells[3] continues the cell "b" but has the plain format with a top width of 10. Its size of 8
  // can only come from the cell where the merge starts.
  EXPECT_EQ(Attrs(First(*cells[3], "w:tcPr/w:tcBorders/w:top")), Attrs(First(*cells[1], "w:tcPr/w:tcBorders/w:top")));
  EXPECT_EQ(RunText(*cells[0]) + RunText(*cells[1]) + RunText(*cells[2]), "abc");

  // The cell merged to the left gets no w:tc; its neighbour spans two grid
  // columns.
  EXPECT_FALSE(First(table, "w:tr[4]/w:trPr")) << "the last row fills the grid";
  EXPECT_EQ(Attrs(First(*joined[0], "w:tcPr/w:gridSpan")), "w:val=2");
  // The span counts both grid columns, but the width is still the 1000 of the cell's own record
  // and not the 2000 of the joined area.
  EXPECT_EQ(Attrs(First(*joined[0], "w:tcPr/w:tcW")), "w:type=dxa w:w=1000");
  EXPECT_EQ(RunText(*joined[0]), "h");
  EXPECT_FALSE(First(*joined[1], "w:tcPr/w:gridSpan"));
  EXPECT_EQ(RunText(*joined[1]), "i");
}

TEST(TableMarkup, VerticalAlignmentAndCellMargins) {
  TestBlock block;
  for (const char16_t* text : {u"a", u"b", u"c", u"d"}) block.Add(text);
  std::uint16_t formats[4];
  for (std::uint8_t k = 0; k < 4; ++k) {
    HOST_CELL_FORMAT f = Format();
    f.SetVerticalAlignment(k);
    // Only the third cell departs from the shared distances, and only at the top, with 50 instead
    // of 101. So one w:tcMar with one side is expected in the whole row.
    if (k == 2) f.SetDistance(kSideTop, 50);
    formats[k] = block.AddCellFormat(f);
  }
  block.AddTable(1, 1, 4,
                 {CellOf(block, 0, 0, 1000, formats[0]), CellOf(block, 1, 1000, 1000, formats[1]),
                  CellOf(block, 2, 2000, 1000, formats[2]), CellOf(block, 3, 3000, 1000, formats[3])});
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& table = *First(Body(root), "w:tbl");
  // The list has three values for four cells, because a cell without w:vAlign adds nothing to it.
  EXPECT_EQ(AttrOfEach(table, "w:tr/w:tc/w:tcPr/w:vAlign", "w:val"),
            (std::vector<std::string>{"top", "center", "bottom"}))
      << "alignment 3 writes none";
  const std::vector<const XmlNode*> margins = Select(table, "w:tr/w:tc/w:tcPr/w:tcMar");
  ASSERT_EQ(margins.size(), 1u);
  // The parent of w:tcMar is w:tcPr, whose parent is the cell; Index counts from 0.
  EXPECT_EQ(margins[0]->parent->parent->Index(), 2u) << "the third cell";
  EXPECT_EQ(margins[0]->ChildNames(), "w:top");
  EXPECT_EQ(Attrs(First(*margins[0], "w:top")), "w:type=dxa w:w=50");
}

TEST(TableMarkup, RightMarginTabsTakeTheWidthOfTheCellTheyAreIn) {
  // An outer cell holds a nested table and then a paragraph of its own;
  // every paragraph has a right-margin tab stop, which a paragraph in a
  // cell places at the cell's text width.
  TestBlock block;
  std::uint8_t bytes[62] = {};
  // The record is copied first, so that the tab stop goes into a new format and the block's format
  // 1 stays as it is.
  std::memcpy(bytes, block.ParaFormat(1).RecordBytes(), sizeof bytes);
  // The stop is stored with position 0. The positions checked below therefore have to come from
  // the width of the place where each paragraph stands.
  HOST_PARA_FORMAT<std::uint8_t>(bytes).SetTabStop(0, kTabRightMargin, 0);
  const std::uint16_t tabbed = block.AddParaFormat(bytes);
  for (const char16_t* text : {u"Inner", u"Tail", u"After"}) block.Add(text, 1).format = tabbed;
  block.SetExtensions(true);
  block.AddCellFormat(Format());
  // The outer cell runs over "Inner" and "Tail", the nested table only over "Inner". That leaves
  // "Tail" in the outer cell after the nested table has closed, where a writer that kept the inner
  // width would place the tab wrongly.
  block.AddTable(1, 1, 1, {TestCell{block.Span(0).first, block.Span(1).second, 0, 5000, 1, 0}});
  block.AddTable(2, 1, 1, {CellOf(block, 0, 0, 3000)});
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  CFByteBuffer records;
  AppendTestStyle(records, u"Normal");
  doc.SetStyles(1, records);
  const auto root = ExportedDocument(doc.Build());
  const XmlNode& body = Body(root);
  ASSERT_EQ(body.ChildNames(), "w:tbl w:p w:sectPr");
  auto right_tab = [](const XmlNode* p) -> std::string {
    if (!p) return "(no paragraph)";
    for (const XmlNode* tab : Select(*p, "w:pPr/w:tabs/w:tab"))
      if (tab->Attr("w:val") == "right") return tab->Attr("w:pos");
    return "(no right tab)";
  };
  const XmlNode* outer = First(body, "w:tbl/w:tr/w:tc");
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->ChildNames(), "w:tcPr w:tbl w:p");
  EXPECT_EQ(right_tab(First(*outer, "w:tbl/w:tr/w:tc/w:p")), "2798") << "3000 less the distances 100 and 102";
  // The outer cell's width counts again here: 5000 - 100 - 102 = 4798.
  EXPECT_EQ(right_tab(First(*outer, "w:p")), "4798") << "after the nested table, still in the outer cell";
  EXPECT_EQ(right_tab(First(body, "w:p")), "8640") << "the page's text width";
}

struct SplitCase {
  const char16_t* text;  // "Cell" is the table's
  std::size_t breaks;    // w:br in the paragraph before the table
  const char* before;
};

TEST(TableMarkup, AParagraphIsSplitWhereATableStartsInsideIt) {
  // The literals are broken after \x0B because a hex escape takes in every hex digit that follows.
  // Joined to "Cell" or "bCell", it would swallow the letters b, C and e.
  const SplitCase cases[] = {
      {u"abCell", 0, "ab"},
      {u"ab\x0B"
       u"Cell",
       0, "ab"},  // the line break before the table is dropped
      {u"a\x0B"
       u"bCell",
       1, "ab"},
  };
  for (const SplitCase& c : cases) {
    TestBlock block;
    block.Add(c.text);
    block.Add(u"After");
    block.AddCellFormat(Format());
    const std::u16string text = c.text;
    // find counts from 0 and positions from 1. In "abCell" the word is found at 2, so the cell
    // starts at position 3; with a line break before it, it starts at 4.
    const auto start = static_cast<std::uint16_t>(text.find(u"Cell") + 1);
    block.AddTable(1, 1, 1, {TestCell{start, block.Span(0).second, 0, 2000, 1, 0}});
    const auto root = ExportedDocument(DocumentOf(block));
    const XmlNode& body = Body(root);
    ASSERT_EQ(body.ChildNames(), "w:p w:tbl w:p w:sectPr") << c.before;
    EXPECT_EQ(RunText(*First(body, "w:p[1]")), c.before);
    // Only a break directly before the table is dropped, since the table starts on a new line
    // anyway. One further up, as in the third case, stays.
    EXPECT_EQ(Count(body, "w:p[1]/w:r/w:br"), c.breaks) << c.before;
    EXPECT_EQ(RunText(*First(body, "w:tbl")), "Cell");
    EXPECT_EQ(RunText(*First(body, "w:p[2]")), "After");
  }
}

TEST(TableMarkup, NestedTables) {
  // An outer 1 x 2 table: its first cell holds a paragraph and a nested
  // table that ends the cell, its second a paragraph.
  TestBlock block;
  for (const char16_t* text : {u"Outer", u"Inner", u"Next", u"After"}) block.Add(text);
  block.AddCellFormat(Format());
  // The first cell's range takes in "Outer" and "Inner", and the group 2 table below claims
  // "Inner" alone. The nesting follows from these ranges and the group numbers.
  block.AddTable(1, 1, 2,
                 {TestCell{block.Span(0).first, block.Span(1).second, 0, 3000, 1, 0}, CellOf(block, 2, 3000, 2000)});
  block.AddTable(2, 1, 1, {CellOf(block, 1, 200, 1500)});
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& body = Body(root);
  ASSERT_EQ(body.ChildNames(), "w:tbl w:p w:sectPr");
  const std::vector<const XmlNode*> cells = Select(body, "w:tbl/w:tr/w:tc");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0]->ChildNames(), "w:tcPr w:p w:tbl w:p");
  EXPECT_EQ(RunText(*First(*cells[0], "w:p[1]")), "Outer");
  EXPECT_TRUE(First(*cells[0], "w:p[2]")->children.empty()) << "a cell ends with a paragraph";
  EXPECT_EQ(RunText(*First(*cells[0], "w:tbl")), "Inner");
  EXPECT_EQ(RunText(*cells[1]), "Next");
  // Only a top-level table adds its first cell's left border and distance.
  EXPECT_EQ(First(body, "w:tbl/w:tblPr/w:tblInd")->Attr("w:w"), "100");
  // The nested table's indent is its cell's left edge of 200 alone; with the distance added it
  // would be 300.
  EXPECT_EQ(First(*cells[0], "w:tbl/w:tblPr/w:tblInd")->Attr("w:w"), "200");
  EXPECT_EQ(RunText(*First(body, "w:p")), "After");
}

TEST(TableMarkup, TablesThatStartAndEndTogetherOpenAndCloseTogether) {
  // Three levels over the same paragraph, then a paragraph outside.
  TestBlock block;
  block.Add(u"Deep");
  block.Add(u"After");
  block.AddCellFormat(Format());
  // Group 1 has to be the outermost table, and each level is narrower than the one around it:
  // 3000, 2000 and 1000. The product is unsigned, so the width must stay above zero, which holds
  // up to group 3.
  for (unsigned group = 1; group <= 3; ++group)
    block.AddTable(group, 1, 1, {CellOf(block, 0, 0, static_cast<std::int32_t>(4000 - 1000 * group))});
  const auto root = ExportedDocument(DocumentOf(block));
  const XmlNode& body = Body(root);
  ASSERT_EQ(body.ChildNames(), "w:tbl w:p w:sectPr");
  const XmlNode* cell = First(body, "w:tbl/w:tr/w:tc");
  // The two outer cells hold just a table, and each needs an empty paragraph behind it to end the
  // cell. The innermost cell ends with the text's own paragraph and gets no extra one.
  for (int level = 1; level < 3; ++level) {
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ChildNames(), "w:tcPr w:tbl w:p") << level;
    cell = First(*cell, "w:tbl/w:tr/w:tc");
  }
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->ChildNames(), "w:tcPr w:p");
  EXPECT_EQ(RunText(*cell), "Deep");
  EXPECT_EQ(RunText(*First(body, "w:p")), "After");
}

TEST(TableMarkup, ASectionEndSplitsATableAndTheSecondPieceKeepsItsTopBorder) {
  TestBlock block;
  block.Add(u"R1");
  block.Add(u"R2");
  block.AddCellFormat(Format(10));
  block.AddTable(1, 2, 1, {CellOf(block, 0, 0, 2000), CellOf(block, 1, 0, 2000)});
  // The first section ends with the last position of "R1" and the second begins right behind it,
  // so the boundary falls between the table's two rows.
  block.AddSectionBreak(1, 1, block.Span(0).second);
  block.AddSectionBreak(2, After(block, 0), block.Span(1).second);
  const auto root = ExportedDocument(DocumentOf(block, 2));
  const XmlNode& body = Body(root);
  // The first section's properties need a paragraph to sit in, which also keeps the two pieces
  // apart. The last section's properties stand directly in the body.
  ASSERT_EQ(body.ChildNames(), "w:tbl w:p w:tbl w:sectPr");
  EXPECT_TRUE(First(body, "w:p/w:pPr/w:sectPr")) << "the first section ends after the first piece";
  // The first piece's only cell has its table's sides; the second piece
  // lies directly below a table and writes its first row's top side.
  EXPECT_FALSE(First(body, "w:tbl[1]/w:tr/w:tc/w:tcPr/w:tcBorders"));
  const XmlNode* borders = First(body, "w:tbl[2]/w:tr/w:tc/w:tcPr/w:tcBorders");
  ASSERT_TRUE(borders);
  EXPECT_EQ(borders->ChildNames(), "w:top");
  EXPECT_EQ(RunText(*First(body, "w:tbl[1]")), "R1");
  EXPECT_EQ(RunText(*First(body, "w:tbl[2]")), "R2");
}

// Where the records of a one-block document's block lie in the document:
// offsets and byte counts of the table groups 1 and 2, the offset of the
// paragraph records and their count.
struct BlockRegions {
  std::pair<std::size_t, std::size_t> tables, level2_tables;
  std::size_t paragraphs = 0, paragraph_count = 0;
};

// Lets the exporter read the document as far as its first text block and turns the addresses of
// that block's records into offsets in the document. Tests can then patch records in the built
// bytes without working out the layout themselves.
BlockRegions RegionsOf(const Bytes& document) {
  ExportUnderTest e(document);
  e.Read();
  Inspect::StartMainStory(*e);
  // The block's tables and paragraphs can be asked for only after this call has loaded it, and the
  // two steps before it have to come first.
  e->NextTextBlock(CFHostBlock::kCollectStrings);
  const CFHostBlock& host = Inspect::Block(*e);
  const std::size_t block_at = le::U32(document.data(), 4);
  // An address becomes its distance from the block's start plus the block's place in the document:
  // a record 40 bytes into a block at 512 would lie at 552.
  auto offset = [&](const std::uint8_t* at) { return block_at + static_cast<std::size_t>(at - host.Block()); };
  BlockRegions regions;
  regions.tables = {offset(host.Tables().data()), host.Tables().bytes()};
  regions.level2_tables = {offset(host.Level2Tables().data()), host.Level2Tables().bytes()};
  regions.paragraphs = offset(host.Paragraph(0).RecordBytes());
  regions.paragraph_count = host.Count(kParagraphTable);
  return regions;
}

TEST(TableMarkup, ATableThatStartsBehindTheTextOfOverlappingParagraphsOpensWhereTheTextIs) {
  TestBlock block;
  block.Add(u"abcde");
  block.Add(u"fgh");
  block.AddCellFormat(Format());
  // The cell starts at position 2, inside "abcde", and runs to the end of "fgh".
  block.AddTable(1, 1, 1, {TestCell{2, block.Span(1).second, 0, 2000, 1, 0}});
  Bytes document = DocumentOf(block);
  // The first paragraph's record claims to start after the table's start,
  // the second's before it: when the second is written, the text is past
  // the table's start, which lies inside the paragraph.
  const BlockRegions at = RegionsOf(document);
  // The start 4 lies behind the table's start at 2, so "abcde" is written whole and unsplit. The
  // next record, one record size further on, gets the start 1, which puts the table's start inside
  // "fgh".
  le::PutU16(document.data(), at.paragraphs + HOST_PARAGRAPH<const std::uint8_t>::kStartOffset, 4);
  le::PutU16(
      document.data(),
      at.paragraphs + HOST_PARAGRAPH<const std::uint8_t>::kSize + HOST_PARAGRAPH<const std::uint8_t>::kStartOffset, 1);
  const auto root = ExportedDocument(document);
  const XmlNode& body = Body(root);
  ASSERT_EQ(body.ChildNames(), "w:p w:tbl w:sectPr");
  EXPECT_EQ(RunText(*First(body, "w:p")), "abcde");
  EXPECT_EQ(RunText(*First(body, "w:tbl")), "fgh");
}

TEST(TableMarkup, HostileTableAndParagraphRecordsGiveCodesNotCrashes) {
  TestBlock block;
  // The literal with \x0B is broken because "c" and "d" are hex digits and would become part of
  // the escape.
  for (const char16_t* text : {u"Outer", u"Inner", u"b",
                               u"\x0B"
                               u"cd",
                               u"After"})
    block.Add(text);
  block.AddCellFormat(Format(10));
  block.AddCellFormat(Format(20));
  const std::uint16_t p = After(block, 3);
  // One table brings together what the damaged records can upset: a nested table in the first
  // cell, a line break at the start of a cell, a vertical merge in the second column and two
  // border widths.
  block.AddTable(1, 2, 2,
                 {TestCell{block.Span(0).first, block.Span(1).second, 0, 3000, 1, 0}, CellOf(block, 2, 3000, 2000, 2),
                  CellOf(block, 3, 0, 3000), Empty(p, 3000, 2000, A, 2)});
  block.AddTable(2, 1, 1, {CellOf(block, 1, 200, 1500)});
  const Bytes document = DocumentOf(block);
  // The unchanged document has to export, or the failures counted below would say nothing about
  // the changed bytes.
  ASSERT_EQ(Export(document).code, 0);

  const BlockRegions at = RegionsOf(document);
  const std::pair<std::size_t, std::size_t> regions[] = {
      at.tables, at.level2_tables, {at.paragraphs, at.paragraph_count * HOST_PARAGRAPH<const std::uint8_t>::kSize}};
  int exported = 0, failed = 0;
  for (const auto& [from, bytes] : regions) {
    // This offset hides the outer `at`, which is no longer needed because the regions have already
    // been taken from it.
    for (std::size_t at = from; at < from + bytes; ++at) {
      for (std::uint8_t value : {0x00, 0x01, 0x05, 0xFF}) {
        // Each try starts from a fresh copy, so exactly one byte differs from the good document.
        Bytes hostile = document;
        // A byte that already has this value would only export the unchanged document again and
        // inflate the count of successes.
        if (hostile[at] == value) continue;
        hostile[at] = value;
        const int code = Export(hostile).code;
        // Success and code 9 are the only results allowed. The first other code ends the test and
        // names the byte; the value is widened to int because a uint8_t would print as a
        // character.
        ASSERT_TRUE(code == 0 || code == 9) << "byte " << at << " = " << int{value} << ": " << code;
        (code == 0 ? exported : failed)++;
      }
    }
  }
  // Both counts must be above zero, so the sweep is known to reach records that the exporter
  // accepts as well as ones it refuses.
  EXPECT_GT(exported, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace exportfx
