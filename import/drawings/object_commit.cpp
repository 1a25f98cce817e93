// The commit of a story's anchored shapes into the text blocks they are
// anchored in: pictures as anchored object records, groups as their
// members, text frames as anchored records holding an embedded host
// document block.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "foundation/entry/error.h"
#include "foundation/hostblock/object_records.h"
#include "import/drawings/block_objects.h"
#include "import/reader/import_filter.h"
#include "platform/codepage.h"

namespace {

// Turns the anchors filed with each text block into object records inside that block. For each
// block the objects are laid out first, then every anchor leads to its shape, which is written as
// a group, a text frame or a picture into one CFBlockObjectEdits; the edits are applied to the
// block's bytes once, at the end. Picture and frame writers share the shape list, and groups
// recurse over the members that follow them in it. A commit uses up its input: anchors are cleared
// and each picture record is reset.
constexpr std::uint32_t kLongPrefix = HOST_ANCHORED_OBJECT<const std::uint8_t>::kSize;

// The field is an unsigned 16-bit number, so -5 is stored as 0 and 70000 as 65535 instead of
// wrapping round.
std::uint16_t WrapDistance(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); }

int Clamp(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// 0 (opaque) to 255 for an opacity in 16.16 fixed point.
std::uint16_t Transparency(std::uint32_t opacity) {
  // Full opacity, 0x10000, and anything above it ends here, which keeps the subtraction below from
  // wrapping. Opacity 0x4000 leaves 0xC000, and 49152 * 255 / 65536 gives 191; opacity 0 gives
  // 255.
  if (opacity > 0xFFFF) return 0;
  return static_cast<std::uint16_t>(platform::MulDiv(static_cast<int>(0x10000 - opacity), 255, 0x10000));
}

}  // namespace

std::uint32_t CFImport::CommitStoryObjects(std::vector<PARAGRAPH_RECORD>& blocks, std::size_t first, std::size_t last,
                                           StoryPlace place) {
  // `last` is cut to the list before `first` is cut to `last`, so a range past the end or a
  // reversed one becomes empty.
  last = std::min(last, blocks.size());
  first = std::min(first, last);
  const std::span<PARAGRAPH_RECORD> range(blocks.data() + first, last - first);
  if (feature_mask_ & kFeatureZOrder) NormalizeZOrder(range, {});
  std::uint64_t total = 0;
  for (PARAGRAPH_RECORD& record : range) {
    if (record.block.Size() == 0) record.anchors.clear();  // an emptied block holds no objects
    if (!record.anchors.empty()) CommitParagraphObjects(record, place);
    // Counted after the commit, because applying the edits can change the block's size.
    total += record.block.Size();
  }
  return CheckedSize32(total);
}

void CFImport::CommitParagraphObjects(PARAGRAPH_RECORD& record, StoryPlace place) {
  LayoutParagraphObjects(record, place);
  CFBlockObjectEdits edits(record.block);
  for (std::size_t e = 0; e < record.anchors.size(); ++e) {
    const ANCHOR_ENTRY entry = record.anchors[e];
    if (entry.flags & kAnchorDone) continue;
    // An anchor without a shape has 0 here; less 1 it wraps to the largest size_t and fails the
    // range check below.
    const std::size_t index = static_cast<std::size_t>(entry.shape) - 1;
    if (index >= shapes_.size()) continue;
    SHAPE_RECORD& shape = shapes_[index];
    if ((feature_mask_ & kFeatureObjectNames) == 0) shape.name_id = 0;
    if (shape.flags & kShapeGroup) {
      CommitGroupShape(index, edits);
    } else if (shape.story_count > 0) {
      CommitTextFrame(shapes_[index], edits);
    } else if (shape.picture != 0) {
      CommitPictureObject(shape, edits);
    }
  }
  edits.Apply(record.block);
  record.anchors.clear();
}

int CFImport::CommitGroupShape(std::size_t group, CFBlockObjectEdits& edits) {
  int written = 0;
  const int level = shapes_[group].level;
  // Members stand directly after their group at deeper levels, so the first shape at the group's
  // own level or above ends the loop. Only the next level is written here; deeper shapes are left
  // to the recursive call, and those below a dropped group are passed over with it.
  for (std::size_t m = group + 1; m < shapes_.size() && shapes_[m].level > level; ++m) {
    const SHAPE_RECORD& g = shapes_[group];
    SHAPE_RECORD& member = shapes_[m];
    if (member.level != level + 1 || (member.flags & kShapeDropped)) continue;
    if ((feature_mask_ & kFeatureObjectNames) == 0) member.name_id = 0;
    member.section = g.section;
    member.text_position = g.text_position;
    // From the group's inner coordinates to the group's place: with x 1000, origin 200 and a
    // member's left of 300, the member goes to 1100.
    member.x = Clamp(std::int64_t{g.x} + member.left - g.group_origin_x);
    member.y = Clamp(std::int64_t{g.y} + member.top - g.group_origin_y);
    if (member.flags & kShapeGroup) {
      written += CommitGroupShape(m, edits);
    } else if (member.story_count > 0) {
      written += CommitTextFrame(shapes_[m], edits) ? 1 : 0;
    } else if (member.picture != 0) {
      written += CommitPictureObject(shapes_[m], edits) ? 1 : 0;
    }
  }
  return written;
}

