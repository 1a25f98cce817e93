// In-line pictures of a document reach the result as object records of the
// text block that holds their object character: prefix, sub-header and the
// picture's bytes, or the name of a linked file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/hostblock/object_records.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "foundation/util/le_bytes.h"
#include "import_run.h"
#include "platform/global_memory.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"

namespace {

constexpr const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"png\" ContentType=\"image/png\"/>"
    "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
    "<Default Extension=\"wmf\" ContentType=\"image/x-wmf\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

constexpr const char* kPackageRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

constexpr const char* kImageType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// One paragraph "A", an in-line picture of cx x cy EMU whose a:blip has
// `blip`, and "B"; the media part `media_name` holds `media` (no such part
// for kMissing).
constexpr const char* kMissing = "(missing)";

docxfx::Bytes PicturePackage(const std::string& blip, const std::string& media_name, const std::string& media,
                             long cx, long cy, const std::string& name = "") {
  const std::string body =
      "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:drawing"
      " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline><wp:extent cx=\"" +
      std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>" +
      (name.empty() ? std::string() : "<wp:docPr id=\"1\" name=\"" + name + "\"/>") +
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic><pic:blipFill><a:blip " +
      blip + "/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>"
             "<w:r><w:t>B</w:t></w:r></w:p>";
  const std::string relationships =
      std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
      "<Relationship Id=\"img\" Type=\"" + kImageType + "\" Target=\"" + media_name + "\"/>" +
      "<Relationship Id=\"ext\" Type=\"" + kImageType + "\" Target=\"Unknown Format\" TargetMode=\"External\"/>" +
      "</Relationships>";
  std::vector<docxfx::PackagePart> parts = {{"[Content_Types].xml", kContentTypes},
                                            {"_rels/.rels", kPackageRelationships},
                                            {"word/document.xml", docxfx::DocumentXml(body)},
                                            {"word/_rels/document.xml.rels", relationships}};
  if (media != kMissing) parts.push_back({"word/" + media_name, media});
  return docxfx::ZipOf(parts);
}

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The 20-byte prefix and 24-byte sub-header of a picture record, then `rest`.
Bytes PictureRecord(std::uint16_t width, std::uint16_t height, const char* type, std::int16_t name_length,
                    const Bytes& rest) {
  const auto size = static_cast<std::uint32_t>(24 + rest.size());
  Bytes out(20 + 24);
  le::PutU16(out.data(), 0, 0x8000);
  le::PutU16(out.data(), 6, 100);
  le::PutU16(out.data(), 8, 100);
  le::PutU16(out.data(), 10, width);
  le::PutU16(out.data(), 12, height);
  le::PutU32(out.data(), 16, size);
  std::uint8_t* sub = out.data() + 20;
  le::PutU16(sub, 2, 220);
  le::PutU32(sub, 4, size);
  le::PutU16(sub, 8, 100);
  le::PutI16(sub, 16, name_length);
  if (type) std::memcpy(sub + 20, type, 3);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The placeable header the import adds to a metafile without one.
Bytes PlaceableHeader(std::int16_t right, std::int16_t bottom, std::uint16_t inch) {
  Bytes h(22);
  le::PutU32(h.data(), 0, 0x9AC6CDD7);
  le::PutI16(h.data(), 10, right);
  le::PutI16(h.data(), 12, bottom);
  le::PutU16(h.data(), 14, inch);
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < 20; at += 2) sum ^= le::U16(h.data(), at);
  le::PutU16(h.data(), 20, sum);
  return h;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The one object record of the imported document's single block.
Bytes OnlyObject(const importfx::ImportedDocument& document) {
  EXPECT_EQ(document.blocks.size(), 1u);
  if (document.blocks.empty()) return {};
  const CFHostBlock& block = document.blocks[0];
  EXPECT_EQ(block.Text(), u"A\x1" u"B\n");
  EXPECT_EQ(block.Count(kObjectTable), 1u);
  Bytes out;
  for (const auto object : block.Objects()) {
    out.assign(object.RecordBytes(), object.RecordBytes() + object.RecordSize());
  }
  return out;
}

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, 'p');
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(20, 'j');
const std::string kBmp = "BM" + std::string(30, 'b');
const std::string kPlaceableWmf = std::string("\xD7\xCD\xC6\x9A", 4) + std::string(40, 'w');
const std::string kRawWmf = std::string("\x01\x00\x09\x00", 4) + std::string(30, 'm');
// The head of an enhanced metafile: the header record's type, then the
// signature at byte 40.
const std::string kEmf = std::string("\x01\x00\x00\x00", 4) + std::string(36, 'e') + " EMF" + std::string(20, 'e');

TEST(PictureImport, EmbeddedPicturesReachTheBlockWithTheirBytes) {
  struct Case {
    const char* what;
    std::string media_name;
    std::string media;
    long cx, cy;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"png", "media/a.png", kPng, 914400, 457200, PictureRecord(1440, 720, "png", 0, Concat({{0, 0}, BytesOf(kPng)}))},
      {"jpeg", "media/a.jpeg", kJpeg, 635, 635, PictureRecord(1, 1, "jpg", 0, Concat({{0, 0}, BytesOf(kJpeg)}))},
      // What the bytes are wins over the announced type.
      {"png bytes announced as jpeg", "media/a.jpeg", kPng, 635, 635,
       PictureRecord(1, 1, "png", 0, Concat({{0, 0}, BytesOf(kPng)}))},
      {"bmp bytes announced as png", "media/a.png", kBmp, 635, 635,
       PictureRecord(1, 1, "bmp", 0, Concat({{0, 0}, BytesOf(kBmp)}))},
      // A metafile with its own placeable header keeps it.
      {"placeable wmf", "media/a.wmf", kPlaceableWmf, 635, 635,
       PictureRecord(1, 1, "wmf", 0, Concat({{0, 0}, BytesOf(kPlaceableWmf)}))},
      // A raw metafile gets one for its size in twips, or 192 x 192 at 96
      // units per inch without a width.
      {"raw wmf", "media/a.wmf", kRawWmf, 2000 * 635, 1000 * 635,
       PictureRecord(2000, 1000, "wmf", 0, Concat({{0, 0}, PlaceableHeader(2000, 1000, 1440), BytesOf(kRawWmf)}))},
      {"raw wmf without width", "media/a.wmf", kRawWmf, 0, 1000 * 635,
       PictureRecord(0, 1000, "wmf", 0, Concat({{0, 0}, PlaceableHeader(192, 192, 96), BytesOf(kRawWmf)}))},
      // Beyond the header's 16-bit box, fewer units per inch keep the
      // proportions (1440 x 32767 / 70000 = 674); the prefix's 16-bit
      // sizes saturate.
      {"raw wmf wider than the header's box", "media/a.wmf", kRawWmf, 70000L * 635, 1000 * 635,
       PictureRecord(0xFFFF, 1000, "wmf", 0,
                     Concat({{0, 0}, PlaceableHeader(70000 * 674 / 1440, 1000 * 674 / 1440, 674), BytesOf(kRawWmf)}))},
      // Other pictures in a metafile's part are known by their bytes before
      // anything is written: no placeable header goes in front of them.
      {"png bytes in a wmf part", "media/a.wmf", kPng, 635, 635,
       PictureRecord(1, 1, "png", 0, Concat({{0, 0}, BytesOf(kPng)}))},
      {"bmp bytes in a wmf part", "media/a.wmf", kBmp, 635, 635,
       PictureRecord(1, 1, "bmp", 0, Concat({{0, 0}, BytesOf(kBmp)}))},
      {"emf bytes in a wmf part", "media/a.wmf", kEmf, 635, 635,
       PictureRecord(1, 1, "emf", 0, Concat({{0, 0}, BytesOf(kEmf)}))},
      // In-line sizes saturate in the prefix's 16-bit fields.
      {"png wider than 65535 twips", "media/a.png", kPng, 70000L * 635, 457200,
       PictureRecord(0xFFFF, 720, "png", 0, Concat({{0, 0}, BytesOf(kPng)}))},
  };
  for (const Case& c : cases) {
    const auto document = importfx::ImportDocument(PicturePackage("r:embed=\"img\"", c.media_name, c.media, c.cx, c.cy));
    EXPECT_EQ(OnlyObject(*document), c.expected) << c.what;
  }
}

