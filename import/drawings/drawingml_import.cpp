// The DrawingML reader: the handlers from w:drawing down to a:blip. A
// wp:inline picture becomes an object character of the current story with
// the picture in the story's picture list; a wp:anchor becomes a shape
// record with its position, size and wrapping, its picture in the import's
// anchored picture list and an anchor entry in the story, laid out and
// written when the story's objects are committed. Only pictures (pic:pic)
// are read; other graphic data is skipped.
//
// Lengths arrive in EMU: those that cannot be negative are read unsigned,
// offsets signed (drawing_values.h); every sum of them saturates.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/util/number_parsers.h"
#include "foundation/util/object_names.h"
#include "import/drawings/drawing_helpers.h"
#include "import/drawings/drawing_values.h"
#include "import/reader/import_filter.h"

namespace {

using drawing::CountAsIndex;
using drawing::SaturatedSum;
using drawing::SetFlag;
using drawing::ShapeAt;

using drawing::kObjectCode;
// The mark kind of a hyperlink to a target.
constexpr std::uint32_t kHyperlinkMarkKind = 1;

constexpr ELEMENT_KEY WpKey(ELEMENT_ID element) { return ElementKey(NS_wp, element); }
constexpr ELEMENT_KEY AKey(ELEMENT_ID element) { return ElementKey(NS_a, element); }
constexpr ELEMENT_KEY PicKey(ELEMENT_ID element) { return ElementKey(NS_pic, element); }

// A boolean attribute: true only for a value that parses as true.
bool BoolValue(std::u16string_view value) {
  bool result = false;
  return ParseBool(value, &result) && result;
}

// noMove and noResize of the current element into the lock bits of a
// drawing's or a picture's flags.
static_assert(kDrawingMoveLocked == kPictureMoveLocked && kDrawingResizeLocked == kPictureResizeLocked);
void ReadLocks(CFAttributeIterator& attributes, std::uint32_t* flags) {
  while (attributes.NextAttribute()) {
    if (attributes.id() == AT_noMove) SetFlag(flags, kPictureMoveLocked, BoolValue(attributes.value()));
    if (attributes.id() == AT_noResize) SetFlag(flags, kPictureResizeLocked, BoolValue(attributes.value()));
  }
}

// Sides of the wrap distances an element gives.
constexpr unsigned kDistanceTopBottom = 0x1;
constexpr unsigned kDistanceLeftRight = 0x2;

// One of distT, distB, distL, distR among `sides` into the shape; false for
// any other attribute.
bool ReadWrapDistance(const CFAttributeIterator& attribute, unsigned sides, SHAPE_RECORD* shape) {
  int* distance = nullptr;
  switch (attribute.id()) {
    case AT_distT:
      if (sides & kDistanceTopBottom) distance = &shape->wrap_top;
      break;
    case AT_distB:
      if (sides & kDistanceTopBottom) distance = &shape->wrap_bottom;
      break;
    case AT_distL:
      if (sides & kDistanceLeftRight) distance = &shape->wrap_left;
      break;
    case AT_distR:
      if (sides & kDistanceLeftRight) distance = &shape->wrap_right;
      break;
    default:
      break;
  }
  if (distance == nullptr) return false;
  *distance = UnsignedEmuToTwips(attribute.value());
  return true;
}

}  // namespace

// ---- w:drawing -------------------------------------------------------------------------

void CFImport::BeginDrawing() {
  ResetPictureRecord(&current_picture_);
  PushChildHandler(&CFImport::HandleDrawingRoot);
}

void CFImport::HandleDrawingRoot() {
  switch (CurrentKey()) {
    case WpKey(EL_anchor): {
      // A drawing inside a shape's content is not read.
      if (current_shape_ != 0) return;
      NewShapeRecord(false);
      drawing_.flags |= kDrawingAnchored;
      SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
      while (NextAttribute()) {
        const CFAttributeIterator& attribute = Attributes();
        if (ReadWrapDistance(attribute, kDistanceTopBottom | kDistanceLeftRight, &shape)) continue;
        switch (attribute.id()) {
          case AT_behindDoc:
            SetFlag(&shape.flags, kShapeBehindText, BoolValue(attribute.value()));
            break;
          case AT_hidden: {
            const bool hidden = BoolValue(attribute.value());
            SetFlag(&drawing_.flags, kDrawingHidden, hidden);
            SetFlag(&shape.flags, kShapeDropped, hidden);
            break;
          }
          case AT_layoutInCell:
            SetFlag(&shape.flags, kShapeLayoutInCell, BoolValue(attribute.value()));
            break;
          case AT_relativeHeight:
            shape.z_order = ParseInt(attribute.value(), false);
            break;
          case AT_simplePos:
            SetFlag(&shape.flags, kShapeSimplePos, BoolValue(attribute.value()));
            break;
          default:
            break;
        }
      }
      if (drawing_.flags & kDrawingHidden) {
        SetEndHandler(&CFImport::EndAnchorDrawing);
      } else {
        PushHandlers(&CFImport::HandleAnchorChild, &CFImport::EndAnchorDrawing);
      }
      return;
    }
    case WpKey(EL_inline):
      PushHandlers(&CFImport::HandleInlineChild, &CFImport::EndInlineDrawing);
      return;
    default:
      return;
  }
}

