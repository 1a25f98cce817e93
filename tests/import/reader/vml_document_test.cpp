// Documents with VML drawings imported whole: the text around pictures,
// shapes, groups and embedded objects stays as it is, and hostile drawing
// markup imports like any other content.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_run.h"
#include "support/docx_packages.h"

namespace {

// Starts with a space so that it can follow an element name directly: Pict puts it after w:pict,
// and the last drawing below after w:object. Declared there, the v, o and w10 prefixes hold for
// all the markup inside.
constexpr const char* kVml =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\"";

// A paragraph "Before", a run holding `drawing`, then "After".
std::string Around(std::string_view drawing) {
  // The drawing goes in as raw markup in a run of its own, so it must be well-formed; both texts
  // share its paragraph, which gives one paragraph end.
  std::string body = "<w:p><w:r><w:t>Before</w:t></w:r><w:r>";
  body.append(drawing);
  body.append("</w:r><w:r><w:t>After</w:t></w:r></w:p>");
  return body;
}

std::string Pict(std::string_view content) {
  return "<w:pict" + std::string(kVml) + ">" + std::string(content) + "</w:pict>";
}

TEST(VmlDocuments, TextAroundDrawingsIsKept) {
  std::string deep;
  // 2147483647 is the largest signed 32-bit value and the other extent is zero, so scaling by this
  // coordinate space risks overflow or division by zero, nested 120 deep. The second loop must
  // close as many groups as this one opens.
  for (int i = 0; i < 120; ++i) deep += "<v:group style=\"width:1in;height:1in\" coordsize=\"2147483647,0\">";
  deep += "<v:shape style=\"width:99999999999;height:1\"/>";
  for (int i = 0; i < 120; ++i) deep += "</v:group>";
  const std::string drawings[] = {
      Pict("<v:shapetype id=\"t\" o:spt=\"75\"><v:imagedata r:id=\"nothing\" o:href=\"x.png\"/></v:shapetype>"
           "<v:shape type=\"#t\" style=\"position:absolute;width:1in;height:1in;z-index:-5\"/>"
           "<v:shape type=\"#t\" style=\"width:1in;height:1in\"><v:imagedata r:id=\"none\"/></v:shape>"),
      Pict(deep),
      Pict("<v:rect style=\"width:1in;height:1in;mso-position-horizontal:center\"><w10:wrap type=\"square\"/>"
           "<v:textbox inset=\"1in,x,,,,,\"><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent>"
           "</v:textbox></v:rect>"),
      "<w:object" + std::string(kVml) +
          " w:dxaOrig=\"99999999999\" w:dyaOrig=\"-1\">"
          "<v:shape id=\"s\" style=\"width:1in;height:1in\"><v:imagedata r:id=\"none\"/></v:shape>"
          "<o:OLEObject Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"none\"/></w:object>",
  };
  for (const std::string& drawing : drawings) {
    const auto document = importfx::ImportDocument(docxfx::Docx(Around(drawing)));
    // In-line drawings leave their object characters between the texts.
    std::u16string text = document->Text();
    // Drops each object character, so one expected text serves in-line and positioned drawings
    // alike; how many there were goes unchecked. The word "Box" from the text box would still show
    // up here and fail the comparison.
    std::erase(text, u'\x01');
    EXPECT_EQ(text, u"BeforeAfter\n") << drawing;
  }
}

// Two placed shapes of one shapetype that carries the picture: each is
// written with the picture's bytes.
TEST(VmlDocuments, ShapesOfOneShapetypeEachShowItsPicture) {
  const std::string png = "\x89PNG\r\n\x1a\n" + std::string(40, 'p');
  // Has no v:imagedata itself: the picture can come only through the type, which names the
  // shapetype's id after the "#".
  const std::string shape = "<v:shape type=\"#pictureframe\" style=\"position:absolute;width:1in;height:1in\"/>";
  const std::string body =
      Around(Pict("<v:shapetype id=\"pictureframe\" o:spt=\"75\"><v:imagedata r:id=\"img\"/></v:shapetype>" +
                  shape + shape));
  // The picture is reached in steps: r:id "img", the relationship of that Id, then its Target,
  // which is relative to word/.
  const std::vector<docxfx::PackagePart> parts = docxfx::MinimalParts(
      docxfx::DocumentXml(body),
      {{"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"img\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/image1.png\"/></Relationships>"},
       {"word/media/image1.png", png}});
  const auto document = importfx::ImportDocument(docxfx::ZipOf(parts));
  ASSERT_EQ(document->blocks.size(), 1u);
  ASSERT_EQ(document->blocks[0].AnchoredObjects().size(), 2u);
  for (const auto object : document->blocks[0].AnchoredObjects()) {
    // The picture's bytes start 26 bytes into the data: 8 signature bytes and 40 of filler make
    // 48, so 74 in all. A wrong size must stop the test here, as the next line reads that far.
    ASSERT_EQ(object.DataSize(), png.size() + 26);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(object.Data()) + 26, png.size()), png);
  }
}

}  // namespace
