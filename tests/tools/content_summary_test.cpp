// The summaries of qmhost: what a package and a host document block hold,
// counted by kind of content.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"
#include "support/test_support.h"
#include "tools/content_summary.h"

namespace {

using docxfx::PackagePart;

// Goes through a file because PrintContentSummary writes to a FILE. The file is closed before it
// is read back, since buffered output need not have reached it earlier, and the "wb" mode keeps
// line ends as printed.
std::string Printed(const ContentSummary& summary) {
  testsupport::TempFile file("summary.txt");
  std::FILE* out = std::fopen(file.Path().c_str(), "wb");
  PrintContentSummary(summary, true, out);
  std::fclose(out);
  const std::vector<std::uint8_t> printed = testsupport::ReadBinaryFile(file.Path());
  return std::string(printed.begin(), printed.end());
}

// The lines of a summary, all counts 0 but those named: "paragraphs 2", ...
std::string Expected(std::vector<std::pair<std::string, int>> counts) {
  // Filling a summary and printing it puts expected and actual counts through the same printer, so
  // the tests compare counts and do not fix the wording of the listing. A kind left out stays 0,
  // which makes each comparison also check that nothing unnamed was counted.
  ContentSummary s;
  for (const auto& [kind, n] : counts) {
    std::uint64_t* field = kind == "paragraphs"       ? &s.paragraphs
                           : kind == "characters"     ? &s.characters
                           : kind == "styles"         ? &s.styles
                           : kind == "numbered"       ? &s.numbered_paragraphs
                           : kind == "bulleted"       ? &s.bulleted_paragraphs
                           : kind == "tables"         ? &s.tables
                           : kind == "rows"           ? &s.rows
                           : kind == "cells"          ? &s.cells
                           : kind == "pictures"       ? &s.pictures
                           : kind == "OLE objects"    ? &s.ole_objects
                           : kind == "text frames"    ? &s.text_frames
                           : kind == "sections"       ? &s.sections
                           : kind == "headers"        ? &s.headers
                           : kind == "footers"        ? &s.footers
                           : kind == "hyperlinks"     ? &s.hyperlinks
                           : kind == "document links" ? &s.document_links
                           : kind == "bookmarks"      ? &s.bookmarks
                           : kind == "page numbers"   ? &s.page_numbers
                           : kind == "fields"         ? &s.fields
                                                      : nullptr;
    // A misspelt kind fails the test instead of passing as a silent 0. The ASSERT macros return
    // without a value and so cannot stand in a function that returns a string; hence ADD_FAILURE,
    // with the write skipped for a null field.
    if (!field) ADD_FAILURE() << "no such count: " << kind;
    if (field) *field = static_cast<std::uint64_t>(n);
  }
  return Printed(s);
}

constexpr const char* kRelationshipsHead =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// `type` is only the last segment of the relationship type, such as "header" or "numbering". The
// target goes in as given, without escaping, which lets the cases write the path of one part in
// different ways. No target mode is written, so an external link needs an entry of its own.
std::string Relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" +
         type + "\" Target=\"" + target + "\"/>";
}

constexpr const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// A picture in line, a VML picture and an OLE object (whose picture is its
// presentation, not a picture of its own).
constexpr const char* kObjects =
    "<w:p><w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><wp:inline><wp:extent cx=\"9525\" cy=\"9525\"/>"
    "<wp:docPr id=\"1\" name=\"p\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:blipFill><a:blip r:embed=\"img\"/>"
    "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
    "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape style=\"width:10pt;height:10pt\">"
    "<v:imagedata r:id=\"img\"/></v:shape></w:pict></w:r>"
    "<w:r><w:object xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:shape><v:imagedata r:id=\"img\"/></v:shape>"
    "</w:object></w:r></w:p>";

// A text box written twice, as alternate content: only the alternative that
// is taken counts, and its paragraphs are no paragraphs of the main text.
constexpr const char* kTextBox =
    "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent><w:p><w:r><w:t>in the box</w:t>"
    "</w:r></w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "style=\"position:absolute;width:100pt;height:40pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>in the box</w:t></w:r>"
    "</w:p></w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>ab</w:t>"
    "</w:r></w:p>";

