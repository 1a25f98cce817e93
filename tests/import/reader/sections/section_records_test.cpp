// The records that the structure pass of the main document leaves for the
// later readers: the header and footer references, page numbering, title
// page and break type of every section, whether the paragraph that ends a
// section carries text, and the shape of every table.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"
#include "support/docx_packages.h"

namespace {

// Ends in a slash so that a short type can be appended: "header" gives the full type URI of a
// header relationship.
constexpr std::string_view kTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The arguments go into the XML unescaped, so they must hold no quotes, ampersands or angle
// brackets. An empty mode writes no TargetMode attribute, which the packaging standard reads as an
// internal target.
std::string Relationship(std::string_view id, std::string_view type, std::string_view target,
                         std::string_view mode = "") {
  std::string xml = "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(kTypes) +
                    std::string(type) + "\" Target=\"" + std::string(target) + "\"";
  if (!mode.empty()) xml += " TargetMode=\"" + std::string(mode) + "\"";
  return xml + "/>";
}

// A package whose main document holds `body` and has header and footer
// relationships, some of them unusable.
docxfx::Bytes SectionPackage(std::string_view body) {
  // h2 has a dot segment, so its target must be normalised against /word/ before it can equal
  // /word/header2.xml. "outside" is external and "blank" has an empty target. The id "missing",
  // which a test refers to, is left out on purpose.
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      Relationship("h1", "header", "header1.xml") + Relationship("h2", "header", "parts/../header2.xml") +
      Relationship("f1", "footer", "footer1.xml") +
      Relationship("outside", "header", "http://example.com/h.xml", "External") +
      Relationship("blank", "header", "") + "</Relationships>";
  return docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body),
                                            {{"word/_rels/document.xml.rels", relationships}}));
}

}  // namespace

// Runs the structure pass over a package's main document.
class CFImportTestAccess {
 public:
  explicit CFImportTestAccess(std::string_view body)
      : bytes_(SectionPackage(body)), import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    // Set by hand before anything is read. The mask is derived from the same number as the
    // version, so change both together.
    import_.host_version_ = 1800;
    import_.feature_mask_ = CFImport::FeatureMaskForVersion(1800);
    import_.OpenPackage(bytes_.data(), bytes_.size());
    // These steps work inwards from the package: content types, package relationships, the
    // standard parts they lead to, then the main document. Only the structure pass runs, so the
    // tests see its records before any other pass of the main document.
    import_.ReadContentTypes();
    import_.ReadPackageRelationships();
    import_.ResolveStandardParts();
    import_.ReadMainDocument(CFImport::kStructurePass);
  }

  // A reference into import_, valid only while this object lives. Tests therefore keep the object
  // in a local, or use the result within the same expression.
  const std::vector<SECTION_RECORD>& Sections() const { return import_.sections_; }
  const std::vector<TABLE_SHAPE>& Tables() const { return import_.table_shapes_; }

 private:
  // Declared before import_ so that the buffer is filled before the constructor passes its address
  // on, and is destroyed only after the importer.
  docxfx::Bytes bytes_;
  CFImport import_;
};

