// The steps after the DrawingML and VML readers that are not built yet, in
// the form the readers need meanwhile. Each is replaced by its full form
// with the picture writer; the readers that call them stay as they are.
#include "foundation/package/zip_package.h"
#include "import/reader/import_filter.h"

// The picture's part is looked up for its size only: the placeable header
// of a metafile is not read yet. A record left without bytes, link or
// embedded object is marked as having no picture.
void CFImport::LoadPictureData(PICTURE_RECORD& picture) {
  if (!picture.part_name.empty()) {
    Part part;
    if (Package().GetPart(picture.part_name, &part) && part.UncompressedSize() != 0) {
      picture.data_size = part.UncompressedSize();
      picture.linked_file.clear();
      return;
    }
  }
  picture.part_name.clear();
  if (picture.linked_file.empty() && picture.ole_record == 0) ::SetUnknownPictureName(&picture);
}