// A linked picture of the file "Unknown Format": sub-header, the 8-bit name,
// u16 0, u32 1, u32 byte size of the UTF-16 name, u32 0, the UTF-16 name
// with its terminator, 12 zero bytes.
Bytes UnknownFormatRecord(const char* type) {
  const std::string name = "Unknown Format";
  Bytes rest = BytesOf(name);
  Bytes words(14);
  le::PutU32(words.data(), 2, 1);
  le::PutU32(words.data(), 6, static_cast<std::uint32_t>(2 * name.size() + 2));
  rest.insert(rest.end(), words.begin(), words.end());
  for (char c : name) rest.insert(rest.end(), {static_cast<std::uint8_t>(c), 0});
  rest.insert(rest.end(), 2 + 12, 0);
  return PictureRecord(1, 1, type, static_cast<std::int16_t>(name.size()), rest);
}

TEST(PictureImport, PicturesWithoutBytesAreWrittenAsLinkedToUnknownFormat) {
  ASSERT_EQ(UnknownFormatRecord(nullptr).size() - 20, 14u + 2 * 14 + 52);
  // A link to that file; a part that is missing or holds no bytes keeps
  // the type of its name.
  struct Case {
    const char* blip;
    std::string media;
    const char* type;
  };
  for (const Case& c : {Case{"r:link=\"ext\"", kMissing, nullptr}, Case{"r:embed=\"img\"", kMissing, "png"},
                        Case{"r:embed=\"img\"", "", "png"}}) {
    const auto document = importfx::ImportDocument(PicturePackage(c.blip, "media/a.png", c.media, 635, 635));
    EXPECT_EQ(OnlyObject(*document), UnknownFormatRecord(c.type)) << c.blip << " " << c.media;
  }
}

