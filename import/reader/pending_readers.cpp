// The readers and handlers of the import that are not built yet, each in the
// form the main road needs meanwhile: a part reader reads nothing, and an
// element whose reader is missing is skipped with its content. Each function
// here is replaced by its full form when its reader lands; the pass sequence
// and the handlers that call them stay as they are.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

// ---- Part readers: nothing is read yet ---------------------------------------

// The host's list of field keywords (kept fields).
void CFImport::ReadHostFieldKeywords() {}

// ---- Element handlers whose readers come later: their elements are skipped ------

void CFImport::BeginTable() {}                // w:tbl in the content pass
void CFImport::HandleTableContent() {}        // children of w:tbl
void CFImport::BeginCell() {}                 // w:tc
void CFImport::HandleCellPropertiesChild() {}  // children of w:tcPr
void CFImport::HandleFieldCharChild() {}      // w:ffData
void CFImport::BeginPicture() {}              // w:pict
void CFImport::BeginEmbeddedObject() {}       // w:object
void CFImport::HandleBookmarkStart() {}       // w:bookmarkStart: no bookmark mark yet
void CFImport::HandleBookmarkEnd() {}         // w:bookmarkEnd

// No table is read, so no paragraph lies in a cell.
bool CFImport::IsLastParagraphOfCell() const { return false; }

// ---- What the paragraph and run properties readers call meanwhile ------------------

// No table is read, so no table style gives a cell its text defaults.
bool CFImport::ApplyCellTextDefaults() { return false; }

// ---- Bookmarks: none are made yet ---------------------------------------------------

void CFImport::CloseAllBookmarks() {}

// ---- Stories and objects ----------------------------------------------------------

// No drawing is read, so no text block carries anchored objects: committing
// a story's objects leaves its blocks as they are, and their sizes are summed.
std::uint32_t CFImport::CommitStoryObjects(std::vector<PARAGRAPH_RECORD>& blocks, std::size_t first,
                                           std::size_t last) {
  std::uint64_t total = 0;
  for (std::size_t i = first; i < last && i < blocks.size(); ++i) total += blocks[i].block.Size();
  if (total > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  return static_cast<std::uint32_t>(total);
}
