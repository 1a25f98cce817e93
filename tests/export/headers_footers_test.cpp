// The header and footer parts: one part per text a section carries, named
// for the section and kind, with its relationship and content type, and
// the references to them in each w:sectPr.
#include <gtest/gtest.h>

#include <map>

#include "export_inspector.h"
#include "support/docx_packages.h"
#include "support/error_code.h"
#include "support/filter_calls.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::CodeOf;
using testsupport::First;
using testsupport::Select;
using testsupport::XmlNode;

// A successful export with its parts at hand.
struct Exported {
  explicit Exported(const Bytes& document) : result(Export(document)) {
    EXPECT_EQ(result.code, 0);
    main = testsupport::ParseXmlTree(Entry(result.package, "word/document.xml"));
    const auto rels = testsupport::ParseXmlTree(Entry(result.package, "word/_rels/document.xml.rels"));
    if (main && rels) {
      sections = Select(*main, "//w:sectPr");
      for (const XmlNode* r : Select(*rels, "Relationship")) targets[r->Attr("Id")] = r->Attr("Target");
    }
  }
  // A part of the folder "word/", parsed; null when it is not there.
  std::unique_ptr<XmlNode> Part(const std::string& name) const {
    bool found = false;
    const std::string xml = Entry(result.package, "word/" + name, &found);
    return found ? testsupport::ParseXmlTree(xml) : nullptr;
  }
  // "type:target" of each header and footer reference of section `index`.
  std::vector<std::string> References(std::size_t index) const {
    std::vector<std::string> out;
    for (const auto& child : sections.at(index)->children) {
      if (child->name != "w:headerReference" && child->name != "w:footerReference") continue;
      const auto target = targets.find(child->Attr("r:id"));
      out.push_back(child->Attr("w:type") + ":" + (target == targets.end() ? "?" : target->second));
    }
    return out;
  }

  ExportResult result;
  std::unique_ptr<XmlNode> main;
  std::vector<const XmlNode*> sections;
  std::map<std::string, std::string> targets;  // relationship id -> target
};

Bytes Document(const std::vector<std::uint16_t>& section_formats, std::vector<CFPageFormatBuilder> formats) {
  TestDocument doc;
  doc.AddBlock(SectionsBlock(section_formats));
  for (CFPageFormatBuilder& format : formats) doc.AddPageFormat(std::move(format));
  return doc.Build();
}

TEST(HeadersFooters, SectionsOfOneFormatShareTheFirstSectionsParts) {
  const Exported e(Document({1, 1, 1}, {PageFormatWithStories(u"Head", u"Foot")}));
  ASSERT_EQ(e.sections.size(), 3u);
  EXPECT_EQ(e.References(0), (std::vector<std::string>{"default:header1.xml", "default:footer1.xml"}));
  EXPECT_EQ(e.sections[0]->ChildNames(), "w:headerReference w:footerReference w:pgSz w:pgMar");
  EXPECT_TRUE(e.References(1).empty());
  EXPECT_TRUE(e.References(2).empty());

  const auto header = e.Part("header1.xml");
  const auto footer = e.Part("footer1.xml");
  ASSERT_TRUE(header && footer);
  EXPECT_EQ(header->name, "w:hdr");
  EXPECT_EQ(footer->name, "w:ftr");
  EXPECT_EQ(testsupport::RunText(*header), "Head");
  EXPECT_EQ(testsupport::RunText(*footer), "Foot");
  EXPECT_EQ(Select(*header, "w:p").size(), 1u);
  EXPECT_FALSE(e.Part("header2.xml") || e.Part("footer2.xml") || e.Part("header3.xml"));

  // The root declares its namespaces in the order r, wp, v, o, w10.
  const std::string raw = Entry(e.result.package, "word/header1.xml");
  std::size_t at = 0;
  for (const char* prefix : {"xmlns:r=", "xmlns:wp=", "xmlns:v=", "xmlns:o=", "xmlns:w10="}) {
    const std::size_t found = raw.find(prefix);
    ASSERT_NE(found, std::string::npos) << prefix;
    EXPECT_GT(found, at) << prefix;
    at = found;
  }

  const std::string types = Entry(e.result.package, "[Content_Types].xml");
  EXPECT_NE(types.find("PartName=\"/word/header1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\""),
            std::string::npos)
      << types;
  EXPECT_NE(types.find("PartName=\"/word/footer1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\""),
            std::string::npos)
      << types;
}

TEST(HeadersFooters, FirstPageTextsAndTheirReferences) {
  const Exported e(Document({1}, {PageFormatWithStories(u"H", u"F", u"First H", u"First F")}));
  ASSERT_EQ(e.sections.size(), 1u);
  EXPECT_EQ(e.References(0), (std::vector<std::string>{"default:header1.xml", "default:footer1.xml",
                                                       "first:header1_first.xml", "first:footer1_first.xml"}));
  EXPECT_EQ(e.sections[0]->children.back()->name, "w:titlePg");
  const std::pair<const char*, const char*> parts[] = {{"header1.xml", "H"},
                                                       {"footer1.xml", "F"},
                                                       {"header1_first.xml", "First H"},
                                                       {"footer1_first.xml", "First F"}};
  for (const auto& [name, text] : parts) {
    const auto part = e.Part(name);
    ASSERT_TRUE(part) << name;
    EXPECT_EQ(testsupport::RunText(*part), text) << name;
  }
  // The ids are "rId" and five digits.
  for (const auto& child : e.sections[0]->children) {
    if (child->name == "w:headerReference" || child->name == "w:footerReference") {
      EXPECT_EQ(child->Attr("r:id").size(), 8u) << child->Attr("r:id");
    }
  }
}