TEST(PictureImport, NamedPicturesCarryTheirNameInTheBlock) {
  const auto document = importfx::ImportDocument(
      PicturePackage("r:embed=\"img\"", "media/a.png", kPng, 635, 635, "Picture 7"));
  ASSERT_EQ(document->blocks.size(), 1u);
  const CFHostBlock& block = document->blocks[0];
  ASSERT_TRUE(block.HasSection(kSectionObjectExtensions));
  ASSERT_TRUE(block.HasSection(kSectionStrings));
  EXPECT_EQ(block.ObjectExtension(0).NameId(), 1);
  EXPECT_EQ(block.ObjectExtension(0).Transparency(), 0);
  ASSERT_EQ(block.StringCount(), 1u);
  const std::span<const std::uint8_t> strings = block.StringList();
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(strings.data()), strings.size() / 2 - 1),
            u"Picture 7");
}

// Sets the declared uncompressed size of every entry named `name`, in its
// local and central headers.
void DeclareSize(docxfx::Bytes* zip, const std::string& name, std::uint32_t size) {
  std::uint8_t* p = zip->data();
  for (std::size_t at = 0; at + 46 < zip->size(); ++at) {
    const std::uint32_t signature = le::U32(p, at);
    const bool local = signature == 0x04034b50;
    const bool central = signature == 0x02014b50;
    if (!local && !central) continue;
    const std::size_t name_at = at + (local ? 30 : 46);
    const std::size_t length = le::U16(p, at + (local ? 26 : 28));
    if (name_at + length > zip->size() || std::string(reinterpret_cast<char*>(p + name_at), length) != name) continue;
    le::PutU32(p, at + (local ? 22 : 24), size);
  }
}

