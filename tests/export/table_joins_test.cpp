// Touching table records of one level and parent (the host keeps a table
// as one record per row) are written as the rows of one w:tbl: one grid for
// all their rows, the outer borders of the whole, and also across the
// boundary of two text blocks; a paragraph or a section end between them
// keeps them apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/export_fixtures.h"

namespace exportfx {
namespace {

using testsupport::AttrOfEach;
using testsupport::Count;
using testsupport::First;
using testsupport::RunText;
using testsupport::Select;
using testsupport::XmlNode;

HOST_CELL_FORMAT Format(std::uint16_t border) {
  HOST_CELL_FORMAT f = HOST_CELL_FORMAT::NewCell(1800);
  for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) {
    f.SetBorderWidth(side, border);
    f.SetBorderColour(side, 0x00332211);
    f.SetDistance(side, 100);
  }
  return f;
}

// A block of paragraphs and one-row table records: "R" + n adds a row of
// n cells over the next n paragraphs with the cell edges `edges` (n + 1 of
// them), "P" a paragraph outside any table.
class Rows {
 public:
  Rows() { block_.AddCellFormat(Format(10)); }
  Rows& Row(const std::vector<std::int32_t>& edges) {
    std::vector<TestCell> cells;
    for (std::size_t j = 0; j + 1 < edges.size(); ++j) {
      block_.Add(u"c" + std::u16string(1, static_cast<char16_t>(u'0' + rows_)) + static_cast<char16_t>(u'0' + j));
      const auto [start, end] = block_.Span(paragraphs_++);
      cells.push_back(TestCell{start, end, edges[j], edges[j + 1] - edges[j], 1, 0});
    }
    block_.AddTable(1, 1, static_cast<std::uint16_t>(cells.size()), cells);
    ++rows_;
    return *this;
  }
  Rows& Paragraph(std::u16string text) {
    block_.Add(std::move(text));
    ++paragraphs_;
    return *this;
  }
  // A section (of page format `format`) that ends with the last paragraph
  // so far (in a block that the story continues after, with the empty
  // paragraph at its end); the first starts at position 1.
  Rows& SectionEnd(std::uint16_t format, bool with_block = false) {
    const auto last = static_cast<std::uint16_t>(block_.Span(paragraphs_ - 1).second + (with_block ? 1 : 0));
    block_.AddSectionBreak(format, section_start_, last);
    section_start_ = static_cast<std::uint16_t>(last + 1);
    return *this;
  }
  TestBlock& Block() { return block_; }

