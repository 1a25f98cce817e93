// Styles and numbering levels that state their properties over and over,
// each time with other values before the last: the document imports to the
// very block that it gives with each property stated once, wherever the
// stored lists are replayed (paragraph styles outside and inside tables,
// character styles, table styles and their conditional formats, numbering
// levels) and in the main story as in a header.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "import_run.h"
#include "support/docx_packages.h"

namespace {

// Imports one document in three variants and compares the resulting blocks whole. Markup holds the
// variant, and its Styles and Numbering pass most properties through Say, which adds the extra
// statements. Package joins them with a body and a header that are the same in every variant, so a
// difference between blocks can come only from what Say added. One comparison wants equality; the
// other wants a difference, to show that the first had something to see.
constexpr std::string_view kWord = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// The styles and levels below write each property through `Say`: once, or
// after many statements of other values that it overrides. A decoy states
// the same attributes as the property it precedes, and an on/off property
// that a table style or a level toggles is repeated an even number of times.
struct Markup {
  // kBefore puts the decoys where the property overrides them, kAfter where they override the
  // property; kNone is the plain document that both are held against.
  enum class Decoys { kNone, kBefore, kAfter };
  Decoys decoys = Decoys::kNone;

  // With kBefore, w:keepNext comes out as 40 elements that turn it off, then the one that turns it
  // on. The property itself is written exactly once in each variant.
  std::string Say(std::string_view property, std::string_view decoy) const {
    std::string many;
    for (int i = 0; i < 40; ++i) many += decoy;
    if (decoys == Decoys::kBefore) return many + std::string(property);
    if (decoys == Decoys::kAfter) return std::string(property) + many;
    return std::string(property);
  }