std::uint16_t CFImport::WrapModeOf(SHAPE_RECORD& shape) const {
  switch (shape.wrap_type) {
    case WRAP_TOP_AND_BOTTOM:
      return kWrapTopBottom;
    case WRAP_NONE:
      if (feature_mask_ & kFeatureZOrder) return kWrapNone;
      // Without the z-order feature an unwrapped shape is written as wrapped around, with its
      // distances cleared in the shape itself.
      shape.wrap_left = shape.wrap_top = shape.wrap_right = shape.wrap_bottom = 0;
      return kWrapAround;
    default:
      return kWrapAround;
  }
}

void CFImport::WriteAnchoredPrefix(std::uint8_t* at, SHAPE_RECORD& shape, std::uint16_t kind, std::uint32_t name_id,
                                   std::uint32_t data_size) const {
  HOST_ANCHORED_OBJECT prefix(at);
  std::memset(at, 0, kLongPrefix);
  prefix.SetKind(kind);
  // Has to come before the position and the distances are written, since WrapModeOf may set the
  // shape's wrap distances to 0.
  prefix.SetWrapMode(WrapModeOf(shape));
  prefix.SetAnchorPosition(static_cast<std::uint16_t>(shape.text_position));
  // The stored position is that of the box including the wrap distance: x 1000 with a left
  // distance of 120 gives 880. Width and height leave the distances out.
  prefix.SetX(Clamp(std::int64_t{shape.x} - shape.wrap_left));
  prefix.SetY(Clamp(std::int64_t{shape.y} - shape.wrap_top));
  prefix.SetWidth(Clamp(std::int64_t{shape.right} - shape.left));
  prefix.SetHeight(Clamp(std::int64_t{shape.bottom} - shape.top));
  prefix.SetScaleX(100);
  prefix.SetScaleY(100);
  prefix.SetFlags(static_cast<std::uint16_t>(shape.host_position_flags));
  prefix.SetWrapLeft(WrapDistance(shape.wrap_left));
  prefix.SetWrapTop(WrapDistance(shape.wrap_top));
  prefix.SetWrapRight(WrapDistance(shape.wrap_right));
  prefix.SetWrapBottom(WrapDistance(shape.wrap_bottom));
  prefix.SetNameIdFromPool(name_id);
  prefix.SetZOrder(shape.z_order);
  prefix.SetTransparency(Transparency(shape.opacity));
  prefix.SetDataSize(data_size);
}

std::uint32_t CFImport::AddObjectName(CFBlockObjectEdits& edits, int name_id) {
  // Pool ids start at 1; 0 or an id beyond the pool gives 0, no name.
  if (name_id <= 0 || static_cast<std::uint32_t>(name_id) > object_names_.Count()) return 0;
  return edits.AddName(object_names_.String(static_cast<std::uint32_t>(name_id)));
}

bool CFImport::CommitPictureObject(SHAPE_RECORD& shape, CFBlockObjectEdits& edits) {
  if (shape.picture <= 0 || static_cast<std::size_t>(shape.picture) > anchored_pictures_.size()) return false;
  PICTURE_RECORD& picture = anchored_pictures_[static_cast<std::size_t>(shape.picture) - 1];
  shape.opacity = 0x10000;
  // The picture takes the shape's size before it is sized: an OLE object's
  // storage is rebuilt there, with a presentation of that size.
  picture.width = Clamp(std::int64_t{shape.right} - shape.left);
  picture.height = Clamp(std::int64_t{shape.bottom} - shape.top);
  bool written = false;
  bool named = false;
  const std::uint32_t size = SizeHostObjectTable({&picture, 1}, &named, true);
  if (size != 0) {
    const std::uint32_t name = AddObjectName(edits, named ? picture.name_id : shape.name_id);
    if (std::uint8_t* record = edits.AddAnchored(size)) {
      WriteAnchoredPrefix(record, shape, kObjectPicture, name, 0);
      CFByteWriter out(record, size);
      // The space was reserved from the sizing pass, so the writing pass must give exactly the
      // same byte count.
      if (WriteHostObjectTable(out, {&picture, 1}, true) != size) ThrowFilterError(FILTER_INTERNAL);
      out.Finish();
      written = true;
    }
  }
  // Reset whether or not a record was written, which also lets go of the picture's data.
  ResetPictureRecord(&picture);
  return written;
}