// ---- wp:anchor ---------------------------------------------------------------------------

void CFImport::HandleAnchorChild() {
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  switch (CurrentKey()) {
    case WpKey(EL_simplePos):
      if ((shape.flags & kShapeSimplePos) == 0) return;
      // Both axes against the page, by offset.
      shape.horizontal_relative_to = 1;
      shape.vertical_relative_to = 1;
      shape.horizontal_alignment = 0;
      shape.vertical_alignment = 0;
      while (NextAttribute()) {
        if (Attributes().id() == AT_x) shape.left = SignedEmuToTwips(Attributes().value());
        if (Attributes().id() == AT_y) shape.top = SignedEmuToTwips(Attributes().value());
      }
      return;
    case WpKey(EL_positionH):
      if (FindAttribute(AT_relativeFrom)) {
        const POSITION_BASE base = HorizontalPositionBase(Attributes().value());
        shape.horizontal_relative_to = base.relative_to;
        shape.horizontal_alignment = base.alignment;
      }
      PushChildHandler(&CFImport::HandlePositionChild);
      return;
    case WpKey(EL_positionV):
      if (FindAttribute(AT_relativeFrom)) {
        const POSITION_BASE base = VerticalPositionBase(Attributes().value());
        shape.vertical_relative_to = base.relative_to;
        shape.vertical_alignment = base.alignment;
      }
      PushChildHandler(&CFImport::HandlePositionChild);
      return;
    case WpKey(EL_extent):
      ReadExtent();
      shape.right = SaturatedSum(shape.left, drawing_.extent_width);
      shape.bottom = SaturatedSum(shape.top, drawing_.extent_height);
      return;
    case WpKey(EL_effectExtent):
      ReadEffectExtent();
      return;
    case WpKey(EL_wrapNone):
      shape.wrap_type = WRAP_NONE;
      return;
    case WpKey(EL_wrapSquare):
      shape.wrap_type = WRAP_SQUARE;
      while (NextAttribute()) ReadWrapDistance(Attributes(), kDistanceTopBottom | kDistanceLeftRight, &shape);
      PushChildHandler(&CFImport::HandleWrapChild);
      return;
    case WpKey(EL_wrapThrough):
      shape.wrap_type = WRAP_THROUGH;
      while (NextAttribute()) ReadWrapDistance(Attributes(), kDistanceLeftRight, &shape);
      return;
    case WpKey(EL_wrapTight):
      shape.wrap_type = WRAP_TIGHT;
      while (NextAttribute()) ReadWrapDistance(Attributes(), kDistanceLeftRight, &shape);
      return;
    case WpKey(EL_wrapTopAndBottom):
      shape.wrap_type = WRAP_TOP_AND_BOTTOM;
      while (NextAttribute()) ReadWrapDistance(Attributes(), kDistanceTopBottom, &shape);
      PushChildHandler(&CFImport::HandleWrapChild);
      return;
    case WpKey(EL_docPr):
      ReadDocProperties();
      return;
    case WpKey(EL_cNvGraphicFramePr):
      PushChildHandler(&CFImport::ReadGraphicFrameLocks);
      return;
    case AKey(EL_graphic):
      PushChildHandler(&CFImport::HandleGraphicData);
      return;
    default:
      return;
  }
}

// Children of wp:positionH and wp:positionV: the text of wp:align or
// wp:posOffset is collected and read at its end.
void CFImport::HandlePositionChild() {
  ElementHandler end = nullptr;
  if (CurrentKey() == WpKey(EL_align)) end = &CFImport::EndPositionAlign;
  if (CurrentKey() == WpKey(EL_posOffset)) end = &CFImport::EndPositionOffset;
  if (!end) return;
  collected_text_.clear();
  SetTextTarget(&collected_text_);
  SetCharactersHandler(&CFImport::AppendToTextTarget);
  SetEndHandler(end);
}

