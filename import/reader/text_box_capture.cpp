// Capture of text-box content: the writer that records a w:txbxContent
// subtree while the anchoring story is read, and where its text goes.
#include "import/reader/import_filter.h"

void CFImport::CreateCaptureWriter() { SetCaptureWriter(&capture_writer_); }

void CFImport::StoreCapturedText(platform::SaxXmlWriter& writer) {
  const bool has_shape = current_shape_ > 0 && static_cast<std::size_t>(current_shape_) <= shapes_.size();
  if (!has_shape || (story_kind_ != STORY_MAIN && story_kind_ != STORY_HEADER_FOOTER)) {
    writer.Reset();
    return;
  }
  SHAPE_RECORD& shape = shapes_[static_cast<std::size_t>(current_shape_) - 1];
  shape.captured_content = writer.TakeOutput();
  shape.flags |= kShapeCapturedContent;
}
