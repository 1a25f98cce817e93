// The markup of the collected objects in word/document.xml: DrawingML
// pictures in the text and anchored, VML OLE objects with their shape type,
// text frames with the content of their own block, the page frame, the
// grey box in place of an OLE object without data, the style texts, the
// z-order ranks, and the relationships that the markup refers to.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "export/export_inspector.h"
#include "foundation/hostblock/document_builder.h"
#include "foundation/util/le_bytes.h"
#include "support/error_code.h"
#include "support/object_fixtures.h"

namespace {

using exportfx::ExportUnderTest;
using exportfx::TestDocument;
using testsupport::Count;
using testsupport::First;
using testsupport::RunText;
using testsupport::Select;
using testsupport::XmlNode;
using namespace objectfx;

// A twip is 1/1440 inch and an inch has 914400 EMU, so one twip is 914400 / 1440 = 635 EMU. The
// records hold twips and DrawingML wants EMU, which is why the expected values below are written
// as twips times this factor.
constexpr long kEmu = 635;

// Puts the block in as the document's text block and adds a page format with its default settings.
// A test that needs header or footer stories has to build its document itself, because the page
// format builder is not handed out here.
TestDocument WithFormat(const TestBlock& block) {
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  return doc;
}

// An exported document with its relationships.
struct Exported {
  std::unique_ptr<XmlNode> document;
  std::unique_ptr<XmlNode> relationships;
  // Exports and parses in one step. A constructor cannot use the ASSERT macros, which return from
  // the function, so a failed export is recorded here and the test goes on; Body() and
  // Relationship() rely on both trees being there.
  explicit Exported(const TestDocument& doc) {
    const exportfx::ExportResult result = exportfx::Export(doc.Build());
    EXPECT_EQ(result.code, 0);
    document = testsupport::ParseXmlTree(exportfx::Entry(result.package, "word/document.xml"));
    relationships = testsupport::ParseXmlTree(exportfx::Entry(result.package, "word/_rels/document.xml.rels"));
    EXPECT_TRUE(document && relationships);
  }
  // The document's relationship with `id`, null when there is none.
  const XmlNode* Relationship(const std::string& id) const {
    // Tests read the id from an r:embed, r:link or r:id attribute and look it up here. That checks
    // that the reference in the markup leads somewhere, without fixing the ids that the exporter
    // gives out.
    for (const XmlNode* r : Select(*relationships, "Relationship"))
      if (r->Attr("Id") == id) return r;
    return nullptr;
  }
  const XmlNode& Body() const { return *First(*document, "w:body"); }
};

// Takes the record by value and changes it through a view on its bytes, so the caller's record
// stays as it was. Scales are percentages of the stored size: 50 turns 1440 twips into 720. The
// flags are overwritten too, with 0 when none are given.
Bytes SetScales(Bytes record, std::uint16_t x, std::uint16_t y, std::uint16_t flags = 0) {
  HOST_INLINE_OBJECT<std::uint8_t> p(record.data());
  p.SetScaleX(x);
  p.SetScaleY(y);
  p.SetFlags(flags);
  return record;
}

// An anchored record changed after it was built.
struct Placement {
  // Sizes and wrap distances are in twips; the default of 2880 by 1440 comes out as 144pt by 72pt.
  // Position and scale have no field here, so they keep what AnchoredRecord gave them: x 100 and y
  // 200 in the expectations below.
  std::int32_t width = 2880, height = 1440;
  std::uint16_t flags = 0;
  std::uint16_t wrap = kWrapAround;
  std::uint16_t wrap_left = 0, wrap_top = 0, wrap_right = 0, wrap_bottom = 0;
};
// Writes every field of the placement, including those left at their defaults, so a flag or wrap
// distance that the record had before does not survive.
Bytes Placed(Bytes record, const Placement& at) {
  HOST_ANCHORED_OBJECT<std::uint8_t> p(record.data());
  p.SetWidth(at.width);
  p.SetHeight(at.height);
  p.SetFlags(at.flags);
  p.SetWrapMode(at.wrap);
  p.SetWrapLeft(at.wrap_left);
  p.SetWrapTop(at.wrap_top);
  p.SetWrapRight(at.wrap_right);
  p.SetWrapBottom(at.wrap_bottom);
  return record;
}

// The content is a byte pattern under the type name "png", not a drawable image. That is enough
// here, since the tests look at the type, the references and the sizes in the markup.
Bytes Png() { return PictureData("png", Pattern(32, 7)); }

TEST(DrawingMarkup, PictureInTheTextIsAnInlineDrawing) {
  struct Case {
    std::uint16_t scale_x, scale_y;
    long cx, cy;
  };
  // The second case shows both rules of scaling: 1440 * 50 / 100 = 720 across, while a scale of 0
  // counts as unscaled and leaves the height at 720.
  for (const Case& c : {Case{100, 100, 1440, 720}, Case{50, 0, 720, 720}}) {
    // The character U+0001 stands for an object in the text, and each one takes the next inline
    // object of the block. It gives no text of its own, so the run text further down is "ab".
    TestBlock block = Block(u"a\u0001b");
    block.AddInlineObject(SetScales(InlineRecord(kObjectPicture, 1440, 720, Png()), c.scale_x, c.scale_y));
    const Exported got(WithFormat(block));
    const XmlNode* inline_ = First(got.Body(), "w:p/w:r/w:drawing/wp:inline");
    ASSERT_TRUE(inline_) << c.scale_x;
    EXPECT_EQ(RunText(got.Body()), "ab");
    for (const char* d : {"distT", "distB", "distL", "distR"}) EXPECT_EQ(inline_->Attr(d), "0") << d;
    EXPECT_EQ(inline_->ChildNames(), "wp:extent wp:docPr a:graphic");
    // DrawingML states the size twice, once for the drawing and once for the picture's shape, and
    // both must agree. For the first case that is 1440 * 635 = 914400 by 720 * 635 = 457200.
    for (const char* path : {"wp:extent", "a:graphic/a:graphicData/pic:pic/pic:spPr/a:xfrm/a:ext"}) {
      const XmlNode* extent = First(*inline_, path);
      ASSERT_TRUE(extent) << path;
      EXPECT_EQ(extent->Attr("cx"), std::to_string(c.cx * kEmu)) << path;
      EXPECT_EQ(extent->Attr("cy"), std::to_string(c.cy * kEmu)) << path;
    }
    const XmlNode* doc_pr = First(*inline_, "wp:docPr");
    EXPECT_EQ(doc_pr->Attr("id"), "1");
    EXPECT_EQ(doc_pr->Attr("name"), "_qm_id_1_");
    // The attribute must be missing, not merely empty. The description carries the path of a
    // linked picture, as the next test shows, and this picture is embedded.
    EXPECT_FALSE(doc_pr->HasAttr("descr"));
    const XmlNode& pic = *First(*inline_, "a:graphic/a:graphicData/pic:pic");
    EXPECT_EQ(pic.parent->Attr("uri"), "http://schemas.openxmlformats.org/drawingml/2006/picture");
    EXPECT_EQ(First(pic, "pic:nvPicPr/pic:cNvPr")->Attr("name"), "Image 1");
    EXPECT_EQ(First(pic, "pic:nvPicPr/pic:cNvPr")->Attr("id"), "0");
    EXPECT_TRUE(First(pic, "pic:nvPicPr/pic:cNvPicPr")->children.empty());
    // The id is followed from the blip to the relationship, and from there to the target and type,
    // so the test holds whatever id the exporter picks.
    const std::string id = First(pic, "pic:blipFill/a:blip")->Attr("r:embed");
    const XmlNode* relationship = got.Relationship(id);
    ASSERT_TRUE(relationship) << id;
    EXPECT_EQ(relationship->Attr("Target"), "media/image1.png");
    EXPECT_EQ(relationship->Attr("Type"), "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
    EXPECT_TRUE(First(pic, "pic:blipFill/a:stretch/a:fillRect"));
    EXPECT_EQ(First(pic, "pic:spPr/a:prstGeom")->Attr("prst"), "rect");
    EXPECT_TRUE(First(pic, "pic:spPr/a:prstGeom/a:avLst"));
  }
}

TEST(DrawingMarkup, LinkedAndLockedPicture) {
  TestBlock block = Block(u"\u0001");
  block.AddInlineObject(SetScales(InlineRecord(kObjectPicture, 100, 100, LinkedPictureData("C:\\pics\\a.png")), 100,
                                  100, kObjectMoveLocked | kObjectResizeLocked));
  const Exported got(WithFormat(block));
  const XmlNode* inline_ = First(got.Body(), "//wp:inline");
  ASSERT_TRUE(inline_);
  // The full path goes into the description, while the picture's name further down is just the
  // last part of the path, "a.png".
  EXPECT_EQ(First(*inline_, "wp:docPr")->Attr("descr"), "C:\\pics\\a.png");
  const XmlNode& pic = *First(*inline_, "a:graphic/a:graphicData/pic:pic");
  EXPECT_EQ(First(pic, "pic:nvPicPr/pic:cNvPr")->Attr("name"), "a.png");
  const XmlNode* locks = First(pic, "pic:nvPicPr/pic:cNvPicPr/a:picLocks");
  ASSERT_TRUE(locks);
  EXPECT_EQ(locks->Attr("noMove"), "1");
  EXPECT_EQ(locks->Attr("noResize"), "1");
  const XmlNode* blip = First(pic, "pic:blipFill/a:blip");
  // A linked picture is referred to by r:link in place of r:embed. Its relationship must be marked
  // External, since the target lies outside the package and would otherwise be looked up as a part
  // of it.
  EXPECT_FALSE(blip->HasAttr("r:embed"));
  const XmlNode* relationship = got.Relationship(blip->Attr("r:link"));
  ASSERT_TRUE(relationship);
  EXPECT_EQ(relationship->Attr("TargetMode"), "External");
}

// Anchored pictures and an OLE object between them, without z-orders: the
// pictures' relative heights and the shape's z-index come from one counter
// in writing order.
TEST(DrawingMarkup, AnchoredObjectsShareOneCounterInWritingOrder) {
  TestBlock block = Block(u"x");
  // Centre alignment replaces the horizontal offset, flag 0x20 is expected as behindDoc, and the
  // two wrap distances must show up as distL and distT.
  block.AddAnchoredObject(
      Placed(AnchoredRecord(kObjectPicture, Png()),
             {.flags = kObjectAlignCentre | 0x20, .wrap = kWrapTopBottom, .wrap_left = 10, .wrap_top = 20}));
  block.AddAnchoredObject(
      Placed(AnchoredRecord(kObjectOle, OleData(Storage(nullptr, nullptr))), {.width = 1440, .height = 720}));
  // Flag 0x4000 is expected as hidden and the move lock as locked. Wrap mode and distances stay at
  // their defaults, so this picture gets wrapSquare and an offset of exactly x.
  block.AddAnchoredObject(Placed(AnchoredRecord(kObjectPicture, Png()), {.flags = 0x4000 | kObjectMoveLocked}));
  const Exported got(WithFormat(block));
  const std::vector<const XmlNode*> anchors = Select(got.Body(), "w:p/w:r/w:drawing/wp:anchor");
  ASSERT_EQ(anchors.size(), 2u);
  const XmlNode& first = *anchors[0];
  const XmlNode& second = *anchors[1];
  EXPECT_EQ(first.ChildNames(),
            "wp:simplePos wp:positionH wp:positionV wp:extent wp:wrapTopAndBottom wp:docPr a:graphic");
  // The counter starts at 1000000 and each anchored picture or OLE object takes one value: 1000000
  // for the first picture, 1000001 for the OLE shape's z-index and 1000002 for the second picture.
  EXPECT_EQ(first.Attr("relativeHeight"), "1000000");
  EXPECT_EQ(second.Attr("relativeHeight"), "1000002");
  EXPECT_EQ(first.Attr("distL"), std::to_string(10 * kEmu));
  EXPECT_EQ(first.Attr("distT"), std::to_string(20 * kEmu));
  const std::pair<const char*, const char*> expected[] = {
      {"simplePos", "0"},    {"behindDoc", "1"},    {"locked", "0"},
      {"layoutInCell", "1"}, {"allowOverlap", "1"}, {"hidden", "false"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(first.Attr(name), value) << name;
  EXPECT_EQ(second.Attr("behindDoc"), "0");
  EXPECT_EQ(second.Attr("locked"), "1");
  EXPECT_EQ(second.Attr("hidden"), "true");
  EXPECT_EQ(First(first, "wp:simplePos")->Attr("x"), "0");
  EXPECT_EQ(First(first, "wp:positionH")->Attr("relativeFrom"), "column");
  // The position holds either an alignment or an offset. With the centre flag set, x 100 is not
  // written at all.
  EXPECT_EQ(First(first, "wp:positionH")->ChildNames(), "wp:align");
  EXPECT_EQ(First(first, "wp:positionH/wp:align")->text, "center");
  EXPECT_EQ(First(first, "wp:positionV")->Attr("relativeFrom"), "paragraph");
  // The wrap distance is added to the stored position before the conversion: (200 + 20) * 635 =
  // 139700. The second picture has no wrap distance, so its horizontal offset is 100 * 635 =
  // 63500.
  EXPECT_EQ(First(first, "wp:positionV/wp:posOffset")->text, std::to_string((200 + 20) * kEmu));
  EXPECT_EQ(First(second, "wp:positionH/wp:posOffset")->text, std::to_string(100 * kEmu));
  EXPECT_EQ(First(second, "wp:wrapSquare")->Attr("wrapText"), "bothSides");

  const XmlNode* shape = First(got.Body(), "w:p/w:r/w:pict/v:shape");
  ASSERT_TRUE(shape);
  // VML measures in points, 20 twips each: 1440 / 20 = 72, 720 / 20 = 36, and the position 100,
  // 200 becomes 5pt and 10pt.
  EXPECT_EQ(shape->Attr("style"),
            "width:72pt;height:36pt;position:absolute;margin-left:5pt;margin-top:10pt;z-index:1000001;");
  EXPECT_EQ(First(*shape, "w10:wrap")->Attr("type"), "square");
  // An anchored OLE object is written as a plain shape inside w:pict. The o:ole mark belongs to
  // the form in the text, inside w:object.
  EXPECT_FALSE(shape->HasAttr("o:ole"));
  // The OLE object is written between the pictures.
  EXPECT_LT(anchors[0]->parent->parent->Index(), shape->parent->parent->Index());
  // Two parents up from the anchor or the shape is its run, past w:drawing or w:pict. The three
  // runs are children of the same paragraph, so their indexes give the writing order.
  EXPECT_LT(shape->parent->parent->Index(), anchors[1]->parent->parent->Index());
}

// Sizes and positions at the ends of their fields: 64-bit products, no
// overflow.
TEST(DrawingMarkup, ExtremeSizesAndPositions) {
  Bytes picture = Placed(AnchoredRecord(kObjectPicture, Png()),
                         {.width = INT32_MAX, .height = INT32_MIN, .wrap_left = 65535, .wrap_top = 65535});
  // Placement has no position or scale, so these fields are set through a view on the record's own
  // bytes, before the record goes to the block.
  HOST_ANCHORED_OBJECT<std::uint8_t> p(picture.data());
  p.SetX(INT32_MAX);
  p.SetY(INT32_MIN);
  p.SetScaleX(65535);
  TestBlock block = Block(u"x");
  block.AddAnchoredObject(picture);
  const Exported got(WithFormat(block));
  const XmlNode* anchor = First(got.Body(), "//wp:anchor");
  ASSERT_TRUE(anchor);
  // The scale is applied first and truncated, then the result is converted: 2147483647 * 65535 /
  // 100 = 1407353408061, times 635. Converting before the division would give a result 285 EMU
  // larger, so the order of the steps matters.
  const std::int64_t width = std::int64_t{INT32_MAX} * 65535 / 100;
  EXPECT_EQ(First(*anchor, "wp:extent")->Attr("cx"), std::to_string(width * kEmu));
  // A negative height is passed on with its sign and is not clamped: -2147483648 * 635 =
  // -1363652116480.
  EXPECT_EQ(First(*anchor, "wp:extent")->Attr("cy"), std::to_string(std::int64_t{INT32_MIN} * kEmu));
  // The sum already leaves the 32-bit range, 2147483647 + 65535 = 2147549182, so the widening must
  // happen before the addition and not just before the multiplication.
  EXPECT_EQ(First(*anchor, "wp:positionH/wp:posOffset")->text,
            std::to_string((std::int64_t{INT32_MAX} + 65535) * kEmu));
  EXPECT_EQ(First(*anchor, "wp:positionV/wp:posOffset")->text,
            std::to_string((std::int64_t{INT32_MIN} + 65535) * kEmu));
}

// The DrawingML alignment takes centre before left before right; the VML
// style reads the three flags as one value.
TEST(DrawingMarkup, AlignmentOfAnchoredPictures) {
  // The flag values are 0x2 left, 0x4 right and 0x8 centre. The last three rows set several at
  // once: 0xC has centre and right and gives centre, 0x6 has left and right and gives left, 0xE
  // has all three and gives centre.
  const std::pair<std::uint16_t, const char*> rows[] = {{0x8, "center"}, {0x2, "left"}, {0x4, "right"},
                                                        {0xC, "center"}, {0x6, "left"}, {0xE, "center"}};
  TestBlock block = Block(u"x");
  for (const auto& [flags, name] : rows)
    block.AddAnchoredObject(Placed(AnchoredRecord(kObjectPicture, Png()), {.flags = flags}));
  const Exported got(WithFormat(block));
  // None of the records has a z-order and all are pictures, so the anchors come in the order of
  // the records and index i matches row i.
  const std::vector<const XmlNode*> anchors = Select(got.Body(), "//wp:anchor");
  ASSERT_EQ(anchors.size(), std::size(rows));
  for (std::size_t i = 0; i < anchors.size(); ++i) {
    EXPECT_EQ(First(*anchors[i], "wp:positionH")->ChildNames(), "wp:align") << i;
    EXPECT_EQ(First(*anchors[i], "wp:positionH/wp:align")->text, rows[i].second) << i;
  }
}

TEST(DrawingMarkup, OleObjectInTheTextAndItsShapeTypeOnce) {
  const Bytes storage = Storage(nullptr, nullptr);
  TestBlock block = Block(u"\u0001\u0001");
  block.AddString(u"Chart");
  // The extension's first number picks the block's string, counted from 1, and becomes the shape's
  // id; its second is a transparency out of 255. Here 51 / 255 = 0.2, which leaves the opacity of
  // 0.8 expected below. The second object has 0 for both, so it gets no fill element.
  block.AddInlineObject(SetScales(InlineRecord(kObjectOle, 1440, 720, OleData(storage)), 50, 100), Extension(1, 51));
  block.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)), Extension(0, 0));
  const Exported got(WithFormat(block));
  const std::vector<const XmlNode*> objects = Select(got.Body(), "w:p/w:r/w:object");
  ASSERT_EQ(objects.size(), 2u);
  const XmlNode& object = *objects[0];
  EXPECT_EQ(object.ChildNames(), "v:shapetype v:shape o:OLEObject");
  EXPECT_EQ(objects[1]->ChildNames(), "v:shape o:OLEObject") << "the shape type is written once";
  // The original size is the stored one, before scaling. The 50 percent width shows in the shape's
  // style: 1440 * 50 / 100 = 720 twips, or 36pt.
  EXPECT_EQ(object.Attr("w:dxaOrig"), "1440");
  EXPECT_EQ(object.Attr("w:dyaOrig"), "720");

  const XmlNode& type = *First(object, "v:shapetype");
  EXPECT_EQ(type.Attr("id"), "_x0000_t75");
  EXPECT_EQ(type.Attr("o:spt"), "75");
  // The path refers to the formulas by their position counted from 0, so @11 is the twelfth and
  // last one. Removing or reordering a formula would shift these references, hence the check of
  // the count and of both ends of the list.
  EXPECT_EQ(type.Attr("path"), "m@4@5l@4@11@9@11@9@5xe");
  EXPECT_EQ(type.ChildNames(), "v:stroke v:formulas v:path o:lock");
  ASSERT_EQ(Count(type, "v:formulas/v:f"), 12u);
  EXPECT_EQ(First(type, "v:formulas/v:f[1]")->Attr("eqn"), "if lineDrawn pixelLineWidth 0");
  // XPath counts from 1, so f[12] is the formula that the path calls @11. It refers back to @10,
  // the one just before it.
  EXPECT_EQ(First(type, "v:formulas/v:f[12]")->Attr("eqn"), "sum @10 21600 0");
  EXPECT_EQ(First(type, "o:lock")->Attr("v:ext"), "edit");

  const XmlNode& shape = *First(object, "v:shape");
  EXPECT_EQ(shape.Attr("id"), "Chart");
  // The reference is the shape type's id with a "#" in front. It can be resolved only if the type
  // is defined in the same part, which the tests on shape types below rely on.
  EXPECT_EQ(shape.Attr("type"), "#_x0000_t75");
  EXPECT_EQ(shape.Attr("style"), "width:36pt;height:36pt;") << "in the text: only the scaled size";
  EXPECT_EQ(shape.Attr("o:ole"), "");
  // Together with the line before, this asks for an attribute that is present and has an empty
  // value; a missing one would not do.
  EXPECT_TRUE(shape.HasAttr("o:ole"));
  EXPECT_EQ(shape.Attr("o:allowoverlap"), "f");
  EXPECT_EQ(shape.ChildNames(), "v:fill v:imagedata");
  EXPECT_EQ(First(shape, "v:fill")->Attr("opacity"), "0.8");
  EXPECT_EQ(First(*objects[1], "v:shape")->ChildNames(), "v:imagedata") << "no transparency, no fill";

  const XmlNode& ole = *First(object, "o:OLEObject");
  EXPECT_EQ(ole.Attr("Type"), "Embed");
  EXPECT_EQ(ole.Attr("ProgID"), "Chart.Test.1");
  // Must repeat the id of the v:shape beside it, because that is how the OLE element finds the
  // shape that displays it.
  EXPECT_EQ(ole.Attr("ShapeID"), "Chart");
  EXPECT_EQ(ole.Attr("DrawAspect"), "Content");
  EXPECT_EQ(ole.Attr("ObjectID"), "1");
  const XmlNode* embedding = got.Relationship(ole.Attr("r:id"));
  ASSERT_TRUE(embedding);
  EXPECT_EQ(embedding->Attr("Target"), "embeddings/OLEObject1.bin");
  // An OLE object needs two relationships: one from o:OLEObject to the embedded storage, and this
  // one from v:imagedata to the picture shown in its place.
  const XmlNode* image = got.Relationship(First(shape, "v:imagedata")->Attr("r:id"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Attr("Target"), "media/OLEImage1.wmf");
  EXPECT_EQ(First(shape, "v:imagedata")->Attr("o:title"), "");
}

// The shape type is written once for the document, also when a text
// frame's own export writes it first, or comes after it was written.
TEST(DrawingMarkup, ShapeTypeOnceAcrossTextFrames) {
  const Bytes storage = Storage(nullptr, nullptr);
  TestBlock inner = Block(u"\u0001");
  inner.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  // The order is frame, OLE object, frame. It covers a type first written by a nested export, then
  // needed by the outer one, then by a second nested export. If each export kept its own note of
  // the type, there would be three definitions.
  TestBlock block = Block(u"\u0001\u0001\u0001");
  block.AddInlineObject(InlineRecord(kObjectTextFrame, 100, 100, FrameBlock(inner)));
  block.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  block.AddInlineObject(InlineRecord(kObjectTextFrame, 100, 100, FrameBlock(inner)));
  const Exported got(WithFormat(block));
  EXPECT_EQ(Count(got.Body(), "//w:object"), 3u);
  EXPECT_EQ(Count(got.Body(), "//v:shapetype"), 1u);
  const XmlNode* first_frame = First(got.Body(), "//w:txbxContent");
  ASSERT_TRUE(first_frame);
  EXPECT_TRUE(First(*first_frame, "//v:shapetype")) << "in the first frame";
}

// An OLE record that is not an object item of the host: a grey text box.
TEST(DrawingMarkup, ForeignOleRecordBecomesTheProblemTextBox) {
  Bytes foreign = OleData(Storage(nullptr, nullptr));
  // The record's class name starts at byte 10. The replacement has the same ten characters as the
  // host's name, so the stored length still fits and the name alone makes the record foreign.
  std::memcpy(foreign.data() + 10, "OtherClass", 10);
  TestBlock block = Block(u"\u0001");
  block.AddInlineObject(SetScales(InlineRecord(kObjectOle, 200, 100, foreign), 100, 100));
  const Exported got(WithFormat(block));
  const XmlNode* shape = First(got.Body(), "w:p/w:r/w:pict/v:shape");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->Attr("fillcolor"), "#CCCCCC");
  EXPECT_EQ(shape->Attr("stroked"), "f");
  EXPECT_EQ(shape->Attr("strokeweight"), "0");
  EXPECT_EQ(shape->Attr("o:spt"), "202");
  // The box keeps the object's size, 200 / 20 = 10pt by 100 / 20 = 5pt, and is placed relative to
  // the character and line because the object stood in the text.
  EXPECT_EQ(shape->Attr("style"),
            "width:10pt;height:5pt;mso-position-horizontal-relative:char;mso-position-vertical-relative:line;");
  EXPECT_EQ(shape->ChildNames(), "v:stroke v:path v:textbox w10:wrap w10:anchorlock");
  EXPECT_EQ(First(*shape, "v:textbox")->Attr("inset"), "5pt,5pt,5pt,5pt");
  const XmlNode* run = First(*shape, "v:textbox/w:txbxContent/w:p/w:r");
  ASSERT_TRUE(run);
  // Font sizes are given in half points, so 16 means 8pt.
  EXPECT_EQ(First(*run, "w:rPr/w:sz")->Attr("w:val"), "16");
  EXPECT_EQ(First(*run, "w:t")->text, "Problem with OLE-object");
  EXPECT_FALSE(First(got.Body(), "//o:OLEObject"));
}

// Each OLE record is recognised on its own: the host's objects keep their
// embeddings whatever foreign record comes before or after them.
TEST(DrawingMarkup, GenuineAndForeignOleRecordsInEitherOrder) {
  const Bytes genuine = OleData(Storage(nullptr, nullptr));
  Bytes foreign = genuine;
  std::memcpy(foreign.data() + 10, "OtherClass", 10);
  // Running both orders catches an answer that is remembered from the first record: it would turn
  // the second record into the wrong kind, in one direction or the other.
  for (const bool genuine_first : {true, false}) {
    TestBlock block = Block(u"\u0001\u0001");
    block.AddInlineObject(InlineRecord(kObjectOle, 200, 100, genuine_first ? genuine : foreign));
    block.AddInlineObject(InlineRecord(kObjectOle, 200, 100, genuine_first ? foreign : genuine));
    const Exported got(WithFormat(block));
    const std::vector<const XmlNode*> runs = Select(got.Body(), "w:p/w:r");
    ASSERT_EQ(runs.size(), 2u) << genuine_first;
    // The genuine object's run is 0 when it comes first and 1 otherwise; the grey box must be in
    // the other run.
    const XmlNode* object = First(*runs[genuine_first ? 0 : 1], "w:object/o:OLEObject");
    ASSERT_TRUE(object) << genuine_first;
    EXPECT_TRUE(got.Relationship(object->Attr("r:id"))) << genuine_first;
    EXPECT_EQ(First(*runs[genuine_first ? 1 : 0], "w:pict/v:shape")->Attr("fillcolor"), "#CCCCCC") << genuine_first;
  }
}

// The shape type is defined in every part whose OLE objects refer to it.
TEST(DrawingMarkup, ShapeTypeOncePerPart) {
  const Bytes storage = Storage(nullptr, nullptr);
  TestBlock header = Block(u"\u0001\u0001");
  header.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  header.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  TestBlock footer = Block(u"\u0001");
  footer.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  TestBlock body = Block(u"\u0001\u0001");
  body.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  body.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  TestDocument doc;
  doc.AddBlock(body);
  // The builder is needed here to attach the header and footer stories, and the export is called
  // directly because three parts are read, not just the main document.
  CFPageFormatBuilder& format = doc.AddPageFormat();
  format.SetStory(kDefaultHeader, header.Build());
  format.SetStory(kDefaultFooter, footer.Build());
  const exportfx::ExportResult result = exportfx::Export(doc.Build());
  ASSERT_EQ(result.code, 0);
  for (const char* name : {"word/header1.xml", "word/footer1.xml", "word/document.xml"}) {
    const auto part = testsupport::ParseXmlTree(exportfx::Entry(result.package, name));
    ASSERT_TRUE(part) << name;
    EXPECT_EQ(Count(*part, "//v:shapetype"), 1u) << name;
    // The type has to be inside the part's first object, ahead of the shape. Header and body hold
    // two objects each, so a count of one also shows that the second object does not repeat it.
    const XmlNode* first = First(*part, "//w:object");
    ASSERT_TRUE(first) << name;
    EXPECT_EQ(first->ChildNames(), "v:shapetype v:shape o:OLEObject") << name;
  }
}

// A frame's block with margins, a stroke and a background.
Bytes MarginFrame(const TestBlock& block, std::uint16_t stroke, std::uint32_t background) {
  // The margins are chosen to be told apart in the inset, which lists left, top, right, bottom:
  // 144 / 20 = 7.2pt, 72 / 20 = 3.6pt, 7.2pt again and 1234 / 20 = 61.7pt.
  CFHostDocumentBuilder doc(1800);
  doc.AddTextBlock(block.Build());
  HOST_DOC_INFO<std::uint8_t> info = doc.DocInfo().Header();
  info.SetFrameStrokeWeight(stroke);
  info.SetLeftMargin(144);
  info.SetTopMargin(72);
  info.SetRightMargin(144);
  info.SetBottomMargin(1234);
  // The colour has red in its lowest byte, so 0x0000FF is written as #FF0000. The value 0x80000000
  // stands for no background and gives no fillcolor attribute.
  info.SetBackground(background);
  return doc.Build();
}

TEST(DrawingMarkup, TextFramesHoldTheirOwnStory) {
  TestBlock inner = Block(u"in the frame \u0001");
  inner.AddInlineObject(SetScales(InlineRecord(kObjectPicture, 100, 100, Png()), 100, 100));
  TestBlock block = Block(u"\u0001");
  block.AddInlineObject(
      SetScales(InlineRecord(kObjectTextFrame, 2000, 1000, MarginFrame(inner, 15, 0x0000FF)), 100, 100));
  // An anchored object has no character in the text. It is written at the start of its paragraph
  // and so comes out before the frame that was added first.
  block.AddAnchoredObject(AnchoredRecord(kObjectTextFrame, MarginFrame(Block(u"anchored"), 0, 0x80000000)));
  const Exported got(WithFormat(block));
  const std::vector<const XmlNode*> shapes = Select(got.Body(), "w:p/w:r/w:pict/v:shape");
  ASSERT_EQ(shapes.size(), 2u);
  const XmlNode& anchored = *shapes[0];  // written at the paragraph's start
  const XmlNode& in_text = *shapes[1];

  EXPECT_EQ(in_text.Attr("coordsize"), "21600,21600");
  EXPECT_EQ(in_text.Attr("path"), "m,l,21600r21600,l21600,xe");
  EXPECT_EQ(in_text.Attr("fillcolor"), "#FF0000");
  EXPECT_FALSE(in_text.HasAttr("stroked"));
  // The stroke weight is written in EMU, 15 * 635 = 9525, unlike the lengths in the style, which
  // are in points.
  EXPECT_EQ(in_text.Attr("strokeweight"), std::to_string(15 * kEmu));
  // The stroke is taken off the size once in each direction: (2000 - 15) / 20 = 99.25 and (1000 -
  // 15) / 20 = 49.25. The anchored frame below has no stroke and keeps its full 144pt by 72pt.
  EXPECT_EQ(in_text.Attr("style"),
            "width:99.25pt;height:49.25pt;mso-position-horizontal-relative:char;mso-position-vertical-relative:line;");
  EXPECT_EQ(in_text.ChildNames(), "v:stroke v:path v:textbox w10:wrap w10:anchorlock");
  EXPECT_EQ(First(in_text, "w10:wrap")->Attr("type"), "none");
  const XmlNode& text_box = *First(in_text, "v:textbox");
  EXPECT_EQ(text_box.Attr("inset"), "7.2pt,3.6pt,7.2pt,61.7pt");
  const XmlNode* content = First(text_box, "w:txbxContent");
  ASSERT_TRUE(content);
  EXPECT_EQ(RunText(*content), "in the frame ");
  const XmlNode* picture = First(*content, "//wp:inline");
  ASSERT_TRUE(picture) << "the frame's own objects";
  // The picture belongs to the frame's own block, yet its relationship must be among those of the
  // main document, since the frame's content is written into that part.
  EXPECT_TRUE(got.Relationship(First(*picture, "//a:blip")->Attr("r:embed")));

  // Anchored at x 100, y 200 with no stroke: frames have a counter of their own.
  EXPECT_FALSE(anchored.HasAttr("fillcolor"));
  EXPECT_EQ(anchored.Attr("stroked"), "f");
  EXPECT_EQ(anchored.Attr("style"),
            "width:144pt;height:72pt;position:absolute;margin-left:5pt;margin-top:10pt;z-index:1;");
  // The anchor lock appears just on the frame that stands in the text; an anchored frame has the
  // wrap element alone.
  EXPECT_EQ(anchored.ChildNames(), "v:stroke v:path v:textbox w10:wrap");
  EXPECT_EQ(First(anchored, "w10:wrap")->Attr("type"), "square");
  EXPECT_EQ(RunText(*First(anchored, "v:textbox/w:txbxContent")), "anchored");
  EXPECT_EQ(RunText(got.Body()), "anchoredin the frame ") << "frame text is written only inside the frame";
}

TEST(DrawingMarkup, PageFrameIsWrittenOnceIntoTheFirstParagraph) {
  TestBlock block = Block(u"one");
  block.Add(u"two");
  TestDocument doc = WithFormat(block);
  // Of these numbers, 700 returns as the top margin of 35pt, 500 as the width of 25pt and 400 as
  // the height of 20pt. The frame's own background is set to none, so the fill colour checked
  // below can come only from the page.
  doc.AddObject(PageObject(MarginFrame(Block(u"on the page"), 0, 0x80000000), 0x1000, 700, 500, 400, 44, 0));
  doc.Info().Header().SetBackground(0x00FF00);
  const Exported got(doc);
  const std::vector<const XmlNode*> shapes = Select(got.Body(), "w:p/w:r/w:pict/v:shape");
  ASSERT_EQ(shapes.size(), 1u);
  const XmlNode& shape = *shapes[0];
  // The chain goes from the shape through w:pict and w:r to the paragraph. With two paragraphs in
  // the text, one shape in total shows that the frame is not repeated for the second.
  EXPECT_EQ(shape.parent->parent->parent, First(got.Body(), "w:p[1]"));
  EXPECT_EQ(shape.Attr("id"), "_qm_ignore");
  EXPECT_EQ(shape.Attr("fillcolor"), "#00FF00") << "the page's background";
  EXPECT_EQ(shape.ChildNames(), "o:lock v:fill v:stroke v:path v:textbox w10:wrap");
  EXPECT_EQ(First(shape, "o:lock")->Attr("selection"), "t");
  EXPECT_EQ(First(shape, "v:fill")->Attr("opacity"), "0.6117647");
  EXPECT_EQ(shape.Attr("style"),
            "width:25pt;height:20pt;position:absolute;margin-left:90pt;margin-top:35pt;z-index:1;"
            "mso-position-horizontal-relative:page;mso-position-vertical-relative:page;");
  EXPECT_EQ(RunText(*First(shape, "v:textbox/w:txbxContent")), "on the page");
}

// A page frame whose block has no usable document information: no stroke
// and no inset, and its text all the same.
TEST(DrawingMarkup, PageFrameWithoutDocumentInformation) {
  Bytes frame = FrameBlock(Block(u"still here"), 40);
  // Makes the frame's document information unusable but leaves its text block readable. The export
  // must then go on with defaults, in contrast to a frame without a text block, which fails the
  // whole export further down.
  le::PutU32(frame.data(), frame.size() - 2 - 48 - 4, 10000);
  TestDocument doc = WithFormat(Block());
  doc.AddObject(PageObject(frame, 0x1000, 700, 500, 400, 44, 0));
  const Exported got(doc);
  const XmlNode* shape = First(got.Body(), "w:p/w:r/w:pict/v:shape");
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->Attr("strokeweight"), "0");
  // Without margins to read, the inset is left out and not written as zeros.
  EXPECT_FALSE(First(*shape, "v:textbox")->HasAttr("inset"));
  EXPECT_EQ(RunText(*First(*shape, "v:textbox")), "still here");
}