void CFImport::EndPositionAlign() {
  EndText();
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  if (GetParentElementId() == EL_positionH) {
    const int alignment = HorizontalAlignment(collected_text_);
    if (alignment >= 0) shape.horizontal_alignment = alignment;
  } else {
    const int alignment = VerticalAlignment(collected_text_);
    if (alignment >= 0) shape.vertical_alignment = alignment;
  }
  collected_text_.clear();
}

void CFImport::EndPositionOffset() {
  EndText();
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  (GetParentElementId() == EL_positionH ? shape.left : shape.top) = SignedEmuToTwips(collected_text_);
  collected_text_.clear();
}

// Children of wp:wrapSquare and wp:wrapTopAndBottom; the wrap polygon is
// never read.
void CFImport::HandleWrapChild() {
  if (CurrentKey() == WpKey(EL_effectExtent)) ReadEffectExtent();
}

void CFImport::EndAnchorDrawing() {
  FinishShape();
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  bool removed = (drawing_.flags & kDrawingHidden) != 0 || (shape.flags & kShapeDropped) != 0;
  // In a header or footer, a picture of half the page's height or more is
  // dropped.
  if (!removed && story_kind_ == STORY_HEADER_FOOTER &&
      std::int64_t{shape.bottom} - shape.top >= std::int64_t{page_half_limit_}) {
    shape.flags |= kShapeDropped;
    removed = true;
  }
  if (removed) {
    // Nothing is made inside an anchor, so its shape is the last one.
    if (static_cast<std::size_t>(current_shape_) == shapes_.size()) shapes_.pop_back();
  } else {
    LoadPictureData(current_picture_);
    shape.name_id = NormalizeObjectNameId(drawing_.name_id);
    shape.flags |= kShapeNameNormalised;
    current_picture_.flags |= drawing_.flags & (kDrawingMoveLocked | kDrawingResizeLocked);
    current_picture_.text_position = shape.text_position;
    anchored_pictures_.emplace_back();
    MovePictureRecord(&anchored_pictures_.back(), &current_picture_);
    shape.picture = CountAsIndex(anchored_pictures_.size());
    shape.kind = kShapeKindPicture;
    shape.shape_type = kShapeTypePictureFrame;
    AddShapeAnchor(current_shape_);
  }
  current_shape_ = 0;
  ResetPictureRecord(&current_picture_);
  drawing_.hyperlink.clear();
  ResetDrawingState();
}

// ---- wp:inline ---------------------------------------------------------------------------

void CFImport::HandleInlineChild() {
  switch (CurrentKey()) {
    case AKey(EL_graphic):
      PushChildHandler(&CFImport::HandleGraphicData);
      return;
    case WpKey(EL_cNvGraphicFramePr):
      PushChildHandler(&CFImport::ReadGraphicFrameLocks);
      return;
    case WpKey(EL_docPr):
      ReadDocProperties();
      return;
    case WpKey(EL_effectExtent):
      ReadEffectExtent();
      return;
    case WpKey(EL_extent):
      ReadExtent();
      current_picture_.width = drawing_.extent_width;
      current_picture_.height = drawing_.extent_height;
      return;
    default:
      return;
  }
}

void CFImport::EndInlineDrawing() {
  if ((drawing_.flags & kDrawingHidden) == 0) {
    LoadPictureData(current_picture_);
    current_picture_.name_id = NormalizeObjectNameId(drawing_.name_id);
    current_picture_.flags |= drawing_.flags & (kDrawingMoveLocked | kDrawingResizeLocked);
    if (place_inline_pictures_) InsertInlinePicture();
  }
  ResetPictureRecord(&current_picture_);
  drawing_.hyperlink.clear();
  ResetDrawingState();
}