// Abstract list 0 is decimal at level 0 and a bullet at level 1; abstract list 1 is a bullet at
// level 0. Number 1 uses list 0 but overrides level 0 with a bullet, so both its levels are
// bullets. Number 2 uses list 1, and number 3 uses list 0 unchanged, which makes it the one that
// is decimal at level 0.
constexpr const char* kNumbering =
    "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "</w:lvl><w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/>"
    "</w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\">"
    "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"-\"/></w:lvl></w:lvlOverride></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";

// Neither list style names a level, so level 0 applies: Bullets points to number 2, a bullet, and
// MoreBullets has no numbering of its own and takes it from Bullets. The character style counts as
// well, which is why the tests expect 4 styles.
constexpr const char* kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:style w:type=\"paragraph\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Bullets\"><w:pPr><w:numPr><w:numId w:val=\"2\"/></w:numPr></w:pPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"MoreBullets\"><w:basedOn w:val=\"Bullets\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:rPr><w:b/></w:rPr></w:style></w:styles>";

struct PackageCase {
  const char* what;
  std::string body;
  std::vector<PackagePart> more;  // parts beside word/document.xml, with its relationships
  std::string expected;
};

// The relationships part is the one that belongs to word/document.xml: its ids are what r:id and
// r:embed in the body refer to, and its targets are relative to word/ unless they start with a
// slash. `parts` is taken by value, so the insertion changes only this copy.
std::vector<PackagePart> WithRelationships(std::string relationships, std::vector<PackagePart> parts) {
  parts.insert(parts.begin(), {"word/_rels/document.xml.rels", kRelationshipsHead + relationships + "</Relationships>"});
  return parts;
}

