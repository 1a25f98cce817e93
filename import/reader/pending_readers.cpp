// The readers and handlers of the import that are not built yet, each in the
// form the main road needs meanwhile: a part reader reads nothing, and an
// element whose reader is missing is skipped with its content. Each function
// here is replaced by its full form when its reader lands; the pass sequence
// and the handlers that call them stay as they are.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

// ---- Part readers: nothing is read yet ---------------------------------------


// ---- Element handlers whose readers come later: their elements are skipped ------

void CFImport::BeginTable() {}                // w:tbl in the content pass
void CFImport::HandleTableContent() {}        // children of w:tbl
void CFImport::BeginCell() {}                 // w:tc
void CFImport::HandleCellPropertiesChild() {}  // children of w:tcPr

// No table is read, so no paragraph lies in a cell.
bool CFImport::IsLastParagraphOfCell() const { return false; }

// ---- What the paragraph and run properties readers call meanwhile ------------------

// No table is read, so no table style gives a cell its text defaults.
bool CFImport::ApplyCellTextDefaults() { return false; }

