// Table styles and cell borders through QM_Import: which level gives each
// side of a cell, the conditional kinds of a style with their banding, the
// style's paragraph and run formatting of the cells' text, and styles that
// a host must survive.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "import_run.h"
#include "support/export_fixtures.h"
#include "table_markup.h"

namespace {

using namespace tablefx;

constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

docxfx::Bytes WithStyles(const std::string& body, const std::string& styles) {
  return docxfx::DocxWithPart(body, "styles", "styles.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"" + std::string(kWordNs) +
                                  "\">" + styles + "</w:styles>");
}

std::string TableStyle(const std::string& id, const std::string& content, const std::string& based_on = "") {
  return "<w:style w:type=\"table\" w:styleId=\"" + id + "\"><w:name w:val=\"" + id + "\"/>" +
         (based_on.empty() ? "" : "<w:basedOn w:val=\"" + based_on + "\"/>") + content + "</w:style>";
}
std::string Condition(const std::string& kind, const std::string& content) {
  return "<w:tblStylePr w:type=\"" + kind + "\">" + content + "</w:tblStylePr>";
}
// A border side element; `sz` in eighths of a point.
std::string Side(const std::string& side, int sz, const std::string& val = "single", const std::string& color = "auto") {
  return "<w:" + side + " w:val=\"" + val + "\" w:sz=\"" + std::to_string(sz) + "\" w:space=\"0\" w:color=\"" +
         color + "\"/>";
}
std::string Fill(const std::string& rgb) { return "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + rgb + "\"/>"; }
std::string Look(const char* hex) { return std::string("<w:tblLook w:val=\"") + hex + "\"/>"; }
std::string UseStyle(const std::string& id) { return "<w:tblStyle w:val=\"" + id + "\"/>"; }

// A table of `rows` x `columns` cells, cell (r, c) holding the text "r.c"
// and the cell properties that `cell_props` gives it.
template <typename CellProps>
std::string TableOf(int rows, int columns, const std::string& props, CellProps cell_props,
                  const std::vector<std::string>& exceptions = {}) {
  std::string body;
  for (int r = 0; r < rows; ++r) {
    std::string cells;
    for (int c = 0; c < columns; ++c) {
      cells += Tc(P(std::to_string(r) + "." + std::to_string(c)), cell_props(r, c));
    }
    const std::string exception = r < static_cast<int>(exceptions.size()) ? exceptions[r] : "";
    body += exception.empty() ? Tr(cells) : "<w:tr><w:tblPrEx>" + exception + "</w:tblPrEx>" + cells + "</w:tr>";
  }
  return Tbl(body, props);
}
std::string NoCellProps(int, int) { return ""; }

// The cell formats of an imported block's tables, row after row.
std::vector<std::vector<HOST_CELL_FORMAT>> CellFormats(const importfx::ImportedDocument& document) {
  std::vector<std::vector<HOST_CELL_FORMAT>> rows;
  const CFHostBlock& block = document.blocks.at(0);
  for (const Table& table : TablesOf(block)) {
    std::vector<HOST_CELL_FORMAT>& row = rows.emplace_back();
    for (const Cell& cell : table.cells) row.push_back(block.CellFormat(cell.format - 1u));
  }
  return rows;
}

using Sides = std::array<int, 4>;  // left, top, right, bottom
Sides WidthsOf(const HOST_CELL_FORMAT& format) {
  return {format.BorderWidth(kSideLeft), format.BorderWidth(kSideTop), format.BorderWidth(kSideRight),
          format.BorderWidth(kSideBottom)};
}

// Every cell's border widths against `expected`, row by row.
void ExpectWidths(const importfx::ImportedDocument& document, const std::vector<std::vector<Sides>>& expected) {
  const auto rows = CellFormats(document);
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), expected[r].size()) << "row " << r;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      EXPECT_EQ(WidthsOf(rows[r][c]), expected[r][c]) << "cell " << r << "." << c;
    }
  }
}

// Border sizes in eighths and the host widths they give: each level of the
// tests below has one of its own.
constexpr int kStyleSz = 4, kStyleW = 10;
constexpr int kTableSz = 8, kTableW = 20;
constexpr int kRowSz = 12, kRowW = 30;
constexpr int kCellSz = 16, kCellW = 40;
constexpr int kKindSz = 24, kKindW = 60;

