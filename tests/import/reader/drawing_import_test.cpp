// Documents with DrawingML pictures import their text as before, whatever
// the pictures, their parts and their numbers hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_run.h"
#include "support/docx_packages.h"

namespace {

// The string starts with a blank because WithDrawing puts it directly behind the element name
// w:drawing. The prefix r, used by r:embed and r:id, is not among these, so it has to come from
// the document element.
constexpr const char* kDrawingNamespaces =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";

// `embed` is a relationship id and not a part name. It may be one that WithDrawing does not
// define, such as "nothing".
std::string Picture(const char* embed) {
  return std::string("<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                     "<pic:pic><pic:blipFill><a:blip r:embed=\"") +
         embed + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>";
}

// "Before", a run holding `drawing` in a w:drawing, then "After".
docxfx::Bytes WithDrawing(const std::string& drawing, const std::string& media) {
  // The three runs share one paragraph, so whatever a drawing leaves in the text has to appear
  // between "Before" and "After".
  const std::string body = std::string("<w:p><w:r><w:t>Before</w:t></w:r><w:r><w:drawing") + kDrawingNamespaces +
                           ">" + drawing + "</w:drawing></w:r><w:r><w:t>After</w:t></w:r></w:p>";
  std::vector<docxfx::PackagePart> more = {
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"img\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
       "Target=\"media/image1.png\"/>"
       "<Relationship Id=\"far\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
       "Target=\"../../../../x.png\"/>"
       "<Relationship Id=\"web\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" "
       "Target=\"http://example.com/\" TargetMode=\"External\"/></Relationships>"}};
  // The relationship "img" is written in either case. With empty media it leads to a part that the
  // package does not have, which must not fail the import.
  if (!media.empty()) more.push_back({"word/media/image1.png", media});
  return docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body), std::move(more)));
}

std::size_t CountOf(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  // The search goes on one character behind each hit, so overlapping hits would count as well. The
  // tag "<wp:inline>" cannot overlap itself, so the result is the number of in-line pictures.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

TEST(DrawingImport, DocumentsWithPicturesImportTheirText) {
  // This is the PNG signature followed by 64 zero bytes. It passes for a picture by its first
  // bytes but holds no image data, so nothing may depend on decoding it.
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(64, '\0');
  // The numbers go past the integer ranges: the posOffset does not fit 64 bits at all, and the cx
  // of the anchor fits only an unsigned 64-bit number. Others are negative where a size or
  // distance is expected.
  const std::vector<std::string> drawings = {
      "<wp:inline><wp:extent cx=\"914400\" cy=\"914400\"/><wp:docPr id=\"1\" name=\"P\">"
      "<a:hlinkClick r:id=\"web\"/></wp:docPr>" + Picture("img") + "</wp:inline>",
      "<wp:anchor simplePos=\"1\" relativeHeight=\"99999999999\" distT=\"-5\"><wp:simplePos x=\"1\" y=\"2\"/>"
      "<wp:positionH relativeFrom=\"page\"><wp:posOffset>99999999999999999999</wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom=\"paragraph\"><wp:align>center</wp:align></wp:positionV>"
      "<wp:extent cx=\"18446744073709551000\" cy=\"-1\"/><wp:wrapTight><wp:wrapPolygon/></wp:wrapTight>"
      "<wp:docPr id=\"2\" name=\"A\"/>" + Picture("img") + "</wp:anchor>",
      // Two anchors, one hidden, one without picture; a relationship that
      // is missing or leads out of the package.
      "<wp:anchor hidden=\"1\">" + Picture("img") + "</wp:anchor><wp:anchor><wp:extent cx=\"1\" cy=\"1\"/></wp:anchor>",
      "<wp:inline>" + Picture("nothing") + "</wp:inline><wp:inline>" + Picture("far") + "</wp:inline>",
      // Deep content inside a drawing is skipped.
      "<wp:anchor><a:graphic><a:graphicData uri=\"other\">" + std::string(200, ' ') + "<a:x><a:x><a:x/></a:x></a:x>"
      "</a:graphicData></a:graphic></wp:anchor>",
  };
  for (const std::string& drawing : drawings) {
    // Each drawing is imported with a picture, with the part missing and with a part that is no
    // picture, fifteen imports in all.
    for (const std::string& media : {png, std::string(), std::string("not a picture")}) {
      const importfx::ImportResult result = importfx::Import(WithDrawing(drawing, media));
      ASSERT_EQ(result.code, 0) << drawing;
      // Each in-line picture stands in the text as one object character,
      // whatever its part holds.
      const std::size_t inline_pictures = CountOf(drawing, "<wp:inline>");
      // The first drawing gives one object character, the one with two in-line pictures gives two
      // in a row, and anchored pictures give none. The characters are built by count and joined
      // on; written into one literal with the text, \x1 would take the "Af" of "After" as further
      // hexadecimal digits.
      EXPECT_EQ(importfx::ReadResult(result.block)->Text(),
                u"Before" + std::u16string(inline_pictures, u'\x1') + u"After\n")
          << drawing;
    }
  }
}

}  // namespace
