// Packages that are odd but valid import with their text; packages whose
// zip entries are broken fail as packages (1), and unreadable entries as
// failed reads (4).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/host_block.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "import_run.h"
#include "support/docx_packages.h"
#include "table_markup.h"

namespace {

using docxfx::Bytes;
using docxfx::PackagePart;

constexpr std::string_view kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

std::string P(std::string_view text) { return "<w:p><w:r><w:t>" + std::string(text) + "</w:t></w:r></w:p>"; }

std::u16string StoryText(const PAGE_FORMAT& page, PageStory story) {
  if (page.stories[story].empty()) return u"-";
  CFHostBlock block;
  block.Attach(page.stories[story].data(), page.stories[story].size());
  return std::u16string(block.Text());
}

// Part names are compared without regard to the case of ASCII letters:
// relationship targets, Override part names and Default extensions find
// entries whose names differ from them in case.
TEST(OddPackage, PartNamesIgnoreTheCaseOfAsciiLetters) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, 'p');
  const std::string body =
      "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:drawing"
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<wp:inline><wp:extent cx=\"635\" cy=\"635\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:blipFill>"
      "<a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
      "</w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"hdr\"/></w:sectPr>";
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"RELS\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"PNG\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/WORD/DOCUMENT.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  const std::string package_relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipTypes) +
      "officeDocument\" Target=\"word/document.xml\"/></Relationships>";
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"img\" Type=\"" + std::string(kRelationshipTypes) + "image\" Target=\"media/image1.png\"/>"
      "<Relationship Id=\"hdr\" Type=\"" + std::string(kRelationshipTypes) + "header\" Target=\"header1.xml\"/>"
      "</Relationships>";
  const std::string header =
      "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + P("Head") + "</w:hdr>";
  const auto document = importfx::ImportDocument(docxfx::ZipOf({
      {"[Content_Types].xml", types},
      {"_RELS/.rels", package_relationships},
      {"Word/Document.XML", docxfx::DocumentXml(body)},
      {"word/_rels/DOCUMENT.xml.Rels", relationships},
      {"Word/Header1.xml", header},
      {"word/Media/Image1.PNG", png},
  }));
  ASSERT_EQ(document->blocks.size(), 1u);
  const CFHostBlock& block = document->blocks[0];
  EXPECT_EQ(block.Text(), u"A\x1\n");
  ASSERT_EQ(block.Count(kObjectTable), 1u);
  for (const auto object : block.Objects()) {
    // The picture's bytes, not the "cannot be found" link: 20-byte prefix,
    // 24-byte sub-header, gap word, the bytes.
    ASSERT_EQ(object.RecordSize(), 20u + 26u + png.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(object.RecordBytes()) + 20 + 26, png.size()), png);
  }
  ASSERT_EQ(document->pages.size(), 1u);
  EXPECT_EQ(StoryText(document->pages[0], kDefaultHeader), u"Head");
}

// The offset in `zip` of the local (`central` false) or central header of
// the entry `name`.
std::size_t HeaderOf(const Bytes& zip, std::string_view name, bool central) {
  const auto at = [&](std::size_t from) {
    return static_cast<std::size_t>(std::search(zip.begin() + static_cast<std::ptrdiff_t>(from), zip.end(),
                                                name.begin(), name.end()) -
                                    zip.begin());
  };
  const std::size_t local_name = at(0);
  if (!central) return local_name - zip::kLocalHeaderSize;
  return at(local_name + name.size()) - zip::kCentralHeaderSize;
}

TEST(OddPackage, BrokenOrUnreadableEntriesOfTheMainPartGiveThePackagesCode) {
  const std::vector<PackagePart> parts = docxfx::MinimalParts(docxfx::DocumentXml(P("text")));
  const std::string main = parts[2].name;
  struct Case {
    const char* what;
    std::function<Bytes()> package;
    int code;
  };
  const auto damaged = [&](std::function<void(Bytes&)> damage) {
    return [&parts, damage] {
      Bytes zip = docxfx::ZipOf(parts);
      damage(zip);
      return zip;
    };
  };
  const Case cases[] = {
      {"sound", [&] { return docxfx::ZipOf(parts); }, 0},
      {"missing", [&] { return docxfx::ZipOf({parts[0], parts[1]}); }, 1},
      {"stored under an absolute name",
       [&] { return docxfx::ZipOf({parts[0], parts[1], {"/" + main, parts[2].content}}); }, 1},
      {"local extra field past the end",
       damaged([&](Bytes& zip) { le::PutU16(zip.data() + HeaderOf(zip, main, false), zip::kLocExtraLength, 0xFFFF); }),
       1},
      {"compressed size past the end",
       damaged([&](Bytes& zip) {
         le::PutU32(zip.data() + HeaderOf(zip, main, true), zip::kCenCompressed, 0xFFFFFF00);
       }),
       1},
      {"encrypted",
       damaged([&](Bytes& zip) {
         le::PutU16(zip.data() + HeaderOf(zip, main, false), zip::kLocFlags, 1);
         le::PutU16(zip.data() + HeaderOf(zip, main, true), zip::kCenFlags, 1);
       }),
       4},
  };
  for (const Case& c : cases) EXPECT_EQ(importfx::Import(c.package()).code, c.code) << c.what;
}