  // Normal, Heading1 and CellText form a chain of w:basedOn, so repeated lists also meet
  // inheritance: CellText clears the tab at 9000 and the bold that Heading1 sets. A decoy must
  // leave nothing behind that its property does not replace, or the blocks would rightly differ.
  // Heading1's tab decoy adds a stop at 1111 and clears it itself, and its stop at 720 gives way
  // to the property's.
  std::string Styles() const {
    // In the conditional formats the decoys for w:b and w:i are pairs, so 40 copies make 80
    // statements: if each flips the value they cancel out, and the property, as the 81st, sets it.
    // Pairs keep the count even for any number of copies.
    return "<w:styles " + std::string(kWord) + ">" +
           "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:pPr>" +
           Say("<w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/>",
               "<w:spacing w:after=\"1\" w:line=\"2\" w:lineRule=\"exact\"/>") +
           "</w:pPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:pPr>" +
           Say("<w:keepNext/>", "<w:keepNext w:val=\"0\"/>") +
           Say("<w:spacing w:before=\"240\" w:after=\"60\"/>", "<w:spacing w:before=\"7\" w:after=\"8\"/>") +
           Say("<w:ind w:left=\"432\" w:hanging=\"432\"/>", "<w:ind w:left=\"9\" w:firstLine=\"5\"/>") +
           Say("<w:jc w:val=\"center\"/>", "<w:jc w:val=\"right\"/>") +
           Say("<w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/><w:tab w:val=\"right\" w:pos=\"9000\"/></w:tabs>",
               "<w:tabs><w:tab w:val=\"center\" w:pos=\"720\"/><w:tab w:val=\"decimal\" w:pos=\"1111\"/>"
               "<w:tab w:val=\"clear\" w:pos=\"1111\"/></w:tabs>") +
           Say("<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"4472C4\"/></w:pBdr>",
               "<w:pBdr><w:bottom w:val=\"double\" w:sz=\"12\"/></w:pBdr>") +
           "</w:pPr><w:rPr>" + Say("<w:b/>", "<w:b w:val=\"0\"/>") + Say("<w:sz w:val=\"32\"/>", "<w:sz w:val=\"8\"/>") +
           Say("<w:color w:val=\"2F5496\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/>",
               "<w:color w:val=\"00FF00\" w:themeColor=\"accent6\" w:themeShade=\"10\"/>") +
           Say("<w:rFonts w:ascii=\"Cambria\" w:hAnsi=\"Cambria\"/>", "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Courier\"/>") +
           "</w:rPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"CellText\"><w:name w:val=\"Cell Text\"/>"
           "<w:basedOn w:val=\"Heading1\"/><w:pPr>" +
           Say("<w:jc w:val=\"both\"/>", "<w:jc w:val=\"left\"/>") +
           Say("<w:tabs><w:tab w:val=\"decimal\" w:pos=\"4320\"/><w:tab w:val=\"clear\" w:pos=\"9000\"/></w:tabs>",
               "<w:tabs><w:tab w:val=\"left\" w:pos=\"4320\"/></w:tabs>") +
           Say("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFF2CC\"/>", "<w:shd w:val=\"pct25\" w:fill=\"000000\"/>") +
           "</w:pPr><w:rPr>" + Say("<w:i/>", "<w:i w:val=\"0\"/>") + Say("<w:b w:val=\"0\"/>", "<w:b/>") +
           "</w:rPr></w:style>"
           "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/><w:rPr>" +
           Say("<w:b/>", "<w:b/><w:b w:val=\"0\"/>") + Say("<w:caps/>", "<w:caps w:val=\"0\"/>") +
           Say("<w:u w:val=\"double\"/>", "<w:u w:val=\"wave\"/>") +
           Say("<w:highlight w:val=\"yellow\"/>", "<w:highlight w:val=\"green\"/>") +
           Say("<w:vertAlign w:val=\"superscript\"/>", "<w:vertAlign w:val=\"subscript\"/>") +
           "</w:rPr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid Table\"/><w:tblPr>" +
           Say("<w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/>"
               "<w:insideV w:val=\"single\" w:sz=\"4\"/></w:tblBorders>",
               "<w:tblBorders><w:top w:val=\"dotted\" w:sz=\"24\"/><w:insideH w:val=\"thick\"/>"
               "<w:insideV w:val=\"wave\"/></w:tblBorders>") +
           Say("<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar>",
               "<w:tblCellMar><w:left w:w=\"5\" w:type=\"dxa\"/><w:right w:w=\"50\" w:type=\"pct\"/></w:tblCellMar>") +
           "</w:tblPr><w:tcPr>" +
           Say("<w:vAlign w:val=\"center\"/>", "<w:vAlign w:val=\"bottom\"/>") +
           "</w:tcPr>"
           "<w:tblStylePr w:type=\"firstRow\"><w:pPr>" + Say("<w:jc w:val=\"center\"/>", "<w:jc w:val=\"right\"/>") +
           "</w:pPr><w:rPr>" + Say("<w:b/>", "<w:b/><w:b/>") + Say("<w:color w:val=\"FFFFFF\"/>", "<w:color w:val=\"123456\"/>") +
           "</w:rPr><w:trPr>" + Say("<w:tblHeader/>", "<w:tblHeader w:val=\"0\"/>") + "</w:trPr><w:tcPr>" +
           Say("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"4472C4\"/>", "<w:shd w:val=\"solid\" w:fill=\"FF0000\"/>") +
           Say("<w:tcBorders><w:bottom w:val=\"single\" w:sz=\"12\"/></w:tcBorders>",
               "<w:tcBorders><w:bottom w:val=\"dashed\" w:sz=\"2\"/></w:tcBorders>") +
           "</w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"firstCol\"><w:rPr>" + Say("<w:i/>", "<w:i/><w:i/>") + "</w:rPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"band1Horz\"><w:tcPr>" +
           Say("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9E2F3\"/>", "<w:shd w:val=\"clear\" w:fill=\"000000\"/>") +
           "</w:tcPr></w:tblStylePr></w:style></w:styles>";
  }

