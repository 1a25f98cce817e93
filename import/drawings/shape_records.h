// The records of the drawing readers that do not travel with a text store:
// anchored shapes, groups and text frames (SHAPE_RECORD), an o:OLEObject
// (OLE_OBJECT_RECORD) and the state of the current w:drawing
// (DRAWING_STATE); and the kind of story being read, which a shape records.
// Pictures, anchors and finished text blocks are in drawing_records.h.
//
// Lengths are twips and positions 1-based character positions of a story.
// A name id is a 1-based id in the import's object-name string pool (0 no
// name) until the record is committed into a text block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The kind of story being read (the import's story kind).
enum STORY_KIND : int {
  STORY_MAIN = 0,
  STORY_HEADER_FOOTER = 2,
  STORY_TEXT_BOX_IN_MAIN = 6,
  STORY_TEXT_BOX_IN_HEADER_FOOTER = 7,
};

// SHAPE_RECORD::flags.
inline constexpr std::uint32_t kShapeGroup = 0x1;
inline constexpr std::uint32_t kShapeTopLevel = 0x4;
inline constexpr std::uint32_t kShapeDropped = 0x8;
inline constexpr std::uint32_t kShapeInTable = 0x10;
inline constexpr std::uint32_t kShapeInline = 0x20;
inline constexpr std::uint32_t kShapeBehindText = 0x40;
inline constexpr std::uint32_t kShapeStroked = 0x80;
inline constexpr std::uint32_t kShapeLayoutInCell = 0x100;
inline constexpr std::uint32_t kShapeFilled = 0x200;
inline constexpr std::uint32_t kShapeInTextObject = 0x1000;
inline constexpr std::uint32_t kShapeFrameNamePooled = 0x2000;
inline constexpr std::uint32_t kShapeNameNormalised = 0x4000;
inline constexpr std::uint32_t kShapeOle = 0x20000;
inline constexpr std::uint32_t kShapeCapturedContent = 0x40000;
inline constexpr std::uint32_t kShapeSimplePos = 0x80000;
inline constexpr std::uint32_t kShapeInParentSpace = 0x100000;
inline constexpr std::uint32_t kShapeDirectInPict = 0x200000;
inline constexpr std::uint32_t kShapeWrapGiven = 0x400000;

// SHAPE_RECORD::wrap_type.
enum WRAP_TYPE : int {
  WRAP_TOP_AND_BOTTOM = 1,
  WRAP_SQUARE = 2,
  WRAP_NONE = 3,
  WRAP_TIGHT = 4,
  WRAP_THROUGH = 5,
};

// SHAPE_RECORD::kind and shape_type of a shape that shows a picture.
inline constexpr int kShapeKindPicture = 1;
inline constexpr int kShapeTypePictureFrame = 75;

// One anchored shape, group, text frame or VML shape.
struct SHAPE_RECORD {
  std::uint32_t flags = kShapeStroked | kShapeFilled;
  int kind = 0;        // 1 when the shape shows a picture
  int shape_type = 0;  // VML shape type: 75 picture frame, 1 rectangle, 202 text box
  int level = 0;       // 1 at story level
  int parent = 0;      // 0-based index of the enclosing shape
  int story_first = 0;  // 1-based index of the first text block of its text-box story
  int story_count = 0;
  int picture = 0;  // 1-based index into the anchored pictures, 0 none
  int left = 0, top = 0, right = 0, bottom = 0;
  int group_origin_x = 0, group_origin_y = 0, group_limit_x = 0, group_limit_y = 0;
  int inset_left = 144, inset_top = 72, inset_right = 144, inset_bottom = 72;
  int wrap_left = 180, wrap_top = 0, wrap_right = 180, wrap_bottom = 0;
  int content_width = 0;
  std::uint32_t fill_color = 0x80000000;  // not set
  int stroke_weight = 15;
  int horizontal_alignment = 0;    // 0 by offset, 1 left, 2 center, 3 right, 4 inside, 5 outside
  int horizontal_relative_to = 2;  // 0 margin, 1 page, 2 column, 3 character
  int vertical_alignment = 0;      // 0 by offset, 1 top, 2 center, 3 bottom, 4 inside, 5 outside
  int vertical_relative_to = 2;    // 0 margin, 1 page, 2 paragraph, 3 line
  int wrap_type = WRAP_NONE;
  int z_order = 0;
  std::uint32_t opacity = 0x10000;  // 16.16 fixed point
  int name_id = 0;
  int coord_origin_x = 0, coord_origin_y = 0;
  int coord_size_width = 1000, coord_size_height = 1000;
  std::u16string captured_content;  // the text box's content as XML (flag 0x40000)
  int story_kind = STORY_MAIN;      // of the story in which the shape was created
  int section = 0;                  // index of the section in which it was created
  int text_position = 0;            // its anchor
  std::uint32_t host_position_flags = 0;
  int x = 0, y = 0;  // computed by the layout
};

