/*
 * Writes word-processing documents of a requested size in several shapes and zips them into
 * packages. GenerateShape picks a builder by enumerator. A builder appends body elements to a
 * Markup until Full() holds, gathers the relationships, content types and further parts in a
 * DocxExtras where the shape needs them, and passes both to Assemble, which closes the body and
 * makes the package. Two of the shapes go to GenerateDocx instead. A builder's own choices and the
 * words of its text come from the one random sequence inside its Markup, so adding, dropping or
 * reordering a draw changes everything written after it.
 */
#include "tests/support/docx_shapes.h"

#include <cstdio>
#include <string>

#include "tests/support/docx_generator.h"
#include "tests/support/docx_text.h"
#include "tests/support/png_fixtures.h"

namespace testsupport {
namespace {

// DocxShapes() and FindDocxShape() both read this table. A new shape needs a row here and a case
// in GenerateShape; with the row alone it can be found by name but yields an empty result.
constexpr DocxShapeInfo kShapes[] = {
    {DocxShape::kGenerated, "generated", "the generated document"},
    {DocxShape::kWordProcessor, "wordprocessor", "revision ids, lists, page-reference fields"},
    {DocxShape::kPandoc, "pandoc", "a converter's output: tight lists, tables, pictures"},
    {DocxShape::kBigTable, "bigtable", "one table, merged cells, a repeated picture"},
    {DocxShape::kLinks, "links", "external hyperlinks, a relationship each"},
    {DocxShape::kMissingLinks, "missinglinks", "hyperlinks whose r:id matches none"},
    {DocxShape::kPictures, "pictures", "in-line pictures, a media part each"},
    {DocxShape::kSections, "sections", "many sections with headers and footers"},
    {DocxShape::kCellFormats, "cellformats", "10,000 rows of four distinct cells"},
    {DocxShape::kLongText, "longtext", "one run of text"},
    {DocxShape::kBlank, "blank", "mostly whitespace, a styles part alike"},
};

// Ends in a slash because Relationship() appends the last segment of the type, as "image" or
// "hyperlink", directly to it.
constexpr std::string_view kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kPngDefault = "<Default Extension=\"png\" ContentType=\"image/png\"/>";
constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// The section properties are the last child of w:body, so the two closing tags belong to the same
// string and nothing may be written after it. Full() counts its length in advance. The page is A4
// in twentieths of a point, 11906 by 16838, with margins of one inch (1440).
constexpr std::string_view kFinalSection =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\""
    " w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

// A small PNG whose pixels follow `variant`, so that pictures differ.
std::string Png(std::uint32_t variant) {
  // Width and height must be set before the buffer is sized, since RowBytes() is asked for the
  // length of a row.
  PngImage image;
  image.width = 4;
  image.height = 4;
  image.rows.assign(image.RowBytes() * image.height, 0);
  // Repeats the four bytes of `variant`, lowest first: 0x04030201 fills the rows with 01 02 03 04
  // 01 02 and so on. The shift is 24 at most, so it stays within the 32 bits.
  for (std::size_t i = 0; i < image.rows.size(); ++i) image.rows[i] = static_cast<std::uint8_t>(variant >> (i % 4 * 8));
  const std::vector<std::uint8_t> bytes = EncodePng(image);
  return std::string(bytes.begin(), bytes.end());
}

// One Relationship element. The arguments go into the attributes unescaped, so they must hold no
// quotes, ampersands or angle brackets. An internal target is relative to the main document's
// folder: "media/logo.png" means the part word/media/logo.png. An external one needs the
// TargetMode, or it would be taken for a part's name.
std::string Relationship(std::string_view id, std::string_view type, std::string_view target, bool external = false) {
  std::string r = "<Relationship Id=\"";
  r.append(id).append("\" Type=\"").append(kRelationshipTypes).append(type).append("\" Target=\"").append(target);
  return r.append(external ? "\" TargetMode=\"External\"/>" : "\"/>");
}

// The markup of one document, written in order.
class Markup {
 public:
  // Starts with the declaration, the root and the body.
  Markup(std::size_t size, std::uint64_t seed) : size_(size), random_(seed) {
    // The 64 KiB on top leave room for the last element, which may run past the requested size,
    // and for the closing markup, so that the string seldom has to grow.
    out_.reserve(size + (64 << 10));
    // The root and w:body opened here stay open until Assemble() appends kFinalSection.
    Put(kDeclaration).Put(kDocumentRoot).Put("<w:body>");
  }

