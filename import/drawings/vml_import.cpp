// The VML reader: w:pict and w:object with their shapes, groups,
// shapetypes, pictures, text boxes and OLE objects. Every shape becomes a
// SHAPE_RECORD (a group's members follow it in the list), its picture goes
// to the anchored picture list and a shape at story level gets an anchor in
// the current store. A text box's content is captured as XML for its own
// story. At the end of the container a picture in line with the text (or
// the picture of a w:object) becomes an object character of the story, and
// what the container made for it is removed again.
//
// VML lengths are read against the screen resolution; every sum of them
// saturates, and a group's scaling is done in 64-bit arithmetic.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/color_values.h"
#include "foundation/util/number_parsers.h"
#include "foundation/util/sorted_search.h"
#include "foundation/vocabulary/value_tables.h"
#include "import/drawings/drawing_helpers.h"
#include "import/reader/import_filter.h"
#include "platform/codepage.h"

namespace {

using drawing::CountAsIndex;
using drawing::Saturate;
using drawing::SaturatedSum;
using drawing::SetFlag;
using drawing::ShapeAt;

// Joining namespace and element in one constexpr key lets CurrentKey() be switched on with these
// as case labels, and keeps v:rect apart from an element of the same local name in another
// namespace.
constexpr ELEMENT_KEY VKey(ELEMENT_ID element) { return ElementKey(NS_v, element); }
constexpr ELEMENT_KEY OKey(ELEMENT_ID element) { return ElementKey(NS_o, element); }
constexpr ELEMENT_KEY W10Key(ELEMENT_ID element) { return ElementKey(NS_w10, element); }

// The largest VML shape type.
constexpr int kMaxVmlShapeType = 202;
// Both types are set where the element itself fixes them: a v:rect in HandleVmlShape after its
// attributes, a v:textbox of its own in HandleVmlTextbox.
constexpr int kShapeTypeRectangle = 1;
constexpr int kShapeTypeTextBox = 202;
// Default insets of a text box.
constexpr int kInsetLeftRight = 144;
constexpr int kInsetTopBottom = 72;
// Stored when the colour of a v:fill cannot be parsed. The set high bit keeps it apart from any
// RGB value of a COLORREF, whose top byte is zero.
constexpr std::uint32_t kNoColour = 0x80000000;

// A VML boolean: "f" and "false" are false, any other text is true.
bool VmlBool(std::u16string_view value) { return value != u"f" && value != u"false"; }

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// U+0020 removed at both ends.
std::u16string_view TrimSpaceUnits(std::u16string_view text) {
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  return text;
}

// The next item of a list separated by commas or blanks (blanks before it
// skipped, one comma after it passed); empty for an empty item. `*at` moves
// past the item; false when the list has ended.
bool NextListItem(std::u16string_view list, std::size_t* at, std::u16string_view* item) {
  // "10,,20" gives "10", an empty item and "20", since only one comma is passed per call; "10 ,
  // 20" gives two items. A comma at the very end opens no further item: "10," ends after "10".
  std::size_t i = *at;
  while (i < list.size() && IsBlank(list[i])) ++i;
  // At the end of the list neither `*at` nor `*item` is written, so a caller must not use the item
  // after false.
  if (i >= list.size()) return false;
  const std::size_t start = i;
  while (i < list.size() && list[i] != u',' && !IsBlank(list[i])) ++i;
  *item = list.substr(start, i - start);
  while (i < list.size() && IsBlank(list[i])) ++i;
  if (i < list.size() && list[i] == u',') ++i;
  *at = i;
  return true;
}

// Names and values of the VML style, sorted by code unit.
const char16_t* const kStyleNames[] = {
    u"height",
    u"left",
    u"margin-bottom",
    u"margin-left",
    u"margin-right",
    u"margin-top",
    u"mso-position-horizontal",
    u"mso-position-horizontal-relative",
    u"mso-position-vertical",
    u"mso-position-vertical-relative",
    u"mso-wrap-distance-bottom",
    u"mso-wrap-distance-left",
    u"mso-wrap-distance-right",
    u"mso-wrap-distance-top",
    u"mso-wrap-style",
    u"position",
    u"top",
    u"visibility",
    u"width",
    u"z-index",
};
// Each enumerator is the position of its name in kStyleNames, because the result of the search is
// compared with them directly. A new name has to go in at its sorted place in both lists. The
// static_assert compares only the counts, so two entries in a different order would still compile.
enum StyleName : int {
  STYLE_HEIGHT,
  STYLE_LEFT,
  STYLE_MARGIN_BOTTOM,
  STYLE_MARGIN_LEFT,
  STYLE_MARGIN_RIGHT,
  STYLE_MARGIN_TOP,
  STYLE_POSITION_HORIZONTAL,
  STYLE_POSITION_HORIZONTAL_RELATIVE,
  STYLE_POSITION_VERTICAL,
  STYLE_POSITION_VERTICAL_RELATIVE,
  STYLE_WRAP_DISTANCE_BOTTOM,
  STYLE_WRAP_DISTANCE_LEFT,
  STYLE_WRAP_DISTANCE_RIGHT,
  STYLE_WRAP_DISTANCE_TOP,
  STYLE_WRAP_STYLE,
  STYLE_POSITION,
  STYLE_TOP,
  STYLE_VISIBILITY,
  STYLE_WIDTH,
  STYLE_Z_INDEX,
  STYLE_NAME_COUNT,
};
static_assert(std::size(kStyleNames) == STYLE_NAME_COUNT);

// One table serves all properties that take words, so a word is found whatever property it stands
// in; the switch in ParseVmlStyle and the two code functions decide whether it fits there. It must
// stay sorted by code unit for the search.
const char16_t* const kStyleValues[] = {
    u"absolute", u"auto",  u"bottom", u"center", u"char", u"hidden",  u"inherit",
    u"inside",   u"left",  u"line",   u"margin", u"none", u"outside", u"page",
    u"relative", u"right", u"square", u"static", u"text", u"top",     u"visible",
};
// Positions in kStyleValues, bound to its order in the same way as StyleName is to kStyleNames.
enum StyleValue : int {
  VALUE_ABSOLUTE,
  VALUE_AUTO,
  VALUE_BOTTOM,
  VALUE_CENTER,
  VALUE_CHAR,
  VALUE_HIDDEN,
  VALUE_INHERIT,
  VALUE_INSIDE,
  VALUE_LEFT,
  VALUE_LINE,
  VALUE_MARGIN,
  VALUE_NONE,
  VALUE_OUTSIDE,
  VALUE_PAGE,
  VALUE_RELATIVE,
  VALUE_RIGHT,
  VALUE_SQUARE,
  VALUE_STATIC,
  VALUE_TEXT,
  VALUE_TOP,
  VALUE_VISIBLE,
  STYLE_VALUE_COUNT,
};
static_assert(std::size(kStyleValues) == STYLE_VALUE_COUNT);

int FindIn(std::u16string_view key, const char16_t* const* table, std::size_t count) {
  return FindSortedString(key, table, static_cast<int>(count));
}

// The alignment code of a mso-position-horizontal or -vertical value; -1
// for a value that does not belong to the axis.
int AlignmentCode(int value, bool horizontal) {
  // The axes share their numbers: left and top are 1, right and bottom are 3. A code therefore
  // means something only together with its axis. "right" gives 3 horizontally but -1 vertically,
  // and the caller then leaves the alignment as it was.
  switch (value) {
    case VALUE_ABSOLUTE:
      return 0;
    case VALUE_CENTER:
      return 2;
    case VALUE_INSIDE:
      return 4;
    case VALUE_OUTSIDE:
      return 5;
    case VALUE_LEFT:
      return horizontal ? 1 : -1;
    case VALUE_RIGHT:
      return horizontal ? 3 : -1;
    case VALUE_TOP:
      return horizontal ? -1 : 1;
    case VALUE_BOTTOM:
      return horizontal ? -1 : 3;
    default:
      return -1;
  }
}

// The relative-to code of a mso-position-horizontal-relative or
// -vertical-relative value; -1 for a value that does not belong to the axis.
int RelativeToCode(int value, bool horizontal) {
  // 0 to 2 mean the same on both axes, while 3 is the character horizontally and the line
  // vertically.
  switch (value) {
    case VALUE_MARGIN:
      return 0;
    case VALUE_PAGE:
      return 1;
    case VALUE_TEXT:
      return 2;
    case VALUE_CHAR:
      return horizontal ? 3 : -1;
    case VALUE_LINE:
      return horizontal ? -1 : 3;
    default:
      return -1;
  }
}

// A z-index of -503316480 to -1 is raised into 0 .. 503316479; a lower one
// stays as it is.
constexpr int kBehindTextBand = 0x1E000000;

// The wrap type of w10:wrap's type; -1 for another value.
int WrapTypeCode(std::u16string_view type) {
  // The comparison is exact, case included. On -1 the caller keeps the shape's wrap type but has
  // already marked the wrap as given.
  if (type == u"none") return WRAP_NONE;
  if (type == u"square") return WRAP_SQUARE;
  if (type == u"through") return WRAP_THROUGH;
  if (type == u"tight") return WRAP_TIGHT;
  if (type == u"topAndBottom") return WRAP_TOP_AND_BOTTOM;
  return -1;
}

// Right and bottom, holding width and height, become the right and bottom
// edges; a shape without both a width and a height is dropped.
void CloseShapeRectangle(SHAPE_RECORD& shape) {
  // ParseVmlStyle leaves the width in `right` and the height in `bottom`, so this runs once, after
  // the attributes have been read: left 100 and width 300 become right 400. A second call would
  // add left and top again. A zero or negative size drops the shape.
  if (shape.right > 0 && shape.bottom > 0) {
    shape.right = SaturatedSum(shape.right, shape.left);
    shape.bottom = SaturatedSum(shape.bottom, shape.top);
  } else {
    shape.flags |= kShapeDropped;
  }
}

// number x numerator / denominator for the scaling of a group: the
// platform's rounding, and a result that does not fit saturates rather than
// becoming -1.
int ScaleLength(int value, std::int64_t numerator, std::int64_t denominator) {
  // A zero denominator leaves the value unscaled rather than dividing by it, and equal terms need
  // no arithmetic.
  if (denominator == 0 || numerator == denominator) return value;
  if (numerator >= std::numeric_limits<int>::min() && numerator <= std::numeric_limits<int>::max() &&
      denominator >= std::numeric_limits<int>::min() && denominator <= std::numeric_limits<int>::max()) {
    // MulDiv reports overflow as -1, which is also a proper result, so -1 is not trusted here and
    // goes on to the calculation below. For -2 x 1 / 2 that gives -1 once more; for an overflow it
    // gives the limit.
    const int scaled = platform::MulDiv(value, static_cast<int>(numerator), static_cast<int>(denominator));
    if (scaled != -1) return scaled;
  }
  const long double exact =
      static_cast<long double>(value) * static_cast<long double>(numerator) / static_cast<long double>(denominator);
  // The limits are tested before the cast, since converting a floating value outside the range of
  // int is undefined.
  if (exact >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (exact <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  // Halves round away from zero, as the cast truncates: 3.5 becomes 4 and -3.5 becomes -4.
  return static_cast<int>(exact < 0 ? exact - 0.5L : exact + 0.5L);
}

template <class T>
void CutBack(std::vector<T>& list, std::size_t count) {
  // Only shortens: a list that already has `count` entries or fewer is left alone. Unlike resize,
  // erase does not ask for a default constructor of T.
  if (count < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(count), list.end());
}

}  // namespace

// ---- The containers: w:pict and w:object ----------------------------------------------

void CFImport::BeginPicture() {
  // A picture inside a text box's story is not read.
  if (story_kind_ == STORY_MAIN || story_kind_ == STORY_HEADER_FOOTER) BeginVmlContainer();
}

void CFImport::BeginEmbeddedObject() {
  // Cleared first so that an object without dxaOrig or dyaOrig does not take the size of the one
  // before it. EndVmlContainer uses the two as the last resort for the picture's size.
  dxa_orig_ = 0;
  dya_orig_ = 0;
  while (NextAttribute()) {
    if (Attributes().id() == AT_dxaOrig) dxa_orig_ = ParseInt(Attributes().value(), false);
    if (Attributes().id() == AT_dyaOrig) dya_orig_ = ParseInt(Attributes().value(), false);
  }
  // The flag has to be up before the children arrive: HandleVmlContainerChild and EndVmlContainer
  // tell a w:object from a w:pict by it, and the latter clears it.
  SetStateFlags(kStateObjectMode);
  BeginVmlContainer();
}

void CFImport::BeginVmlContainer() {
  // The lengths of the four lists before the container. Whatever lies beyond them at its end was
  // made by this container, which is how EndVmlContainer knows what to cut off and HandleOleObject
  // which shapes to search. The order of the indices (anchors, shapes, pictures, text boxes) is
  // relied on in both places.
  saved_counts_[0] = store_->Anchors().size();
  saved_counts_[1] = shapes_.size();
  saved_counts_[2] = anchored_pictures_.size();
  saved_counts_[3] = text_box_story_.size();
  PushHandlers(&CFImport::HandleVmlContainerChild, &CFImport::EndVmlContainer);
}

void CFImport::HandleVmlContainerChild() {
  // In a w:object, groups and text boxes are passed over; rectangles, shapes, shapetypes and the
  // OLE object are read in both kinds of container.
  const bool object = (StateFlags() & kStateObjectMode) != 0;
  switch (CurrentKey()) {
    case OKey(EL_OLEObject):
      HandleOleObject();
      return;
    case VKey(EL_group):
      if (!object) HandleVmlGroup();
      return;
    case VKey(EL_rect):
      HandleVmlShape(kVmlRect);
      return;
    case VKey(EL_shape):
      HandleVmlShape(kVmlInContainer);
      return;
    case VKey(EL_shapetype):
      HandleShapetype();
      return;
    case VKey(EL_textbox):
      if (!object) HandleVmlTextbox(true);
      return;
    default:
      return;
  }
}

void CFImport::EndVmlContainer() {
  const bool object = (StateFlags() & kStateObjectMode) != 0;
  // The mode is read into `object` just above, because the flag goes before the work below starts.
  ClearStateFlags(kStateObjectMode);
  std::vector<ANCHOR_ENTRY>& anchors = store_->Anchors();
  bool in_line = false;
  // Only the last anchor added since the container began is looked at. Without a new anchor,
  // `in_line` stays false: a w:pict then keeps its shapes and a w:object is cut back without
  // leaving a picture.
  if (anchors.size() > saved_counts_[0]) {
    SHAPE_RECORD& shape = ShapeAt(shapes_, anchors.back().shape);
    // Picture numbers count from 1, with 0 for no picture, hence the test of the range and the -1
    // below. A picture in a w:object counts as in line even without the inline flag.
    in_line = shape.picture > 0 && static_cast<std::size_t>(shape.picture) <= anchored_pictures_.size() &&
              ((shape.flags & kShapeInline) != 0 || object);
    if (in_line) {
      PICTURE_RECORD& picture = anchored_pictures_[static_cast<std::size_t>(shape.picture) - 1];
      // The o:OLEObject may come after the shape, so the lookup is made again here. It must
      // precede the normalising of name_id, since OLE records are filed under the ShapeID as it
      // was read.
      if (picture.ole_record == 0) picture.ole_record = FindOleObjectByShapeId(shape.name_id);
      if ((shape.flags & kShapeNameNormalised) == 0) {
        // The flag makes sure that a name goes through the normalising once, even if this shape is
        // met again.
        shape.name_id = NormalizeObjectNameId(shape.name_id);
        shape.flags |= kShapeNameNormalised;
      }
      picture.name_id = shape.name_id;
      // The size is settled in steps: the picture's own, then the shape's rectangle, then dxaOrig
      // or dyaOrig. A picture of width 0 in a shape from left 100 to right 2500 gets 2400. The
      // difference is taken in 64 bits because two int edges can lie further apart than an int can
      // hold.
      if (picture.width < 1) picture.width = Saturate(std::int64_t{shape.right} - shape.left);
      if (picture.width < 1) picture.width = dxa_orig_;
      if (picture.height < 1) picture.height = Saturate(std::int64_t{shape.bottom} - shape.top);
      if (picture.height < 1) picture.height = dya_orig_;
      // The object character and the picture in the story wait for the
      // text blocks that carry object records.
      if (place_inline_pictures_) {
        store_->AppendChar(drawing::kObjectCode);
        FlushCharacterFormat(false);
        // Read after the object character has been appended; taking the length before the append
        // would give a different position.
        picture.text_position = CountAsIndex(store_->TextLength());
        store_->Pictures().emplace_back();
        // `picture` refers into anchored_pictures_, so the record has to be moved to the story's
        // list before that list is cut back below.
        MovePictureRecord(&store_->Pictures().back(), &picture);
      }
    }
  }
  // Only a w:pict without a picture in line keeps its records. A w:object falls through to the
  // clean-up even when nothing was placed, so none of its shapes stays behind.
  if (!in_line && !object) {
    // The shapes stay for the commit of the story's objects.
    for (std::size_t i = saved_counts_[1]; i < shapes_.size(); ++i) {
      SHAPE_RECORD& shape = shapes_[i];
      if ((shape.flags & kShapeNameNormalised) != 0) continue;
      shape.name_id = NormalizeObjectNameId(shape.name_id);
      shape.flags |= kShapeNameNormalised;
    }
    return;
  }
  // All four lists go back to their saved lengths together, as their records refer to each other
  // by number: anchors and text boxes name shapes, and shapes name pictures.
  CutBack(anchors, saved_counts_[0]);
  CutBack(anchored_pictures_, saved_counts_[2]);
  CutBack(text_box_story_, saved_counts_[3]);
  CutBack(shapes_, saved_counts_[1]);
  // current_shape_ counts from 1 with 0 for none, shape_cursor_ from 0. If the current shape was
  // number 5 and only 3 are left, it becomes 0 and the cursor goes back to the start.
  if (static_cast<std::size_t>(current_shape_) > shapes_.size()) current_shape_ = 0;
  shape_cursor_ = current_shape_ > 0 ? static_cast<std::size_t>(current_shape_) - 1 : 0;
}

// ---- Shapes ---------------------------------------------------------------------------

SHAPE_RECORD& CFImport::CursorShape() {
  // The cursor is an index into whichever list the shapetype flag selects, so the flag and the
  // cursor have to change together. The reference returned is good only until that list grows.
  std::vector<SHAPE_RECORD>& list = (StateFlags() & kStateShapetype) != 0 ? shapetypes_ : shapes_;
  // An index outside the list ends the import with an error instead of reading past the end.
  if (shape_cursor_ >= list.size()) ThrowFilterError(FILTER_INTERNAL);
  return list[shape_cursor_];
}

void CFImport::HandleVmlShape(int context) {
  // current_picture_ is a scratch record shared by the picture code. It is emptied before a
  // v:image and again on each way out, so no picture passes to the next shape.
  if (context == kVmlImage) ResetPictureRecord(&current_picture_);
  NewShapeRecord(false);
  if (context == kVmlInContainer) {
    SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
    // Marks a v:shape at the first level of its container. After that it is treated like a member
    // of a group.
    if (shape.level == 1) shape.flags |= kShapeDirectInPict;
    context = kVmlInGroup;
  }
  while (NextAttribute()) {
    switch (Attributes().id()) {
      case AT_adj:
      case AT_equationxml:
      case AT_gfxdata:
      case AT_path:
        break;
      case AT_type:
        // The type is applied where it stands among the attributes, so attributes after it write
        // over what it gave. A v:rect takes no type, as its element settles that.
        if (context != kVmlRect) ApplyShapetypeReference(Attributes().value());
        break;
      default:
        // v:image names its picture itself.
        if (context == kVmlImage && Attributes().id() == AT_id && Attributes().namespace_id() == NS_r) {
          // Only r:id leads to the picture; a plain id is still the shape's name and goes to
          // ReadVmlShapeAttribute.
          LoadPictureByRelationship(PICTURE_SOURCE_EITHER);
        } else if (Attributes().id() >= 0 && !ReadVmlShapeAttribute()) {
          // The readers form a chain: the second sees only what the first did not take, and passes
          // what it does not know to the fill reader. Negative ids are skipped before that.
          ReadVmlShapeAttribute2();
        }
        break;
    }
  }
  // The name is checked after the loop because the id can stand anywhere among the attributes.
  CheckIgnoredShapeName();
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  CloseShapeRectangle(shape);
  // In a header or footer, a shape of half the page's height or more is
  // dropped.
  if (story_kind_ == STORY_HEADER_FOOTER && std::int64_t{shape.bottom} - shape.top >= page_half_limit_)
    shape.flags |= kShapeDropped;
  if ((shape.flags & kShapeDropped) != 0) {
    if (context == kVmlImage) ResetPictureRecord(&current_picture_);
    // A dropped shape gets no handler for its children, but its end must still be handled:
    // EndVmlShape puts the cursor back on the parent and removes the record.
    SetEndHandler(&CFImport::EndVmlShape);
    return;
  }
  // Set after the attributes, so an o:spt on the v:rect does not change it.
  if (context == kVmlRect) shape.shape_type = kShapeTypeRectangle;
  if (context == kVmlImage) {
    shape.shape_type = kShapeTypePictureFrame;
    if (!current_picture_.part_name.empty() || !current_picture_.linked_file.empty()) AttachCurrentPicture();
    ResetPictureRecord(&current_picture_);
  }
  PushHandlers(&CFImport::HandleVmlShapeChild, &CFImport::EndVmlShape);
}

void CFImport::EndVmlShape() {
  FinishShape();
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  // `parent` is an index from 0 and current_shape_ a number from 1, hence the +1: a shape whose
  // parent has index 2 returns to shape number 3. At level 1 there is no parent and 0 stands for
  // none.
  const int next = shape.level >= 2 ? shape.parent + 1 : 0;
  const bool dropped = (shape.flags & kShapeDropped) != 0;
  // Members of a group get no anchor, since the group's own anchor stands for them. The exception
  // is a shape whose parent is text_box_shape_.
  if (!dropped && (shape.level == 1 || (text_box_shape_ != 0 && shape.parent + 1 == text_box_shape_)))
    AddShapeAnchor(current_shape_);
  // A dropped record is removed only from the end of the list. Taking one out of the middle would
  // shift the records behind it and break the parent and anchor numbers that point to them; there
  // it stays, marked as dropped.
  if (dropped && static_cast<std::size_t>(current_shape_) == shapes_.size()) shapes_.pop_back();
  current_shape_ = next;
  shape_cursor_ = next > 0 ? static_cast<std::size_t>(next) - 1 : 0;
}

// ---- Groups -----------------------------------------------------------------------------

void CFImport::HandleVmlGroup() {
  NewShapeRecord(true);
  while (NextAttribute()) {
    switch (Attributes().id()) {
      case AT_editas:
        // Diagrams other than a drawing canvas are not kept.
        if (Attributes().value() != u"canvas") ShapeAt(shapes_, current_shape_).flags |= kShapeDropped;
        break;
      case AT_tablelimits:
      case AT_tableproperties:
        break;
      default:
        // Groups skip ReadVmlShapeAttribute2, so the shape type, stroke, opacity and OLE
        // attributes have no effect on them.
        if (Attributes().id() >= 0 && !ReadVmlShapeAttribute()) ReadVmlFillAttribute();
        break;
    }
  }
  CheckIgnoredShapeName();
  SHAPE_RECORD& group = ShapeAt(shapes_, current_shape_);
  CloseShapeRectangle(group);
  if ((group.flags & kShapeDropped) != 0) {
    SetEndHandler(&CFImport::EndVmlGroup);
    return;
  }
  PushHandlers(&CFImport::HandleVmlGroupChild, &CFImport::EndVmlGroup);
}

void CFImport::HandleVmlGroupChild() {
  switch (CurrentKey()) {
    case VKey(EL_group):
      HandleVmlGroup();
      return;
    case VKey(EL_image):
      HandleVmlImage();
      return;
    case VKey(EL_shape):
      HandleVmlShape(kVmlInGroup);
      return;
    case VKey(EL_shapetype):
      HandleShapetype();
      return;
    // These members are passed over without a record, a v:rect among them, although it is read
    // directly in a container. Everything not named here, such as w10:wrap or v:fill, concerns the
    // group itself and goes to the children of shapes.
    case OKey(EL_diagram):
    case VKey(EL_arc):
    case VKey(EL_curve):
    case VKey(EL_line):
    case VKey(EL_oval):
    case VKey(EL_polyline):
    case VKey(EL_rect):
    case VKey(EL_roundrect):
      return;
    default:
      HandleVmlShapeChild();
      return;
  }
}

void CFImport::EndVmlGroup() {
  FinishShape();
  const std::size_t index = static_cast<std::size_t>(current_shape_) - 1;
  SHAPE_RECORD& group = ShapeAt(shapes_, current_shape_);
  const int next = group.level >= 2 ? group.parent + 1 : 0;
  // Members follow their group in the list, so a group that is still the last record has none
  // left.
  const bool last = index + 1 == shapes_.size();
  if ((group.flags & kShapeDropped) != 0 || last) {
    // Dropped, or no member is left.
    if (last) shapes_.pop_back();
  } else {
    const std::int64_t w = std::int64_t{group.right} - group.left;
    const std::int64_t h = std::int64_t{group.bottom} - group.top;
    // Without a coordsize the group's own size stands in, which makes the ratio 1 and leaves the
    // members unscaled. With a width of 2400 and a coordsize width of 1000, a member's left of 500
    // becomes 1200.
    const std::int64_t cw = group.coord_size_width >= 1 ? group.coord_size_width : w;
    const std::int64_t ch = group.coord_size_height >= 1 ? group.coord_size_height : h;
    group.group_origin_x = group.coord_origin_x;
    // Origin and size are added in 64 bits, so the sum cannot wrap before it is saturated.
    group.group_limit_x = Saturate(group.coord_origin_x + cw);
    group.group_origin_y = group.coord_origin_y;
    group.group_limit_y = Saturate(group.coord_origin_y + ch);
    // An inner group only fixes its origin and limits here. Scaling waits for the outermost group,
    // whose loop runs to the end of the list and so takes in the members of inner groups too.
    if (group.level == 1) {
      AddShapeAnchor(current_shape_);
      // The group and its members from its coordinate space into twips.
      if (w != cw || h != ch) {
        for (std::size_t i = index; i < shapes_.size(); ++i) {
          SHAPE_RECORD& shape = shapes_[i];
          shape.left = ScaleLength(shape.left, w, cw);
          shape.right = ScaleLength(shape.right, w, cw);
          shape.top = ScaleLength(shape.top, h, ch);
          shape.bottom = ScaleLength(shape.bottom, h, ch);
          // Only group records carry a coordinate space; for other shapes the edges are all there
          // is to scale.
          if ((shape.flags & kShapeGroup) == 0) continue;
          shape.group_origin_x = ScaleLength(shape.group_origin_x, w, cw);
          shape.group_limit_x = ScaleLength(shape.group_limit_x, w, cw);
          shape.group_origin_y = ScaleLength(shape.group_origin_y, h, ch);
          shape.group_limit_y = ScaleLength(shape.group_limit_y, h, ch);
        }
      }
    }
  }
  current_shape_ = next;
  shape_cursor_ = next > 0 ? static_cast<std::size_t>(next) - 1 : 0;
}

// v:image in a group: a picture shape of its own, which names its picture
// with its r:id (its children are read as a shape's are).
void CFImport::HandleVmlImage() { HandleVmlShape(kVmlImage); }

// ---- Shapetypes -------------------------------------------------------------------------

void CFImport::HandleShapetype() {
  // A shapetype inside another is ignored: there is one flag and one cursor, and the end of the
  // inner one would switch both back while the outer was still being read.
  if ((StateFlags() & kStateShapetype) != 0) return;
  // From here CursorShape answers from shapetypes_, which lets the attribute and child readers of
  // shapes serve shapetypes unchanged. The flag and the cursor must both be set before the first
  // attribute is read.
  SetStateFlags(kStateShapetype);
  shapetypes_.emplace_back();
  shape_cursor_ = shapetypes_.size() - 1;
  while (NextAttribute()) {
    const ATTRIBUTE_ID id = Attributes().id();
    if (id < 0 || id == AT_adj || id == AT_path) continue;
    if (!ReadVmlShapeAttribute()) ReadVmlShapeAttribute2();
  }
  if ((CursorShape().flags & kShapeDropped) != 0) {
    SetEndHandler(&CFImport::EndShapetype);
    return;
  }
  PushHandlers(&CFImport::HandleVmlShapeChild, &CFImport::EndShapetype);
}

void CFImport::EndShapetype() {
  // Its name is final now (a text box inside may have given it one).
  if (shape_cursor_ < shapetypes_.size() && shapetypes_[shape_cursor_].name_id != 0)
    shapetype_by_name_.emplace(shapetypes_[shape_cursor_].name_id, shape_cursor_);
  // current_shape_ was not touched while the shapetype was read, so it still names the enclosing
  // group or shape, and the cursor can be rebuilt from it.
  shape_cursor_ = current_shape_ > 0 ? static_cast<std::size_t>(current_shape_) - 1 : 0;
  ClearStateFlags(kStateShapetype);
}

void CFImport::KeepCurrentPicture() {
  const bool shapetype = (StateFlags() & kStateShapetype) != 0;
  // A shapetype's pictures are kept apart as patterns for the shapes that use it. Its picture
  // number therefore counts in shapetype_pictures_ and means nothing in anchored_pictures_.
  std::vector<PICTURE_RECORD>& list = shapetype ? shapetype_pictures_ : anchored_pictures_;
  list.emplace_back();
  MovePictureRecord(&list.back(), &current_picture_);
  // The number is the length after the append, so the first picture is 1 and 0 stays free for no
  // picture.
  CursorShape().picture = CountAsIndex(list.size());
}

void CFImport::ApplyShapetypeReference(std::u16string_view reference) {
  // A reference is written as "#name" while the shapetype's id has no "#"; without it, both become
  // the same number in object_names_.
  if (!reference.empty() && reference.front() == u'#') reference.remove_prefix(1);
  const int name_id = static_cast<int>(object_names_.Add(reference));
  const auto found = shapetype_by_name_.find(name_id);
  // A shapetype becomes known at its end tag. A reference to one not read by then leaves the shape
  // as it is.
  if (found == shapetype_by_name_.end() || found->second >= shapetypes_.size()) return;
  const SHAPE_RECORD& shapetype = shapetypes_[found->second];
  SHAPE_RECORD& shape = CursorShape();
  ApplyShapeType(&shape, shapetype);
  // Every shape of the type gets a picture of its own: the commit of one
  // shape's object record empties its picture.
  shape.picture = 0;
  if (shapetype.picture > 0 && static_cast<std::size_t>(shapetype.picture) <= shapetype_pictures_.size()) {
    // Copied, not moved, so that the shapetype keeps its picture for the next shape. The shape
    // then gets the copy's number in anchored_pictures_ instead of the shapetype's.
    anchored_pictures_.push_back(shapetype_pictures_[static_cast<std::size_t>(shapetype.picture) - 1]);
    shape.picture = CountAsIndex(anchored_pictures_.size());
  }
}

void CFImport::CheckIgnoredShapeName() {
  SHAPE_RECORD& shape = CursorShape();
  if (HasIgnoredName(shape)) shape.flags |= kShapeDropped;
}

// ---- Attributes of shapes -----------------------------------------------------------------

bool CFImport::ReadVmlShapeAttribute() {
  const std::u16string_view value = Attributes().value();
  SHAPE_RECORD& shape = CursorShape();
  // True means the attribute is dealt with, including the long list below that is passed over on
  // purpose; false hands it to the caller's next reader.
  switch (Attributes().id()) {
    case AT_allowincell:
      SetFlag(&shape.flags, kShapeLayoutInCell, VmlBool(value));
      return true;
    case AT_bullet:
      // A shape that serves as a picture bullet is not kept as a drawing.
      if (VmlBool(value)) shape.flags |= kShapeDropped;
      return true;
    case AT_coordorigin:
    case AT_coordsize:
      ReadVmlCoords();
      return true;
    case AT_id:
      // r:id names a relationship, not the shape.
      if (Attributes().namespace_id() == NS_r) return false;
      shape.name_id = static_cast<int>(object_names_.Add(value));
      return true;
    case AT_style:
      ParseVmlStyle(value);
      return true;
    case AT_allowoverlap:
    case AT_alt:
    case AT_borderbottomcolor:
    case AT_borderleftcolor:
    case AT_borderrightcolor:
    case AT_bordertopcolor:
    case AT_button:
    case AT_class:
    case AT_dgmlayout:
    case AT_dgmlayoutmru:
    case AT_dgmnodekind:
    case AT_doubleclicknotify:
    case AT_hr:
    case AT_hralign:
    case AT_href:
    case AT_hrnoshade:
    case AT_hrpct:
    case AT_hrstd:
    case AT_insetmode:
    case AT_oned:
    case AT_print:
    case AT_regroupid:
    case AT_spid:
    case AT_target:
    case AT_title:
    case AT_userdrawn:
    case AT_userhidden:
    case AT_wrapcoords:
      return true;
    default:
      return false;
  }
}

void CFImport::ReadVmlShapeAttribute2() {
  const std::u16string_view value = Attributes().value();
  SHAPE_RECORD& shape = CursorShape();
  switch (Attributes().id()) {
    case AT_ole:
      // An empty value counts as false here, although VmlBool alone would take it as true.
      SetFlag(&shape.flags, kShapeOle, !value.empty() && VmlBool(value));
      return;
    case AT_opacity:
      ParseFixedFraction(value, &shape.opacity);
      return;
    case AT_spt: {
      const int type = ParseInt(value, true);
      // A number outside the range leaves the type the shape already has, perhaps from its
      // shapetype.
      if (type >= 0 && type <= kMaxVmlShapeType) shape.shape_type = type;
      return;
    }
    case AT_stroked:
      SetFlag(&shape.flags, kShapeStroked, VmlBool(value));
      return;
    case AT_strokeweight: {
      const int weight = ParseLength(value, dpi_y_, 0, UNIT_EMU);
      if (weight >= 0) shape.stroke_weight = weight;
      return;
    }
    case AT_bwmode:
    case AT_bwnormal:
    case AT_bwpure:
    case AT_chromakey:
    case AT_clip:
    case AT_cliptowrap:
    case AT_connectortype:
    case AT_forcedash:
    case AT_insetpen:
    case AT_oleicon:
    case AT_preferrelative:
    case AT_strokecolor:
      return;
    default:
      ReadVmlFillAttribute();
      return;
  }
}

bool CFImport::ReadVmlFillAttribute() {
  SHAPE_RECORD& shape = CursorShape();
  switch (Attributes().id()) {
    case AT_fillcolor: {
      COLORREF colour = 0;
      // A colour that cannot be parsed leaves the earlier one in place, unlike the colour of a
      // v:fill, which then becomes kNoColour.
      if (ParseVmlColor(Attributes().value(), &colour)) shape.fill_color = colour;
      return true;
    }
    case AT_filled:
      SetFlag(&shape.flags, kShapeFilled, VmlBool(Attributes().value()));
      return true;
    default:
      return false;
  }
}

void CFImport::ReadVmlCoords() {
  const bool size = Attributes().id() == AT_coordsize;
  const std::u16string_view list = Attributes().value();
  int values[2] = {0, 0};
  bool given[2] = {false, false};
  std::size_t at = 0;
  std::u16string_view item;
  // An empty or absent item keeps 0 and is not marked as given: ",500" gives only the second
  // value.
  for (int k = 0; k < 2 && NextListItem(list, &at, &item); ++k) {
    if (item.empty()) continue;
    values[k] = ParseInt(item, true);
    given[k] = true;
  }
  SHAPE_RECORD& shape = CursorShape();
  if (!size) {
    shape.coord_origin_x = values[0];
    shape.coord_origin_y = values[1];
    return;
  }
  // A group falls back to 0, which EndVmlGroup takes as no coordsize and replaces by the group's
  // own size; other shapes get 1000. A size below 1 is treated as absent, whereas an origin may be
  // negative.
  const int fallback = (shape.flags & kShapeGroup) != 0 ? 0 : 1000;
  shape.coord_size_width = given[0] && values[0] >= 1 ? values[0] : fallback;
  shape.coord_size_height = given[1] && values[1] >= 1 ? values[1] : fallback;
}

void CFImport::ParseVmlStyle(std::u16string_view style) {
  SHAPE_RECORD& shape = CursorShape();
  // A group member's numbers stand in the group's coordinate space;
  // elsewhere a length needs its unit.
  const int unit = (shape.flags & kShapeInParentSpace) != 0 ? UNIT_PLAIN : UNIT_NONE;
  std::size_t at = 0;
  while (true) {
    while (at < style.size() && IsBlank(style[at])) ++at;
    const std::size_t colon = style.find(u':', at);
    // A missing colon, an empty name or an empty value ends the whole style; the properties read
    // before it stay in force. In "left:5pt;width:;height:9pt" only left is taken.
    if (colon == std::u16string_view::npos) return;
    const std::u16string_view name = TrimSpaceUnits(style.substr(at, colon - at));
    if (name.empty()) return;
    at = colon + 1;
    while (at < style.size() && IsBlank(style[at])) ++at;
    std::u16string_view value;
    if (at < style.size() && (style[at] == u'"' || style[at] == u'\'')) {
      // Inside quotes a semicolon belongs to the value, so the one that ends the property is
      // looked for from the closing quote on. Without a closing quote the value runs to the end of
      // the style.
      const std::size_t close = style.find(style[at], at + 1);
      const std::size_t end = close == std::u16string_view::npos ? style.size() : close;
      value = style.substr(at + 1, end - at - 1);
      const std::size_t semicolon = style.find(u';', end);
      at = semicolon == std::u16string_view::npos ? style.size() : semicolon + 1;
    } else {
      const std::size_t semicolon = style.find(u';', at);
      const std::size_t end = semicolon == std::u16string_view::npos ? style.size() : semicolon;
      value = style.substr(at, end - at);
      at = semicolon == std::u16string_view::npos ? style.size() : semicolon + 1;
    }
    value = TrimSpaceUnits(value);
    if (value.empty()) return;

    const int key = FindIn(name, kStyleNames, std::size(kStyleNames));
    // Each value is looked up as a word, lengths and numbers too; the cases that read a length use
    // the result only to recognise "auto", which leaves the field unchanged.
    const int word = FindIn(value, kStyleValues, std::size(kStyleValues));
    const bool automatic = word == VALUE_AUTO;
    switch (key) {
      case STYLE_LEFT:
      case STYLE_MARGIN_LEFT:
        // left and margin-left write the same field, as do top and margin-top, so the later of the
        // two counts.
        if (!automatic) shape.left = ParseLength(value, dpi_x_, 0, unit);
        break;
      case STYLE_TOP:
      case STYLE_MARGIN_TOP:
        if (!automatic) shape.top = ParseLength(value, dpi_y_, 0, unit);
        break;
      case STYLE_WIDTH:
        // The width stays in `right` until CloseShapeRectangle turns it into an edge; the height
        // does the same in `bottom`.
        if (!automatic) shape.right = ParseLength(value, dpi_x_, 0, unit);
        break;
      case STYLE_HEIGHT:
        if (!automatic) shape.bottom = ParseLength(value, dpi_y_, 0, unit);
        break;
      case STYLE_POSITION:
        if (word == VALUE_ABSOLUTE) shape.flags |= kShapeInParentSpace;
        break;
      case STYLE_POSITION_HORIZONTAL:
      case STYLE_POSITION_VERTICAL: {
        const bool horizontal = key == STYLE_POSITION_HORIZONTAL;
        const int code = AlignmentCode(word, horizontal);
        if (code >= 0) (horizontal ? shape.horizontal_alignment : shape.vertical_alignment) = code;
        break;
      }
      case STYLE_POSITION_HORIZONTAL_RELATIVE:
      case STYLE_POSITION_VERTICAL_RELATIVE: {
        const bool horizontal = key == STYLE_POSITION_HORIZONTAL_RELATIVE;
        const int code = RelativeToCode(word, horizontal);
        if (code >= 0) (horizontal ? shape.horizontal_relative_to : shape.vertical_relative_to) = code;
        break;
      }
      case STYLE_WRAP_DISTANCE_LEFT:
        shape.wrap_left = ParseLength(value, dpi_x_, 0, UNIT_EMU);
        break;
      case STYLE_WRAP_DISTANCE_RIGHT:
        shape.wrap_right = ParseLength(value, dpi_x_, 0, UNIT_EMU);
        break;
      case STYLE_WRAP_DISTANCE_TOP:
        shape.wrap_top = ParseLength(value, dpi_y_, 0, UNIT_EMU);
        break;
      case STYLE_WRAP_DISTANCE_BOTTOM:
        shape.wrap_bottom = ParseLength(value, dpi_y_, 0, UNIT_EMU);
        break;
      case STYLE_Z_INDEX: {
        const int z = ParseInt(value, true);
        shape.z_order = z;
        if (z < 0) {
          // The flag keeps what the sign said, which z_order no longer shows: -1 and 503316479
          // both end as 503316479. -503316480 becomes 0, and -503316481 keeps its value.
          shape.flags |= kShapeBehindText;
          if (z >= -kBehindTextBand) shape.z_order = z + kBehindTextBand;
        }
        break;
      }
      default:
        break;  // margin-bottom, margin-right, mso-wrap-style, visibility, unknown names
    }
  }
}

// ---- Children of shapes ---------------------------------------------------------------------

void CFImport::HandleVmlShapeChild() {
  switch (CurrentKey()) {
    case W10Key(EL_wrap): {
      SHAPE_RECORD& shape = CursorShape();
      // Set even when the type is missing or unknown, so a wrap element can be told from none at
      // all.
      shape.flags |= kShapeWrapGiven;
      if (FindAttribute(AT_type)) {
        const int type = WrapTypeCode(Attributes().value());
        if (type >= 0) shape.wrap_type = type;
      }
      return;
    }
    case W10Key(EL_borderbottom):
    case W10Key(EL_borderleft):
    case W10Key(EL_borderright):
    case W10Key(EL_bordertop):
      return;  // the shape's borders are not kept
    case VKey(EL_fill):
      // The element alone turns the fill on; its `on` attribute can turn it off again in the loop.
      CursorShape().flags |= kShapeFilled;
      while (NextAttribute()) {
        SHAPE_RECORD& shape = CursorShape();
        switch (Attributes().id()) {
          case AT_color:
            if (!ParseVmlColor(Attributes().value(), &shape.fill_color)) shape.fill_color = kNoColour;
            break;
          case AT_on:
            SetFlag(&shape.flags, kShapeFilled, VmlBool(Attributes().value()));
            break;
          case AT_opacity:
            ParseFixedFraction(Attributes().value(), &shape.opacity);
            break;
          case AT_id:
            // A picture fill is taken only by a plain shape that has no picture yet. Unlike
            // AttachCurrentPicture this leaves `kind` at 0, so the shape can still have a text
            // box.
            if (Attributes().namespace_id() != NS_r || (shape.flags & kShapeGroup) != 0 || shape.kind != 0 ||
                shape.picture != 0)
              break;
            if (LoadPictureByRelationship(PICTURE_SOURCE_EITHER)) {
              if (current_picture_.ole_record == 0)
                current_picture_.ole_record = FindOleObjectByShapeId(CursorShape().name_id);
              LoadPictureData(current_picture_);
              KeepCurrentPicture();
            }
            // Emptied whether or not the loading worked, so the next picture starts from a clean
            // record.
            ResetPictureRecord(&current_picture_);
            break;
          default:
            break;
        }
      }
      return;
    case VKey(EL_imagedata):
      HandleImageData();
      return;
    case VKey(EL_textbox):
      HandleVmlTextbox(false);
      return;
    default:
      return;
  }
}

void CFImport::HandleImageData() {
  {
    const SHAPE_RECORD& shape = CursorShape();
    // A shape holds one picture, and a group none, so in these cases the attributes are not even
    // read.
    if ((shape.flags & kShapeGroup) != 0 || shape.picture != 0) return;
  }
  std::u16string href;
  while (NextAttribute()) {
    // Copied because it is needed only after the loop has moved on to other attributes.
    if (Attributes().id() == AT_href && Attributes().namespace_id() == NS_o) href.assign(Attributes().value());
    if (Attributes().id() == AT_id && Attributes().namespace_id() == NS_r)
      LoadPictureByRelationship(PICTURE_SOURCE_EITHER);
  }
  // r:id goes before o:href in whatever order they come; the href is linked only if the
  // relationship gave neither a part nor a file.
  if (current_picture_.part_name.empty() && current_picture_.linked_file.empty()) {
    if (href.empty()) {
      ResetPictureRecord(&current_picture_);
      return;
    }
    LinkPictureFile(href);
  }
  AttachCurrentPicture();
  ResetPictureRecord(&current_picture_);
}

void CFImport::AttachCurrentPicture() {
  SHAPE_RECORD& shape = CursorShape();
  if (current_picture_.ole_record == 0) current_picture_.ole_record = FindOleObjectByShapeId(shape.name_id);
  LoadPictureData(current_picture_);
  // This adds to a list of pictures only, so the `shape` reference taken above stays valid.
  KeepCurrentPicture();
  shape.kind = kShapeKindPicture;
  // A picture shape shows no text.
  if ((shape.flags & kShapeCapturedContent) != 0) {
    // Swapping with an empty string gives the memory of the captured text back, which clear() need
    // not do. Text boxes that come later are refused by HandleVmlTextbox because of the kind set
    // above.
    std::u16string().swap(shape.captured_content);
    shape.flags &= ~kShapeCapturedContent;
  }
}

// ---- Text boxes ----------------------------------------------------------------------------

void CFImport::HandleVmlTextbox(bool standalone) {
  // A v:textbox directly in the container becomes a shape of its own; inside a shape it only adds
  // text to the shape at the cursor.
  if (standalone) {
    NewShapeRecord(false);
    SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
    shape.flags |= kShapeTopLevel;
    shape.shape_type = kShapeTypeTextBox;
  } else {
    const SHAPE_RECORD& shape = CursorShape();
    // Groups and picture shapes take no text, and the first captured text box of a shape is the
    // one that counts.
    if ((shape.flags & (kShapeGroup | kShapeCapturedContent)) != 0 || shape.kind == kShapeKindPicture) return;
  }
  while (NextAttribute()) {
    switch (Attributes().id()) {
      case AT_id:
        if (Attributes().namespace_id() != NS_r)
          CursorShape().name_id = static_cast<int>(object_names_.Add(Attributes().value()));
        break;
      case AT_inset:
        ReadTextboxInset(Attributes().value());
        break;
      case AT_insetmode:
        // inset and insetmode write the same four fields and are applied in the order they come,
        // so the later one decides.
        if (Attributes().value() != u"custom") {
          SHAPE_RECORD& shape = CursorShape();
          shape.inset_left = shape.inset_top = shape.inset_right = shape.inset_bottom = 0;
        }
        break;
      case AT_style:
        ParseVmlStyle(Attributes().value());
        break;
      default:
        break;
    }
  }
  CheckIgnoredShapeName();
  SHAPE_RECORD& shape = CursorShape();
  if (standalone) {
    CloseShapeRectangle(shape);
    if ((shape.flags & kShapeDropped) != 0) {
      SetEndHandler(&CFImport::EndVmlShape);
    } else {
      // The record was made here, so the end of this element must close it. A text box inside a
      // shape pushes only a child handler, as its shape's own end does the closing.
      PushHandlers(&CFImport::RequestTextBoxCapture, &CFImport::EndVmlShape);
    }
    return;
  }
  if ((shape.flags & kShapeDropped) == 0) PushChildHandler(&CFImport::RequestTextBoxCapture);
}

void CFImport::ReadTextboxInset(std::u16string_view inset) {
  SHAPE_RECORD& shape = CursorShape();
  int* const sides[4] = {&shape.inset_left, &shape.inset_top, &shape.inset_right, &shape.inset_bottom};
  // The defaults go in first and the list then replaces what it names. "0,,10pt" sets left to 0
  // and right to 10pt, while top and bottom keep their default: the empty item is skipped and the
  // list ends before the fourth.
  shape.inset_left = shape.inset_right = kInsetLeftRight;
  shape.inset_top = shape.inset_bottom = kInsetTopBottom;
  std::size_t at = 0;
  std::u16string_view item;
  for (int* side : sides) {
    if (!NextListItem(inset, &at, &item)) return;
    if (item.empty()) continue;
    const int length = ParseLength(item, dpi_y_, 0, UNIT_NONE);
    *side = length < 0 ? 0 : length;
  }
}

// w:txbxContent: its markup is captured as it stands, to be read later as a
// story of its own.
void CFImport::RequestTextBoxCapture() {
  // Content found while a capture is running is already part of the captured markup, so no second
  // capture is asked for.
  if (CurrentKey() == WordKey(EL_txbxContent) && !IsCaptureRunning()) SetParseFlags(kParseCaptureRequested);
}

// ---- OLE objects -----------------------------------------------------------------------------

void CFImport::HandleOleObject() {
  if ((host_options_ & FilterParams::kOptionNoEmbeddedObjects) != 0) return;
  OLE_OBJECT_RECORD record;
  while (NextAttribute()) {
    const std::u16string_view value = Attributes().value();
    switch (Attributes().id()) {
      case AT_DrawAspect:
        // Unknown words become -1 here and for the type below, which fails the check after the
        // loop.
        record.draw_aspect = value == u"Content" ? kOleAspectContent : value == u"Icon" ? kOleAspectIcon : -1;
        break;
      case AT_ShapeID:
        record.shape_id = static_cast<int>(object_names_.Add(value));
        break;
      case AT_Type:
        record.type = value == u"Embed" ? kOleEmbed : value == u"Link" ? kOleLink : -1;
        break;
      case AT_id: {
        if (Attributes().namespace_id() != NS_r) break;
        const RELATIONSHIP_RECORD* relationship = FindRelationshipById(value);
        if (relationship == nullptr || relationship->target_mode != TARGET_MODE_INTERNAL) break;
        // Noted before the test so that the check after the loop sees the relationship's real
        // type.
        record.relationship_type = relationship->type;
        if (relationship->type != RT_oleObject) break;
        std::u16string target = relationship->target;
        ResolvePartTarget(&target);
        // The part is taken only if the package also declares it an OLE object; otherwise
        // part_name stays empty and the record is discarded below.
        if (!target.empty() && GetPartContentType(target) == CT_oleObject) record.part_name = std::move(target);
        break;
      }
      default:
        break;
    }
  }
  // Only an embedded object shown as its content is kept.
  if (record.shape_id == 0 || record.type != kOleEmbed || record.draw_aspect != kOleAspectContent ||
      record.relationship_type != RT_oleObject || record.part_name.empty())
    return;
  const int shape_id = record.shape_id;
  // A count that differs from the list's length shows that the list changed elsewhere, so the
  // index is rebuilt before the new record goes in. It holds numbers from 1, leaving 0 to mean no
  // object.
  if (ole_indexed_ != ole_objects_.size()) {
    ole_by_shape_id_.clear();
    for (std::size_t i = 0; i < ole_objects_.size(); ++i)
      ole_by_shape_id_.emplace(ole_objects_[i].shape_id, CountAsIndex(i + 1));
  }
  ole_objects_.push_back(std::move(record));
  const int index = CountAsIndex(ole_objects_.size());
  ole_by_shape_id_.emplace(shape_id, index);
  ole_indexed_ = ole_objects_.size();
  // The object's shape is one of its container.
  for (std::size_t i = saved_counts_[1]; i < shapes_.size(); ++i) {
    // This covers a shape that comes before its o:OLEObject; for the opposite order
    // FindOleObjectByShapeId is asked when the picture is attached. The ids still match here
    // because names are normalised only at the end of the container.
    if (shapes_[i].name_id != shape_id) continue;
    const int picture = shapes_[i].picture;
    if (picture <= 0 || static_cast<std::size_t>(picture) > anchored_pictures_.size()) return;
    PICTURE_RECORD& target = anchored_pictures_[static_cast<std::size_t>(picture) - 1];
    // A link the picture already has is kept.
    if (target.ole_record == 0) target.ole_record = index;
    return;
  }
}