TEST(PictureImport, PictureSizesThatThePartCannotHoldFailTheImportWithinTheBudget) {
  struct Case {
    std::uint32_t declared;
    int code;
  };
  // Beyond what the import embeds of pictures: the picture cannot be found,
  // and the import goes on; more than the stored bytes can give: the part
  // cannot be read.
  for (const Case c : {Case{0xFFFFFFF0u, 0}, Case{1u << 29, 0}, Case{1u << 27, 4},
                       Case{static_cast<std::uint32_t>(kPng.size() + 1), 4}}) {
    docxfx::Bytes package = PicturePackage("r:embed=\"img\"", "media/a.png", kPng, 635, 635);
    DeclareSize(&package, "word/media/a.png", c.declared);
    EXPECT_EQ(importfx::Import(package).code, c.code) << c.declared;
  }
}

}  // namespace

namespace {

// A package of `body` with the picture part "img".
docxfx::Bytes PackageOf(const std::string& body) {
  const std::string relationships =
      std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">") +
      "<Relationship Id=\"img\" Type=\"" + kImageType + "\" Target=\"media/a.png\"/></Relationships>";
  return docxfx::ZipOf({{"[Content_Types].xml", kContentTypes},
                        {"_rels/.rels", kPackageRelationships},
                        {"word/document.xml", docxfx::DocumentXml(body)},
                        {"word/_rels/document.xml.rels", relationships},
                        {"word/media/a.png", kPng}});
}

// Paragraphs "One", "Two" and "Three" with an anchored picture of 2000 x
// 1000 twips after "Th", centred between the margins and 1000 twips below
// the top of the page.
docxfx::Bytes AnchoredPackage() {
  const std::string anchor =
      "<w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
      " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
      " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" relativeHeight=\"7\" behindDoc=\"0\">"
      "<wp:simplePos x=\"0\" y=\"0\"/>"
      "<wp:positionH relativeFrom=\"margin\"><wp:align>center</wp:align></wp:positionH>"
      "<wp:positionV relativeFrom=\"page\"><wp:posOffset>635000</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
      "<wp:docPr id=\"4\" name=\"Logo\"/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic><pic:blipFill><a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
      "</wp:anchor></w:drawing></w:r>";
  const std::string body = "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>"
                           "<w:p><w:r><w:t>Th</w:t></w:r>" + anchor + "<w:r><w:t>ree</w:t></w:r></w:p>";
  return PackageOf(body);
}

TEST(PictureImport, AnAnchoredPictureIsLaidOutAndWrittenIntoItsParagraphsBlock) {
  const auto document = importfx::ImportDocument(AnchoredPackage());
  ASSERT_EQ(document->blocks.size(), 1u);
  const CFHostBlock& block = document->blocks[0];
  EXPECT_EQ(block.Text(), u"One\nTwo\nThree\n");
  EXPECT_EQ(block.Count(kObjectTable), 0u);
  ASSERT_EQ(block.AnchoredObjects().size(), 1u);
  const auto object = *block.AnchoredObjects().begin();
  EXPECT_EQ(object.Kind(), kObjectPicture);
  EXPECT_EQ(object.WrapMode(), kWrapAround);
  // The first character of the third paragraph.
  EXPECT_EQ(object.AnchorPosition(), 9);
  // A letter-size page has 12240 - 2 x 1440 twips between its margins.
  EXPECT_EQ(object.X(), (12240 - 2 * 1440 - 2000) / 2);
  // 1000 below the top of the page: 440 above the page's first line.
  EXPECT_EQ(object.Y(), 1000 - 1440);
  EXPECT_EQ(object.Width(), 2000);
  EXPECT_EQ(object.Height(), 1000);
  EXPECT_EQ(object.ZOrder(), 1);
  ASSERT_EQ(object.DataSize(), kPng.size() + 26);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(object.Data()) + 26, kPng.size()), kPng);
}

}  // namespace

