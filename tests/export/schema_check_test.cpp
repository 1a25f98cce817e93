// The strict check of exported markup (support/schema_check.h): what it
// finds in markup out of the schemas' order or without a required
// attribute, and the round trips of every committed fixture, every test
// package of the readers, the generated documents and the benchmark's
// shapes, whose exported packages must pass it. (The tests' own export
// helper checks every package that it has the export write as well.)
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/global_memory.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"
#include "support/round_trip_inputs.h"
#include "support/schema_check.h"
#include "support/test_support.h"

namespace {

using testsupport::JoinProblems;
using testsupport::PackageSchemaProblems;
using testsupport::SchemaProblems;

// The result is the whole problem list as one text, or a fixed text when parsing fails. Since the
// markup becomes the content of a w:body, each expected path starts with "w:body", and a case may
// leave out the paragraph or table that would hold its element in a real document: w:checkBox and
// w:lvl stand directly in the body, and the check still looks inside them.
std::string Problems(const std::string& markup) {
  const std::string xml =
      "<w:body xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
      markup + "</w:body>";
  const auto tree = testsupport::ParseXmlTree(xml);
  // A parse failure needs a text of its own: an empty one would equal the expectation of the first
  // case, so malformed markup would pass as markup without problems.
  if (!tree) return "(does not parse)";
  return JoinProblems(SchemaProblems(*tree));
}

TEST(SchemaCheck, FindsChildrenOutOfOrderAndMissingAttributes) {
  // `problems` holds the complete joined list, one line per problem, each ended by a newline; an
  // empty text means that the markup passes.
  struct Case {
    const char* markup;
    const char* problems;
  };
  // Of two children in the wrong order the later one is named: w:jc before w:pStyle reports
  // w:pStyle. A required child found too late counts twice, so wp:docPr before wp:extent gives
  // both "no wp:extent" and "wp:extent out of order". An element's own problems come before those
  // of its children, as with w:tc and w:tcPr. Alternatives share one place: w:size after
  // w:sizeAuto is "more than once", and a missing choice is listed with "|" between its names, a
  // missing repeatable child with "+".
  const Case cases[] = {
      {"<w:p><w:pPr><w:pStyle w:val=\"A\"/><w:jc w:val=\"left\"/><w:rPr><w:b/><w:sz w:val=\"20\"/></w:rPr>"
       "</w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r></w:p>",
       ""},
      {"<w:p><w:pPr><w:jc w:val=\"left\"/><w:pStyle w:val=\"A\"/></w:pPr></w:p>",
       "w:body/w:p/w:pPr: w:pStyle out of order\n"},
      {"<w:p><w:r><w:t>x</w:t><w:rPr/></w:r></w:p>", "w:body/w:p/w:r: w:rPr after the content\n"},
      {"<w:p><w:pPr><w:rPr><w:sz w:val=\"20\"/><w:b/></w:rPr></w:pPr></w:p>",
       "w:body/w:p/w:pPr/w:rPr: w:b out of order\n"},
      {"<w:sectPr><w:pgMar w:top=\"1\" w:right=\"1\" w:bottom=\"1\" w:left=\"1\" w:header=\"1\" w:footer=\"1\"/>"
       "</w:sectPr>",
       "w:body/w:sectPr/w:pgMar: no w:gutter\n"},
      {"<w:sectPr><w:pgSz/><w:footerReference w:type=\"default\" r:id=\"x\"/></w:sectPr>",
       "w:body/w:sectPr: w:footerReference out of order\n"},
      {"<w:p/><w:sectPr/><w:p/>", "w:body: w:sectPr before the content\n"},
      {"<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>", "w:body/w:tbl: no w:tblPr\nw:body/w:tbl: no w:tblGrid\n"},
      {"<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc><w:tcPr><w:shd w:val=\"clear\"/><w:gridSpan w:val=\"2\"/>"
       "</w:tcPr><w:tbl><w:tblPr/><w:tblGrid/></w:tbl></w:tc></w:tr></w:tbl>",
       "w:body/w:tbl/w:tr/w:tc: ends with w:tbl, not a paragraph\nw:body/w:tbl/w:tr/w:tc/w:tcPr: w:gridSpan out of "
       "order\n"},
      {"<w:tbl><w:tblPr><w:tblBorders><w:left w:val=\"none\"/><w:top/></w:tblBorders></w:tblPr><w:tblGrid/>"
       "</w:tbl>",
       "w:body/w:tbl/w:tblPr/w:tblBorders: w:top out of order\nw:body/w:tbl/w:tblPr/w:tblBorders/w:top: no w:val\n"},
      {"<w:p><w:pPr><w:tabs/></w:pPr></w:p>", "w:body/w:p/w:pPr/w:tabs: no w:tab+\n"},
      {"<w:checkBox><w:sizeAuto w:val=\"0\"/><w:size w:val=\"20\"/><w:default/></w:checkBox>",
       "w:body/w:checkBox: w:size more than once\n"},
      {"<w:ddList><w:listEntry w:val=\"a\"/><w:result w:val=\"0\"/></w:ddList>",
       "w:body/w:ddList: w:result out of order\n"},
      {"<w:textInput><w:default w:val=\"a\"/><w:type w:val=\"date\"/></w:textInput>",
       "w:body/w:textInput: w:type out of order\n"},
      {"<w:lvl><w:numFmt w:val=\"decimal\"/><w:start w:val=\"1\"/></w:lvl>",
       "w:body/w:lvl: no w:ilvl\nw:body/w:lvl: w:start out of order\n"},
      {"<w:style><w:next w:val=\"a\"/><w:name w:val=\"b\"/></w:style>", "w:body/w:style: w:name out of order\n"},
      {"<w:font w:name=\"A\"><w:pitch w:val=\"fixed\"/><w:family w:val=\"roman\"/></w:font>",
       "w:body/w:font: w:family out of order\n"},
      {"<wp:inline><wp:docPr id=\"1\" name=\"\"/><wp:extent cx=\"1\" cy=\"1\"/></wp:inline>",
       "w:body/wp:inline: no wp:extent\nw:body/wp:inline: wp:extent out of order\nw:body/wp:inline: no a:graphic\n"},
      {"<wp:anchor relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\"><wp:simplePos x=\"0\" "
       "y=\"0\"/><wp:positionH relativeFrom=\"column\"/><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset/>"
       "</wp:positionV><wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"1\" name=\"\"/><a:graphic><a:graphicData "
       "uri=\"u\"/></a:graphic></wp:anchor>",
       "w:body/wp:anchor: no allowOverlap\n"
       "w:body/wp:anchor: no wp:wrapNone|wp:wrapSquare|wp:wrapTight|wp:wrapThrough|wp:wrapTopAndBottom\n"
       "w:body/wp:anchor/wp:positionH: no wp:align|wp:posOffset\n"},
  };
  // The lists are compared whole, so an additional, a lacking or a reordered problem fails the
  // case; the other cases still run.
  for (const Case& c : cases) EXPECT_EQ(Problems(c.markup), c.problems) << c.markup;
}

TEST(SchemaCheck, RoundTripsOfEveryFixtureAndGeneratedDocumentPass) {
  std::size_t checked = 0;
  for (const auto& [name, bytes] : testsupport::RoundTripInputs()) {
    HGLOBAL package = testsupport::GlobalBlockOf(bytes);
    const testsupport::FilterCall imported = testsupport::ImportPackage(package);
    // Freed before the code is checked, because a failing ASSERT leaves the test at once and would
    // leave the block allocated.
    platform::GlobalFree(package);
    // No input may be refused here, unlike in the stability test, which skips those that give no
    // package.
    ASSERT_EQ(imported.code, 0) << name;
    const testsupport::FilterCall exported = testsupport::ExportDocument(imported.block);
    platform::GlobalFree(imported.block);
    ASSERT_EQ(exported.code, 0) << name;
    // The bytes are copied into a vector first, so the package outlives the global block freed
    // next.
    const std::vector<std::uint8_t> out = testsupport::GlobalBlockBytes(exported.block);
    platform::GlobalFree(exported.block);
    const std::vector<std::string> problems = PackageSchemaProblems(out);
    EXPECT_TRUE(problems.empty()) << name << ":\n" << JoinProblems(problems);
    ++checked;
  }
  // The loop skips no input, so this is a floor on the number of inputs: with an empty list the
  // test would otherwise pass without a check.
  EXPECT_GE(checked, 20u);
}

}  // namespace