 private:
  TestBlock block_;
  std::size_t paragraphs_ = 0;
  char rows_ = 0;
  std::uint16_t section_start_ = 1;
};

std::unique_ptr<XmlNode> Exported(const std::vector<TestBlock>& blocks, std::uint16_t page_formats = 1) {
  TestDocument doc;
  for (const TestBlock& block : blocks) doc.AddBlock(block);
  for (std::uint16_t k = 0; k < page_formats; ++k) doc.AddPageFormat();
  return ExportedDocument(doc.Build());
}

// The body in short: "T" + rows for each w:tbl, "P" for each paragraph.
std::string Shape(const XmlNode& body) {
  std::string out;
  for (const auto& child : body.children) {
    if (child->name == "w:tbl") out += "T" + std::to_string(Count(*child, "w:tr")) + " ";
    if (child->name == "w:p") out += First(*child, "w:pPr/w:sectPr") ? "S " : "P ";
  }
  return out;
}

TEST(TableJoins, TouchingRecordsAreTheRowsOfOneTable) {
  const std::vector<std::int32_t> edges = {0, 1000, 2000};
  struct Case {
    const char* what;
    Rows rows;
    std::uint16_t page_formats;
    const char* shape;
  };
  Case cases[] = {
      {"three rows", Rows().Row(edges).Row(edges).Row(edges).Paragraph(u"after"), 1, "T3 P "},
      {"two tables a paragraph apart",
       Rows().Row(edges).Row(edges).Paragraph(u"between").Row(edges).Paragraph(u"after"), 1, "T2 P T1 P "},
      {"a section ends between two rows",
       Rows().Row(edges).SectionEnd(1).Row(edges).Row(edges).Paragraph(u"after").SectionEnd(2), 2, "T1 S T2 P "},
  };
  for (Case& c : cases) {
    const auto root = Exported({c.rows.Block()}, c.page_formats);
    ASSERT_TRUE(root) << c.what;
    const XmlNode& body = *First(*root, "w:body");
    EXPECT_EQ(Shape(body), c.shape) << c.what;
    for (const XmlNode* table : Select(body, "w:tbl")) {
      EXPECT_EQ(table->ChildNames().substr(0, 16), "w:tblPr w:tblGri") << c.what;
      EXPECT_EQ(Count(*table, "w:tblGrid"), 1u) << c.what;
    }
  }
}

// Rows of other cell edges: the grid holds every edge, and each cell spans
// the grid columns between its edges. Borders and margins are those of one
// table of all the rows: the inner sides are the table's inside borders.
TEST(TableJoins, RowsOfOtherEdgesShareOneGrid) {
  Rows rows;
  rows.Row({0, 1000, 2000}).Row({0, 500, 2000}).Row({500, 2000}).Paragraph(u"after");
  const auto root = Exported({rows.Block()});
  ASSERT_TRUE(root);
  const XmlNode& body = *First(*root, "w:body");
  ASSERT_EQ(Shape(body), "T3 P ");
  const XmlNode& table = *First(body, "w:tbl");
  EXPECT_EQ(AttrOfEach(table, "w:tblGrid/w:gridCol", "w:w"), (std::vector<std::string>{"500", "500", "1000"}));
  EXPECT_EQ(AttrOfEach(table, "w:tr[1]/w:tc/w:tcPr/w:gridSpan", "w:val"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(AttrOfEach(table, "w:tr[2]/w:tc[2]/w:tcPr/w:gridSpan", "w:val"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(First(table, "w:tr[3]/w:trPr/w:gridBefore")->Attr("w:val"), "1");
  EXPECT_EQ(First(table, "w:tr[3]/w:trPr/w:wBefore")->Attr("w:w"), "500");
  EXPECT_EQ(AttrOfEach(table, "w:tr[3]/w:tc/w:tcPr/w:gridSpan", "w:val"), (std::vector<std::string>{"2"}));
  const XmlNode& borders = *First(table, "w:tblPr/w:tblBorders");
  for (const char* side : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
    EXPECT_EQ(First(borders, side)->Attr("w:val"), "single") << side;
  EXPECT_EQ(Count(table, "//w:tcBorders"), 0u) << "every cell has the sides its table gives it";
  EXPECT_EQ(RunText(table), "c00c01c10c11c20");
}

// Tables nested in one cell join as well.
TEST(TableJoins, NestedRecordsJoinInTheirCell) {
  TestBlock block;
  block.AddCellFormat(Format(0));
  for (const char16_t* text : {u"a", u"b", u"outer"}) block.Add(text);
  block.AddTable(1, 1, 1, {TestCell{block.Span(0).first, block.Span(2).second, 0, 3000, 1, 0}});
  block.AddTable(2, 1, 1, {TestCell{block.Span(0).first, block.Span(0).second, 0, 1000, 1, 0}});
  block.AddTable(2, 1, 1, {TestCell{block.Span(1).first, block.Span(1).second, 0, 1500, 1, 0}});
  block.Add(u"after");
  const auto root = Exported({block});
  ASSERT_TRUE(root);
  const XmlNode& cell = *First(*root, "w:body/w:tbl/w:tr/w:tc");
  EXPECT_EQ(cell.ChildNames(), "w:tcPr w:tbl w:p");
  EXPECT_EQ(Count(cell, "w:tbl/w:tr"), 2u);
  EXPECT_EQ(AttrOfEach(cell, "w:tbl/w:tblGrid/w:gridCol", "w:w"), (std::vector<std::string>{"1000", "500"}));
}

// A table whose rows fill the end of one text block and the start of the
// next ones is one w:tbl; its grid holds the edges of rows that come blocks
// later. A section that ends at a block's end, or a paragraph that starts
// the next block, parts it.
TEST(TableJoins, ATableAcrossTextBlocksIsOneTable) {
  const std::vector<std::int32_t> edges = {0, 1000, 2000};
  struct Case {
    const char* what;
    bool new_section;        // the second block is in another page format
    bool paragraph_first;    // the third block starts with a paragraph
    const char* shape;
  };
  const Case cases[] = {
      {"one table", false, false, "P T5 P "},
      {"a section ends with the first block", true, false, "P T2 S T3 P "},
      {"a paragraph starts the third block", false, true, "P T4 P T1 P "},
  };
  for (const Case& c : cases) {
    Rows first, second, third;
    first.Paragraph(u"before").Row(edges).Row(edges);
    first.Block().SetContinued(true);
    if (c.new_section) first.SectionEnd(1);  // then a section of its own for the block's last record
    first.SectionEnd(c.new_section ? 2 : 1, true);
    second.Row(edges).Row(edges);
    second.Block().SetContinued(true);
    second.SectionEnd(c.new_section ? 2 : 1, true);
    if (c.paragraph_first) third.Paragraph(u"first");
    third.Row({0, 1000, 1500, 2000}).Paragraph(u"after").SectionEnd(c.new_section ? 2 : 1);
    const auto root = Exported({first.Block(), second.Block(), third.Block()}, 2);
    ASSERT_TRUE(root) << c.what;
    const XmlNode& body = *First(*root, "w:body");
    EXPECT_EQ(Shape(body), c.shape) << c.what;
    const XmlNode& table = *First(body, "w:tbl");
    if (c.new_section || c.paragraph_first) continue;
    EXPECT_EQ(AttrOfEach(table, "w:tblGrid/w:gridCol", "w:w"), (std::vector<std::string>{"1000", "500", "500"}))
        << c.what << ": the last row's edges are in the grid of the first";
    EXPECT_EQ(AttrOfEach(table, "w:tr[1]/w:tc/w:tcPr/w:gridSpan", "w:val"), (std::vector<std::string>{"2"}))
        << c.what;
    EXPECT_EQ(AttrOfEach(table, "w:tr[5]/w:tc/w:tcPr/w:gridSpan", "w:val"), (std::vector<std::string>{}))
        << c.what;
    EXPECT_EQ(RunText(table), "c00c01c10c11c00c01c10c11c00c01c02") << c.what;
  }
}

}  // namespace
}  // namespace exportfx