// Main-text z-orders 0, 3, 1 (pictures) and -2 (an OLE object): ranked 1,
// 3, -2 from 251659263 in steps of 1024; the 0 object keeps rank 0.
TEST(DrawingMarkup, ZOrdersGiveRanks) {
  TestBlock block = Block(u"x");
  block.AddAnchoredObject(AnchoredRecord(kObjectPicture, Png(), 0));
  block.AddAnchoredObject(AnchoredRecord(kObjectPicture, Png(), 3));
  block.AddAnchoredObject(AnchoredRecord(kObjectOle, OleData(Storage(nullptr, nullptr)), -2));
  block.AddAnchoredObject(AnchoredRecord(kObjectPicture, Png(), 1));
  const Exported got(WithFormat(block));
  const std::vector<const XmlNode*> anchors = Select(got.Body(), "//wp:anchor");
  ASSERT_EQ(anchors.size(), 3u);
  EXPECT_EQ(anchors[0]->Attr("relativeHeight"), "0");
  EXPECT_EQ(anchors[1]->Attr("relativeHeight"), "251660287");
  // Anchors stand in record order and not in rank order: the third picture has z-order 1 and so
  // the lowest rank, 251659263, while z-order 3 is one step of 1024 above it.
  EXPECT_EQ(anchors[2]->Attr("relativeHeight"), "251659263");
  for (const XmlNode* anchor : anchors) EXPECT_EQ(anchor->Attr("behindDoc"), "0");
  const std::string style = First(got.Body(), "//v:shape")->Attr("style");
  // Z-order -2 ranks after the positive ones, at 251659263 + 2 * 1024 = 251661311. In VML a
  // negative z-order must give a negative z-index, so 503316480 is subtracted, which leaves
  // -251655169.
  EXPECT_NE(style.find(";z-index:" + std::to_string(251661311 - 503316480) + ";"), std::string::npos) << style;
}