namespace {

// A paragraph that ends a section with `properties` (children of w:sectPr).
std::string Break(std::string_view runs, std::string_view properties) {
  // A w:sectPr inside w:pPr makes this paragraph the last one of its section. What follows belongs
  // to the next section, whose properties come from a later w:sectPr.
  return "<w:p><w:pPr><w:sectPr>" + std::string(properties) + "</w:sectPr></w:pPr>" + std::string(runs) + "</w:p>";
}

// An empty type leaves the w:type attribute out altogether instead of writing an empty one, so a
// case can cover a reference without a type.
std::string Reference(std::string_view kind, std::string_view type, std::string_view id) {
  std::string xml = "<w:" + std::string(kind) + "Reference";
  if (!type.empty()) xml += " w:type=\"" + std::string(type) + "\"";
  return xml + " r:id=\"" + std::string(id) + "\"/>";
}

TEST(SectionRecords, HeaderAndFooterReferencesAreResolvedAndInherited) {
  // The first section fills the slots. Its first-page footer names h1, which is a header
  // relationship, so the kind of the reference and the type of the relationship must agree. Both
  // footer references of the second section name f1, the footer it already inherits, so they must
  // not show up in the first-page slot either.
  const std::string body =
      Break("", Reference("header", "default", "h1") + Reference("header", "first", "h2") +
                    Reference("footer", "default", "f1") + Reference("header", "even", "h1") +
                    Reference("footer", "first", "h1") + Reference("footer", "even", "outside")) +
      // Unusable references leave the inherited names.
      Break("", Reference("header", "default", "outside") + Reference("header", "first", "blank") +
                    Reference("header", "first", "missing") + Reference("footer", "", "f1") +
                    Reference("footer", "odd", "f1")) +
      "<w:p/><w:sectPr>" + Reference("header", "default", "h2") + "</w:sectPr>";
  const CFImportTestAccess access(body);
  const std::vector<SECTION_RECORD>& sections = access.Sections();
  ASSERT_EQ(sections.size(), 3u);
  // The first two sections are expected to be equal, because the second one has no reference that
  // changes a slot.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sections[i].story_parts[SLOT_DEFAULT_HEADER], u"/word/header1.xml");
    EXPECT_EQ(sections[i].story_parts[SLOT_FIRST_HEADER], u"/word/header2.xml");
    EXPECT_EQ(sections[i].story_parts[SLOT_DEFAULT_FOOTER], u"/word/footer1.xml");
    EXPECT_EQ(sections[i].story_parts[SLOT_FIRST_FOOTER], u"");
    // Even-page headers and footers are not imported.
    EXPECT_EQ(sections[i].story_parts[SLOT_EVEN_HEADER], u"");
    EXPECT_EQ(sections[i].story_parts[SLOT_EVEN_FOOTER], u"");
  }
  // Slots are inherited one by one: replacing the default header keeps the default footer, which
  // comes from the first section by way of the second.
  EXPECT_EQ(sections[2].story_parts[SLOT_DEFAULT_HEADER], u"/word/header2.xml");
  EXPECT_EQ(sections[2].story_parts[SLOT_DEFAULT_FOOTER], u"/word/footer1.xml");
}

TEST(SectionRecords, PageNumberingTitlePageAndBreakType) {
  struct Case {
    std::string properties;
    int format;
    int start;
    std::uint32_t flags;  // of the start, title-page and separator flags
    int type;
  };
  // A start value counts as given whenever the attribute is present, even when unreadable: "x"
  // gives 0 with the start flag, and 99999999999 saturates at 2147483647. Without the attribute
  // the start is 1 and the flag is clear. The formats numberInDash, bullet and none all fall back
  // to decimal, and the unknown break type "sideways" to next page.
  const std::vector<Case> cases = {
      {"", PAGE_NUMBER_DECIMAL, 1, 0, SECTION_NEXT_PAGE},
      {"<w:pgNumType w:fmt=\"upperRoman\" w:start=\"4\"/>", PAGE_NUMBER_UPPER_ROMAN, 4, kSectionPageNumberStart,
       SECTION_NEXT_PAGE},
      {"<w:pgNumType w:fmt=\"lowerLetter\"/><w:titlePg/><w:type w:val=\"continuous\"/>",
       PAGE_NUMBER_LOWER_LETTER, 1, kSectionTitlePage, SECTION_CONTINUOUS},
      {"<w:pgNumType w:fmt=\"numberInDash\" w:start=\"99999999999\"/><w:titlePg w:val=\"0\"/>"
       "<w:type w:val=\"oddPage\"/>",
       PAGE_NUMBER_DECIMAL, 2147483647, kSectionPageNumberStart, SECTION_ODD_PAGE},
      {"<w:pgNumType w:fmt=\"bullet\" w:start=\"x\"/><w:type w:val=\"sideways\"/><w:cols w:sep=\"on\"/>",
       PAGE_NUMBER_DECIMAL, 0, kSectionPageNumberStart | kSectionSeparator, SECTION_NEXT_PAGE},
      {"<w:pgNumType w:fmt=\"none\"/><w:titlePg w:val=\"true\"/><w:type w:val=\"evenPage\"/>",
       PAGE_NUMBER_DECIMAL, 1, kSectionTitlePage, SECTION_EVEN_PAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.properties);
    const CFImportTestAccess access("<w:p/><w:sectPr>" + c.properties + "</w:sectPr>");
    ASSERT_EQ(access.Sections().size(), 1u);
    const SECTION_RECORD& section = access.Sections()[0];
    EXPECT_EQ(section.page_number_format, c.format);
    EXPECT_EQ(section.page_number_start, c.start);
    // The mask keeps the comparison to the three flags that the cases describe; other bits may be
    // set without failing the test.
    EXPECT_EQ(section.flags & (kSectionPageNumberStart | kSectionTitlePage | kSectionSeparator), c.flags);
    EXPECT_EQ(section.type, c.type);
  }
}