namespace {

// A run with an anchored picture of cx x cy EMU, wrapped square, placed by
// the wp:positionH and wp:positionV given (each its relativeFrom and
// content); `layout_in_cell` as its attribute.
std::string AnchoredRun(const std::string& horizontal, const std::string& vertical, long cx, long cy,
                        const std::string& layout_in_cell = "1") {
  return "<w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" relativeHeight=\"3\" behindDoc=\"0\" "
         "layoutInCell=\"" + layout_in_cell + "\"><wp:simplePos x=\"0\" y=\"0\"/>"
         "<wp:positionH relativeFrom=" + horizontal + "</wp:positionH>"
         "<wp:positionV relativeFrom=" + vertical + "</wp:positionV>"
         "<wp:extent cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/>"
         "<wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr id=\"5\" name=\"Placed\"/>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic><pic:blipFill><a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
         "</wp:anchor></w:drawing></w:r>";
}

// The one anchored object of the document, found in whichever block holds it.
HOST_ANCHORED_OBJECT<const std::uint8_t> OnlyAnchored(const importfx::ImportedDocument& document) {
  const std::uint8_t* found = nullptr;
  std::size_t count = 0;
  for (const CFHostBlock& block : document.blocks) {
    for (const auto object : block.AnchoredObjects()) {
      found = object.RecordBytes();
      ++count;
    }
  }
  EXPECT_EQ(count, 1u);
  static const std::uint8_t kNone[60] = {};
  return HOST_ANCHORED_OBJECT<const std::uint8_t>(found ? found : kNone);
}

// A picture of 1000 twips centred in the second cell of a table (2000 twips
// in, 4000 wide, cell margins of 100) and laid out in that cell lands at the
// same place on every host version, whichever group of the block its table
// is kept in: half of what the cell leaves beside it, 4000 - 2 x 100 - 1000.
TEST(PictureImport, APictureLaidOutInACellIsPlacedAgainstItsCellOnEveryHostVersion) {
  const std::string cell_margins =
      "<w:tblCellMar><w:left w:w=\"100\" w:type=\"dxa\"/><w:right w:w=\"100\" w:type=\"dxa\"/></w:tblCellMar>";
  const std::string body =
      "<w:p><w:r><w:t>Before</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblW w:w=\"6000\" w:type=\"dxa\"/>" +
      cell_margins + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr>"
      "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>B</w:t></w:r>" +
      AnchoredRun("\"column\"><wp:align>center</wp:align>", "\"paragraph\"><wp:posOffset>0</wp:posOffset>", 635000,
                  635000) +
      "</w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>After</w:t></w:r></w:p>";
  for (const std::uint16_t version : {1500, 1600, 1700, 1800}) {
    importfx::ImportCall call;
    call.slot_version = call.params_version = version;
    const auto document = importfx::ImportDocument(PackageOf(body), call);
    const auto object = OnlyAnchored(*document);
    EXPECT_EQ(object.X(), (4000 - 2 * 100 - 1000) / 2) << version;
    EXPECT_EQ(object.Flags() & kObjectAlignCentre, kObjectAlignCentre) << version;
  }
}

// The main document of a package after `trips` round trips.
std::string RoundTripDocument(const docxfx::Bytes& package, int trips = 1) {
  std::vector<std::uint8_t> bytes(package.begin(), package.end());
  for (int i = 0; i < trips; ++i) {
    bytes = testsupport::RoundTripPackage(bytes);
    EXPECT_FALSE(bytes.empty()) << "round trip " << i + 1;
  }
  ZipPackage zip;
  Part part;
  ByteArray data;
  if (!zip.Open(bytes.data(), bytes.size()) || !zip.FindPart("word/document.xml", &part) ||
      part.GetData(&data) != PART_OK)
    return {};
  return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
}

// A picture placed against the page in the first paragraph, and a text box
// placed against the page, come back at the same place on the page: against
// the column and the paragraph, from the left and top margins (1440).
TEST(PictureImport, ObjectsPlacedAgainstThePageRoundTripToTheirPagePosition) {
  const std::string text_box =
      "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
      "<v:shape id=\"box\" o:spt=\"202\" stroked=\"f\" style=\"position:absolute;margin-left:100pt;"
      "margin-top:500pt;width:120pt;height:60pt;mso-position-horizontal-relative:page;"
      "mso-position-vertical-relative:page\"><v:textbox><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p>"
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r>";
  const std::string body =
      "<w:p><w:r><w:t>First</w:t></w:r>" +
      AnchoredRun("\"page\"><wp:posOffset>5400040</wp:posOffset>", "\"page\"><wp:posOffset>8639810</wp:posOffset>",
                  914400, 914400, "0") +
      text_box + "</w:p><w:p><w:r><w:t>Second</w:t></w:r></w:p>";
  std::string xml = RoundTripDocument(PackageOf(body));
  std::erase_if(xml, [](char c) { return c == '\n' || c == '\t'; });
  // 5400040 and 8639810 EMU are 8504 and 13606 twips.
  EXPECT_NE(xml.find("<wp:positionH relativeFrom=\"column\"><wp:posOffset>" + std::to_string((8504 - 1440) * 635) +
                     "</wp:posOffset>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>" +
                     std::to_string((13606 - 1440) * 635) + "</wp:posOffset>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("position:absolute;margin-left:28pt;margin-top:428pt;"), std::string::npos) << xml;
}

// A text box's wrap distances, read in points or in bare EMU, are written
// back in points: a bare number in the style would be taken as pixels.
TEST(PictureImport, TextBoxWrapDistancesRoundTripInPoints) {
  const std::string body =
      "<w:p><w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" xmlns:w10=\"urn:schemas-microsoft-com:office:word\">"
      "<v:shape id=\"box\" o:spt=\"202\" stroked=\"f\" style=\"position:absolute;margin-left:270pt;"
      "margin-top:0;width:162pt;height:54pt;mso-wrap-distance-left:9pt;mso-wrap-distance-top:3.6pt;"
      "mso-wrap-distance-right:114300;mso-wrap-distance-bottom:45720\"><v:textbox><w:txbxContent><w:p><w:r>"
      "<w:t>Box</w:t></w:r></w:p></w:txbxContent></v:textbox><w10:wrap type=\"square\"/></v:shape></w:pict></w:r>"
      "<w:r><w:t>Text that flows round the box.</w:t></w:r></w:p>";
  const std::string xml = RoundTripDocument(PackageOf(body));
  EXPECT_NE(xml.find("mso-wrap-distance-top:3.6pt;mso-wrap-distance-right:9pt;mso-wrap-distance-bottom:3.6pt;"
                     "mso-wrap-distance-left:9pt;"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<w10:wrap type=\"square\"/>"), std::string::npos) << xml;
}

// A text box with an odd stroke weight (0.75pt, 15 twips) keeps its place
// and size however often it goes round: the box holds its stroke, half on
// each side, and both ways take the same half.
TEST(PictureImport, StrokedTextBoxKeepsItsPlaceOverRoundTrips) {
  const std::string body =
      "<w:p><w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
      "<v:shape id=\"box\" o:spt=\"202\" stroked=\"t\" strokeweight=\"0.75pt\" style=\"position:absolute;"
      "margin-left:100pt;margin-top:50pt;width:120pt;height:60pt\"><v:textbox><w:txbxContent><w:p><w:r>"
      "<w:t>Box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>";
  for (const int trips : {1, 2, 3}) {
    const std::string xml = RoundTripDocument(PackageOf(body), trips);
    EXPECT_NE(xml.find("width:120pt;height:60pt;position:absolute;margin-left:100pt;margin-top:50pt;"),
              std::string::npos)
        << trips << xml;
  }
}

}  // namespace