// A value-initialised SHAPE_RECORD holds the defaults; copying copies every
// field, the captured content included.

// What a v:shapetype gives a shape that refers to it: the captured-content
// and wrap-given flags (added), kind, shape type, text-box story, picture,
// wrap distances, fill colour, stroke weight, captured content, host
// position flags and position. Its rectangle, insets, alignment, wrap type,
// opacity and name stay the shape's own.
void ApplyShapeType(SHAPE_RECORD* shape, const SHAPE_RECORD& shapetype);

// Where a new shape is created.
struct SHAPE_ORIGIN {
  int current = 0;            // 1-based index of the shape it lies inside, 0 none
  int reparsed_text_box = 0;  // 1-based index of the text box whose content is read, 0 none
  bool in_table = false;      // the current text store is inside a table
  int story_kind = STORY_MAIN;
  int section = 0;        // index of the current section
  int text_position = 0;  // the current story's length + 1
};

// Appends a default shape made at `origin` and returns its 1-based index.
// Inside a shape it is one level below it and in its coordinate space,
// unless that shape is the text box being read again and not a group; at
// story level it is a top-level shape, marked when made inside a table.
int AppendShapeRecord(std::vector<SHAPE_RECORD>* shapes, const SHAPE_ORIGIN& origin, bool group);

// The shape that keeps the text-box content captured while `current` (its
// 1-based index, 0 none) is the current shape: that shape in a story of the
// main text, a header or a footer; null (the text is dropped) without a
// current shape or in a text-box story, where the box is inside a box.
SHAPE_RECORD* ShapeForCapturedContent(std::vector<SHAPE_RECORD>& shapes, int current, int story_kind);

// The 1-based index of the first shape named `name_id`; 0 for name id 0 and
// when none is.
int FindShapeByNameId(const std::vector<SHAPE_RECORD>& shapes, int name_id);

// OLE_OBJECT_RECORD::type and draw_aspect.
inline constexpr int kOleEmbed = 0;
inline constexpr int kOleLink = 1;
inline constexpr int kOleAspectContent = 0;
inline constexpr int kOleAspectIcon = 1;

// One o:OLEObject.
struct OLE_OBJECT_RECORD {
  int shape_id = 0;           // name id of its ShapeID
  int type = -1;              // kOleEmbed, kOleLink, -1 other
  int draw_aspect = -1;       // kOleAspectContent, kOleAspectIcon, -1 other
  int relationship_type = -1;  // RELATIONSHIP_TYPE of its r:id
  std::u16string part_name;    // the embedding part
};

// The 1-based index of the first object whose ShapeID is `name_id`; 0 for
// name id 0 and when none is.
int FindOleObjectByShapeId(const std::vector<OLE_OBJECT_RECORD>& objects, int name_id);

// DRAWING_STATE::flags.
inline constexpr std::uint32_t kDrawingAnchored = 0x1;
inline constexpr std::uint32_t kDrawingHidden = 0x2;
inline constexpr std::uint32_t kDrawingMoveLocked = 0x8;
inline constexpr std::uint32_t kDrawingResizeLocked = 0x10;

// The state of the current w:drawing.
struct DRAWING_STATE {
  std::u16string hyperlink;  // target of a:hlinkClick
  int effect_left = 0, effect_top = 0, effect_right = 0, effect_bottom = 0;
  int extent_width = 0, extent_height = 0;
  int name_id = 0;  // of wp:docPr
  std::uint32_t flags = 0;
};

// Zeroes the drawing state's numbers; the hyperlink stays (the ends of
// wp:inline and wp:anchor empty it).
void ResetDrawingState(DRAWING_STATE* state);