  // The decoy tab sits at the property's own position, 720, so it is replaced and does not remain
  // as a second stop. Start, number format and text bypass Say and are the same in all variants.
  std::string Numbering() const {
    return "<w:numbering " + std::string(kWord) +
           "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
           "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:lvlJc w:val=\"left\"/><w:pPr>" +
           Say("<w:tabs><w:tab w:val=\"num\" w:pos=\"720\"/></w:tabs>", "<w:tabs><w:tab w:val=\"right\" w:pos=\"720\"/></w:tabs>") +
           Say("<w:ind w:left=\"720\" w:hanging=\"360\"/>", "<w:ind w:left=\"1\" w:hanging=\"2\"/>") + "</w:pPr><w:rPr>" +
           Say("<w:b/>", "<w:b/><w:b/>") + Say("<w:sz w:val=\"18\"/>", "<w:sz w:val=\"60\"/>") +
           "</w:rPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  }
};

// An empty style leaves out w:pPr altogether, and the paragraph falls back on the default style,
// Normal.
std::string Paragraph(std::string_view style, std::string_view runs) {
  const std::string properties = style.empty() ? "" : "<w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
  return "<w:p>" + properties + std::string(runs) + "</w:p>";
}

// The second run takes its look from Strong alone; the third states w:i before w:rStyle, so the
// style meets a run that already has a property of its own.
std::string Runs(std::string_view text) {
  return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + " </w:t></w:r>"
         "<w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>strong</w:t></w:r>"
         "<w:r><w:rPr><w:i/><w:rStyle w:val=\"Strong\"/></w:rPr><w:t> and italic</w:t></w:r>";
}

// A table in the Grid style, of cells in the CellText style or none.
std::string Table() {
  // The value 04A0 says the same as the attributes beside it: 0020 first row, 0080 first column,
  // 0400 no vertical bands. Horizontal bands stay on, so Grid's firstRow, firstCol and band1Horz
  // formats all have cells to apply to.
  std::string table = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/>"
                      "<w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:firstColumn=\"1\" w:noVBand=\"1\"/></w:tblPr>"
                      "<w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
  // Below the header row, rows 1 and 3 fall in band1Horz and row 2 does not.
  for (int row = 0; row < 4; ++row) {
    table += "<w:tr>";
    for (int column = 0; column < 3; ++column) {
      const std::string text = "cell " + std::to_string(row) + std::to_string(column);
      // Styles alternate as on a chessboard: cell 00 has the default, 01 and 10 have CellText. The
      // first row, the first column and the banded rows thus each hold both kinds.
      table += "<w:tc>" + Paragraph((row + column) % 2 ? "CellText" : "", Runs(text)) +
               Paragraph("Heading1", Runs("head")) + "</w:tc>";
    }
    table += "</w:tr>";
  }
  return table + "</w:tbl>";
}

docxfx::Bytes Package(const Markup& markup) {
  const std::string numbered = "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>" +
                               Runs("item") + "</w:p>";
  // Heading1 is met first outside a table and CellText first inside one, and each then again in
  // the other place.
  const std::string body = Paragraph("Heading1", Runs("Title")) + numbered + numbered + Table() +
                           Paragraph("CellText", Runs("after")) +
                           "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId3\"/></w:sectPr>";
  const std::string header = "<w:hdr " + std::string(kWord) + ">" + Paragraph("Heading1", Runs("header")) + Table() +
                             numbered + "</w:hdr>";
  // The section's reference names rId3, so that has to be the id of the header part, listed third
  // here.
  return docxfx::DocxWithParts(body, {{"styles", "styles.xml", markup.Styles()},
                                      {"numbering", "numbering.xml", markup.Numbering()},
                                      {"header", "header1.xml", header}});
}

TEST(RepeatedStyleProperties, OverriddenStatementsLeaveTheBlockOfOneStatement) {
  using Decoys = Markup::Decoys;
  const importfx::ImportResult once = importfx::Import(Package(Markup{Decoys::kNone}));
  const importfx::ImportResult before = importfx::Import(Package(Markup{Decoys::kBefore}));
  const importfx::ImportResult after = importfx::Import(Package(Markup{Decoys::kAfter}));
  // The codes are checked first and fatally, as failed imports might leave blocks that compare
  // equal with nothing in them.
  ASSERT_EQ(once.code, 0);
  ASSERT_EQ(before.code, 0);
  ASSERT_EQ(after.code, 0);
  EXPECT_TRUE(once.block == before.block);
  // Stated last, the decoys stand: the comparison sees the properties.
  EXPECT_FALSE(once.block == after.block);
}

}  // namespace