// Header and footer ranks: z-order 0 first, then each header or footer on
// its own, positive before negative, each ascending.
TEST(DrawingMarkup, HeaderAndFooterRanksGoByStory) {
  TestDocument doc;
  doc.AddBlock(Block());
  CFPageFormatBuilder& format = doc.AddPageFormat();
  TestBlock header = Block();
  for (const std::int32_t z : {-1, 2, 0, 1}) header.AddAnchoredObject(AnchoredRecord(kObjectPicture, Png(), z));
  TestBlock footer = Block();
  for (const std::int32_t z : {-4, 5}) footer.AddAnchoredObject(AnchoredRecord(kObjectPicture, Png(), z));
  format.SetStory(kDefaultHeader, header.Build());
  format.SetStory(kDefaultFooter, footer.Build());
  ExportUnderTest e(doc.Build());
  e.Read();
  // Ranks are given out while the objects are collected, so they can be read from the list without
  // writing anything. The document has to be read first.
  e->CollectDocumentObjects();
  const ObjectItemList& items = e->ObjectList(CFExport::kStoryHeaderFooter, true);
  ASSERT_EQ(items.size(), 6u);
  const std::uint32_t base = 251659264;
  // In list order the z-orders are -1, 2, 0, 1 for the header and -4, 5 for the footer. The
  // header's 1, 2, -1 take steps 0 to 2 from the base, then the footer's 5 and -4 take steps 3 and
  // 4. The base is one higher than that of the main text.
  const std::uint32_t expected[] = {base + 2048, base + 1024, 0, base, base + 4096, base + 3072};
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->rank, expected[i]) << i;
}

