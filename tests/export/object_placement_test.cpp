// Where the collected objects end up: anchored objects in the paragraph of
// their own block that holds their anchor, objects in the text one for one
// with their object characters (also when one of them cannot be written),
// the text of a frame inside a frame, one media part for each distinct
// picture, and the link targets of linked pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "support/object_fixtures.h"

namespace {

using exportfx::ExportResult;
using exportfx::TestDocument;
using testsupport::Count;
using testsupport::First;
using testsupport::RunText;
using testsupport::Select;
using testsupport::XmlNode;
using namespace objectfx;

constexpr long kEmu = 635;

// A part of an exported package, parsed, with its relationships by id.
struct PartOf {
  std::unique_ptr<XmlNode> root;
  std::map<std::string, const XmlNode*> relationships;
  std::unique_ptr<XmlNode> rels;
  PartOf(const ExportResult& result, const std::string& name) {
    root = testsupport::ParseXmlTree(exportfx::Entry(result.package, "word/" + name));
    rels = testsupport::ParseXmlTree(exportfx::Entry(result.package, "word/_rels/" + name + ".rels"));
    EXPECT_TRUE(root) << name;
    if (rels)
      for (const XmlNode* r : Select(*rels, "Relationship")) relationships[r->Attr("Id")] = r;
  }
  // The media part that a w:drawing's picture refers to ("media/image1.png").
  std::string PictureTarget(const XmlNode& drawing) const {
    const XmlNode* blip = First(drawing, "//a:blip");
    if (!blip) return "(none)";
    const auto at = relationships.find(blip->Attr(blip->HasAttr("r:embed") ? "r:embed" : "r:link"));
    return at == relationships.end() ? "(no relationship)" : at->second->Attr("Target");
  }
};

ExportResult ExportOf(const TestDocument& doc) {
  ExportResult result = exportfx::Export(doc.Build());
  EXPECT_EQ(result.code, 0);
  return result;
}

// The export of a document of one main block and one page format.
ExportResult ExportOf(const TestBlock& main) {
  TestDocument doc;
  doc.AddBlock(main);
  doc.AddPageFormat();
  return ExportOf(doc);
}

// The widths (in twips) of the pictures of each paragraph of the body.
std::vector<std::vector<long>> PictureWidths(const XmlNode& body) {
  std::vector<std::vector<long>> out;
  for (const XmlNode* p : Select(body, "w:p")) {
    std::vector<long> widths;
    for (const XmlNode* extent : Select(*p, "//wp:extent")) widths.push_back(std::stol(extent->Attr("cx")) / kEmu);
    out.push_back(widths);
  }
  return out;
}

Bytes AnchoredAt(std::uint16_t position, std::int32_t width) {
  Bytes record = AnchoredRecord(kObjectPicture, PictureData("png", Pattern(16, static_cast<std::uint8_t>(width))));
  HOST_ANCHORED_OBJECT<std::uint8_t> prefix(record.data());
  prefix.SetAnchorPosition(position);
  prefix.SetWidth(width);
  return record;
}

// Two text blocks of one story whose paragraphs start at the same
// positions: each anchored picture goes into the paragraph of its own block
// that holds its anchor; one anchored inside a paragraph and one beyond the
// text hold back none of the others.
TEST(ObjectPlacement, AnchoredObjectsGoToTheParagraphOfTheirBlock) {
  TestBlock first;
  first.Add(u"One");
  first.Add(u"Two");
  first.SetContinued(true);
  TestBlock second;
  second.Add(u"Three");
  second.Add(u"Four");
  const std::uint16_t two = first.Span(1).first, four = second.Span(1).first;
  first.AddAnchoredObject(AnchoredAt(2, 100));    // inside "One"
  first.AddAnchoredObject(AnchoredAt(two, 200));  // "Two"
  second.AddAnchoredObject(AnchoredAt(four, 300));
  second.AddAnchoredObject(AnchoredAt(1, 400));  // "Three", after "Four" among the records
  second.AddAnchoredObject(AnchoredAt(900, 500));  // beyond the text: the story's last paragraph
  TestDocument doc;
  doc.AddBlock(first);
  doc.AddBlock(second);
  doc.AddPageFormat();
  const ExportResult result = ExportOf(doc);
  const PartOf document(result, "document.xml");
  const XmlNode& body = *First(*document.root, "w:body");
  EXPECT_EQ(PictureWidths(body), (std::vector<std::vector<long>>{{100}, {200}, {400}, {300, 500}}));
  EXPECT_EQ(RunText(body), "OneTwoThreeFour");
  for (const XmlNode* drawing : Select(body, "//w:drawing"))
    EXPECT_EQ(document.PictureTarget(*drawing).substr(0, 11), "media/image") << "every picture keeps its part";
}

// A picture of a type the package cannot hold writes nothing at its object
// character; the pictures after it keep their places, in the main text and
// in the headers.
TEST(ObjectPlacement, InTextObjectsKeepTheirCharacters) {
  TestBlock header = Block(u"h\u0001\u0001");
  header.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, PictureData("pct", Pattern(20, 1)), 100));
  header.AddInlineObject(InlineRecord(kObjectPicture, 200, 100, PictureData("png", Pattern(20, 2)), 100));
  TestBlock footer = Block(u"f\u0001");
  footer.AddInlineObject(InlineRecord(kObjectPicture, 300, 100, PictureData("png", Pattern(20, 3)), 100));
  TestBlock main = Block(u"a\u0001b\u0001c\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 400, 100, PictureData("png", Pattern(20, 4)), 100));
  main.AddInlineObject(InlineRecord(kObjectPicture, 500, 100, PictureData("pct", Pattern(20, 5)), 100));
  main.AddInlineObject(InlineRecord(kObjectPicture, 600, 100, PictureData("png", Pattern(20, 6)), 100));
  TestDocument doc;
  doc.AddBlock(main);
  CFPageFormatBuilder& format = doc.AddPageFormat();
  format.SetStory(kDefaultHeader, header.Build());
  format.SetStory(kDefaultFooter, footer.Build());
  const ExportResult result = ExportOf(doc);
  const std::pair<const char*, std::vector<std::vector<long>>> expected[] = {
      {"header1.xml", {{200}}}, {"footer1.xml", {{300}}}, {"document.xml", {{400, 600}}}};
  for (const auto& [name, widths] : expected) {
    const PartOf part(result, name);
    const XmlNode& parent = name == std::string("document.xml") ? *First(*part.root, "w:body") : *part.root;
    EXPECT_EQ(PictureWidths(parent), widths) << name;
  }
  // Between "b" and "c" nothing stands for the picture that was left out.
  const PartOf document(result, "document.xml");
  const std::vector<const XmlNode*> runs = Select(*First(*document.root, "w:body/w:p"), "w:r");
  std::string kinds;
  for (const XmlNode* r : runs) kinds += First(*r, "w:drawing") ? "D" : RunText(*r);
  EXPECT_EQ(kinds, "aDbcD");
}

