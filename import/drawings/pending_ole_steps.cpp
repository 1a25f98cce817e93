// The OLE rebuild is not built yet: no embedded object is rebuilt, so every
// record with an OLE object stays a picture (its own picture, link or
// "Unknown Format" name). Replaced by the full rebuild when it lands.
#include "import/reader/import_filter.h"

std::uint32_t CFImport::RebuildOleObject(PICTURE_RECORD&) { return 0; }
