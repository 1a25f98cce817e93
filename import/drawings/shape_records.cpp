// The operations on shape, OLE object and drawing-state records.
#include "import/drawings/shape_records.h"

#include <cstddef>
#include <utility>

// Flags are added, but the other fields are overwritten, so values of the shape's own in those
// fields last only if they are set after this call.
void ApplyShapeType(SHAPE_RECORD* shape, const SHAPE_RECORD& shapetype) {
  shape->flags |= shapetype.flags & (kShapeCapturedContent | kShapeWrapGiven);
  shape->kind = shapetype.kind;
  shape->shape_type = shapetype.shape_type;
  shape->story_first = shapetype.story_first;
  shape->story_count = shapetype.story_count;
  shape->picture = shapetype.picture;
  shape->wrap_left = shapetype.wrap_left;
  shape->wrap_top = shapetype.wrap_top;
  shape->wrap_right = shapetype.wrap_right;
  shape->wrap_bottom = shapetype.wrap_bottom;
  shape->fill_color = shapetype.fill_color;
  shape->stroke_weight = shapetype.stroke_weight;
  shape->captured_content = shapetype.captured_content;
  shape->host_position_flags = shapetype.host_position_flags;
  shape->x = shapetype.x;
  shape->y = shapetype.y;
}

int AppendShapeRecord(std::vector<SHAPE_RECORD>* shapes, const SHAPE_ORIGIN& origin, bool group) {
  // An index outside the list counts as no enclosing shape, and the new record becomes a top-level
  // one.
  const bool inside = origin.current > 0 && static_cast<std::size_t>(origin.current) <= shapes->size();
  const int parent = inside ? origin.current : 0;
  SHAPE_RECORD shape;
  if (parent != 0) {
    const SHAPE_RECORD& outer = (*shapes)[static_cast<std::size_t>(parent) - 1];
    // The 1-based index becomes 0-based here: inside shape 3 the parent is 2. Top-level shapes
    // keep 0, the same value as children of the first shape, so only the level and kShapeTopLevel
    // tell them apart.
    shape.parent = parent - 1;
    shape.level = outer.level + 1;
    if ((outer.flags & kShapeGroup) != 0 || parent != origin.reparsed_text_box) shape.flags |= kShapeInParentSpace;
  } else {
    shape.level = 1;
    shape.flags |= kShapeTopLevel;
    if (origin.in_table) shape.flags |= kShapeInTable;
  }
  if (group) shape.flags |= kShapeGroup;
  shape.story_kind = origin.story_kind;
  shape.section = origin.section;
  shape.text_position = origin.text_position;
  // May move the records, so pointers and references into the vector taken earlier, outer
  // included, are no longer valid.
  shapes->push_back(std::move(shape));
  return static_cast<int>(shapes->size());
}

// The result points into the vector and lasts only until the vector grows.
SHAPE_RECORD* ShapeForCapturedContent(std::vector<SHAPE_RECORD>& shapes, int current, int story_kind) {
  if (current <= 0 || static_cast<std::size_t>(current) > shapes.size()) return nullptr;
  if (story_kind != STORY_MAIN && story_kind != STORY_HEADER_FOOTER) return nullptr;
  return &shapes[static_cast<std::size_t>(current) - 1];
}

namespace {

// The 1-based index of the first record whose `field` is `id`; 0 for id 0.
template <class Record>
int FindByNameId(const std::vector<Record>& records, int Record::*field, int id) {
  // Records without a name hold 0, so a search for 0 would otherwise return the first unnamed one.
  if (id == 0) return 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].*field == id) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace

int FindShapeByNameId(const std::vector<SHAPE_RECORD>& shapes, int name_id) {
  return FindByNameId(shapes, &SHAPE_RECORD::name_id, name_id);
}

int FindOleObjectByShapeId(const std::vector<OLE_OBJECT_RECORD>& objects, int name_id) {
  return FindByNameId(objects, &OLE_OBJECT_RECORD::shape_id, name_id);
}

// A number added to the state must be cleared here too, or it carries over into the next drawing.
void ResetDrawingState(DRAWING_STATE* state) {
  state->effect_left = state->effect_top = state->effect_right = state->effect_bottom = 0;
  state->extent_width = state->extent_height = 0;
  state->name_id = 0;
  state->flags = 0;
}