// A text frame in a text frame: the inner frame's text follows the
// paragraph of the outer frame that holds it.
TEST(ObjectPlacement, AFrameInsideAFrameKeepsItsText) {
  TestBlock innermost = Block(u"deepest");
  TestBlock inner = Block(u"inner \u0001");
  inner.AddInlineObject(InlineRecord(kObjectTextFrame, 500, 500, FrameBlock(innermost)));
  TestBlock outer = Block(u"outer \u0001 end");
  outer.Add(u"last");
  outer.AddInlineObject(InlineRecord(kObjectTextFrame, 1000, 1000, FrameBlock(inner)));
  TestBlock main = Block(u"\u0001");
  main.AddInlineObject(InlineRecord(kObjectTextFrame, 2000, 2000, FrameBlock(outer)));
  const ExportResult result = ExportOf(main);
  const PartOf document(result, "document.xml");
  const XmlNode* content = First(*document.root, "//w:txbxContent");
  ASSERT_TRUE(content);
  std::vector<std::string> paragraphs;
  for (const XmlNode* p : Select(*content, "w:p")) paragraphs.push_back(RunText(*p));
  EXPECT_EQ(paragraphs, (std::vector<std::string>{"outer  end", "inner ", "deepest", "last"}));
  EXPECT_EQ(Count(*document.root, "//v:textbox"), 1u) << "no text box inside the text box";
}