TEST(SectionRecords, TheBreakParagraphCarriesTextOnlyWithCharactersOrCodes) {
  // Tabs, carriage returns and soft hyphens count as codes. A bookmark, a run with nothing but
  // formatting and an empty w:t do not.
  const std::pair<std::string, bool> cases[] = {
      {"<w:bookmarkStart w:id=\"1\" w:name=\"b\"/><w:r><w:rPr><w:b/></w:rPr></w:r>", false},
      {"<w:r><w:t></w:t></w:r>", false},
      {"<w:r><w:tab/></w:r>", true},
      {"<w:r><w:cr/></w:r>", true},
      {"<w:r><w:softHyphen/></w:r>", true},
      {"<w:r><w:t>x</w:t></w:r>", true},
      // Text in the wrappers that the content pass reads through counts;
      // deleted text does not.
      {"<w:ins w:id=\"1\"><w:r><w:t>x</w:t></w:r></w:ins>", true},
      {"<w:moveTo w:id=\"1\"><w:r><w:t>x</w:t></w:r></w:moveTo>", true},
      {"<w:hyperlink w:anchor=\"a\"><w:r><w:t>x</w:t></w:r></w:hyperlink>", true},
      {"<w:smartTag><w:smartTagPr/><w:r><w:t>x</w:t></w:r></w:smartTag>", true},
      {"<w:sdt><w:sdtPr/><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent></w:sdt>", true},
      {"<w:customXml><w:customXmlPr/><w:fldSimple w:instr=\"DATE\"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:customXml>",
       true},
      {"<w:del w:id=\"1\"><w:r><w:delText>x</w:delText></w:r></w:del><w:hyperlink><w:r/></w:hyperlink>", false},
  };
  for (const auto& [runs, text] : cases) {
    SCOPED_TRACE(runs);
    // The paragraph after the break is not looked at.
    const CFImportTestAccess access(Break(runs, "") + "<w:p><w:r><w:t>after</w:t></w:r></w:p><w:sectPr/>");
    ASSERT_EQ(access.Sections().size(), 2u);
    EXPECT_EQ((access.Sections()[0].flags & kSectionBreakHasText) != 0, text);
    // This section is closed by the body's own w:sectPr and not by a paragraph, so the flag stays
    // clear although its paragraph has text.
    EXPECT_EQ(access.Sections()[1].flags & kSectionBreakHasText, 0u);
  }
}

TEST(SectionRecords, LastParagraphOfEachSection) {
  // Element numbers from 1: w:document 1, w:body 2, then the paragraphs'.
  const CFImportTestAccess access("<w:p/>" + Break("", "") + "<w:p/><w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr/>");
  ASSERT_EQ(access.Sections().size(), 2u);
  // The empty paragraph is element 3 and the break paragraph 4. The w:pPr and w:sectPr inside it
  // take 5 and 6, so the next two paragraphs are 7 and 8.
  EXPECT_EQ(access.Sections()[0].last_paragraph, 4);
  EXPECT_EQ(access.Sections()[1].last_paragraph, 8);
  EXPECT_EQ(CFImportTestAccess("").Sections().size(), 1u);  // the default section
}