TEST(TableStyleImport, EachSideComesFromTheNearestLevelThatGivesIt) {
  // The style gives every side; the table its top and inner vertical
  // border; the second row's exceptions the inner horizontal one; cells
  // their own left sides (one "none", which the table level still fills,
  // and one "nil", which takes the side away).
  std::string style_sides;
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) style_sides += Side(side, kStyleSz);
  const std::string styles = TableStyle("Grid", "<w:tblPr><w:tblBorders>" + style_sides + "</w:tblBorders></w:tblPr>");
  const std::string props = UseStyle("Grid") + "<w:tblBorders>" + Side("top", kTableSz, "single", "FF0000") +
                            Side("insideV", kTableSz) + "</w:tblBorders>";
  const auto cell_props = [](int r, int c) -> std::string {
    if (r == 1 && c == 1) return "<w:tcBorders>" + Side("left", kCellSz) + "</w:tcBorders>";
    if (r == 2 && c == 1) return "<w:tcBorders>" + Side("left", kCellSz, "none") + "</w:tcBorders>";
    if (r == 2 && c == 2) return "<w:tcBorders>" + Side("left", kCellSz, "nil") + "</w:tcBorders>";
    return "";
  };
  const std::vector<std::string> exceptions = {"", "<w:tblBorders>" + Side("insideH", kRowSz) + "</w:tblBorders>"};
  const auto document = ImportedPackage(WithStyles(TableOf(3, 3, props, cell_props, exceptions) + P("x"), styles));
  ExpectWidths(*document, {
                              {{kStyleW, kTableW, kTableW, kStyleW},
                               {kTableW, kTableW, kTableW, kStyleW},
                               {kTableW, kTableW, kStyleW, kStyleW}},
                              {{kStyleW, kRowW, kTableW, kRowW},
                               {kCellW, kRowW, kTableW, kRowW},
                               {kTableW, kRowW, kStyleW, kRowW}},
                              {{kStyleW, kStyleW, kTableW, kStyleW},
                               {kTableW, kStyleW, kTableW, kStyleW},
                               {0, kStyleW, kStyleW, kStyleW}},
                          });
  // Colours: the table's red top, the style's automatic sides.
  const auto rows = CellFormats(*document);
  EXPECT_EQ(rows[0][1].BorderColour(kSideTop), 0x000000FFu);
  EXPECT_EQ(rows[0][1].BorderColour(kSideBottom), kAutoLineColour);
}

TEST(TableStyleImport, ConditionalBordersUseInnerSidesInsideTheirArea) {
  // firstRow gives a bottom border: the first row's cells get it, the second
  // row's top comes from the table's inner border. firstCol gives its left,
  // right and inner horizontal sides: a first-column cell below the first
  // row takes insideH for its top.
  const std::string first_row = Condition("firstRow", "<w:tcPr><w:tcBorders>" + Side("bottom", kKindSz) +
                                                          Side("insideV", kCellSz) + "</w:tcBorders></w:tcPr>");
  const std::string first_col =
      Condition("firstCol", "<w:tcPr><w:tcBorders>" + Side("right", kKindSz) + Side("insideH", kCellSz) +
                                "</w:tcBorders></w:tcPr>");
  const std::string styles = TableStyle("Kinds", first_row + first_col);
  const std::string props = UseStyle("Kinds") + Look("00A0") + "<w:tblBorders>" + Side("insideH", kTableSz) +
                            Side("insideV", kTableSz) + "</w:tblBorders>";
  const auto document = ImportedPackage(WithStyles(TableOf(3, 2, props, NoCellProps) + P("x"), styles));
  // Cell 0.0 is firstCol, firstRow and nwCell: firstRow comes later and
  // gives the bottom and, the row going on past the cell, its insideV for the
  // right; the left stays the row's, the cell being the first.
  ExpectWidths(*document, {
                              {{0, 0, kCellW, kKindW}, {kCellW, 0, 0, kKindW}},
                              {{0, kCellW, kKindW, kCellW}, {kTableW, kTableW, 0, kTableW}},
                              {{0, kCellW, kKindW, 0}, {kTableW, kTableW, 0, 0}},
                          });
}

