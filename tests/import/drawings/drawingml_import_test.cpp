// The DrawingML reader: w:drawing elements read against a package's
// relationships into the picture, shape and anchor records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/mark_entry.h"
#include "import/reader/import_filter.h"
#include "platform/unicode.h"
#include "support/docx_packages.h"

#include "drawing_test_access.h"

using namespace drawingfx;

namespace {

// Wraps XML fragments in wp:anchor or wp:inline, reads them through CFImportTestAccess and checks
// the records that come out. An anchored drawing should leave a shape, a picture and an anchor
// entry that refer to one another by index, while an in-line one leaves a picture and an object
// character in the text. Features, story, current shape and open mark are set on the access object
// before Read. Records accumulate in that object, so table-driven tests make a new one for each
// case, and a few tests read twice to see what the first read left.
std::string Anchor(std::string_view attributes, std::string_view children) {
  std::string xml = "<wp:anchor ";
  xml.append(attributes);
  xml.append(">");
  xml.append(children);
  xml.append("</wp:anchor>");
  return xml;
}

// Takes no attributes from the caller, since the in-line tests vary the children alone.
std::string Inline(std::string_view children) {
  std::string xml = "<wp:inline distT=\"0\">";
  xml.append(children);
  xml.append("</wp:inline>");
  return xml;
}

TEST(DrawingAnchors, AnAnchoredPictureBecomesAShapeWithItsPlaceSizeAndWrapping) {
  CFImportTestAccess access;
  access.Read(Anchor(
      "distT=\"635\" distB=\"1270\" distL=\"114300\" distR=\"-1\" behindDoc=\"1\" layoutInCell=\"true\" "
      "relativeHeight=\"251659264\" simplePos=\"0\" allowOverlap=\"1\" locked=\"0\"",
      "<wp:simplePos x=\"6350\" y=\"6350\"/>"
      "<wp:positionH relativeFrom=\"leftMargin\"><wp:posOffset>-953</wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom=\"paragraph\"><wp:align>bottom</wp:align></wp:positionV>"
      "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:effectExtent l=\"-635\" t=\"635\" r=\"0\" b=\"0\"/>"
      "<wp:wrapSquare wrapText=\"bothSides\" distT=\"6350\"><wp:effectExtent l=\"1\"/></wp:wrapSquare>"
      "<wp:docPr id=\"1\" name=\"Picture 1\"/>"
      "<wp:cNvGraphicFramePr><a:graphicFrameLocks noMove=\"1\" noResize=\"0\"/></wp:cNvGraphicFramePr>" +
          Graphic("r:embed=\"png\"")));

  ASSERT_EQ(access.Shapes().size(), 1u);
  const SHAPE_RECORD& shape = access.Shapes()[0];
  // The whole value is compared, so this also shows that allowOverlap="1" adds no flag of its own.
  EXPECT_EQ(shape.flags, kShapeStroked | kShapeFilled | kShapeTopLevel | kShapeBehindText | kShapeLayoutInCell |
                             kShapeNameNormalised);
  EXPECT_EQ(shape.kind, kShapeKindPicture);
  EXPECT_EQ(shape.shape_type, kShapeTypePictureFrame);
  // Indexes in these records are one-based: 1 is the first entry of Anchored(), just as
  // anchor.shape 1 below is the first entry of Shapes().
  EXPECT_EQ(shape.picture, 1);
  EXPECT_EQ(shape.z_order, 251659264);
  // simplePos is off: its point is not read.
  EXPECT_EQ(shape.horizontal_relative_to, 0);
  // Comes from the base and not from a wp:align element: leftMargin means the margin with left
  // alignment, and the numeric offset is kept beside it in `left`.
  EXPECT_EQ(shape.horizontal_alignment, 1);
  EXPECT_EQ(shape.vertical_relative_to, 2);
  EXPECT_EQ(shape.vertical_alignment, 3);
  // -953 EMU rounds to -1 twip, and the right edge is -1 + 1440 = 1439. The effect extents, -635
  // and 635 EMU, do not move or widen the box.
  EXPECT_EQ(shape.left, -1);
  // An axis placed by alignment has no offset, so the top stays 0 and the bottom equals the
  // height, 457200 / 635 = 720.
  EXPECT_EQ(shape.top, 0);
  EXPECT_EQ(shape.right, 1439);
  EXPECT_EQ(shape.bottom, 720);
  EXPECT_EQ(shape.wrap_type, WRAP_SQUARE);
  // The anchor's distances, then those of wp:wrapSquare (distR "-1" is
  // read unsigned and rounds to 0).
  EXPECT_EQ(shape.wrap_top, 10);
  // wp:wrapSquare names just distT, so that distance alone is replaced, 6350 EMU giving 10; the
  // bottom keeps the anchor's 1270 EMU, which is 2 twips.
  EXPECT_EQ(shape.wrap_bottom, 2);
  EXPECT_EQ(shape.wrap_left, 180);
  EXPECT_EQ(shape.wrap_right, 0);
  EXPECT_EQ(shape.text_position, 1);
  ASSERT_GT(shape.name_id, 0);
  EXPECT_EQ(access.Names().String(static_cast<std::uint32_t>(shape.name_id)), u"Picture 1");

  ASSERT_EQ(access.Anchored().size(), 1u);
  const PICTURE_RECORD& picture = access.Anchored()[0];
  EXPECT_EQ(picture.part_name, u"/word/media/image1.png");
  EXPECT_EQ(picture.format, CT_png);
  EXPECT_EQ(picture.data_size, 300u);
  // noMove="1" sets this flag, and noResize="0" adds nothing to it.
  EXPECT_EQ(picture.flags, kPictureMoveLocked);
  EXPECT_TRUE(picture.linked_file.empty());

  ASSERT_EQ(access.Store().Anchors().size(), 1u);
  const ANCHOR_ENTRY& anchor = access.Store().Anchors()[0];
  EXPECT_EQ(anchor.text_position, 1);
  EXPECT_EQ(anchor.shape, 1);
  EXPECT_EQ(anchor.flags, 0);
}

TEST(DrawingAnchors, PositionsByTheirBaseAlignmentAndOffset) {
  struct Case {
    const char* children;
    int h_relative, h_align, v_relative, v_align, left, top;
  };
  // In the third case the alignment 2 from wp:align replaces the 3 that rightMargin implies. In
  // the fourth, -635 EMU truncates to 0, so the offset leaves no trace. In the fifth, the vertical
  // base stays at its default, 2, because relativeFrom is absent.
  const Case cases[] = {
      {"<wp:positionH relativeFrom=\"insideMargin\"/><wp:positionV relativeFrom=\"topMargin\"/>", 0, 4, 0, 1, 0, 0},
      {"<wp:positionH relativeFrom=\"outsideMargin\"/><wp:positionV relativeFrom=\"outsideMargin\"/>", 0, 5, 0, 5, 0,
       0},
      {"<wp:positionH relativeFrom=\"rightMargin\"><wp:align>center</wp:align></wp:positionH>"
       "<wp:positionV relativeFrom=\"line\"><wp:posOffset>635</wp:posOffset></wp:positionV>",
       0, 2, 3, 0, 0, 1},
      {"<wp:positionH relativeFrom=\"character\"><wp:posOffset>-635</wp:posOffset></wp:positionH>"
       "<wp:positionV relativeFrom=\"margin\"><wp:align>top</wp:align></wp:positionV>",
       3, 0, 0, 1, 0, 0},
      // An unknown base is the page; an unknown alignment changes nothing;
      // a position without relativeFrom keeps the defaults.
      {"<wp:positionH relativeFrom=\"gutter\"><wp:align>top</wp:align></wp:positionH>"
       "<wp:positionV><wp:align>left</wp:align></wp:positionV>",
       1, 0, 2, 0, 0, 0},
      // With simplePos on, its point against the page; offsets saturate.
      {"<wp:simplePos x=\"-99999999999999999999999\" y=\"1270\"/>", 1, 0, 1, 0, std::numeric_limits<int>::min(), 2},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    // simplePos="1" is set for the whole table, yet just the last case has a wp:simplePos element.
    // The others show that the normal positions still count when the flag is on and the point is
    // missing.
    access.Read(Anchor("simplePos=\"1\"", c.children));
    ASSERT_EQ(access.Shapes().size(), 1u) << c.children;
    const SHAPE_RECORD& shape = access.Shapes()[0];
    EXPECT_EQ(shape.horizontal_relative_to, c.h_relative) << c.children;
    EXPECT_EQ(shape.horizontal_alignment, c.h_align) << c.children;
    EXPECT_EQ(shape.vertical_relative_to, c.v_relative) << c.children;
    EXPECT_EQ(shape.vertical_alignment, c.v_align) << c.children;
    EXPECT_EQ(shape.left, c.left) << c.children;
    EXPECT_EQ(shape.top, c.top) << c.children;
  }
}

TEST(DrawingAnchors, WrappingElementsGiveTheirTypeAndOnlyTheirOwnDistances) {
  struct Case {
    const char* element;
    int type, left, top, right, bottom;
  };
  // In twips these are 10 above, 20 below, 30 left and 40 right. The tight and through kinds take
  // the sides and ignore top and bottom. The top-and-bottom kind does the reverse, and its sides
  // stay at 180 although the anchor gives no distances, so 180 is their default.
  const char* distances = " distT=\"6350\" distB=\"12700\" distL=\"19050\" distR=\"25400\"";
  const Case cases[] = {
      {"wrapNone", WRAP_NONE, 0, 0, 0, 0},  // no wrap: the distances are 0
      {"wrapSquare", WRAP_SQUARE, 30, 10, 40, 20},
      {"wrapThrough", WRAP_THROUGH, 30, 0, 40, 0},
      {"wrapTight", WRAP_TIGHT, 30, 0, 40, 0},
      {"wrapTopAndBottom", WRAP_TOP_AND_BOTTOM, 180, 10, 180, 20},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.SetFeatures(0x3FFF);  // without the wrap of unwrapped objects
    // The wp:wrapPolygon child is put into each kind of wrapping, so the reader has to get past it
    // without disturbing the type or the distances.
    access.Read(Anchor("", std::string("<wp:") + c.element + distances + "><wp:wrapPolygon/></wp:" + c.element + ">"));
    ASSERT_EQ(access.Shapes().size(), 1u) << c.element;
    const SHAPE_RECORD& shape = access.Shapes()[0];
    EXPECT_EQ(shape.wrap_type, c.type) << c.element;
    EXPECT_EQ(shape.wrap_left, c.left) << c.element;
    EXPECT_EQ(shape.wrap_top, c.top) << c.element;
    EXPECT_EQ(shape.wrap_right, c.right) << c.element;
    EXPECT_EQ(shape.wrap_bottom, c.bottom) << c.element;
  }
  // A host with that feature keeps the distances of an unwrapped shape.
  CFImportTestAccess access;
  // The distance stands on the anchor here, and the mask is the one the constructor derived from
  // the version: 6350 EMU stays as 10 twips.
  access.Read(Anchor("distL=\"6350\"", "<wp:wrapNone/>"));
  EXPECT_EQ(access.Shapes().at(0).wrap_left, 10);
}

TEST(DrawingAnchors, HiddenNestedAndOversizedAnchorsLeaveNothingBehind) {
  const std::string picture = Graphic("r:embed=\"png\"");
  // Either element can hide the drawing: the first case has hidden on the anchor, while in the
  // second the anchor says false and wp:docPr says true.
  for (const std::string& hidden : {Anchor("hidden=\"1\"", picture),
                                    Anchor("hidden=\"false\"", "<wp:docPr id=\"1\" name=\"x\" hidden=\"true\"/>" +
                                                                   picture)}) {
    CFImportTestAccess access;
    access.Read(hidden);
    // The three stores are checked together because their entries point at one another; a hidden
    // drawing must leave none of the three.
    EXPECT_TRUE(access.Shapes().empty()) << hidden;
    EXPECT_TRUE(access.Anchored().empty()) << hidden;
    EXPECT_TRUE(access.Store().Anchors().empty()) << hidden;
  }
  // "0" and a value that is no boolean are as no attribute.
  for (const char* visible : {"hidden=\"0\"", "hidden=\"on\""}) {
    CFImportTestAccess access;
    access.Read(Anchor(visible, picture));
    EXPECT_EQ(access.Shapes().size(), 1u) << visible;
  }

  // Inside a shape's content the anchor is skipped with its subtree.
  CFImportTestAccess nested;
  nested.Read(Anchor("", picture));
  ASSERT_EQ(nested.Shapes().size(), 1u);
  // From here the reader takes itself to be inside the first shape, so the second anchor adds
  // neither a shape nor a picture.
  nested.SetCurrentShape(1);
  nested.Read(Anchor("", picture));
  EXPECT_EQ(nested.Shapes().size(), 1u);
  EXPECT_EQ(nested.Anchored().size(), 1u);

  // In a header, a picture of half the page's height or more is dropped;
  // a smaller one stays and does not wrap.
  CFImportTestAccess header;
  // 5029200 / 635 = 7920 reaches the limit and is dropped, and 5028565 / 635 = 7919 is one below
  // it. Both reads use the same object, so a record left by the dropped picture would show up in
  // the later counts of 1.
  header.EnterHeaderStory(7920);
  header.Read(Anchor("", "<wp:wrapSquare/><wp:extent cx=\"635\" cy=\"5029200\"/>" + picture));  // 7920
  EXPECT_TRUE(header.Shapes().empty());
  header.Read(Anchor("", "<wp:wrapSquare/><wp:extent cx=\"635\" cy=\"5028565\"/>" + picture));  // 7919
  ASSERT_EQ(header.Shapes().size(), 1u);
  EXPECT_EQ(header.Shapes()[0].wrap_type, WRAP_NONE);
  EXPECT_EQ(header.Anchored().size(), 1u);
}

TEST(DrawingAnchors, AnAnchorWithoutAPictureIsMarkedUnknownFormat) {
  // A chart, a blip whose part is missing or empty, and blips naming a
  // hyperlink relationship or none.
  for (const std::string& graphic :
       {Graphic("r:embed=\"png\"", "chart"), Graphic("r:embed=\"missing\""), Graphic("r:embed=\"empty\""),
        Graphic("r:embed=\"web\""), Graphic("r:embed=\"nothing\" r:link=\"png\"")}) {
    // The chart case still holds a sound r:embed="png", so the uri decides before the blip is
    // looked at. In the last case an unknown embed id is not rescued by a link that names a
    // relationship inside the package.
    CFImportTestAccess access;
    access.Read(Anchor("", graphic));
    ASSERT_EQ(access.Anchored().size(), 1u) << graphic;
    const PICTURE_RECORD& picture = access.Anchored()[0];
    // The drawing is not lost: its record is kept as a placeholder with no part, a fixed linked
    // name and the missing flag, and the shape stays a picture frame.
    EXPECT_TRUE(picture.part_name.empty()) << graphic;
    EXPECT_EQ(picture.linked_file, u"Unknown Format") << graphic;
    EXPECT_EQ(picture.flags, kPictureMissing) << graphic;
    EXPECT_EQ(access.Shapes().at(0).shape_type, kShapeTypePictureFrame) << graphic;
  }
}

TEST(DrawingPictures, LinkedPicturesAreResolvedAndTheUnknownNameKept) {
  struct Case {
    const char* blip;
    const char16_t* linked;
    std::uint32_t flags;
    const char16_t* part;
    int format;
  };
  // An external file address becomes a Windows path, with %20 turned back into a space. A link
  // whose target is the text "Unknown Format" gets the missing flag, so it ends up like a picture
  // that could not be found. Format -1 means that no image type is known.
  const Case cases[] = {
      {"r:link=\"file\"", u"C:\\My Pictures\\a.png", 0, u"", -1},
      {"r:link=\"unknown\"", u"Unknown Format", kPictureMissing, u"", -1},
      // A picture embedded and linked keeps the part, and the link goes.
      {"r:embed=\"png\" r:link=\"file\"", u"", 0, u"/word/media/image1.png", CT_png},
      // An embed attribute does not read an external relationship.
      {"r:embed=\"file\"", u"Unknown Format", kPictureMissing, u"", -1},
      // A part of no image type keeps its name with the format unknown.
      {"r:embed=\"data\"", u"", 0, u"/word/media/data.bin", -1},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.Read(Anchor("", Graphic(c.blip)));
    ASSERT_EQ(access.Anchored().size(), 1u) << c.blip;
    EXPECT_EQ(access.Anchored()[0].linked_file, c.linked) << c.blip;
    EXPECT_EQ(access.Anchored()[0].flags, c.flags) << c.blip;
    EXPECT_EQ(access.Anchored()[0].part_name, c.part) << c.blip;
    EXPECT_EQ(access.Anchored()[0].format, c.format) << c.blip;
  }
}

TEST(DrawingPictures, AnInlinePictureIsAnObjectCharacterWithItsSizeLocksNameAndLink) {
  CFImportTestAccess access;
  // Has to come before Read, because the flag governs what the parse does with wp:inline.
  access.PlaceInlinePictures();
  access.Read(Inline(
      "<wp:extent cx=\"914400\" cy=\"-1\"/><wp:effectExtent l=\"1\" t=\"2\" r=\"3\" b=\"4\"/>"
      "<wp:docPr id=\"3\" name=\"Logo\"><a:hlinkClick r:id=\"web\"/></wp:docPr>"
      "<wp:cNvGraphicFramePr><a:graphicFrameLocks noResize=\"1\"><a:extLst/></a:graphicFrameLocks>"
      "</wp:cNvGraphicFramePr>" +
      Graphic("r:embed=\"png\"")));

  ASSERT_EQ(access.Store().Pictures().size(), 1u);
  const PICTURE_RECORD& picture = access.Store().Pictures()[0];
  EXPECT_EQ(picture.width, 1440);
  EXPECT_EQ(picture.height, 0);  // "-1" read unsigned rounds to 0
  EXPECT_EQ(picture.part_name, u"/word/media/image1.png");
  // noResize="1" sets this one flag; the a:extLst child inside the locks element has no effect on
  // it.
  EXPECT_EQ(picture.flags, kPictureResizeLocked);
  EXPECT_EQ(picture.text_position, 1);
  ASSERT_GT(picture.name_id, 0);
  EXPECT_EQ(access.Names().String(static_cast<std::uint32_t>(picture.name_id)), u"Logo");
  EXPECT_TRUE(access.Shapes().empty());

  // The character carries a hyperlink mark to the resolved target, which is
  // closed after it.
  EXPECT_EQ(access.Store().Text(), u"\x01");
  ASSERT_EQ(access.Store().CharacterRuns().size(), 1u);
  const std::uint32_t mark = access.Store().CharacterRuns()[0].format.mark_id;
  ASSERT_NE(mark, 0u);
  EXPECT_EQ(access.Store().CharacterRuns()[0].format.mark_kind, 1);
  // The mark opened for the picture must not leak into the text that follows, so the current id is
  // back at 0.
  EXPECT_EQ(access.CurrentMark(), 0u);
  const auto entry = access.Store().SecondMarks().Find(mark);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry.Kind(), 1);
  // The relationship id has been resolved to its target, and the %20 in it decoded to a space.
  EXPECT_EQ(ReadMarkStrings(entry), std::vector<std::u16string>{u"http://example.com/a b"});
}

