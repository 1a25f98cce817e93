/*
 * Turns raw fuzz bytes into a kind, a storage and a picture, and builds a small document package
 * around them. Decode splits the input and Encode writes the layout that Decode reads, so seeds
 * and mutated inputs share one format. Package then places both byte runs unaltered in parts that
 * the document body reaches by relationship id. Decode's result only borrows its input, so that
 * buffer has to outlive the call to Package.
 */
#include "ole_input.h"

#include <algorithm>
#include <string>

#include "foundation/util/le_bytes.h"
#include "support/docx_packages.h"

namespace oleinput {

namespace {

// Indexed by the numeric value of PictureKind, so the order has to follow the enum. The extension
// also decides the picture's content type, through the Default entries in Package.
constexpr const char* kExtensions[] = {"png", "emf", "wmf"};

constexpr const char* kVml =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// The original size is in twips and agrees with the styles used below: 1440 / 20 = 72pt and 720 /
// 20 = 36pt. The shape id is written twice because ShapeID ties the OLE element to its shape.
std::string Object(const char* shape_id, const char* style) {
  return std::string("<w:r><w:object") + kVml + " w:dxaOrig=\"1440\" w:dyaOrig=\"720\"><v:shape id=\"" + shape_id +
         "\" style=\"" + style + "\"><v:imagedata r:id=\"pic\"/></v:shape><o:OLEObject Type=\"Embed\" "
         "ProgID=\"Chart.Test.1\" ShapeID=\"" + shape_id + "\" DrawAspect=\"Content\" r:id=\"ole\"/></w:object></w:r>";
}

// Copies by iterator range, so zero bytes inside the data are kept.
std::string Text(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// For example, 04 03 00 00 00 AA BB CC DD gives kind 4 % 3 = 1 (EMF), the storage AA BB CC and the
// picture DD.
Parts Decode(std::span<const std::uint8_t> input) {
  Parts parts;
  if (input.empty()) return parts;
  parts.kind = static_cast<PictureKind>(input[0] % 3);
  input = input.subspan(1);
  std::size_t length = 0;
  // With fewer than four bytes left the length stays 0, and those bytes become the picture.
  if (input.size() >= 4) {
    length = le::U32(input.data(), 0);
    input = input.subspan(4);
  }
  // Both first and subspan need a count within the span, while the length read may be any 32-bit
  // value.
  length = std::min(length, input.size());
  parts.storage = input.first(length);
  parts.picture = input.subspan(length);
  return parts;
}

Bytes Encode(PictureKind kind, std::span<const std::uint8_t> storage, std::span<const std::uint8_t> picture) {
  Bytes input(5);
  input[0] = static_cast<std::uint8_t>(kind);
  // Offset 1 follows the kind byte, which makes the fixed prefix five bytes.
  le::PutU32(input.data(), 1, static_cast<std::uint32_t>(storage.size()));
  input.insert(input.end(), storage.begin(), storage.end());
  input.insert(input.end(), picture.begin(), picture.end());
  return input;
}

Bytes Package(const Parts& parts) {
  const std::string extension = kExtensions[static_cast<int>(parts.kind)];
  const std::string types =
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"bin\" ContentType=\"application/vnd.openxmlformats-officedocument.oleObject\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Default Extension=\"emf\" ContentType=\"image/x-emf\"/>"
      "<Default Extension=\"wmf\" ContentType=\"image/x-wmf\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
  // The ids pic and ole are the ones Object refers to, so they change together.
  const std::string relationships =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"pic\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"media/image1." + extension + "\"/>"
      "<Relationship Id=\"ole\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject\" "
      "Target=\"embeddings/oleObject1.bin\"/></Relationships>";
  const std::string body = "<w:p><w:r><w:t>a</w:t></w:r>" + Object("s1", "width:72pt;height:36pt") +
                           Object("s2", "position:absolute;margin-left:10pt;margin-top:20pt;width:72pt;height:36pt") +
                           "<w:r><w:t>b</w:t></w:r></w:p>";
  std::vector<docxfx::PackagePart> more = {{"word/_rels/document.xml.rels", relationships},
                                           {"word/embeddings/oleObject1.bin", Text(parts.storage)},
                                           {"word/media/image1." + extension, Text(parts.picture)}};
  std::vector<docxfx::PackagePart> all = docxfx::MinimalParts(docxfx::DocumentXml(body), std::move(more));
  // Relies on MinimalParts putting the content types part first; its text is replaced by one that
  // also declares the object and picture extensions.
  all[0].content = types;
  return docxfx::StoredZipOf(all);
}

}  // namespace oleinput