TEST(TableStyleImport, StyleCellBordersReachEveryCell) {
  // The style's own cell borders and its whole-table kind's apply to each
  // cell as its own sides, below what the cell states.
  const std::string styles =
      TableStyle("Cells", "<w:tcPr><w:tcBorders>" + Side("left", kKindSz) + "</w:tcBorders></w:tcPr>" +
                              Condition("wholeTable", "<w:tcPr><w:tcBorders>" + Side("top", kKindSz) +
                                                          "</w:tcBorders></w:tcPr>"));
  const auto cell_props = [](int r, int c) -> std::string {
    return r == 1 && c == 1 ? "<w:tcBorders>" + Side("left", kCellSz) + "</w:tcBorders>" : "";
  };
  const auto document =
      ImportedPackage(WithStyles(TableOf(2, 2, UseStyle("Cells") + Look("0000"), cell_props) + P("x"), styles));
  ExpectWidths(*document, {
                              {{kKindW, kKindW, 0, 0}, {kKindW, kKindW, 0, 0}},
                              {{kKindW, kKindW, 0, 0}, {kCellW, kKindW, 0, 0}},
                          });
}

TEST(TableStyleImport, HorizontalBandOfTwoRowsHasItsOuterSidesAtTheBandsEdges) {
  const std::string band = Condition("band1Horz", "<w:tcPr><w:tcBorders>" + Side("top", kKindSz) +
                                                      Side("bottom", kKindSz) + Side("insideH", kCellSz) +
                                                      "</w:tcBorders></w:tcPr>");
  const std::string styles = TableStyle("Bands", "<w:tblPr><w:tblStyleRowBandSize w:val=\"2\"/></w:tblPr>" + band);
  // No first row: rows 1 and 2 are the first band, 3 and 4 the second.
  const auto document = ImportedPackage(WithStyles(TableOf(4, 1, UseStyle("Bands") + Look("0000"), NoCellProps) + P("x"), styles));
  ExpectWidths(*document, {
                              {{0, kKindW, 0, kCellW}},
                              {{0, kCellW, 0, kKindW}},
                              {{0, 0, 0, 0}},
                              {{0, 0, 0, 0}},
                          });
}

// Each kind gives the cells a fill of its own; the fill a cell shows is the
// kind that comes last in the application order among the cell's kinds.
constexpr const char* kKinds[] = {"wholeTable", "band1Horz", "band2Horz", "band1Vert", "band2Vert",
                                  "firstCol",   "lastCol",   "firstRow",  "lastRow",   "nwCell",
                                  "neCell",     "swCell",    "seCell"};
std::string KindFill(int kind) {
  char rgb[7];
  std::snprintf(rgb, sizeof rgb, "C0C0%02X", kind + 0x10);
  return rgb;
}
std::uint32_t KindColour(int kind) { return static_cast<std::uint32_t>((kind + 0x10) << 16 | 0xC0C0); }
int KindNamed(std::string_view name) {
  for (int k = 0; k < 13; ++k) {
    if (name == kKinds[k]) return k;
  }
  ADD_FAILURE() << name;
  return 0;
}

