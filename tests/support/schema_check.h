// A strict check of exported packages: the child order and the required
// attributes of the WordprocessingML, DrawingML and package elements that
// the export writes, as the schemas' sequences give them (written out here
// from the schemas, not read from them). A reader that validates, or one
// that only reads children in their order, sees what this check sees.
//
// Elements are named as the export writes them (w:, wp:, a:, pic:, r:);
// an element without a rule is not checked itself, but its children are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/xml_tree.h"

namespace testsupport {

// The problems of a parsed part, one line each ("w:tcPr: w:gridSpan after
// w:shd"); empty when it conforms.
std::vector<std::string> SchemaProblems(const XmlNode& root);

// The problems of every XML part of a package (each line starts with the
// part's name); a package or part that cannot be read is a problem too.
std::vector<std::string> PackageSchemaProblems(const std::vector<std::uint8_t>& package);

// The problems joined by line feeds, for a test's message.
std::string JoinProblems(const std::vector<std::string>& problems);

}  // namespace testsupport