void CFImport::InsertInlinePicture() {
  // A hyperlink of the picture marks its character, unless another mark is
  // open (a run carries one mark at most).
  std::uint32_t opened = 0;
  const std::u16string& target = drawing_.hyperlink;
  const std::uint64_t bytes = 2 * std::uint64_t{target.size()} + 2;
  if (!target.empty() && current_mark_ == 0 && bytes <= std::numeric_limits<std::uint32_t>::max()) {
    opened = ++mark_counter_;
    MARK_DESCRIPTOR mark;
    mark.id = opened;
    mark.kind = static_cast<std::int32_t>(kHyperlinkMarkKind);
    mark.data_length = static_cast<std::uint32_t>(bytes);
    mark.copy_bytes = static_cast<std::uint32_t>(bytes - 2);
    mark.data = target.data();
    store_->AddMark(mark);
    current_mark_ = opened;
    current_mark_kind_ = kHyperlinkMarkKind;
  }
  store_->AppendChar(kObjectCode);
  FlushCharacterFormat(false);
  if (opened != 0) ClearCurrentMark();
  current_picture_.text_position = CountAsIndex(store_->TextLength());
  store_->Pictures().emplace_back();
  MovePictureRecord(&store_->Pictures().back(), &current_picture_);
}

// ---- Properties of the drawing -------------------------------------------------------------

void CFImport::ReadExtent() {
  while (NextAttribute()) {
    if (Attributes().id() == AT_cx) drawing_.extent_width = UnsignedEmuToTwips(Attributes().value());
    if (Attributes().id() == AT_cy) drawing_.extent_height = UnsignedEmuToTwips(Attributes().value());
  }
}

void CFImport::ReadEffectExtent() {
  while (NextAttribute()) {
    switch (Attributes().id()) {
      case AT_l:
        drawing_.effect_left = SignedEmuToTwips(Attributes().value());
        break;
      case AT_t:
        drawing_.effect_top = SignedEmuToTwips(Attributes().value());
        break;
      case AT_r:
        drawing_.effect_right = SignedEmuToTwips(Attributes().value());
        break;
      case AT_b:
        drawing_.effect_bottom = SignedEmuToTwips(Attributes().value());
        break;
      default:
        break;
    }
  }
}

// wp:docPr, and pic:cNvPr inside the picture (whose name is not read).
void CFImport::ReadDocProperties() {
  const bool named = CurrentKey() == WpKey(EL_docPr);
  while (NextAttribute()) {
    if (Attributes().id() == AT_hidden) SetFlag(&drawing_.flags, kDrawingHidden, BoolValue(Attributes().value()));
    if (Attributes().id() == AT_name && named)
      drawing_.name_id = static_cast<int>(object_names_.Add(Attributes().value()));
  }
  PushChildHandler(&CFImport::ReadHyperlinkClick);
}

// a:hlinkClick: only an external hyperlink relationship gives the target.
void CFImport::ReadHyperlinkClick() {
  if (CurrentKey() != AKey(EL_hlinkClick)) return;
  while (NextAttribute()) {
    if (Attributes().Key() != ElementKey(NS_r, AT_id)) continue;
    const RELATIONSHIP_RECORD* relationship = FindRelationshipById(Attributes().value());
    if (relationship == nullptr || relationship->type != RT_hyperlink ||
        relationship->target_mode != TARGET_MODE_EXTERNAL)
      return;
    drawing_.hyperlink = relationship->target;
    if (!drawing_.hyperlink.empty()) link_bases_.ResolveTarget(drawing_.hyperlink, kUriUnescape);
    return;
  }
}

void CFImport::ReadGraphicFrameLocks() {
  if (CurrentKey() != AKey(EL_graphicFrameLocks)) return;
  ReadLocks(Attributes(), &drawing_.flags);
}

void CFImport::ReadPictureLocks() {
  if (CurrentKey() != AKey(EL_picLocks)) return;
  ReadLocks(Attributes(), &current_picture_.flags);
}

// ---- From a:graphic to a:blip -------------------------------------------------------------

// Children of a:graphic: graphic data of the picture namespace only.
void CFImport::HandleGraphicData() {
  if (CurrentKey() != AKey(EL_graphicData) || !FindAttribute(AT_uri)) return;
  if (Attributes().value() == std::u16string_view(kNamespaces[NS_pic].uri))
    PushChildHandler(&CFImport::HandlePicture);
}

// Children of a:graphicData.
void CFImport::HandlePicture() {
  if (CurrentKey() == PicKey(EL_pic)) PushChildHandler(&CFImport::HandlePicChild);
}

// Children of pic:pic; its parts may come in either namespace.
void CFImport::HandlePicChild() {
  const ELEMENT_KEY key = CurrentKey();
  if (key == AKey(EL_blipFill) || key == PicKey(EL_blipFill)) {
    PushChildHandler(&CFImport::HandleBlip);
  } else if (key == AKey(EL_nvPicPr) || key == PicKey(EL_nvPicPr)) {
    PushChildHandler(&CFImport::HandleNvPicPrChild);
  }
  // spPr and anything else: skipped.
}