TEST(HeadersFooters, EachSectionOfAnotherFormatGetsItsOwnParts) {
  // Section 2 has no header of its own but must not show section 1's: it
  // references an empty header part. Section 3 returns to format 1, whose
  // texts are written already; it must not show section 2's footer, so it
  // gets an empty one.
  const Exported e(Document({1, 2, 1}, {PageFormatWithStories(u"H1", u"F1"), PageFormatWithStories(nullptr, u"F2")}));
  ASSERT_EQ(e.sections.size(), 3u);
  EXPECT_EQ(e.References(0), (std::vector<std::string>{"default:header1.xml", "default:footer1.xml"}));
  EXPECT_EQ(e.References(1), (std::vector<std::string>{"default:header2.xml", "default:footer2.xml"}));
  EXPECT_EQ(e.References(2), (std::vector<std::string>{"default:footer3.xml"}));

  const auto empty = e.Part("header2.xml");
  ASSERT_TRUE(empty);
  ASSERT_EQ(empty->ChildNames(), "w:p") << "one empty paragraph";
  EXPECT_EQ(testsupport::RunText(*empty), "");
  const auto footer = e.Part("footer2.xml");
  ASSERT_TRUE(footer);
  EXPECT_EQ(testsupport::RunText(*footer), "F2");
  EXPECT_FALSE(e.Part("header3.xml"));
}

TEST(HeadersFooters, AStoryIsItsOneBlockAndTheMarkerIsRestored) {
  // A header block that claims that its story goes on is written as the
  // whole story: nothing is read after it.
  TestBlock continued;
  continued.Add(u"Goes on");
  continued.SetContinued(true);
  CFPageFormatBuilder format = PageFormat();
  format.SetStory(kDefaultHeader, continued.Build());
  const Bytes document = Document({1}, {std::move(format)});

  ExportUnderTest e(document);
  e.Read();
  e->WriteHeadersFooters();
  EXPECT_EQ(Inspect::Marker(*e), CFExport::kMarkerMain);
  EXPECT_NE(Inspect::Sections(*e).at(0).relationships[kSectionDefaultHeader], 0u);
  EXPECT_EQ(Inspect::Sections(*e).at(0).relationships[kSectionDefaultFooter], 0u);

  const Exported whole(document);
  const auto header = whole.Part("header1.xml");
  ASSERT_TRUE(header);
  EXPECT_EQ(testsupport::RunText(*header), "Goes on");
}

TEST(HeadersFooters, WithoutAPackageNineWithoutPageFormatsNoParts) {
  const Bytes document = Document({1}, {PageFormatWithStories(u"H", u"F")});
  ExportUnderTest before(document);
  EXPECT_EQ(CodeOf([&] { before->WriteHeadersFooters(); }), 9) << "no package has been started";

  // A section whose page format is not among the document's.
  for (const std::uint32_t format : {0u, 2u, 0xFFFFFFFFu}) {
    ExportUnderTest e(document);
    e.Read();
    Inspect::MutableSections(*e).at(0).page_format = format;
    EXPECT_EQ(CodeOf([&] { e->WriteHeadersFooters(); }), 9) << format;
  }

  TestDocument plain;
  TestBlock block;
  block.Add(u"Text");
  plain.AddBlock(block);
  const Exported e(plain.Build());
  ASSERT_EQ(e.sections.size(), 1u);
  EXPECT_TRUE(e.References(0).empty());
  EXPECT_EQ(Entry(e.result.package, "[Content_Types].xml").find("header"), std::string::npos);
}

// A header's tab stops beyond the right edge of the text (here the default
// stops after its one centre stop, every 720 twips) are not written: a
// reader moves the first of them to the edge, so that each round trip moved
// one more. The header's stops settle after one round trip.
TEST(HeadersFooters, HeaderTabStopsBeyondTheEdgeAreNotWritten) {
  const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string header = "<w:hdr " + w +
                             "><w:p><w:pPr><w:tabs><w:tab w:val=\"center\" w:pos=\"4680\"/></w:tabs></w:pPr>"
                             "<w:r><w:t>Left</w:t><w:tab/><w:t>Centre</w:t></w:r></w:p></w:hdr>";
  const std::string settings = "<w:settings " + w + "><w:defaultTabStop w:val=\"720\"/></w:settings>";
  Bytes package = docxfx::DocxWithParts(
      "<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
      "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
      "w:left=\"1440\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>",
      {{"header", "header1.xml", header}, {"settings", "settings.xml", settings}});
  std::vector<std::string> headers;
  for (int trip = 1; trip <= 3; ++trip) {
    package = testsupport::RoundTripPackage(package);
    ASSERT_FALSE(package.empty()) << trip;
    bool found = false;
    headers.push_back(Entry(package, "word/header1.xml", &found));
    ASSERT_TRUE(found) << trip;
    const auto root = testsupport::ParseXmlTree(headers.back());
    ASSERT_TRUE(root);
    const std::vector<const XmlNode*> tabs = Select(*root, "w:p/w:pPr/w:tabs/w:tab");
    ASSERT_FALSE(tabs.empty()) << trip;
    EXPECT_EQ(tabs[0]->Attr("w:val"), "center");
    for (const XmlNode* tab : tabs) EXPECT_LE(std::stoi(tab->Attr("w:pos")), 9360) << trip;
  }
  EXPECT_EQ(headers[1], headers[2]);
}

}  // namespace
}  // namespace exportfx