TEST(DrawingPictures, AnInlinePictureTakesNoMarkForAnInternalLinkOrWhileAMarkIsOpen) {
  struct Case {
    const char* link;
    std::uint32_t open_mark;
  };
  // "place" is a hyperlink that is not external, "png" is an image relationship and "missing-id"
  // does not exist, so these three give no target. The last link is good, but mark 7 is already
  // open and the picture must not replace it.
  const Case cases[] = {{"place", 0}, {"png", 0}, {"missing-id", 0}, {"web", 7}};
  for (const Case& c : cases) {
    CFImportTestAccess access;
    access.PlaceInlinePictures();
    access.OpenMark(c.open_mark);
    access.Read(Inline(std::string("<wp:docPr id=\"1\" name=\"x\"><a:hlinkClick r:id=\"") + c.link +
                       "\"/></wp:docPr>" + Graphic("r:embed=\"png\"")));
    ASSERT_EQ(access.Store().CharacterRuns().size(), 1u) << c.link;
    // Covers both outcomes: 0 where no mark was open, and 7 where the character carries the open
    // mark.
    EXPECT_EQ(access.Store().CharacterRuns()[0].format.mark_id, c.open_mark) << c.link;
    // OpenMark adds no entry itself, so 0 shows that the reader created none.
    EXPECT_EQ(access.Store().SecondMarks().Count(), 0u) << c.link;
    EXPECT_EQ(access.CurrentMark(), c.open_mark) << c.link;
  }

  // A hidden in-line picture is not placed.
  CFImportTestAccess hidden;
  hidden.PlaceInlinePictures();
  // Neither the picture record nor its character may remain, since a character without a record
  // would have nothing to stand for.
  hidden.Read(Inline("<wp:docPr id=\"1\" name=\"x\" hidden=\"1\"/>" + Graphic("r:embed=\"png\"")));
  EXPECT_TRUE(hidden.Store().Pictures().empty());
  EXPECT_TRUE(hidden.Store().Text().empty());
}

}  // namespace