// `content` should end with a paragraph, since the last paragraph of each cell is what the table's
// record keeps.
std::string Cells(int count, std::string_view content = "<w:p/>") {
  std::string xml;
  for (int i = 0; i < count; ++i) xml += "<w:tc><w:tcPr/>" + std::string(content) + "</w:tc>";
  return xml;
}

TEST(TableShapes, RowRunsCellsAndNesting) {
  // Rows of 3, 3 and 2 cells (one row inside w:sdt, one cell inside
  // w:customXml); the second cell of the first row holds a nested table.
  const std::string nested = "<w:tbl><w:tr>" + Cells(1) + "</w:tr></w:tbl><w:p/>";
  const std::string body =
      "<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:trPr/>" + Cells(1) + Cells(1, nested) + Cells(1) + "</w:tr>" +
      "<w:sdt><w:sdtContent><w:tr>" + Cells(2) + "<w:customXml><w:customXmlPr/>" + Cells(1) +
      "</w:customXml></w:tr></w:sdtContent></w:sdt><w:tr>" + Cells(2) + "</w:tr></w:tbl><w:tbl><w:tr>" + Cells(1) +
      "</w:tr></w:tbl><w:sectPr/>";
  const CFImportTestAccess access(body);
  const std::vector<TABLE_SHAPE>& tables = access.Tables();
  ASSERT_EQ(tables.size(), 3u);
  const TABLE_SHAPE& outer = tables[0];
  // The same element count as for paragraphs: w:document 1, w:body 2, this table 3. An enclosing
  // sequence of 0 means that no table surrounds it.
  EXPECT_EQ(outer.sequence, 3);
  EXPECT_EQ(outer.enclosing_sequence, 0);
  EXPECT_EQ(outer.row_count, 3);
  // Neighbouring rows with equal cell counts share one run. Rows are numbered from 1 and the last
  // row is inclusive, so 3, 3 and 2 cells give rows 1 to 2 and row 3. The w:sdt around the second
  // row does not split the run.
  ASSERT_EQ(outer.row_runs.size(), 2u);
  EXPECT_EQ(outer.row_runs[0].first_row, 1);
  EXPECT_EQ(outer.row_runs[0].last_row, 2);
  EXPECT_EQ(outer.row_runs[0].cell_count, 3);
  EXPECT_EQ(outer.row_runs[1].first_row, 3);
  EXPECT_EQ(outer.row_runs[1].last_row, 3);
  EXPECT_EQ(outer.row_runs[1].cell_count, 2);
  // One entry for each cell of the table's own rows, 3 + 3 + 2. The nested table's cell is kept in
  // its own record.
  ASSERT_EQ(outer.cell_last_paragraphs.size(), 8u);
  // The nested table's record follows its enclosing one's, and the cell that
  // holds it ends with the paragraph after it.
  const TABLE_SHAPE& inner = tables[1];
  EXPECT_EQ(inner.enclosing_sequence, outer.sequence);
  ASSERT_EQ(inner.cell_last_paragraphs.size(), 1u);
  // In document order come the first outer cell's paragraph, the nested cell's paragraph, then the
  // one that closes the second outer cell. Comparing the order avoids fixed element numbers.
  EXPECT_LT(inner.cell_last_paragraphs[0], outer.cell_last_paragraphs[1]);
  EXPECT_LT(outer.cell_last_paragraphs[0], inner.cell_last_paragraphs[0]);
  for (std::size_t i = 1; i < outer.cell_last_paragraphs.size(); ++i)
    EXPECT_LT(outer.cell_last_paragraphs[i - 1], outer.cell_last_paragraphs[i]) << i;
  // A later top-level table is enclosed by none.
  EXPECT_EQ(tables[2].enclosing_sequence, 0);
  EXPECT_EQ(tables[2].row_runs.size(), 1u);
}

}  // namespace
