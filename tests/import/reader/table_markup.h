// Table markup for import tests (paragraphs, cells, rows, tables, grids and
// widths as WordprocessingML text) and the table records of an imported
// block read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "import_run.h"
#include "support/docx_packages.h"
#include "support/text_block_check.h"

namespace tablefx {

// Start and end are 1-based positions in the block's text, both inclusive. The format is a 1-based
// number, so a lookup subtracts 1. TablesOf fills the members by position, so their order must not
// change.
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
inline std::vector<Table> TablesOf(const CFHostBlock& block) {
  std::vector<Table> tables;
  // The level 3 list is tried first and the plain one only if that is empty. If both are empty,
  // the result is an empty vector.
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

// The text is not escaped, so it must not contain markup characters.
inline std::string P(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
// The properties element is written only if there are properties, and it precedes the content. The
// row and table helpers do the same.
inline std::string Tc(const std::string& content, const std::string& props = "") {
  return "<w:tc>" + (props.empty() ? "" : "<w:tcPr>" + props + "</w:tcPr>") + content + "</w:tc>";
}
inline std::string Tr(const std::string& cells, const std::string& props = "") {
  return "<w:tr>" + (props.empty() ? "" : "<w:trPr>" + props + "</w:trPr>") + cells + "</w:tr>";
}
// The grid is the last parameter but is written before the rows, where the format expects it. It
// has to be a complete w:tblGrid element, as Grid returns it.
inline std::string Tbl(const std::string& rows, const std::string& props = "", const std::string& grid = "") {
  return "<w:tbl>" + (props.empty() ? "" : "<w:tblPr>" + props + "</w:tblPr>") + grid + rows + "</w:tbl>";
}
inline std::string Grid(const std::vector<int>& widths) {
  std::string grid = "<w:tblGrid>";
  for (int w : widths) grid += "<w:gridCol w:w=\"" + std::to_string(w) + "\"/>";
  return grid + "</w:tblGrid>";
}
// Serves any element with a width and a type, such as tcW, tblW, tblInd or wBefore; the name is
// given without its prefix.
inline std::string Dxa(const char* element, int w) {
  return std::string("<w:") + element + " w:w=\"" + std::to_string(w) + "\" w:type=\"dxa\"/>";
}

// The import of `package` (host version `version`), every block checked.
inline std::unique_ptr<importfx::ImportedDocument> ImportedPackage(const docxfx::Bytes& package,
                                                                   std::uint16_t version = 1800) {
  importfx::ImportCall call;
  // Both version fields get the same value, so that the call describes one host version
  // throughout.
  call.slot_version = version;
  call.params_version = version;
  auto document = importfx::ImportDocument(package, call);
  for (std::size_t i = 0; i < document->blocks.size(); ++i) {
    // A faulty block is reported with its index and does not stop the test, so the remaining
    // blocks are checked too.
    EXPECT_EQ(blockcheck::BlockFault(document->blocks[i]), "") << "block " << i;
  }
  return document;
}

// The import of a document whose body is `body`.
inline std::unique_ptr<importfx::ImportedDocument> Imported(const std::string& body, std::uint16_t version = 1800) {
  return ImportedPackage(docxfx::Docx(body), version);
}

// Returns one value per cell from left to right, so that a test can compare a whole row at once.
inline std::vector<std::int32_t> Widths(const Table& table) {
  std::vector<std::int32_t> widths;
  for (const Cell& cell : table.cells) widths.push_back(cell.width);
  return widths;
}
inline std::vector<std::int32_t> Lefts(const Table& table) {
  std::vector<std::int32_t> lefts;
  for (const Cell& cell : table.cells) lefts.push_back(cell.left);
  return lefts;
}
inline std::vector<std::uint16_t> Merges(const Table& table) {
  std::vector<std::uint16_t> merges;
  for (const Cell& cell : table.cells) merges.push_back(cell.merge);
  return merges;
}

}  // namespace tablefx
