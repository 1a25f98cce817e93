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
};

// The main document markup alone (UTF-8) with the targets of its external
// hyperlinks, whose relationship ids are "rId" followed by 100 + the index.
struct GeneratedDocument {
  std::string markup;
  std::vector<std::string> link_targets;
};

GeneratedDocument GenerateDocumentMarkup(const DocxOptions& options);

// The whole package as zip bytes; `document_size`, when given, receives the
// size of word/document.xml.
std::vector<std::uint8_t> GenerateDocx(const DocxOptions& options, std::size_t* document_size = nullptr);

}  // namespace testsupport