TEST(DrawingMarkup, VmlStyleTexts) {
  TestDocument doc = WithFormat(Block());
  ExportUnderTest e(doc.Build());
  e.Read();
  OBJECT_ITEM item;
  InitObjectItem(item);
  std::u16string style;
  struct Case {
    std::int64_t twips;
    std::u16string_view points;
  };
  // Twips divided by 20, written with at most six significant digits and no trailing zeros: 1234
  // gives 61.7, and 123456789 gives 6172839.45, which is shortened to 6.17284e+06.
  const Case cases[] = {{1440, u"72"},  {1234, u"61.7"}, {1, u"0.05"},
                        {-30, u"-1.5"}, {0, u"0"},       {123456789, u"6.17284e+06"}};
  for (const Case& c : cases) {
    // The item is not anchored yet, so the style holds just the size. Each call replaces the text
    // from the call before, but also uses up one value of the counter.
    e->BuildVmlStyle(style, &item, c.twips, 20, 0, 0, false);
    EXPECT_EQ(style, std::u16string(u"width:").append(c.points).append(u"pt;height:1pt;")) << c.twips;
  }
  // Anchored, aligned right, with two wrap distances: the counter goes on
  // from the calls above, which took it too.
  item.anchored = 1;
  // The header is a view on the item, so flags and distances set through it are seen by the next
  // call.
  HOST_ANCHORED_OBJECT<std::uint8_t> h = item.Header();
  h.SetFlags(kObjectAlignRight);
  h.SetWrapTop(2);
  h.SetWrapLeft(1);
  // The six cases above took 1000000 to 1000005, so this call gets 1000006; adding a case there
  // changes the number expected here. The wrap distances are written on their own and not added to
  // the margins: 3 / 20 = 0.15pt, although the left distance is 1.
  e->BuildVmlStyle(style, &item, 20, 40, 3, 20, false);
  EXPECT_EQ(style,
            u"width:1pt;height:2pt;position:absolute;margin-left:0.15pt;margin-top:1pt;z-index:1000006;"
            u"mso-position-horizontal:right;mso-wrap-distance-top:0.1pt;mso-wrap-distance-left:0.05pt;");
  e->BuildVmlStyle(style, &item, 20, 40, 3, 20, true);
  EXPECT_NE(style.find(u"z-index:1;"), std::u16string::npos) << "frames count on their own";

  // Bits outside the three flags are ignored, so 0xF4 counts as 4 and gives right. A mix such as
  // 0xC matches no single flag and falls back to left, where the DrawingML side gives centre.
  const std::pair<std::uint16_t, std::u16string_view> aligns[] = {
      {0, u"left"}, {2, u"left"}, {4, u"right"}, {8, u"center"}, {0xC, u"left"}, {0xE, u"left"}, {0xF4, u"right"}};
  for (const auto& [flags, name] : aligns) EXPECT_EQ(HorizontalAlignName(flags), name) << flags;
}