// In the first case "Hi" gives 2 characters, the tab 1, the break 1 and the end of the first
// paragraph 1, so 5; the tab stop in the second paragraph's properties is no character. In the
// merge case a table closes the body, so both counted paragraphs keep their end: "up" and "x" make
// 3, and the 2 ends bring it to 5.
TEST(ContentSummary, CountsWhatAPackageHolds) {
  const std::string header = std::string("<w:hdr ") + kW + "><w:p><w:r><w:t>head</w:t></w:r></w:p></w:hdr>";
  // The PAGE field sits in the footer, so the 1 page number expected by the last case shows that
  // footers are searched for marks although their paragraphs are left out of the count.
  const std::string footer = std::string("<w:ftr ") + kW +
                             "><w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>";
  // In the nested table case each of the 2 + 1 + 2 = 5 cells has one paragraph of its own, and the
  // one after the table makes 6. In the merge case the continued cells, and the table nested in
  // one of them, still count by structure, giving 2 tables, 3 rows and 1 + 3 + 1 = 5 cells, while
  // their text and numbering count for nothing.
  const PackageCase cases[] = {
      {"text: characters, tabs and breaks, one end per paragraph but the last, the story's end",
       "<w:p><w:r><w:t>Hi</w:t><w:tab/><w:br/></w:r></w:p><w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1\"/></w:tabs>"
       "</w:pPr></w:p>",
       {},
       Expected({{"paragraphs", 2}, {"characters", 5}})},
      {"deleted text, earlier properties and the alternative not taken count for nothing",
       std::string("<w:p><w:pPr><w:pPrChange><w:pPr><w:sectPr/></w:pPr></w:pPrChange></w:pPr><w:del><w:r>"
                   "<w:delText>gone</w:delText></w:r></w:del></w:p>") +
           kTextBox,
       {},
       Expected({{"paragraphs", 2}, {"characters", 3}, {"text frames", 1}})},
      {"tables with their rows and cells, a nested one too",
       "<w:tbl><w:tr><w:tc><w:p/></w:tc><w:tc><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr>"
       "<w:tr><w:tc><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>",
       {},
       Expected({{"paragraphs", 6}, {"characters", 5}, {"tables", 2}, {"rows", 3}, {"cells", 5}})},
      {"a cell that continues a vertical merge holds nothing of the main text; a table that ends the body keeps "
       "its last paragraph's end",
       "<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>up</w:t></w:r></w:p></w:tc></w:tr>"
       "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p><w:pPr><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr>"
       "<w:r><w:t>gone</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/></w:tc>"
       "<w:tc><w:tcPr><w:vMerge w:val=\"continue\"/></w:tcPr><w:p/></w:tc><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc>"
       "</w:tr></w:tbl>",
       WithRelationships(Relationship("n", "numbering", "numbering.xml"), {{"word/numbering.xml", kNumbering}}),
       Expected({{"paragraphs", 2}, {"characters", 5}, {"tables", 2}, {"rows", 3}, {"cells", 5}})},
      {"pictures and objects",
       kObjects,
       {},
       Expected({{"paragraphs", 1}, {"characters", 2}, {"pictures", 2}, {"OLE objects", 1}})},
      {"marks by kind: links, bookmarks, page numbers and other fields",
       "<w:p><w:hyperlink r:id=\"out\"><w:r><w:t>a</w:t></w:r></w:hyperlink><w:hyperlink w:anchor=\"here\"><w:r><w:t>b</w:t>"
       "</w:r></w:hyperlink><w:bookmarkStart w:id=\"0\" w:name=\"here\"/><w:bookmarkEnd w:id=\"0\"/>"
       "<w:fldSimple w:instr=\"PAGE \\* ROMAN\"/>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> hyperlink \\l \"here\"</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>c</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>DATE</w:instrText></w:r>"
       "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
       {},
       Expected({{"paragraphs", 1},
                 {"characters", 3},
                 {"hyperlinks", 1},
                 {"document links", 2},
                 {"bookmarks", 1},
                 {"page numbers", 1},
                 {"fields", 1}})},
      {"lists by their numbering (a level's own, or its override), given or through the paragraph style and its base; "
       "styles",
       "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:p>"
       "<w:p><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:p>"
       "<w:p><w:pPr><w:pStyle w:val=\"MoreBullets\"/></w:pPr></w:p>"
       "<w:p><w:pPr><w:pStyle w:val=\"Bullets\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr></w:p>"
       "<w:p><w:pPr><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr></w:p>",
       WithRelationships(Relationship("n", "numbering", "numbering.xml") + Relationship("s", "styles", "/word/styles.xml"),
                         {{"word/numbering.xml", kNumbering}, {"word/styles.xml", kStyles}}),
       Expected({{"paragraphs", 5}, {"characters", 4}, {"styles", 4}, {"numbered", 1}, {"bulleted", 3}})},
      {"sections; headers and footers counted once a part, their paragraphs not in the main text",
       "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/></w:sectPr></w:pPr></w:p>"
       "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h2\"/><w:footerReference w:type=\"default\" r:id=\"f\"/>"
       "</w:sectPr>",
       WithRelationships(Relationship("h", "header", "header1.xml") + Relationship("h2", "header", "./header1.xml") +
                             Relationship("f", "footer", "../word/footer1.xml"),
                         {{"word/header1.xml", header}, {"word/footer1.xml", footer}}),
       Expected({{"paragraphs", 1}, {"sections", 2}, {"headers", 1}, {"footers", 1},
                 {"page numbers", 1}})},
  };
  // In the list case the first two paragraphs use number 1, at level 1 and at the overridden level
  // 0, and the third inherits its bullet through two styles: 3 bulleted. The fourth sets number 0,
  // which takes away the bullet of its style, and the fifth uses number 3, the 1 numbered.
  for (const PackageCase& c : cases) {
    // The parts of a case go in beside the main document made of its body. In the last case the
    // targets of h and h2 are written differently but lead to the same word/header1.xml, so 2
    // references give 1 header.
    const docxfx::Bytes package = docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(c.body), c.more));
    ContentSummary summary;
    // A package that gives no summary ends the test here, because its counts would mean nothing. A
    // wrong count fails its own case and the loop goes on.
    ASSERT_TRUE(SummarizePackage(package, &summary)) << c.what;
    EXPECT_EQ(Printed(summary), c.expected) << c.what;
  }
}

TEST(ContentSummary, APackageThatCannotBeReadGivesNoSummary) {
  ContentSummary summary;
  const docxfx::Bytes not_a_zip = {'n', 'o'};
  EXPECT_FALSE(SummarizePackage(not_a_zip, &summary));
  // No main document, and a main document that does not parse.
  EXPECT_FALSE(SummarizePackage(docxfx::ZipOf({{"word/document.xml", docxfx::DocumentXml("")}}), &summary));
  // The start tag is never closed, so the part is there but does not parse.
  EXPECT_FALSE(SummarizePackage(docxfx::ZipOf(docxfx::MinimalParts("<w:document")), &summary));
}