// Each distinct picture is stored once, however often and wherever it is
// shown; each part that shows it has one relationship to it.
TEST(ObjectPlacement, EachPictureIsStoredOnce) {
  const Bytes p = PictureData("png", Pattern(64, 1)), q = PictureData("png", Pattern(64, 2));
  TestBlock header = Block(u"\u0001\u0001");
  header.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, p));
  header.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, p));
  TestBlock main = Block(u"\u0001\u0001\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, p));
  main.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, q));
  main.AddInlineObject(InlineRecord(kObjectPicture, 200, 200, p));
  main.AddAnchoredObject(AnchoredRecord(kObjectPicture, p));
  main.AddAnchoredObject(AnchoredRecord(kObjectPicture, PictureData("jpg", Pattern(64, 1))));
  TestDocument doc;
  doc.AddBlock(main);
  doc.AddPageFormat().SetStory(kDefaultHeader, header.Build());
  const ExportResult result = ExportOf(doc);

  const std::string types = exportfx::Entry(result.package, "[Content_Types].xml");
  std::vector<std::string> media;
  for (const char* name : {"word/media/image1.png", "word/media/image2.png", "word/media/image3.jpg",
                           "word/media/image4.png"}) {
    bool found = false;
    exportfx::Entry(result.package, name, &found);
    if (found) media.push_back(name);
  }
  EXPECT_EQ(media, (std::vector<std::string>{"word/media/image1.png", "word/media/image2.png",
                                             "word/media/image3.jpg"}))
      << "the same bytes of another type are another picture";

  const std::pair<const char*, std::vector<std::string>> expected[] = {
      {"header1.xml", {"media/image1.png", "media/image1.png"}},
      {"document.xml",
       {"media/image1.png", "media/image1.png", "media/image1.png", "media/image2.png", "media/image3.jpg"}}};
  for (const auto& [name, targets] : expected) {
    const PartOf part(result, name);
    std::vector<std::string> shown;
    for (const XmlNode* drawing : Select(*part.root, "//w:drawing")) shown.push_back(part.PictureTarget(*drawing));
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, targets) << name;
    std::size_t images = 0;
    for (const auto& [id, r] : part.relationships) images += r->Attr("Type").ends_with("/image") ? 1 : 0;
    std::vector<std::string> distinct = targets;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(images, distinct.size()) << name << ": one relationship for each picture";
  }
}

// A linked picture's target: a drive path becomes a file URI, a URI keeps
// its scheme, and a name without one is a reference relative to the
// package; the picture the import could not find is no link but a
// placeholder of the package.
TEST(ObjectPlacement, LinkedPicturesAndTheirTargets) {
  struct Case {
    std::u16string name;
    const char* target;
    bool external;
  };
  const Case cases[] = {
      {u"C:\\pics\\a b.png", "file:///C:\\pics\\a%20b.png", true},
      {u"pics/a.png", "pics/a.png", true},
      {u"../a.png", "../a.png", true},
      {u"/etc/x", "/etc/x", true},
      {u"http://example.com/a.png", "http://example.com/a.png", true},
      {u"\\\\server\\share\\a.png", "\\\\server\\share\\a.png", true},
      {u"\u00E9t\u00E9/\u65E5.png", "\u00E9t\u00E9/\u65E5.png", true},
      {u"Unknown Format", "media/image1.wmf", false},
  };
  for (const Case& c : cases) {
    std::string narrow(c.name.begin(), c.name.end());
    TestBlock main = Block(u"\u0001");
    main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, LinkedPictureData(narrow, &c.name)));
    const ExportResult result = ExportOf(main);
    const PartOf document(result, "document.xml");
    const XmlNode* blip = First(*document.root, "//a:blip");
    ASSERT_TRUE(blip);
    EXPECT_EQ(blip->HasAttr("r:link"), c.external);
    EXPECT_EQ(blip->HasAttr("r:embed"), !c.external);
    const auto at = document.relationships.find(blip->Attr(c.external ? "r:link" : "r:embed"));
    ASSERT_NE(at, document.relationships.end());
    EXPECT_EQ(at->second->Attr("Target"), c.target);
    EXPECT_EQ(at->second->Attr("TargetMode"), c.external ? "External" : "");
  }
}

}  // namespace
