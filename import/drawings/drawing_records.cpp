// The operations on pictures, anchors and finished text blocks.
#include "import/drawings/drawing_records.h"

void ResetPictureRecord(PICTURE_RECORD* record) { *record = PICTURE_RECORD{}; }

void MovePictureRecord(PICTURE_RECORD* target, PICTURE_RECORD* source) {
  if (target == source) return;
  *target = *source;
  source->kind = kPictureKindPicture;
}

void SetUnknownPictureName(PICTURE_RECORD* record) {
  record->linked_file.assign(kUnknownPictureName);
  record->flags |= kPictureMissing;
}