  // Tested between elements, so it sets a lower bound and not a cap: a builder that loops until it
  // holds ends with a document of at least size_ bytes. The section's length is added on the left
  // instead of being subtracted from size_, which would wrap round for a size smaller than the
  // section. For such a size it holds at once and the loops write nothing.
  bool Full() const { return out_.size() + kFinalSection.size() >= size_; }
  std::string& Out() { return out_; }
  // Hands out a reference so that the builder's draws and those of Words() and Picture() advance
  // one state. A copy would repeat the same numbers in both places.
  Random& Rng() { return random_; }

  // Appends the text as it is, with no escaping; the caller passes finished markup or text that
  // needs none. This and the other writers return the object, so that calls can be chained in
  // document order.
  Markup& Put(std::string_view s) {
    out_.append(s);
    return *this;
  }
  Markup& Int(long long v) {
    // The longest value, a negative one of 19 digits, takes 20 characters and the terminator,
    // which fits in 24. snprintf returns the length without the terminator, so that is what gets
    // appended.
    char buffer[24];
    out_.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%lld", v)));
    return *this;
  }
  // Upper-case hexadecimal, padded with zeros to at least `digits`: 65 with 6 digits gives 000041.
  // `digits` must be 11 or less, because snprintf returns the full length even when the text does
  // not fit the buffer.
  Markup& Hex(std::uint32_t v, int digits) {
    char buffer[12];
    out_.append(buffer, static_cast<std::size_t>(std::snprintf(buffer, sizeof buffer, "%0*X", digits, v)));
    return *this;
  }
  Markup& Words(int count) {
    // Spaces go between words, none before the first or after the last; a count of zero writes
    // nothing and draws nothing.
    for (int i = 0; i < count; ++i) {
      if (i) out_ += ' ';
      out_.append(kWords[random_.Below(kWordCount)]);
    }
    return *this;
  }
  // <w:r><w:t xml:space="preserve">words </w:t></w:r>, with run properties.
  Markup& Run(int words, std::string_view properties = {}) {
    Put("<w:r>");
    // The properties must come before the text within a run, and an empty argument leaves the
    // element out altogether. The space that follows the words keeps them apart from the next
    // run's, and xml:space="preserve" keeps that space from being dropped.
    if (!properties.empty()) Put("<w:rPr>").Put(properties).Put("</w:rPr>");
    return Put("<w:t xml:space=\"preserve\">").Words(words).Put(" </w:t></w:r>");
  }
  Markup& Val(std::string_view element, long long value) {
    return Put("<w:").Put(element).Put(" w:val=\"").Int(value).Put("\"/>");
  }
  // An in-line picture of the relationship `id` (a DrawingML picture as a
  // word processor writes it).
  Markup& Picture(std::string_view id, int number) {
    // Sizes in EMU, 914400 to the inch, so 1 to 6 inches wide and 1 to 4 high. They are drawn once
    // and kept, because the markup states the size twice, in wp:extent and in a:ext, and the two
    // must agree.
    const long long cx = 914400LL * random_.Between(1, 6), cy = 914400LL * random_.Between(1, 4);
    Put("<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"").Int(cx);
    Put("\" cy=\"").Int(cy).Put("\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"").Int(number);
    // The prefix a is declared twice because the first declaration ends with its own element. The
    // prefixes w, wp and r are not declared here and have to come from kDocumentRoot. `number`
    // becomes the drawing's id, which callers keep distinct by counting up.
    Put("\" name=\"Picture ").Int(number).Put("\" descr=\"\"/><wp:cNvGraphicFramePr><a:graphicFrameLocks"
                                            " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                                            " noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
                                            "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                                            "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                                            "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                                            "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"image.png\"/><pic:cNvPicPr>"
                                            "<a:picLocks noChangeAspect=\"1\" noChangeArrowheads=\"1\"/></pic:cNvPicPr>"
                                            "</pic:nvPicPr><pic:blipFill><a:blip r:embed=\"");
    Put(id).Put("\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr bwMode=\"auto\"><a:xfrm>"
                "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"")
        .Int(cx)
        .Put("\" cy=\"")
        .Int(cy);
    return Put("\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:noFill/></pic:spPr></pic:pic>"
               "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
  }

 private:
  // The size asked for, in bytes of the main document's markup before compression.
  std::size_t size_;
  Random random_;
  std::string out_;
};

// Ends the document with its last section and makes the package.
ShapedDocx Assemble(Markup& m, const DocxExtras& extras, std::uint64_t seed) {
  // Must come before the size is taken, so that document_size covers the closing section too. As
  // it closes the document, a Markup can be assembled once, after its last element.
  m.Put(kFinalSection);
  ShapedDocx shaped;
  shaped.document_size = m.Out().size();
  shaped.package = AssembleDocx(m.Out(), extras, seed);
  return shaped;
}

// ---- A converter's output.

constexpr std::string_view kPandocNumbering =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"990\"><w:multiLevelType w:val=\"multilevel\"/>"
    "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\" \"/><w:lvlJc w:val=\"left\"/>"
    "<w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"720\"/></w:tabs><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>"
    "</w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\" \"/><w:lvlJc w:val=\"left\"/>"
    "<w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"1440\"/></w:tabs><w:ind w:left=\"1440\" w:hanging=\"360\"/>"
    "</w:pPr></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"991\"><w:multiLevelType w:val=\"multilevel\"/>"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "<w:lvlJc w:val=\"left\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"720\"/></w:tabs>"
    "<w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1000\"><w:abstractNumId w:val=\"990\"/></w:num>"
    "<w:num w:numId=\"1001\"><w:abstractNumId w:val=\"991\"/></w:num>"
    "</w:numbering>";

ShapedDocx Pandoc(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  DocxExtras extras;
  // Ten at most: the part's name is made from the single character '0' + i, while the
  // relationship's target uses to_string(i), and from 10 on the two would no longer match.
  constexpr int kMedia = 8;
  for (int i = 0; i < kMedia; ++i) {
    const std::string id = "rIdImg" + std::to_string(i);
    extras.relationships += Relationship(id, "image", "media/rId" + std::to_string(i) + ".png");
    extras.parts.push_back({u"word/media/rId" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".png",
                            Png(static_cast<std::uint32_t>(seed) * 31 + static_cast<std::uint32_t>(i))});
  }
  // The Default covers every picture by its extension; the numbering part has the extension xml
  // and needs an Override of its own to be known as numbering.
  extras.content_types = std::string(kPngDefault) +
                         "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/"
                         "vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>";
  extras.relationships += Relationship("rIdNumbering", "numbering", "numbering.xml");
  extras.parts.push_back({u"word/numbering.xml", std::string(kDeclaration) + std::string(kPandocNumbering)});
  // Running counters that keep relationship ids, drawing ids and bookmark ids distinct over the
  // whole document.
  int links = 0, pictures = 0, bookmark = 0;
  while (!m.Full()) {
    // One draw chooses the block. Of the 100 values, 6 give a heading, 18 a list, 3 a table, 2 a
    // figure and the other 71 a paragraph.
    const std::uint32_t kind = r.Below(100);
    if (kind < 6) {  // a heading in its bookmark
      m.Put("<w:p><w:pPr><w:pStyle w:val=\"Heading").Int(r.Between(1, 3)).Put("\"/></w:pPr><w:bookmarkStart w:id=\"");
      // The start and the end of a bookmark are paired by id, so the counter moves on only once
      // the end is written. The first heading is section-0.
      m.Int(bookmark).Put("\" w:name=\"section-").Int(bookmark).Put("\"/>").Run(r.Between(2, 6));
      m.Put("<w:bookmarkEnd w:id=\"").Int(bookmark++).Put("\"/></w:p>");
    } else if (kind < 24) {  // a tight list: the numbering before the style
      const int items = r.Between(2, 7);
      // The ids are those of kPandocNumbering: 1000 is the bulleted list, 1001 the decimal one.
      const int list = r.Percent(50) ? 1000 : 1001;
      for (int i = 0; i < items; ++i) {
        // Level 1 is for the bullets alone, since the decimal definition has no level but 0. For a
        // decimal list the short circuit also skips the draw.
        m.Put("<w:p><w:pPr><w:numPr>").Val("ilvl", list == 1000 && r.Percent(20) ? 1 : 0).Val("numId", list);
        m.Put("</w:numPr><w:pStyle w:val=\"Compact\"/></w:pPr>").Run(r.Between(3, 12)).Put("</w:p>");
      }
    } else if (kind < 27) {  // a table
      const int columns = r.Between(2, 5), rows = r.Between(3, 15);
      m.Put("<w:tbl><w:tblPr><w:tblStyle w:val=\"Table\"/><w:tblW w:type=\"pct\" w:w=\"5000\"/>"
            "<w:tblLook w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" w:noHBand=\"0\""
            " w:noVBand=\"0\" w:val=\"0020\"/></w:tblPr><w:tblGrid>");
      // 7920 divides evenly by each possible count of columns: 3960, 2640, 1980 or 1584 for 2, 3,
      // 4 or 5.
      for (int c = 0; c < columns; ++c) m.Put("<w:gridCol w:w=\"").Int(7920 / columns).Put("\"/>");
      m.Put("</w:tblGrid>");
      for (int row = 0; row < rows; ++row) {
        m.Put(row == 0 ? "<w:tr><w:trPr><w:tblHeader w:val=\"1\"/></w:trPr>" : "<w:tr>");
        for (int c = 0; c < columns; ++c) {
          m.Put(row == 0 ? "<w:tc><w:tcPr><w:tcBorders><w:bottom w:val=\"single\"/></w:tcBorders>"
                           "<w:vAlign w:val=\"bottom\"/></w:tcPr>"
                         : "<w:tc>");
          m.Put("<w:p><w:pPr><w:pStyle w:val=\"Compact\"/><w:jc w:val=\"left\"/></w:pPr>").Run(r.Between(1, 4));
          m.Put("</w:p></w:tc>");
        }
        m.Put("</w:tr>");
      }
      m.Put("</w:tbl>");
    } else if (kind < 29) {  // a figure
      m.Put("<w:p><w:pPr><w:pStyle w:val=\"CaptionedFigure\"/></w:pPr>");
      // Figures share the eight media parts, so one relationship may be used many times, while
      // each drawing still gets a new id, from 1 up.
      m.Picture("rIdImg" + std::to_string(r.Below(kMedia)), ++pictures).Put("</w:p>");
      m.Put("<w:p><w:pPr><w:pStyle w:val=\"ImageCaption\"/></w:pPr>").Run(r.Between(3, 8)).Put("</w:p>");
    } else {  // a paragraph of plain, emphasised, strong and code runs and links
      m.Put("<w:p><w:pPr><w:pStyle w:val=\"").Put(r.Percent(20) ? "FirstParagraph" : "BodyText").Put("\"/></w:pPr>");
      const int runs = r.Between(1, 6);
      for (int i = 0; i < runs; ++i) {
        // 0 to 7 make a link, 8 to 15 italics, 16 to 21 bold, 22 to 25 code, and the rest a plain
        // run.
        const std::uint32_t style = r.Below(100);
        if (style < 8) {
          const std::string id = "rIdLink" + std::to_string(links++);
          char target[64];
          // `links` has already moved on by one here, so rIdLink0 points at 1.html.
          std::snprintf(target, sizeof target, "https://example.net/doc/%d.html", links);
          m.Put("<w:hyperlink r:id=\"").Put(id).Put("\">").Run(r.Between(1, 4), "<w:rStyle w:val=\"Hyperlink\"/>");
          m.Put("</w:hyperlink>");
          extras.relationships += Relationship(id, "hyperlink", target, true);
        } else {
          m.Run(r.Between(2, 16), style < 16   ? "<w:i/><w:iCs/>"
                                  : style < 22 ? "<w:b/><w:bCs/>"
                                  : style < 26 ? "<w:rStyle w:val=\"VerbatimChar\"/>"
                                               : "");
        }
      }
      m.Put("</w:p>");
    }
  }
  return Assemble(m, extras, seed);
}

// ---- One large table.

ShapedDocx BigTable(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  DocxExtras extras;
  // One media part and one relationship serve all the pictures of this shape, whatever the size of
  // the table.
  extras.content_types = kPngDefault;
  extras.relationships = Relationship("rIdLogo", "image", "media/logo.png");
  extras.parts.push_back({u"word/media/logo.png", Png(static_cast<std::uint32_t>(seed))});
  constexpr int kColumns = 6;
  m.Put("<w:p>").Run(6).Put("</w:p><w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\""
                          " w:type=\"auto\"/><w:tblLook w:val=\"04A0\" w:firstRow=\"1\" w:lastRow=\"0\""
                          " w:firstColumn=\"1\" w:lastColumn=\"0\" w:noHBand=\"0\" w:noVBand=\"1\"/></w:tblPr>"
                          "<w:tblGrid>");
  // Six columns of 1504 make 9024, just within the 9026 that the A4 page leaves between its
  // margins.
  for (int c = 0; c < kColumns; ++c) m.Put("<w:gridCol w:w=\"1504\"/>");
  m.Put("</w:tblGrid>");
  // Assemble adds the final section; the table's end tag fits in the
  // margin that Full() keeps.
  int pictures = 0;
  // The size is tested before a row and not within it, so that every row is complete. The table
  // itself stays open until after the loop.
  for (int row = 0; !m.Full(); ++row) {
    m.Put("<w:tr><w:trPr>").Put(row == 0 ? "<w:tblHeader/>" : "<w:cantSplit/>").Put("</w:trPr>");
    const bool joined = row % 7 == 3;  // columns 2 and 3 in one cell
    for (int c = 0; c < kColumns; ++c) {
      // The joined cell is as wide as the two columns it covers, 2 x 1504 = 3008.
      m.Put("<w:tc><w:tcPr><w:tcW w:w=\"").Int(joined && c == 2 ? 3008 : 1504).Put("\" w:type=\"dxa\"/>");
      if (joined && c == 2) m.Val("gridSpan", 2);
      // The first column is merged downwards in groups of four rows: row 0 starts a merge, rows 1
      // to 3 continue it, and row 4 starts the next. The element without a value means a
      // continuation.
      if (c == 0) m.Put(row % 4 == 0 ? "<w:vMerge w:val=\"restart\"/>" : "<w:vMerge/>");
      m.Put("</w:tcPr><w:p>");
      if (c == 0 && row % 4 != 0) {
        // a continued merge holds an empty paragraph
      } else if (c == kColumns - 1 && row % 10 == 5) {
        // Reached in the last column of rows 5, 15, 25 and so on, in place of text.
        m.Picture("rIdLogo", ++pictures);
      } else {
        m.Run(r.Between(1, 5), c == 0 ? "<w:b/>" : "");
      }
      // The paragraph is closed for the empty cells too, as a table cell must hold at least one.
      m.Put("</w:p></w:tc>");
      // Steps over index 3, which the joined cell has covered. Such a row (3, 10, 17 ...) has five
      // cells for the six grid columns; a sixth would make it wider than the grid.
      if (joined && c == 2) ++c;
    }
    m.Put("</w:tr>");
  }
  m.Put("</w:tbl><w:p/>");
  return Assemble(m, extras, seed);
}

// ---- Hyperlinks: each with a relationship, or none matching.

ShapedDocx Links(std::size_t size, std::uint64_t seed, bool missing) {
  Markup m(size, seed);
  Random& r = m.Rng();
  DocxExtras extras;
  // Short paragraphs of one to four links: past 65,535 of them the story
  // keeps its text and drops the marks that no longer fit.
  int links = 0;
  while (!m.Full()) {
    m.Put("<w:p>").Run(r.Between(2, 8));
    const int count = r.Between(1, 4);
    // `links` moves on with each link but is not reset for a paragraph, so the ids and targets are
    // distinct throughout the document.
    for (int i = 0; i < count; ++i, ++links) {
      const std::string number = std::to_string(links);
      const std::string target = "https://example.org/catalogue/" + number + ".html";
      extras.relationships += Relationship("rIdL" + number, "hyperlink", target, true);
      // With `missing` the relationships are still written as rIdL0, rIdL1 and so on, but the
      // markup asks for rIdX0, rIdX1. The letters are of one length and no draw depends on the
      // flag, so for the same size and seed the two kinds of document differ in those letters
      // alone.
      m.Put("<w:hyperlink r:id=\"rId").Put(missing ? "X" : "L").Put(number).Put("\" w:history=\"1\">");
      m.Run(r.Between(1, 3), "<w:rStyle w:val=\"Hyperlink\"/>").Put("</w:hyperlink>").Run(r.Between(1, 4));
    }
    m.Put("</w:p>");
  }
  return Assemble(m, extras, seed);
}

// ---- Pictures, each its own part.

ShapedDocx Pictures(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  DocxExtras extras;
  extras.content_types = kPngDefault;
  int pictures = 0;
  while (!m.Full()) {
    m.Put("<w:p>").Run(r.Between(4, 30)).Put("</w:p>");
    // A paragraph without a picture goes straight back to the size test, so text and pictures mix
    // unevenly.
    if (r.Percent(60)) continue;
    const std::string number = std::to_string(++pictures);
    // The same number ties together the relationship's id, its target, the Override and the part's
    // name; the four have to change together.
    extras.relationships += Relationship("rIdP" + number, "image", "media/image" + number + ".png");
    // An Override for each picture, as some producers write them, every
    // third in other letter cases than the entry's name (part names match
    // whatever their case).
    extras.content_types += "<Override PartName=\"/word/media/" + std::string(pictures % 3 ? "image" : "IMAGE") +
                            number + (pictures % 3 ? ".png" : ".PNG") + "\" ContentType=\"image/png\"/>";
    std::u16string name = u"word/media/image";
    // Widening character by character is enough, because the number holds ASCII digits only.
    for (const char c : number) name += static_cast<char16_t>(c);
    // The multiplier is odd, so modulo 2^32 different numbers give different variants and no two
    // pictures have the same pixels. The seed plays no part in them.
    extras.parts.push_back({name + u".png", Png(static_cast<std::uint32_t>(pictures) * 2654435761u)});
    m.Put("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>").Picture("rIdP" + number, pictures).Put("</w:p>");
  }
  return Assemble(m, extras, seed);
}

// ---- Sections with headers and footers.

std::string Story(std::string_view root, std::string_view text, bool page_field) {
  // `root` is the element's local name, hdr or ftr, and is used for both its start and end tag.
  // Only the prefix w is declared, as nothing else occurs inside. `text` is not escaped.
  std::string s(kDeclaration);
  s.append("<w:").append(root).append(" xmlns:w=\"").append(kMainNamespace).append("\"><w:p><w:r><w:t>");
  s.append(text).append("</w:t></w:r>");
  // The run within the field is its stored result; a reader that lays out pages replaces the 1
  // with the real page number.
  if (page_field) s.append("<w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple>");
  return s.append("</w:p></w:").append(root).append(">");
}

ShapedDocx Sections(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  DocxExtras extras;
  int section = 0, parts = 0;
  while (!m.Full()) {
    const int paragraphs = r.Between(4, 24);
    // Writes one paragraph fewer than drawn, as the one with the section properties completes the
    // count: for 4, three here and one below.
    for (int i = 0; i + 1 < paragraphs; ++i) m.Put("<w:p>").Run(r.Between(4, 30)).Put("</w:p>");
    // The last paragraph of the section carries its properties; every
    // fourth section has texts of its own, the others inherit them.
    m.Put("<w:p><w:pPr><w:sectPr>");
    // The test sees the old value and the body the new one: sections 0, 4 and 8 pass, and their
    // texts read Chapter 1, Chapter 5 and Chapter 9.
    if (section++ % 4 == 0) {
      // Drawn once for the pair, so that header and footer are of the same type. References of
      // type "first" take effect only together with titlePg, which is written after them on the
      // same condition.
      const bool title = r.Percent(30);
      for (const std::string_view kind : {"header", "footer"}) {
        // Headers and footers share one counter: the first pair is header1.xml and footer2.xml,
        // the next header3.xml and footer4.xml.
        const std::string number = std::to_string(++parts);
        const std::string id = "rIdS" + number, file = std::string(kind) + number + ".xml";
        extras.relationships += Relationship(id, kind, file);
        extras.content_types += "<Override PartName=\"/word/" + file +
                                "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." +
                                std::string(kind) + "+xml\"/>";
        std::u16string name = u"word/";
        for (const char c : file) name += static_cast<char16_t>(c);
        const bool footer = kind == "footer";
        // The header and the footer differ in their root element, and the footer alone carries a
        // page number field.
        extras.parts.push_back({name, Story(footer ? "ftr" : "hdr", "Chapter " + std::to_string(section), footer)});
        m.Put("<w:").Put(kind).Put("Reference w:type=\"").Put(title ? "first" : "default").Put("\" r:id=\"").Put(id);
        m.Put("\"/>");
      }
      if (title) m.Put("<w:titlePg/>");
    }
    const bool landscape = r.Percent(15);
    // Landscape needs the width and height exchanged as well as the orientation; w:orient does not
    // turn the page by itself.
    m.Put(landscape ? "<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                    : "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>");
    m.Put("<w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\""
          " w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:pPr>")
        .Run(r.Between(4, 12))
        .Put("</w:p>");
  }
  return Assemble(m, extras, seed);
}

// ---- Cells of distinct formats.

ShapedDocx CellFormats(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  // Four columns of 2256 fill the same 9024 as the large table's six.
  constexpr int kRows = 10000, kCells = 4;
  while (!m.Full()) {
    m.Put("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid>");
    for (int c = 0; c < kCells; ++c) m.Put("<w:gridCol w:w=\"2256\"/>");
    m.Put("</w:tblGrid>");
    // Stops early once the size is reached, and the tags after the loop still close the table. If
    // all the rows fit and there is room left, the outer loop begins another table, whose fills
    // start again from 000000.
    for (int row = 0; row < kRows && !m.Full(); ++row) {
      m.Put("<w:tr>");
      for (int c = 0; c < kCells; ++c) {
        m.Put("<w:tc><w:tcPr><w:tcW w:w=\"2256\" w:type=\"dxa\"/><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"");
        // The fill is the cell's index within its table, so no two cells of one table look alike.
        // The last, 9999 x 4 + 3 = 39999, is 009C3F and fits the six digits of a colour.
        m.Hex(static_cast<std::uint32_t>(row * kCells + c), 6).Put("\"/></w:tcPr><w:p>").Run(r.Between(1, 3));
        m.Put("</w:p></w:tc>");
      }
      m.Put("</w:tr>");
    }
    // The empty paragraph keeps this table apart from the one that may follow.
    m.Put("</w:tbl><w:p/>");
  }
  return Assemble(m, {}, seed);
}

// ---- One run of text.

ShapedDocx LongText(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  // Plain ASCII words with nothing to escape, since they go straight into the open w:t.
  constexpr std::string_view kPlain[] = {"the",     "of",     "and",      "to",       "report", "budget",
                                         "quarter", "review", "analysis", "delivery", "2023",   "council"};
  // The run stays open while the loop fills it, with the size tested after each word. A word and
  // its space take 9 bytes at most and the closing tags 18, so the document passes the requested
  // size by no more than 26 bytes, unless the opening markup alone reaches it.
  m.Put("<w:p><w:r><w:t xml:space=\"preserve\">");
  while (!m.Full()) m.Put(kPlain[r.Below(std::size(kPlain))]).Put(" ");
  m.Put("</w:t></w:r></w:p>");
  return Assemble(m, {}, seed);
}

// ---- Whitespace.

ShapedDocx Blank(std::size_t size, std::uint64_t seed) {
  Markup m(size, seed);
  Random& r = m.Rng();
  // 4006 bytes after each paragraph. They lie between elements of the body, outside any w:t, and
  // so are not text of the document.
  const std::string gap = "\r\n" + std::string(4000, ' ') + "\r\n\t\t";
  while (!m.Full()) m.Put("<w:p>").Run(r.Between(2, 8)).Put("</w:p>").Put(gap);
  // The styles part: its usual content after as much whitespace as the
  // document holds.
  DocxExtras extras;
  extras.styles = std::string(kDeclaration) + "<w:styles xmlns:w=\"" + std::string(kMainNamespace) + "\">";
  // Must follow the loop, as it measures the finished body; the closing section is not yet
  // counted. The spaces go inside the w:styles root, ahead of its one style.
  extras.styles.append(m.Out().size(), ' ');
  extras.styles += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
                   "</w:style></w:styles>";
  return Assemble(m, extras, seed);
}

}  // namespace

// The table has static storage, so the span, and the pointer FindDocxShape() returns, stay valid
// as long as the program runs.
std::span<const DocxShapeInfo> DocxShapes() { return kShapes; }

// The name must match exactly, letter case included. An unknown or empty one gives a null pointer,
// which the caller has to check for.
const DocxShapeInfo* FindDocxShape(std::string_view name) {
  for (const DocxShapeInfo& info : kShapes) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

ShapedDocx GenerateShape(DocxShape shape, std::size_t document_bytes, std::uint64_t seed) {
  // Used by the first two cases only; the other builders take the size and seed directly.
  DocxOptions options;
  options.document_bytes = document_bytes;
  options.seed = seed;
  switch (shape) {
    case DocxShape::kGenerated:
    case DocxShape::kWordProcessor: {
      // Sets both switches at once: on for kWordProcessor, off for kGenerated. The two shapes
      // differ in nothing else.
      options.lists = options.fields = shape == DocxShape::kWordProcessor;
      ShapedDocx shaped;
      // GenerateDocx() is given the address of document_size to report the size, as Assemble() is
      // not involved here.
      shaped.package = GenerateDocx(options, &shaped.document_size);
      return shaped;
    }
    case DocxShape::kPandoc:
      return Pandoc(document_bytes, seed);
    case DocxShape::kBigTable:
      return BigTable(document_bytes, seed);
    case DocxShape::kLinks:
    case DocxShape::kMissingLinks:
      return Links(document_bytes, seed, shape == DocxShape::kMissingLinks);
    case DocxShape::kPictures:
      return Pictures(document_bytes, seed);
    case DocxShape::kSections:
      return Sections(document_bytes, seed);
    case DocxShape::kCellFormats:
      return CellFormats(document_bytes, seed);
    case DocxShape::kLongText:
      return LongText(document_bytes, seed);
    case DocxShape::kBlank:
      return Blank(document_bytes, seed);
  }
  // Reached for a value that has no case above; the result is then a default ShapedDocx.
  return {};
}

}  // namespace testsupport
