// Imports documents whose styles and numbering levels state long property
// lists (the same properties over and over, or many tab stops) and use them
// many times, at doubling scales, and reports the time of each import and
// its growth: a scale twice as large doubles both the lists and the number
// of their uses, so an import that replays each list in full at each use
// grows four times, and one that stays linear in its input twice.
//
// Usage: style_replay_bench [--scales 32000,64000,128000]
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/import_growth.h"

namespace {

using importgrowth::AddPart;

// Starts with a space because it is appended straight after an element name.
constexpr std::string_view kWord = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

std::string Num(int n) { return std::to_string(n); }

// `count` tab stops, set and cleared over 200 positions.
std::string Tabs(int count) {
  std::string tabs = "<w:tabs>";
  for (int i = 0; i < count; ++i) {
    // Index 3 clears position 160, index 0 sets a left stop at 40 and index 1 a right stop at 80.
    // Index 200 comes back to position 40, so however long the list is, it touches at most 200
    // positions, from 40 to 8000.
    const char* kind = i % 7 == 3 ? "clear" : (i % 2 == 0 ? "left" : "right");
    tabs += "<w:tab w:val=\"" + std::string(kind) + "\" w:pos=\"" + Num((i % 200 + 1) * 40) + "\"/>";
  }
  return tabs + "</w:tabs>";
}

// Paragraph properties stated `count` times over.
std::string RepeatedParagraphProperties(int count) {
  // Each round states the same four elements again with other values, so the text grows with the
  // count while the set of distinct properties does not.
  std::string ppr;
  for (int i = 0; i < count; ++i) {
    ppr += "<w:jc w:val=\"" + std::string(i % 2 == 0 ? "center" : "right") + "\"/><w:spacing w:before=\"" + Num(i % 97) +
           "\"/><w:ind w:left=\"" + Num(i % 1000) + "\" w:hanging=\"" + Num(i % 300) + "\"/><w:keepNext/>";
  }
  return ppr;
}

// Run properties stated `count` times over.
std::string RepeatedRunProperties(int count) {
  std::string rpr;
  for (int i = 0; i < count; ++i) {
    // Sizes are in half-points and cycle from 20 to 27, which is 10 to 13.5 points. Italic is
    // switched off in every third round, starting with the first.
    rpr += "<w:b/><w:i w:val=\"" + std::string(i % 3 == 0 ? "0" : "1") + "\"/><w:sz w:val=\"" + Num(20 + i % 8) +
           "\"/><w:color w:val=\"" + std::string(i % 2 == 0 ? "FF0000" : "0000FF") + "\"/>";
  }
  return rpr;
}

// Cell properties stated `count` times over.
std::string RepeatedCellProperties(int count) {
  std::string tcpr;
  for (int i = 0; i < count; ++i) {
    // The borders element is repeated whole, so its nested content recurs as well, with widths
    // cycling from 4 to 11.
    tcpr += "<w:shd w:val=\"clear\" w:fill=\"" + std::string(i % 2 == 0 ? "DDDDDD" : "EEEEEE") +
            "\"/><w:tcBorders><w:top w:val=\"single\" w:sz=\"" + Num(4 + i % 8) + "\"/></w:tcBorders>";
  }
  return tcpr;
}

// Styles and Body both switch on this, and Package adds the numbering part for one value. A new
// shape needs a case in both and a row in kShapes, which decides what is run.
enum class Shape { kParagraphStyleTabs, kParagraphStyleRepeats, kCharacterStyle, kNumberingLevel, kTableStyle, kChain };

struct ShapeInfo {
  Shape shape;
  const char* name;
};

constexpr ShapeInfo kShapes[] = {
    {Shape::kParagraphStyleTabs, "a paragraph style of many tab stops, in each table paragraph"},
    {Shape::kParagraphStyleRepeats, "a paragraph style of repeated properties, in each table paragraph"},
    {Shape::kCharacterStyle, "a character style of repeated properties, on each run"},
    {Shape::kNumberingLevel, "a numbering level of repeated properties and tab stops, on each paragraph"},
    {Shape::kTableStyle, "a table style of repeated conditional properties, on each cell"},
    {Shape::kChain, "a w:basedOn chain of styles of a few properties each, one paragraph per style"},
};

std::string Styles(Shape shape, int scale) {
  std::string styles = "<w:styles" + std::string(kWord) + ">";
  styles += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
  switch (shape) {
    case Shape::kParagraphStyleTabs:
      // The whole scale goes into one list: 32000 tab stops at the first scale, with no other
      // property.
      styles += "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/><w:pPr>" + Tabs(scale) +
                "</w:pPr></w:style>";
      break;
    case Shape::kParagraphStyleRepeats:
      // At scale 32000 this is 8000 rounds of four paragraph and four run elements, 64000 in all.
      styles += "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/><w:pPr>" +
                RepeatedParagraphProperties(scale / 4) + "</w:pPr><w:rPr>" + RepeatedRunProperties(scale / 4) +
                "</w:rPr></w:style>";
      break;
    case Shape::kCharacterStyle:
      styles += "<w:style w:type=\"character\" w:styleId=\"Big\"><w:name w:val=\"Big\"/><w:rPr>" +
                RepeatedRunProperties(scale / 2) + "</w:rPr></w:style>";
      break;
    case Shape::kNumberingLevel:
      // The long list sits in the numbering part instead, so the styles part keeps only Normal.
      break;
    case Shape::kTableStyle:
      styles += "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:name w:val=\"Grid\"/>";
      // At scale 32000 each of the four conditions gets 1000 rounds of paragraph, 1000 of run and
      // 2000 of cell properties. The conditions overlap: the top left cell falls under the whole
      // table, the first row and the first column.
      for (const char* kind : {"wholeTable", "band1Horz", "firstRow", "firstCol"}) {
        styles += "<w:tblStylePr w:type=\"" + std::string(kind) + "\"><w:pPr>" + RepeatedParagraphProperties(scale / 32) +
                  "</w:pPr><w:rPr>" + RepeatedRunProperties(scale / 32) + "</w:rPr><w:tcPr>" +
                  RepeatedCellProperties(scale / 16) + "</w:tcPr></w:tblStylePr>";
      }
      styles += "</w:style>";
      break;
    case Shape::kChain:
      for (int i = 1; i <= scale / 4; ++i) {
        styles += "<w:style w:type=\"paragraph\" w:styleId=\"S" + Num(i) + "\"><w:name w:val=\"S" + Num(i) + "\"/>";
        // S1 has no parent and ends the chain. At scale 32000 there are 8000 styles, so walking to
        // the root anew for each would take 8000 * 8001 / 2, about 32 million steps.
        if (i > 1) styles += "<w:basedOn w:val=\"S" + Num(i - 1) + "\"/>";
        styles += "<w:pPr><w:spacing w:before=\"" + Num(i % 50) + "\"/><w:ind w:left=\"" + Num(i % 700) +
                  "\"/></w:pPr><w:rPr><w:sz w:val=\"" + Num(16 + i % 10) + "\"/><w:b w:val=\"" + Num(i % 2) +
                  "\"/></w:rPr></w:style>";
      }
      break;
  }
  return styles + "</w:styles>";
}

std::string Numbering(int scale) {
  // The ids must line up: number 1 points to abstract number 0, and the paragraphs in Body name
  // number 1 at level 0. The level holds scale / 2 tab stops and scale / 8 rounds each of
  // paragraph and run properties.
  return "<w:numbering" + std::string(kWord) +
         "><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
         "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/><w:pPr>" +
         Tabs(scale / 2) + RepeatedParagraphProperties(scale / 8) + "</w:pPr><w:rPr>" + RepeatedRunProperties(scale / 8) +
         "</w:rPr></w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
}

std::string Table(int paragraphs, std::string_view table_properties, std::string_view paragraph_properties) {
  std::string table = "<w:tbl><w:tblPr>" + std::string(table_properties) +
                      "</w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid>";
  // Two cells go into each row, with one paragraph per cell. An odd count is rounded up: 5 gives
  // three rows and six cells.
  for (int i = 0; i < paragraphs; i += 2) {
    table += "<w:tr>";
    for (int c = 0; c < 2; ++c) {
      table += "<w:tc><w:p><w:pPr>" + std::string(paragraph_properties) + "</w:pPr><w:r><w:t>Cell " + Num(i + c) +
               "</w:t></w:r></w:p></w:tc>";
    }
    table += "</w:tr>";
  }
  // The empty paragraph closes the body after the table, as a document's text has to end in a
  // paragraph.
  return table + "</w:tbl><w:p/>";
}

std::string Body(Shape shape, int scale) {
  std::string body;
  switch (shape) {
    case Shape::kParagraphStyleTabs:
    case Shape::kParagraphStyleRepeats:
      return Table(scale, "", "<w:pStyle w:val=\"Big\"/>");
    case Shape::kCharacterStyle:
      // Eight runs share a paragraph, so scale 32000 gives 4000 paragraphs and 32000 uses of the
      // style.
      for (int i = 0; i < scale; i += 8) {
        body += "<w:p>";
        for (int r = 0; r < 8; ++r) body += "<w:r><w:rPr><w:rStyle w:val=\"Big\"/></w:rPr><w:t>Run </w:t></w:r>";
        body += "</w:p>";
      }
      return body;
    case Shape::kNumberingLevel:
      for (int i = 0; i < scale; ++i) {
        body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>Item " +
                Num(i) + "</w:t></w:r></w:p>";
      }
      return body;
    case Shape::kTableStyle:
      // tblLook switches on the first row and first column, without which those conditional lists
      // in the style would not be called for.
      return Table(scale, "<w:tblStyle w:val=\"Grid\"/><w:tblLook w:firstRow=\"1\" w:firstColumn=\"1\"/>", "");
    case Shape::kChain:
      // The bound must equal the one in Styles, so that each paragraph names a style that exists.
      for (int i = 1; i <= scale / 4; ++i)
        body += "<w:p><w:pPr><w:pStyle w:val=\"S" + Num(i) + "\"/></w:pPr><w:r><w:t>Styled</w:t></w:r></w:p>";
      return body;
  }
  return body;
}

// The returned block belongs to the caller; ReportGrowth frees it after the import and treats a
// null one as a package that could not be built.
HGLOBAL Package(Shape shape, int scale, std::size_t* bytes) {
  ZipPackage package;
  AddPart(package, u"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>");
  AddPart(package, u"_rels/.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  AddPart(package, u"word/document.xml",
          "<w:document" + std::string(kWord) + "><w:body>" + Body(shape, scale) + "<w:sectPr/></w:body></w:document>");
  AddPart(package, u"word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
          "Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" "
          "Target=\"numbering.xml\"/></Relationships>");
  AddPart(package, u"word/styles.xml", Styles(shape, scale));
  // Only this shape's paragraphs refer to a number, so only it needs the part.
  if (shape == Shape::kNumberingLevel) AddPart(package, u"word/numbering.xml", Numbering(scale));
  HGLOBAL input = nullptr;
  *bytes = package.Save(&input);
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  // Each scale is twice the one before, because ReportGrowth compares two imports only when the
  // count has exactly doubled. A list such as 1000,3000 prints times without growth.
  std::vector<int> scales = {32000, 64000, 128000};
  // Text that is not a list of positive numbers comes back as an empty vector, which leads to the
  // usage message below.
  if (argc == 3 && std::string_view(argv[1]) == "--scales") scales = importgrowth::ParseCounts(argv[2]);
  if (scales.empty() || (argc != 1 && argc != 3)) {
    std::fprintf(stderr, "usage: style_replay_bench [--scales 32000,64000,128000]\n");
    return 2;
  }
  bool linear = true;
  for (const ShapeInfo& info : kShapes) {
    std::printf("%s\n", info.name);
    const auto make = [&](int scale, std::size_t* bytes) { return Package(info.shape, scale, bytes); };
    // A shape that fails does not stop the loop, so the others are still measured. ReportGrowth
    // also returns false for a failed import, which then ends in "NOT LINEAR" too.
    if (!importgrowth::ReportGrowth(scales, "repeats", make)) linear = false;
  }
  std::printf("%s\n", linear ? "linear" : "NOT LINEAR");
  // Status 1 means a failed or too fast growing import, and 2 is kept for wrong arguments.
  return linear ? 0 : 1;
}
