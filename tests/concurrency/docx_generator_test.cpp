// The generated packages that the concurrency test and the benchmark use.
#include "support/docx_generator.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/package/zip_package.h"
#include "platform/xml_sax_reader.h"

namespace {

// Counts start tags and answers S_OK to every event, so that the handler itself never ends a parse
// early.
class CountingHandler final : public platform::SaxContentHandler {
 public:
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startElement(std::u16string_view, std::u16string_view, std::u16string_view,
                       const platform::SaxAttributes&) override {
    ++elements;
    return S_OK;
  }
  HRESULT endElement(std::u16string_view, std::u16string_view, std::u16string_view) override { return S_OK; }
  HRESULT characters(std::u16string_view) override { return S_OK; }
  int elements = 0;
};

// Equality is checked on the whole package bytes, so anything in them that varied between runs,
// such as a time stamp, would fail the test.
TEST(DocxGeneratorTest, SameOptionsGiveTheSameWellFormedPackage) {
  testsupport::DocxOptions options;
  options.document_bytes = 300 << 10;
  options.seed = 7;
  std::size_t document_size = 0;
  const std::vector<std::uint8_t> package = testsupport::GenerateDocx(options, &document_size);
  EXPECT_EQ(testsupport::GenerateDocx(options), package);
  options.seed = 8;
  // Only the seed has changed since the first package, so the difference must come from it.
  EXPECT_NE(testsupport::GenerateDocx(options), package);
  // The requested size is a target: 307200 bytes, give or take 16384.
  EXPECT_NEAR(static_cast<double>(document_size), 300 << 10, 16 << 10);

  ZipPackage zip;
  ASSERT_TRUE(zip.Open(package.data(), package.size()));
  // One more than the ten names looked up below.
  EXPECT_EQ(zip.PartCount(), 11u);
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                           "word/styles.xml", "word/settings.xml", "word/fontTable.xml", "word/theme/theme1.xml",
                           "docProps/core.xml", "docProps/app.xml"}) {
    Part part;
    ByteArray data;
    ASSERT_TRUE(zip.FindPart(name, &part)) << name;
    ASSERT_EQ(part.GetData(&data), PART_OK) << name;
    // A new handler for each part starts the count at zero, so a part without elements can't pass
    // on an earlier part's count.
    CountingHandler handler;
    platform::SaxReader reader(&handler, nullptr);
    EXPECT_EQ(reader.ParseBytes(data.Bytes()), S_OK) << name;
    EXPECT_GT(handler.elements, 0) << name;
    if (std::string(name) == "word/document.xml") {
      // Ties the size that the generator reported to the part as unpacked from the package.
      EXPECT_EQ(data.Size(), document_size);
      EXPECT_GT(handler.elements, 5000);
    }
  }
}

}  // namespace