// Frames whose own block cannot be exported give the block's code; objects
// in a field result that is not written are passed over.
TEST(DrawingMarkup, HostileFrameBlocksGiveTheirCode) {
  Bytes future = FrameBlock(Block());
  // The first word of a block is its version and the second its number of text blocks. Each frame
  // has one of them spoilt, and the code of the nested export must come out as the code of the
  // whole call.
  le::PutU16(future.data(), 0, 9999);
  Bytes no_blocks = FrameBlock(Block());
  le::PutU16(no_blocks.data(), 2, 0);
  struct Case {
    const char* what;
    const Bytes* frame;
    int code;
  };
  for (const Case& c : {Case{"a version beyond those known", &future, FILTER_BAD_VERSION},
                        Case{"no text block, so no document information", &no_blocks, FILTER_INTERNAL}}) {
    TestBlock block = Block(u"\u0001");
    block.AddInlineObject(InlineRecord(kObjectTextFrame, 100, 100, *c.frame));
    EXPECT_EQ(exportfx::Export(WithFormat(block).Build()).code, c.code) << c.what;
  }
}

// A skipped object is not written; the next object character takes the
// item after it.
TEST(DrawingMarkup, SkippedObjectIsPassedOver) {
  TestBlock block = Block(u"\u0001");
  block.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, Png()));
  // The second picture has different data, so the two items stand for different images. There is
  // one object character for two items, which shows which of them it takes.
  block.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, PictureData("png", Pattern(32, 8))));
  ExportUnderTest e(WithFormat(block).Build());
  e.Read();
  e->CollectDocumentObjects();
  // Skipping moves past the first item of the main story, so it has to come after the items are
  // collected and before the text is written.
  e->SkipObject(CFExport::kStoryMain);
  e->WriteDocument(nullptr, CFExport::kStoryMain);
  CFPackagePart* part = nullptr;
  const CFPackageWriter* package = exportfx::Inspect::Package(*e);
  for (std::size_t i = 0; i < package->PartCount(); ++i)
    if (package->PartAt(i)->Name().full_name == u"/word/document.xml") part = package->PartAt(i);
  ASSERT_TRUE(part);
  const ObjectItemList& items = e->ObjectList(CFExport::kStoryMain, false);
  // The skipped item is still in the list with its id; what it must lack is a relationship in the
  // main document part.
  EXPECT_FALSE(part->HasRelationshipId(static_cast<const PICTURE_ITEM*>(items[0])->ids.GetIdNumber(0)));
  EXPECT_TRUE(part->HasRelationshipId(static_cast<const PICTURE_ITEM*>(items[1])->ids.GetIdNumber(0)));
}

// More object characters than objects: the extra ones write nothing.
TEST(DrawingMarkup, ObjectCharactersBeyondTheItemsWriteNothing) {
  TestBlock block = Block(u"a\u0001\u0001\u0001b");
  block.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, Png()));
  // An object of an unknown kind uses up the second character and writes nothing. The third
  // character finds no item left. Neither may leave an empty run, so three runs remain.
  block.AddInlineObject(InlineRecord(0x1234, 100, 100, {}));
  const Exported got(WithFormat(block));
  EXPECT_EQ(Count(got.Body(), "w:p/w:r"), 3u) << "text, the picture, text";
  EXPECT_EQ(Count(got.Body(), "//w:drawing"), 1u);
}

}  // namespace
