// DOCX packages for the import's tests and the fuzzer's seeds, written by
// hand as XML parts and zipped through the filter's own zip writer; and the
// named packages that the import tests use, which also seed the fuzzer.
// Nothing here depends on the test framework.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace docxfx {

using Bytes = std::vector<std::uint8_t>;

struct PackagePart {
  std::string name;
  std::string content;
};

// The zip of the parts, deflated, in the given order.
Bytes ZipOf(const std::vector<PackagePart>& parts);
// The same zip with the parts stored as they are (so that a fuzzer's
// mutations reach the XML).
Bytes StoredZipOf(const std::vector<PackagePart>& parts);

// An entry as it lies in a zip: its method (0 stored, 8 deflated), the CRC
// and size of its content, and its stored bytes.
struct ZipEntry {
  std::string name;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  Bytes stored;
};
// Local headers with their bytes, the central directory and the end record.
Bytes ZipOfEntries(const std::vector<ZipEntry>& entries);

// The standard parts of a minimal package around `document` (the content of
// word/document.xml): the content types and the package relationship to the
// main document; `more` are added after them.
std::vector<PackagePart> MinimalParts(std::string document, std::vector<PackagePart> more = {});

// A word/document.xml whose w:body holds `body`; the root declares the w, r,
// mc and w14 namespaces (w14 is ignorable).
std::string DocumentXml(std::string_view body);

// `element` (one XML element, as text) with the prefix w declared on its
// start tag, so that it parses as a document of its own.
std::string WithWordNamespace(std::string_view element);

// A package whose main document holds `body` in its w:body.
Bytes Docx(std::string_view body);

// A package whose main document holds `body` in its w:body and whose main
// document relationships name one more part: `type` is the last segment of
// the relationship type (as "numbering"), `target` the part's name beside
// the main document (as "numbering.xml"), `xml` its content.
Bytes DocxWithPart(std::string_view body, std::string_view type, std::string_view target, std::string xml);

// A part beside the main document, named by one of its relationships
// (rId1, rId2 ... in order): `type` and `target` as for DocxWithPart.
struct RelatedPart {
  std::string type;
  std::string target;
  std::string xml;
};
// A package whose main document holds `body` and relates these parts.
Bytes DocxWithParts(std::string_view body, std::vector<RelatedPart> related);

// The packages the import tests read, by name.
std::vector<std::pair<std::string, Bytes>> SamplePackages();
// The parts of the same packages.
std::vector<std::pair<std::string, std::vector<PackagePart>>> SamplePackageParts();

// Packages of the markup that the later readers take: a table with merges
// and a table style (with a styles part), VML drawings with text boxes and
// an embedded object, form fields and a hyperlink field; stored, not
// deflated. For the fuzzer's seeds and the concurrency test.
std::vector<std::pair<std::string, Bytes>> ReaderSamplePackages();
// The named one of the same packages; empty when there is none.
Bytes SamplePackage(std::string_view name);

}  // namespace docxfx
