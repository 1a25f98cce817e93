// The import's lists of drawing records: new shapes, the default text block
// of text-box stories, look-ups by name and the release of the lists.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/hostblock/empty_text_block.h"
#include "import/reader/import_filter.h"

void CFImport::NewShapeRecord(bool group) {
  SHAPE_ORIGIN origin;
  origin.current = current_shape_;
  origin.reparsed_text_box = text_box_shape_;
  origin.in_table = store_->TableNesting().Depth() > 0;
  origin.story_kind = story_kind_;
  origin.section = static_cast<int>(std::min<std::size_t>(section_index_, std::numeric_limits<int>::max()));
  constexpr std::uint64_t kMaxPosition = std::numeric_limits<int>::max();
  origin.text_position = static_cast<int>(std::min(std::uint64_t{store_->TextLength()} + 1, kMaxPosition));
  current_shape_ = AppendShapeRecord(&shapes_, origin, group);
  shape_cursor_ = static_cast<std::size_t>(current_shape_) - 1;
}

void CFImport::AddDefaultParagraphRecord() {
  PARAGRAPH_RECORD record;
  std::memcpy(record.block.Resize(static_cast<std::uint32_t>(kEmptyTextBlock.size())), kEmptyTextBlock.data(),
              kEmptyTextBlock.size());
  text_box_story_.push_back(std::move(record));
}

void CFImport::ResetDrawingState() { ::ResetDrawingState(&drawing_); }

void CFImport::ClearDrawingLists() {
  if (shapes_.empty()) return;
  shapes_.clear();
  store_->Pictures().clear();
  store_->Anchors().clear();
  text_box_story_.clear();
  anchored_pictures_.clear();
}

int CFImport::FindShapeByNameId(int name_id) const { return ::FindShapeByNameId(shapes_, name_id); }

int CFImport::FindOleObjectByShapeId(int name_id) const {
  // The index answers while it covers the list (records are added by the
  // VML reader only); otherwise the list is searched.
  if (name_id == 0 || ole_indexed_ != ole_objects_.size()) return ::FindOleObjectByShapeId(ole_objects_, name_id);
  const auto found = ole_by_shape_id_.find(name_id);
  return found == ole_by_shape_id_.end() ? 0 : found->second;
}