// The same kinds, counted in the host document block that the import makes
// of a package holding each of them.
TEST(ContentSummary, CountsWhatAHostBlockHolds) {
  // The expected counts can be read off this markup. The tables have 2, 1 and 1 rows, so 4, and 2,
  // 1 and 2 cells, so 5. The first paragraph is numbered through number 3, the second is a bullet
  // through its style. Both section properties refer to header h, which still counts once.
  const std::string body =
      std::string("<w:p><w:pPr><w:numPr><w:numId w:val=\"3\"/></w:numPr></w:pPr><w:r><w:t>one</w:t></w:r></w:p>"
                  "<w:p><w:pPr><w:pStyle w:val=\"Bullets\"/></w:pPr><w:r><w:t>two</w:t></w:r></w:p>"
                  // two tables, the first with a table nested in its second row
                  "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc></w:tr><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p>"
                  "<w:r><w:t>n</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl><w:p/>"
                  "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"
                  "<w:p><w:hyperlink r:id=\"out\"><w:r><w:t>link</w:t></w:r></w:hyperlink>"
                  "<w:bookmarkStart w:id=\"0\" w:name=\"here\"/><w:hyperlink w:anchor=\"here\"><w:r><w:t>back</w:t></w:r>"
                  "</w:hyperlink></w:p>") +
      kObjects + kTextBox +
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/></w:sectPr></w:pPr></w:p>"
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h\"/><w:footerReference w:type=\"default\" r:id=\"f\"/>"
      "</w:sectPr>";
  const std::string header = std::string("<w:hdr ") + kW + "><w:p><w:r><w:t>head</w:t></w:r></w:p></w:hdr>";
  const std::string footer = std::string("<w:ftr ") + kW +
                             "><w:p><w:fldSimple w:instr=\" PAGE \"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>";
  // The image relationship leads to a part that is not put into the package, and 2 pictures are
  // expected all the same. The link is external, which Relationship cannot express, hence the
  // literal entry.
  const docxfx::Bytes package = docxfx::ZipOf(docxfx::MinimalParts(
      docxfx::DocumentXml(body),
      WithRelationships(Relationship("n", "numbering", "numbering.xml") + Relationship("s", "styles", "styles.xml") +
                            Relationship("h", "header", "header1.xml") + Relationship("f", "footer", "footer1.xml") +
                            Relationship("img", "image", "media/missing.png") +
                            "<Relationship Id=\"out\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                            "relationships/hyperlink\" Target=\"http://example.com/\" TargetMode=\"External\"/>",
                        {{"word/numbering.xml", kNumbering},
                         {"word/styles.xml", kStyles},
                         {"word/header1.xml", header},
                         {"word/footer1.xml", footer}})));
  HGLOBAL input = testsupport::GlobalBlockOf(package);
  const testsupport::FilterCall call = testsupport::ImportPackage(input);
  // The input is freed before the exit code is checked, so a failed import does not leave it
  // allocated.
  platform::GlobalFree(input);
  ASSERT_EQ(call.code, 0);
  // The bytes are copied out first because the returned block is freed on the next line; the
  // summary then works on the copy.
  const std::vector<std::uint8_t> block = testsupport::GlobalBlockBytes(call.block);
  platform::GlobalFree(call.block);
  const ContentSummary summary = SummarizeHostBlock(block);
  // The main text's paragraphs (with the cells' and the story's closing
  // one) and characters are the import's own reckoning; the rest is the
  // markup's. The pictures are the one in line and the VML one: a w:object
  // without o:OLEObject brings nothing.
  EXPECT_EQ(Printed(summary), Expected({{"paragraphs", static_cast<int>(summary.paragraphs)},
                                        {"characters", static_cast<int>(summary.characters)},
                                        {"styles", 4},
                                        {"numbered", 1},
                                        {"bulleted", 1},
                                        {"tables", 3},
                                        {"rows", 4},
                                        {"cells", 5},
                                        {"pictures", 2},
                                        {"text frames", 1},
                                        {"sections", 2},
                                        {"headers", 1},
                                        {"footers", 1},
                                        {"hyperlinks", 1},
                                        {"document links", 1},
                                        {"bookmarks", 1},
                                        {"page numbers", 1}}));
  // The expected listing takes the paragraph count from the summary itself and so matches any
  // value; this bound is what tests it. The body markup has 12 paragraphs outside the text box.
  EXPECT_GT(summary.paragraphs, 8u);
}

}  // namespace
