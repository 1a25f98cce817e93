// The drawing records: where a new shape stands, what a shapetype gives a
// shape, look-ups by name, and pictures sharing their data.
#include <gtest/gtest.h>

#include <vector>

#include "import/drawings/drawing_records.h"
#include "import/drawings/shape_records.h"

namespace {

// AppendShapeRecord returns the number of the new record counted from 1, and SHAPE_ORIGIN names
// the current shape by the same numbers. The first origin leaves current unset, which makes a
// top-level shape of level 1.
TEST(ShapeRecords, ANewShapeTakesItsPlaceFromWhereItIsMade) {
  std::vector<SHAPE_RECORD> shapes;
  SHAPE_ORIGIN top;
  top.in_table = true;
  top.story_kind = STORY_HEADER_FOOTER;
  top.section = 2;
  top.text_position = 41;
  ASSERT_EQ(AppendShapeRecord(&shapes, top, true), 1);
  // This reference holds only until the next append, which may move the vector's storage; the
  // later records are therefore looked up by index.
  const SHAPE_RECORD& group = shapes[0];
  EXPECT_EQ(group.flags, kShapeStroked | kShapeFilled | kShapeTopLevel | kShapeInTable | kShapeGroup);
  EXPECT_EQ(group.level, 1);
  EXPECT_EQ(group.parent, 0);
  EXPECT_EQ(group.story_kind, STORY_HEADER_FOOTER);
  EXPECT_EQ(group.section, 2);
  EXPECT_EQ(group.text_position, 41);

  // Inside the group, inside a text box read again, and inside a shape that
  // is neither.
  SHAPE_ORIGIN in_group;
  in_group.current = 1;
  in_group.in_table = true;  // only top-level shapes are marked
  ASSERT_EQ(AppendShapeRecord(&shapes, in_group, false), 2);
  SHAPE_ORIGIN in_box;
  in_box.current = 2;
  in_box.reparsed_text_box = 2;
  ASSERT_EQ(AppendShapeRecord(&shapes, in_box, false), 3);
  SHAPE_ORIGIN in_shape;
  in_shape.current = 3;
  in_shape.reparsed_text_box = 2;
  ASSERT_EQ(AppendShapeRecord(&shapes, in_shape, false), 4);

  // The level is one more than that of the current shape. The parent equals current - 1, the index
  // from 0 of the enclosing record, so the group's child has parent 0 just as a top-level shape
  // has; level and kShapeTopLevel tell them apart. kShapeInParentSpace is missing where the
  // current shape is itself the text box read again (2 and 2) and set where it is another shape (3
  // and 2).
  struct Expected {
    int level, parent;
    std::uint32_t flags;
  };
  const Expected expected[] = {
      {2, 0, kShapeStroked | kShapeFilled | kShapeInParentSpace},
      {3, 1, kShapeStroked | kShapeFilled},
      {4, 2, kShapeStroked | kShapeFilled | kShapeInParentSpace},
  };
  for (int i = 0; i < 3; ++i) {
    // Index 0 is the group, checked above, so the expected rows start at index 1.
    const SHAPE_RECORD& shape = shapes[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(shape.level, expected[i].level) << i;
    EXPECT_EQ(shape.parent, expected[i].parent) << i;
    EXPECT_EQ(shape.flags, expected[i].flags) << i;
  }
}

TEST(ShapeRecords, AShapetypeGivesItsLookButNotItsPlace) {
  // Every number of the shapetype differs from the defaults; true for those
  // it gives.
  struct Field {
    // A pointer to member lets one loop fill and check the fields by row, so a new int field of
    // the record needs only a row here.
    int SHAPE_RECORD::*member;
    bool given;
  };
  const Field numbers[] = {
      {&SHAPE_RECORD::kind, true},          {&SHAPE_RECORD::shape_type, true},
      {&SHAPE_RECORD::story_first, true},   {&SHAPE_RECORD::story_count, true},
      {&SHAPE_RECORD::picture, true},       {&SHAPE_RECORD::wrap_left, true},
      {&SHAPE_RECORD::wrap_top, true},      {&SHAPE_RECORD::wrap_right, true},
      {&SHAPE_RECORD::wrap_bottom, true},   {&SHAPE_RECORD::stroke_weight, true},
      {&SHAPE_RECORD::x, true},             {&SHAPE_RECORD::y, true},
      {&SHAPE_RECORD::level, false},        {&SHAPE_RECORD::parent, false},
      {&SHAPE_RECORD::left, false},         {&SHAPE_RECORD::bottom, false},
      {&SHAPE_RECORD::group_limit_x, false}, {&SHAPE_RECORD::inset_left, false},
      {&SHAPE_RECORD::inset_bottom, false}, {&SHAPE_RECORD::content_width, false},
      {&SHAPE_RECORD::horizontal_alignment, false}, {&SHAPE_RECORD::vertical_relative_to, false},
      {&SHAPE_RECORD::wrap_type, false},    {&SHAPE_RECORD::z_order, false},
      {&SHAPE_RECORD::name_id, false},      {&SHAPE_RECORD::coord_size_width, false},
      {&SHAPE_RECORD::story_kind, false},   {&SHAPE_RECORD::text_position, false},
  };
  SHAPE_RECORD type;
  int n = 1000;
  // The fields get 1001, 1002 and so on in row order, so a value copied into the wrong field shows
  // up. The number printed on a failure names the row: 1013 is the thirteenth, level.
  for (const Field& field : numbers) type.*field.member = ++n;
  type.flags = kShapeCapturedContent | kShapeWrapGiven | kShapeGroup;
  type.fill_color = 0x00FF00;
  type.host_position_flags = 0x4;
  type.opacity = 0x8000;
  type.captured_content = u"<w:txbxContent/>";

  const SHAPE_RECORD defaults;
  SHAPE_RECORD shape;
  shape.flags |= kShapeTopLevel;
  ApplyShapeType(&shape, type);
  for (const Field& field : numbers)
    EXPECT_EQ(shape.*field.member, (field.given ? type : defaults).*field.member) << type.*field.member;
  // Flags are merged, not replaced: the shape keeps its stroke, fill and top-level flags although
  // the shapetype has none of them, and gains the two about captured content and wrapping.
  // kShapeGroup is not passed on.
  EXPECT_EQ(shape.flags, kShapeStroked | kShapeFilled | kShapeTopLevel | kShapeCapturedContent | kShapeWrapGiven);
  EXPECT_EQ(shape.fill_color, 0x00FF00u);
  EXPECT_EQ(shape.host_position_flags, 0x4u);
  EXPECT_EQ(shape.captured_content, u"<w:txbxContent/>");
  // Opacity stays with the shape, although the fill colour is taken over.
  EXPECT_EQ(shape.opacity, defaults.opacity);
}

TEST(ShapeRecords, CapturedContentGoesToTheCurrentShapeOfAStoryThatIsNoTextBox) {
  std::vector<SHAPE_RECORD> shapes(2);
  struct Case {
    int current, story_kind;
    const SHAPE_RECORD* expected;
  };
  // The current shape is a number from 1, so with two records 0 means no shape and 3 lies past the
  // end; both give null. The expected pointers go into the vector's storage, so shapes must not
  // grow after this table is made.
  const Case cases[] = {
      {2, STORY_MAIN, &shapes[1]},
      {1, STORY_HEADER_FOOTER, &shapes[0]},
      {2, STORY_TEXT_BOX_IN_MAIN, nullptr},  // a text box inside a text box
      {1, STORY_TEXT_BOX_IN_HEADER_FOOTER, nullptr},
      {0, STORY_MAIN, nullptr},
      {3, STORY_MAIN, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShapeForCapturedContent(shapes, c.current, c.story_kind), c.expected) << c.current << " " << c.story_kind;
}

// Results are numbers from 1, with 0 for not found. Id 7 stands at indexes 1 and 3, and the first
// one wins, giving 2; the only object with it is at index 2, giving 3. Id 0 has to find nothing
// even though shapes[0] and shapes[2] were never given a name.
TEST(ShapeRecords, LookUpsByNameIdFindTheFirstAndNeverNameZero) {
  std::vector<SHAPE_RECORD> shapes(4);
  shapes[1].name_id = 7;
  shapes[3].name_id = 7;
  std::vector<OLE_OBJECT_RECORD> objects(3);
  objects[2].shape_id = 7;
  struct Case {
    int id, shape, object;
  };
  for (const Case c : {Case{7, 2, 3}, Case{0, 0, 0}, Case{8, 0, 0}}) {
    EXPECT_EQ(FindShapeByNameId(shapes, c.id), c.shape) << c.id;
    EXPECT_EQ(FindOleObjectByShapeId(objects, c.id), c.object) << c.id;
  }
  EXPECT_EQ(FindShapeByNameId({}, 7), 0);
  EXPECT_EQ(FindOleObjectByShapeId({}, 7), 0);
}

TEST(DrawingRecords, AMovedPictureSharesItsDataAndLeavesItsSourceAPlainPicture) {
  PICTURE_RECORD source;
  source.kind = kPictureKindOleStorage;
  source.part_name = u"/word/embeddings/oleObject1.bin";
  // The first byte is set so that the last check can tell that the data outlived the reset of the
  // source.
  source.data.Resize(16)[0] = 0xD0;
  PICTURE_RECORD target;
  // The move copies no bytes: both records then point to the same data, counted twice, and both
  // have the part name. Only the kind leaves the source, so that a single record still stands for
  // the OLE storage.
  MovePictureRecord(&target, &source);
  EXPECT_EQ(target.kind, kPictureKindOleStorage);
  EXPECT_EQ(source.kind, kPictureKindPicture);
  EXPECT_EQ(target.part_name, source.part_name);
  EXPECT_EQ(target.data.Data(), source.data.Data());
  EXPECT_EQ(target.data.RefCount(), 2);

  // The reset gives up the source's share of the data and leaves the target's alone, so the count
  // falls from 2 to 1. The record returns to its starting values, not to plain zeros: format -1,
  // scale 100 and a header that begins with the metafile key.
  ResetPictureRecord(&source);
  EXPECT_EQ(source.data.Size(), 0u);
  EXPECT_TRUE(source.part_name.empty());
  EXPECT_EQ(source.format, -1);
  EXPECT_EQ(source.scale_x, 100);
  EXPECT_EQ(le::U32(source.placeable_header.data(), 0), kPlaceableMetafileKey);
  EXPECT_EQ(target.data.RefCount(), 1);
  EXPECT_EQ(target.data.Data()[0], 0xD0);
}

TEST(DrawingRecords, ResettingTheDrawingStateKeepsItsHyperlink) {
  DRAWING_STATE state;
  state.hyperlink = u"http://example.com/";
  // Each number is made non-zero first, since a field the reset forgot would otherwise pass the
  // check for 0 unnoticed.
  state.effect_left = state.effect_top = state.effect_right = state.effect_bottom = 1;
  state.extent_width = state.extent_height = 2;
  state.name_id = 3;
  state.flags = kDrawingAnchored | kDrawingHidden;
  ResetDrawingState(&state);
  EXPECT_EQ(state.hyperlink, u"http://example.com/");
  for (const int value : {state.effect_left, state.effect_top, state.effect_right, state.effect_bottom,
                          state.extent_width, state.extent_height, state.name_id})
    EXPECT_EQ(value, 0);
  EXPECT_EQ(state.flags, 0u);
}

}  // namespace
