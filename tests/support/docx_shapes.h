// The benchmark's documents: the generated one and packages shaped like
// other producers' output or like the inputs that once took quadratic time
// or too much memory. Each grows to about the asked size of
// word/document.xml; the same size and seed always give the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

enum class DocxShape {
  kGenerated,      // the generated document (docx_generator.h)
  kWordProcessor,  // the same with lists and page-reference fields
  kPandoc,         // a converter's output: style names, tight lists, pictures
  kBigTable,       // one table of many rows with merged cells and a repeated picture
  kLinks,          // external hyperlinks, each with its own relationship
  kMissingLinks,   // hyperlinks whose r:id matches none of as many relationships
  kPictures,       // in-line pictures, each with its own media part
  kSections,       // many sections with headers and footers
  kCellFormats,    // tables of 10,000 rows of four cells of distinct formats
  kLongText,       // one run of text
  kBlank,          // markup mostly of whitespace, and a styles part padded alike
};

struct DocxShapeInfo {
  DocxShape shape;
  std::string_view name;
  std::string_view description;
};

// Every shape, in the order the benchmark reports them.
std::span<const DocxShapeInfo> DocxShapes();
// The shape of that name; null when there is none.
const DocxShapeInfo* FindDocxShape(std::string_view name);

struct ShapedDocx {
  std::vector<std::uint8_t> package;
  std::size_t document_size = 0;  // bytes of word/document.xml
};

ShapedDocx GenerateShape(DocxShape shape, std::size_t document_bytes, std::uint64_t seed);

}  // namespace testsupport
