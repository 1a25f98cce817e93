// Large DOCX packages shaped like a word processor's output, for the
// benchmarks and the concurrency test: paragraphs of formatted runs with
// revision ids on every element, headings inside bookmarks, internal and
// external hyperlinks, a table now and then, and the package's usual parts
// (content types, relationships, styles, settings, font table, theme, web
// settings, core and extended properties). The same options always give the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct DocxOptions {
  // word/document.xml grows by paragraphs and tables until it holds about
  // this many bytes (within a table's size; the smallest document has a
  // single paragraph).
  std::size_t document_bytes = std::size_t{1} << 20;
  std::uint64_t seed = 1;
  bool tables = true;
  bool hyperlinks = true;
  bool bookmarks = true;
  // A word processor's lists (a list paragraph style and w:numPr, with
  // their numbering part) and page-reference fields.
  bool lists = false;
  bool fields = false;
};

// The main document markup alone (UTF-8) with the targets of its external
// hyperlinks, whose relationship ids are "rId" followed by 100 + the index.
struct GeneratedDocument {
  std::string markup;
  std::vector<std::string> link_targets;
};

GeneratedDocument GenerateDocumentMarkup(const DocxOptions& options);

// What a package holds beside the generated document's usual parts.
struct DocxExtras {
  std::string relationships;  // Relationship elements of word/_rels/document.xml.rels
  std::string content_types;  // Default and Override elements of [Content_Types].xml
  std::string styles;         // word/styles.xml in place of the usual one, when not empty
  struct Entry {
    std::u16string name;
    std::string bytes;
  };
  std::vector<Entry> parts;
};

// The package of a main document (UTF-8 markup) with the usual parts and
// the extras.
std::vector<std::uint8_t> AssembleDocx(const std::string& document, const DocxExtras& extras, std::uint64_t seed);

// Relationship elements for external hyperlinks: ids "rId" + first_number,
// "rId" + first_number + 1, ...
std::string ExternalLinkRelationships(const std::vector<std::string>& targets, std::size_t first_number);

// The whole package as zip bytes; `document_size`, when given, receives the
// size of word/document.xml.
std::vector<std::uint8_t> GenerateDocx(const DocxOptions& options, std::size_t* document_size = nullptr);

}  // namespace testsupport
