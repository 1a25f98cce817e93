// Capture of text-box content: the writer that records a w:txbxContent
// subtree while the anchoring story is read, and where its text goes.
#include "import/reader/import_filter.h"

void CFImport::CreateCaptureWriter() { SetCaptureWriter(&capture_writer_); }

void CFImport::StoreCapturedText(platform::SaxXmlWriter& writer) {
  // While a v:shapetype is read, its text box belongs to the shapetype
  // (the shapes of that type take it over).
  SHAPE_RECORD* shape = (StateFlags() & kStateShapetype) != 0
                            ? ShapeForCapturedContent(shapetypes_, static_cast<int>(shape_cursor_ + 1), story_kind_)
                            : ShapeForCapturedContent(shapes_, current_shape_, story_kind_);
  if (shape == nullptr) {
    writer.Reset();
    return;
  }
  shape->captured_content = writer.TakeOutput();
  shape->flags |= kShapeCapturedContent;
}