TEST(TableStyleImport, EveryKindAppliesToItsCellsWithBanding) {
  std::string conditions;
  for (int k = 1; k < 13; ++k) conditions += Condition(kKinds[k], "<w:tcPr>" + Fill(KindFill(k)) + "</w:tcPr>");
  struct Case {
    const char* name;
    std::string style_props;  // w:tblPr of the style
    std::string table_props;
    int rows, columns;
    std::vector<std::vector<const char*>> kinds;  // "" the automatic background
  };
  const Case cases[] = {
      {"every look, bands of one", "<w:tblStyleRowBandSize w:val=\"1\"/><w:tblStyleColBandSize w:val=\"1\"/>",
       Look("01E0"), 4, 4,
       {{"nwCell", "firstRow", "firstRow", "neCell"},
        {"firstCol", "band1Vert", "band2Vert", "lastCol"},
        {"firstCol", "band1Vert", "band2Vert", "lastCol"},
        {"swCell", "lastRow", "lastRow", "seCell"}}},
      {"row bands of two after the first row", "<w:tblStyleRowBandSize w:val=\"2\"/>", Look("0420"), 6, 1,
       {{"firstRow"}, {"band1Horz"}, {"band1Horz"}, {"band2Horz"}, {"band2Horz"}, {"band1Horz"}}},
      {"column bands of two", "<w:tblStyleColBandSize w:val=\"2\"/>", Look("0200"), 1, 5,
       {{"band1Vert", "band1Vert", "band2Vert", "band2Vert", "band1Vert"}}},
      {"a huge band size counts as three", "<w:tblStyleRowBandSize w:val=\"2147483647\"/>", Look("0400"), 4, 1,
       {{"band1Horz"}, {"band1Horz"}, {"band1Horz"}, {"band2Horz"}}},
      {"the table's own band size over the style's", "<w:tblStyleRowBandSize w:val=\"3\"/>",
       Look("0400") + "<w:tblStyleRowBandSize w:val=\"1\"/>", 3, 1, {{"band1Horz"}, {"band2Horz"}, {"band1Horz"}}},
      {"band size 0 bands nothing", "<w:tblStyleRowBandSize w:val=\"0\"/>", Look("0400"), 2, 1, {{""}, {""}}},
      {"no banding in the look", "<w:tblStyleRowBandSize w:val=\"1\"/><w:tblStyleColBandSize w:val=\"1\"/>",
       Look("0600"), 2, 2, {{"", ""}, {"", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string styles = TableStyle("Kinds", "<w:tblPr>" + c.style_props + "</w:tblPr>" + conditions);
    const auto document = ImportedPackage(
        WithStyles(TableOf(c.rows, c.columns, UseStyle("Kinds") + c.table_props, NoCellProps) + P("x"), styles));
    const auto rows = CellFormats(*document);
    ASSERT_EQ(rows.size(), c.kinds.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      ASSERT_EQ(rows[r].size(), c.kinds[r].size()) << r;
      for (std::size_t k = 0; k < rows[r].size(); ++k) {
        const std::string_view kind = c.kinds[r][k];
        EXPECT_EQ(rows[r][k].Shading(), kind.empty() ? kAutoBackground : KindColour(KindNamed(kind)))
            << "cell " << r << "." << k << " " << kind;
      }
    }
  }
}

TEST(TableStyleImport, StyleRowValuesReachTheirRows) {
  // The style's own row list reaches every row; firstRow's only the first.
  const std::string styles =
      TableStyle("Rows", "<w:trPr><w:trHeight w:val=\"500\" w:hRule=\"exact\"/></w:trPr>" +
                             Condition("firstRow", "<w:trPr><w:tblHeader/><w:cantSplit/></w:trPr>"));
  const auto document =
      ImportedPackage(WithStyles(TableOf(2, 1, UseStyle("Rows") + Look("0020"), NoCellProps) + P("x"), styles));
  const auto rows = CellFormats(*document);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].RowHeight(), 500);
  EXPECT_EQ(rows[1][0].RowHeight(), 500);
  EXPECT_EQ(rows[0][0].RowFlags(), kRowNoBreak | kRowHeader);
  EXPECT_EQ(rows[1][0].RowFlags() & (kRowNoBreak | kRowHeader), 0);
}

// The run that holds the character `c`, and its formats.
std::uint32_t RunAt(const CFHostBlock& block, char16_t c) {
  const std::size_t at = block.Text().find(c) + 1;
  for (std::uint32_t i = 0; i < block.Count(kRunTable); ++i) {
    const auto run = block.Run(i);
    if (run.Start() <= at && at < static_cast<std::size_t>(run.Start()) + run.Length()) return i;
  }
  ADD_FAILURE() << "no run at " << static_cast<char>(c);
  return 0;
}
std::uint32_t ParagraphAt(const CFHostBlock& block, char16_t c) {
  const std::size_t at = block.Text().find(c) + 1;
  for (std::uint32_t i = 0; i < block.Count(kParagraphTable); ++i) {
    const auto paragraph = block.Paragraph(i);
    if (paragraph.Start() <= at && at <= paragraph.End()) return i;
  }
  ADD_FAILURE() << "no paragraph at " << static_cast<char>(c);
  return 0;
}

struct TextLook {
  std::int16_t weight;
  std::uint8_t italic;
  std::uint16_t align;
};
TextLook LookAt(const CFHostBlock& block, char16_t c) {
  const auto format = block.CharFormat(block.Run(RunAt(block, c)).CharFormat() - 1u);
  const auto para = block.ParaFormat(block.Paragraph(ParagraphAt(block, c)).ParaFormat() - 1u);
  return {format.Weight(), format.Italic(), static_cast<std::uint16_t>(para.Flags() & kParaAlignMask)};
}

// A 2 x 2 table whose cells hold "A", "B" / "C", "D", with the first row look.
std::string LetterTable(const std::string& props) {
  return Tbl(Tr(Tc(P("A")) + Tc(P("B"))) + Tr(Tc(P("C")) + Tc(P("D"))), props + Look("0020")) + P("Z");
}

TEST(TableStyleImport, StyleAndKindsFormatTheCellsText) {
  const std::string base = TableStyle("Base", "<w:pPr><w:jc w:val=\"center\"/></w:pPr>");
  const std::string styles =
      base + TableStyle("Styled",
                        "<w:rPr><w:b/></w:rPr>" + Condition("firstRow", "<w:pPr><w:jc w:val=\"right\"/></w:pPr>"
                                                                        "<w:rPr><w:i/></w:rPr>"),
                        "Base");
  const auto document = ImportedPackage(WithStyles(LetterTable(UseStyle("Styled")), styles));
  const CFHostBlock& block = document->blocks.at(0);
  struct Expected {
    char16_t c;
    TextLook look;
  };
  const Expected expected[] = {
      {u'A', {kWeightBold, 1, kParaAlignRight}},  {u'B', {kWeightBold, 1, kParaAlignRight}},
      {u'C', {kWeightBold, 0, kParaAlignCentre}},  // the base style's centring, through basedOn
      {u'D', {kWeightBold, 0, kParaAlignCentre}},  {u'Z', {kWeightNormal, 0, kParaAlignLeft}},
  };
  for (const Expected& e : expected) {
    const TextLook look = LookAt(block, e.c);
    EXPECT_EQ(look.weight, e.look.weight) << static_cast<char>(e.c);
    EXPECT_EQ(look.italic, e.look.italic) << static_cast<char>(e.c);
    EXPECT_EQ(look.align, e.look.align) << static_cast<char>(e.c);
  }
}

TEST(TableStyleImport, StylesThatCannotServeLeaveTheTableUnstyled) {
  const std::string bold = "<w:rPr><w:b/></w:rPr><w:tblPr><w:tblBorders>" + Side("top", kStyleSz) +
                           "</w:tblBorders></w:tblPr>";
  const std::string styles = "<w:style w:type=\"paragraph\" w:styleId=\"Para\"><w:name w:val=\"Para\"/>" + bold +
                             "</w:style>" + TableStyle("Self", bold, "Self") +
                             TableStyle("Loop1", bold, "Loop2") + TableStyle("Loop2", bold, "Loop1");
  struct Case {
    const char* name;
    std::string props;
    bool styled;
  };
  const Case cases[] = {
      {"a paragraph style", UseStyle("Para"), false},
      {"a style that is not there", UseStyle("Missing"), false},
      {"an empty name", UseStyle(""), false},
      {"a style based on itself", UseStyle("Self"), true},
      {"styles based on each other", UseStyle("Loop2"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = ImportedPackage(WithStyles(LetterTable(c.props), styles));
    const CFHostBlock& block = document->blocks.at(0);
    EXPECT_EQ(LookAt(block, u'A').weight, c.styled ? kWeightBold : kWeightNormal);
    EXPECT_EQ(CellFormats(*document).at(0).at(0).BorderWidth(kSideTop), c.styled ? kStyleW : 0);
  }
}

TEST(TableStyleImport, MergedCellsKeepNoBorderInsideTheMergeOnOlderHosts) {
  const std::string props = "<w:tblBorders>" + Side("insideH", kTableSz) + "</w:tblBorders>";
  const auto cell_props = [](int r, int) -> std::string {
    return r == 0 ? "<w:vMerge w:val=\"restart\"/>" : r == 1 ? "<w:vMerge/>" : "";
  };
  const std::string body = TableOf(3, 1, props, cell_props) + P("x");
  // Hosts that join rows get the merged rows in one record, the table's
  // inside border kept below the merged cell; the last row has it on top.
  const auto joined = CellFormats(*ImportedPackage(docxfx::Docx(body), 1800));
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0][0].BorderWidth(kSideBottom), kTableW);
  EXPECT_EQ(joined[1][0].BorderWidth(kSideTop), kTableW);
  // Older hosts get the merged rows as one row whose cell keeps the first
  // cell's format, without the border inside the merge.
  const auto rebuilt = CellFormats(*ImportedPackage(docxfx::Docx(body), 1600));
  ASSERT_EQ(rebuilt.size(), 2u);
  EXPECT_EQ(rebuilt[0][0].BorderWidth(kSideBottom), 0);
  EXPECT_EQ(rebuilt[1][0].BorderWidth(kSideTop), kTableW);
}

// A cell format with the border widths `widths` (left, top, right, bottom)
// in `colour` and distances of 100.
HOST_CELL_FORMAT BorderedCell(const Sides& widths, std::uint32_t colour) {
  HOST_CELL_FORMAT format = HOST_CELL_FORMAT::NewCell(1800);
  const CellSide sides[] = {kSideLeft, kSideTop, kSideRight, kSideBottom};
  for (int k = 0; k < 4; ++k) {
    format.SetBorderWidth(sides[k], static_cast<std::uint16_t>(widths[k]));
    if (widths[k] != 0) format.SetBorderColour(sides[k], colour);
    format.SetDistance(sides[k], 100);
  }
  return format;
}

TEST(TableStyleImport, ExportedBordersComeBackOnEveryCell) {
  // The export states the first cell's sides at the table level and writes
  // a cell's own side only where it differs from the one it inherits: each
  // side must come back from whichever level holds it.
  const HOST_CELL_FORMAT all = BorderedCell({20, 20, 20, 20}, 0x00336699);
  const HOST_CELL_FORMAT thick_right = BorderedCell({20, 20, 40, 20}, 0x00112233);
  const HOST_CELL_FORMAT no_left_top = BorderedCell({0, 0, 20, 20}, 0x00336699);
  struct Case {
    const char* name;
    std::vector<HOST_CELL_FORMAT> formats;  // 2 x 3 cells, row after row
  };
  const Case cases[] = {
      {"every side the same", {all, all, all, all, all, all}},
      {"cells of their own", {all, thick_right, all, no_left_top, all, thick_right}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exportfx::TestBlock block;
    block.SetCellFormatTails(true);
    for (const char16_t* text : {u"a", u"b", u"c", u"d", u"e", u"f", u"after"}) block.Add(text);
    std::vector<exportfx::TestCell> cells;
    for (std::size_t i = 0; i < c.formats.size(); ++i) {
      const auto [start, end] = block.Span(i);
      const std::uint16_t format = block.AddCellFormat(c.formats[i]);
      cells.push_back({start, end, static_cast<std::int32_t>(i % 3) * 2000, 2000, format, 0});
    }
    block.AddTable(1, 2, 3, cells);
    exportfx::TestDocument source;
    source.AddBlock(block);
    source.AddPageFormat();
    const exportfx::ExportResult exported = exportfx::Export(source.Build());
    ASSERT_EQ(exported.code, 0);

    const auto rows = CellFormats(*ImportedPackage(exported.package));
    ASSERT_EQ(rows.size(), 2u);
    for (std::size_t r = 0; r < 2; ++r) {
      ASSERT_EQ(rows[r].size(), 3u);
      for (std::size_t k = 0; k < 3; ++k) {
        const HOST_CELL_FORMAT& sent = c.formats[r * 3 + k];
        EXPECT_EQ(WidthsOf(rows[r][k]), WidthsOf(sent)) << r << "." << k;
        for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) {
          if (sent.BorderWidth(side) == 0) continue;
          EXPECT_EQ(rows[r][k].BorderColour(side), sent.BorderColour(side)) << r << "." << k << " side " << side;
        }
      }
    }
  }
}

}  // namespace