// A document of the Strict conformance class, whose namespaces the import
// does not know, has no w:document: it is no document (1).
TEST(OddPackage, AStrictDocumentIsRefused) {
  std::vector<PackagePart> parts = docxfx::MinimalParts(
      "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" w:conformance=\"strict\">"
      "<w:body>" + P("strict") + "</w:body></w:document>");
  EXPECT_EQ(importfx::Import(docxfx::ZipOf(parts)).code, 1);
}

// A row without cells is no row: skipped in both passes, whatever it holds
// besides cells; a table of such rows only is a table without rows.
TEST(OddPackage, RowsWithoutCellsAreSkipped) {
  const std::string cell = "<w:tc>" + P("cell") + "</w:tc>";
  struct Case {
    const char* what;
    std::string table;
    std::u16string text;
    std::vector<std::uint32_t> rows;  // of the table records (one a row)
  };
  const Case cases[] = {
      {"empty rows around and between rows",
       "<w:tbl><w:tr/><w:tr>" + cell + cell + "</w:tr><w:tr><w:trPr><w:cantSplit/></w:trPr></w:tr><w:tr>" + cell +
           cell + "</w:tr><w:tr><w:tblPrEx/><w:trPr/></w:tr></w:tbl>",
       u"before\ncell\ncell\ncell\ncell\nafter\n", {1, 1}},
      {"only empty rows", "<w:tbl><w:tr/><w:tr><w:trPr/></w:tr></w:tbl>", u"before\nafter\n", {}},
      {"empty rows of a nested table",
       "<w:tbl><w:tr><w:tc><w:tbl><w:tr/><w:tr>" + cell + "</w:tr><w:tr/></w:tbl>" + P("outer") +
           "</w:tc></w:tr><w:tr/></w:tbl>",
       u"before\ncell\nouter\nafter\n", {1, 1}},
  };
  for (const Case& c : cases) {
    for (const std::uint16_t version : {1500, 1800}) {
      importfx::ImportCall call;
      call.slot_version = version;
      call.params_version = version;
      const auto document = importfx::ImportDocument(docxfx::Docx(P("before") + c.table + P("after")), call);
      EXPECT_EQ(document->Text(), c.text) << c.what << " " << version;
      std::vector<std::uint32_t> rows;
      for (const CFHostBlock& block : document->blocks) {
        for (const tablefx::Table& table : tablefx::TablesOf(block)) rows.push_back(table.rows);
      }
      EXPECT_EQ(rows, c.rows) << c.what << " " << version;
    }
  }
}

// A body of one empty paragraph that ends the first section, then the
// body's own section: two sections, each with a paragraph.
TEST(OddPackage, AnEmptyBodyOfTwoSectionsKeepsBoth) {
  const std::string landscape = "<w:pgSz w:w=\"15840\" w:h=\"12240\" w:orient=\"landscape\"/>";
  for (const std::string first : {std::string("<w:p><w:pPr><w:sectPr/></w:pPr></w:p>"),
                                  std::string("<w:p><w:pPr><w:sectPr/></w:pPr><w:r><w:t>one</w:t></w:r></w:p>")}) {
    const auto document = importfx::ImportDocument(docxfx::Docx(first + "<w:sectPr>" + landscape + "</w:sectPr>"));
    ASSERT_EQ(document->pages.size(), 2u) << first;
    EXPECT_EQ(document->pages[1].Header().PageWidth(), 15840u) << first;
    ASSERT_EQ(document->blocks.size(), 1u);
    const CFHostBlock& block = document->blocks[0];
    ASSERT_EQ(block.SectionBreakCount(), 2u) << first;
    // Each section holds its paragraph: the first ends where the second
    // begins, the second ends with the text.
    EXPECT_EQ(block.SectionBreak(0).Last() + 1, block.SectionBreak(1).First()) << first;
    EXPECT_EQ(block.SectionBreak(1).Last(), block.Text().size() + 1) << first;
  }
}

}  // namespace
