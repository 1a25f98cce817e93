// Capture of text-box content: the writer that records a w:txbxContent
// subtree while the anchoring story is read, and where its text goes.
#include "import/reader/import_filter.h"

void CFImport::CreateCaptureWriter() { SetCaptureWriter(&capture_writer_); }

void CFImport::StoreCapturedText(platform::SaxXmlWriter& writer) {
  SHAPE_RECORD* shape = ShapeForCapturedContent(shapes_, current_shape_, story_kind_);
  if (shape == nullptr) {
    writer.Reset();
    return;
  }
  shape->captured_content = writer.TakeOutput();
  shape->flags |= kShapeCapturedContent;
}
