// The packages that the drawing readers' tests read: a main document whose
// relationships name pictures and objects, beside the parts they name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/docx_packages.h"

namespace drawingfx {

// [Content_Types].xml with the defaults for relationships and XML,
// `defaults` (more Default elements) and the main document's override.
inline std::string ContentTypes(std::string_view defaults) {
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?>)"
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)";
  xml.append(defaults);
  xml.append(R"(<Override PartName="/word/document.xml" )"
             R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
             R"(</Types>)");
  return xml;
}

inline constexpr std::string_view kPackageRelationships =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/></Relationships>)";

// A package with an empty paragraph as its main document, whose
// relationships are `relationships`, and the parts `more` beside it.
inline docxfx::Bytes DrawingPackage(std::string_view defaults, std::string_view relationships,
                                    std::vector<docxfx::PackagePart> more) {
  std::vector<docxfx::PackagePart> parts = {{"[Content_Types].xml", ContentTypes(defaults)},
                                            {"_rels/.rels", std::string(kPackageRelationships)},
                                            {"word/document.xml", docxfx::DocumentXml("<w:p/>")},
                                            {"word/_rels/document.xml.rels", std::string(relationships)}};
  for (docxfx::PackagePart& part : more) parts.push_back(std::move(part));
  return docxfx::ZipOf(parts);
}

}  // namespace drawingfx
