// What one import embeds of pictures is bounded, every reference to a part
// counted: beyond the budget a picture is written as the "cannot be found"
// link, and the import goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_test_access.h"

namespace {

using drawingfx::Graphic;

std::string InlinePicture(std::string_view blip) {
  return "<wp:inline><wp:extent cx=\"635\" cy=\"635\"/>" + Graphic(blip) + "</wp:inline>";
}

// The package's PNG part holds 300 bytes; two fit a budget of 700, and the
// third reference to the same part does not.
TEST(PictureBudget, ReferencesBeyondTheBudgetCannotBeFound) {
  for (const bool long_prefix : {false, true}) {
    CFImportTestAccess access;
    access.SetPictureBudget(700);
    for (int i = 0; i < 4; ++i) access.Read(InlinePicture("r:embed=\"png\""));
    std::vector<PICTURE_RECORD>& pictures = access.Store().Pictures();
    ASSERT_EQ(pictures.size(), 4u);
    for (const PICTURE_RECORD& picture : pictures) ASSERT_EQ(picture.data_size, 300u);
    // Sized one at a time, as anchored objects are, or all together.
    std::uint32_t size = 0;
    if (long_prefix) {
      for (PICTURE_RECORD& picture : pictures) size += access.SizeObjects({&picture, 1}, true);
    } else {
      size = access.SizeObjects(pictures, false);
    }
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const bool embedded = i < 2;
      EXPECT_EQ(pictures[i].data_size, embedded ? 300u : 0u) << i;
      EXPECT_EQ(pictures[i].linked_file, embedded ? u"" : u"Unknown Format") << i;
      EXPECT_EQ(pictures[i].part_name.empty(), !embedded) << i;
    }
    // The records written are those sized: the embedded bytes, then the
    // links.
    std::vector<std::uint8_t> bytes(size + 4 * 60);
    CFByteWriter out(bytes.data(), bytes.size());
    std::uint32_t written = 0;
    if (long_prefix) {
      for (PICTURE_RECORD& picture : pictures) {
        out.Take(60);
        written += access.WriteObjects(out, {&picture, 1}, true);
      }
    } else {
      written = access.WriteObjects(out, pictures, false);
    }
    EXPECT_EQ(written, size);
  }
}

// A metafile part is read whole when its drawing ends; those reads have a
// budget of their own, beyond which the picture cannot be found at once.
TEST(PictureBudget, MetafilePartsAreReadWithinTheBudget) {
  const std::string wmf = std::string("\x01\x00\x09\x00", 4) + std::string(296, 'm');
  const docxfx::Bytes package =
      docxfx::ZipOf({{"[Content_Types].xml", std::string(drawingfx::kContentTypes)},
                     {"_rels/.rels", std::string(drawingfx::kPackageRelationships)},
                     {"word/document.xml", docxfx::DocumentXml("<w:p/>")},
                     {"word/_rels/document.xml.rels",
                      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                      R"(<Relationship Id="wmf" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                      R"(relationships/image" Target="media/image1.wmf"/></Relationships>)"},
                     {"word/media/image1.wmf", wmf}});
  CFImportTestAccess access(package);
  access.SetPictureBudget(700);
  for (int i = 0; i < 3; ++i) access.Read(InlinePicture("r:embed=\"wmf\""));
  const std::vector<PICTURE_RECORD>& pictures = access.Store().Pictures();
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0].data_size, 300u);
  EXPECT_EQ(pictures[1].data_size, 300u);
  EXPECT_EQ(pictures[2].data_size, 0u);
  EXPECT_EQ(pictures[2].linked_file, u"Unknown Format");
}

}  // namespace