void CFImport::HandleNvPicPrChild() {
  if (CurrentKey() == PicKey(EL_cNvPicPr)) {
    PushChildHandler(&CFImport::ReadPictureLocks);
  } else if (CurrentKey() == PicKey(EL_cNvPr)) {
    ReadDocProperties();
  }
}

// Children of blipFill: a:blip names the picture; a:srcRect, a:stretch and
// a:tile are skipped.
void CFImport::HandleBlip() {
  if (CurrentKey() != AKey(EL_blip)) return;
  while (NextAttribute()) {
    if (Attributes().id() == AT_embed) LoadPictureByRelationship(PICTURE_SOURCE_EMBED);
    if (Attributes().id() == AT_link) LoadPictureByRelationship(PICTURE_SOURCE_LINK);
  }
}

bool CFImport::LoadPictureByRelationship(int which) {
  if (Attributes().namespace_id() != NS_r || Attributes().value().empty()) return false;
  const RELATIONSHIP_RECORD* relationship = FindRelationshipById(Attributes().value());
  if (relationship == nullptr || relationship->type != RT_image) return false;
  if (relationship->target_mode == TARGET_MODE_INTERNAL && which != PICTURE_SOURCE_LINK) {
    current_picture_.part_name = relationship->target;
    ResolvePartTarget(&current_picture_.part_name);
    const int type = current_picture_.part_name.empty() ? -1 : GetPartContentType(current_picture_.part_name);
    const bool image = type >= CT_bmp && type <= CT_xWmf;
    current_picture_.format = image ? type : -1;
    return image;
  }
  if (relationship->target_mode == TARGET_MODE_EXTERNAL && which != PICTURE_SOURCE_EMBED) {
    LinkPictureFile(relationship->target);
    return !current_picture_.linked_file.empty();
  }
  return false;
}

void CFImport::LinkPictureFile(std::u16string_view target) {
  current_picture_.linked_file.assign(target);
  if (current_picture_.linked_file == kUnknownPictureName) {
    current_picture_.flags |= kPictureMissing;
  } else {
    current_picture_.flags &= ~kPictureMissing;
    link_bases_.ResolveTarget(current_picture_.linked_file, kUriDropQuery);
  }
}

void CFImport::SetUnknownPictureName() { ::SetUnknownPictureName(&current_picture_); }

void CFImport::AddShapeAnchor(int index) {
  const int section = static_cast<int>(std::min<std::size_t>(section_index_, std::numeric_limits<int>::max()));
  store_->Anchors().push_back(ANCHOR_ENTRY{0, section, ShapeAt(shapes_, index).text_position, index, 0});
}

bool CFImport::HasIgnoredName(const SHAPE_RECORD& shape) const {
  return shape.name_id > 0 && (shape.flags & kShapeNameNormalised) == 0 &&
         static_cast<std::uint32_t>(shape.name_id) <= object_names_.Count() &&
         IsIgnoredObjectName(object_names_.String(static_cast<std::uint32_t>(shape.name_id)));
}

// ---- The end of a shape ----------------------------------------------------------------------

void CFImport::FinishShape() {
  SHAPE_RECORD& shape = ShapeAt(shapes_, current_shape_);
  // A shape that this filter wrote for its own purposes is dropped.
  if (HasIgnoredName(shape)) shape.flags |= kShapeDropped;
  // At the origin of the character and line it stands in, or a VML shape in
  // w:pict without wrapping: in line with the text.
  if ((shape.flags & kShapeInParentSpace) == 0 && shape.left == 0 && shape.top == 0 &&
      ((shape.horizontal_relative_to == 3 && shape.vertical_relative_to == 3) ||
       (shape.flags & (kShapeDirectInPict | kShapeWrapGiven)) == kShapeDirectInPict))
    shape.flags |= kShapeInline;
  if (shape.story_kind == STORY_HEADER_FOOTER && (StateFlags() & kStateOwnProducer) == 0) shape.wrap_type = WRAP_NONE;
  if (shape.wrap_type == WRAP_NONE && (feature_mask_ & kFeatureZOrder) == 0) {
    shape.wrap_left = 0;
    shape.wrap_top = 0;
    shape.wrap_right = 0;
    shape.wrap_bottom = 0;
  }
  constexpr std::uint32_t kNoColour = 0x80000000;
  const bool plain_fill = (shape.flags & kShapeFilled) != 0 && shape.fill_color < 0x1000000;
  if (shape.fill_color != kNoColour && !plain_fill) shape.fill_color = kNoColour;
}
