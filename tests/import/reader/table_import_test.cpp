// Tables of the main story become host table records: grid, widths,
// alignment, merged cells, nesting, and hostile structures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_run.h"
#include "support/text_block_check.h"

namespace {

using importfx::ImportCall;
using importfx::ImportDocument;

struct Cell {
  std::uint32_t start, end;
  std::int32_t left, width;
  std::uint16_t format, merge;
};
struct Table {
  std::uint16_t rows, columns;
  std::vector<Cell> cells;
};

// The table records of a block, from whichever table the host version uses.
std::vector<Table> TablesOf(const CFHostBlock& block) {
  std::vector<Table> tables;
  auto list = block.Level3Tables();
  if (list.begin() == list.end()) list = block.Tables();
  for (const auto& record : list) {
    Table table{record.Rows(), record.Columns(), {}};
    for (std::uint32_t i = 0; i < record.CellCount(); ++i) {
      const auto cell = record.Cell(i);
      table.cells.push_back(Cell{cell.TextStart(), cell.TextEnd(), cell.LeftEdge(), cell.Width(), cell.CellFormat(),
                                 cell.MergeFlags()});
    }
    tables.push_back(table);
  }
  return tables;
}

std::string P(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
std::string Tc(const std::string& content, const std::string& props = "") {
  return "<w:tc>" + (props.empty() ? "" : "<w:tcPr>" + props + "</w:tcPr>") + content + "</w:tc>";
}
std::string Tr(const std::string& cells, const std::string& props = "") {
  return "<w:tr>" + (props.empty() ? "" : "<w:trPr>" + props + "</w:trPr>") + cells + "</w:tr>";
}
std::string Tbl(const std::string& rows, const std::string& props = "", const std::string& grid = "") {
  return "<w:tbl>" + (props.empty() ? "" : "<w:tblPr>" + props + "</w:tblPr>") + grid + rows + "</w:tbl>";
}
std::string Grid(std::vector<int> widths) {
  std::string grid = "<w:tblGrid>";
  for (int w : widths) grid += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  return grid + "</w:tblGrid>";
}
std::string Dxa(const char* element, int w) {
  return std::string("<w:") + element + " w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/>";
}

TEST(TableImport, Dump) {
  const auto doc = ImportDocument(docxfx::Docx(Tbl(Tr(Tc(P("a")) + Tc(P("b")))) + P("after")));
  ASSERT_EQ(doc->blocks.size(), 1u);
  EXPECT_EQ(blockcheck::BlockFault(doc->blocks[0]), "");
  const auto tables = TablesOf(doc->blocks[0]);
  ASSERT_EQ(tables.size(), 1u);
  for (const Cell& c : tables[0].cells) printf("%u %u %d %d %u %u\n", c.start, c.end, c.left, c.width, c.format, c.merge);
}

}  // namespace
