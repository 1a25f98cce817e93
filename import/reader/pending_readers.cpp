// The readers and handlers of the import that are not built yet, each in the
// form the main road needs meanwhile: a part reader reads nothing, and an
// element whose reader is missing is skipped with its content. Each function
// here is replaced by its full form when its reader lands; the pass sequence
// and the handlers that call them stay as they are.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

// ---- Part readers: nothing is read yet ---------------------------------------

// Styles: none are read, so the import ends as for a package without a
// styles part: the current properties are the document defaults, and the
// text blocks carry no style numbers (no run and paragraph extensions).
void CFImport::ReadStyles() {
  CopyParaProps(&para_, para_defaults_);
  CopyRunProps(&run_, run_defaults_);
  block_flags_ &= static_cast<std::uint16_t>(~(0x8 | 0x10));
}

// ---- Element handlers whose readers come later: their elements are skipped ------

void CFImport::BeginTable() {}                // w:tbl in the content pass
void CFImport::HandleTableContent() {}        // children of w:tbl
void CFImport::BeginCell() {}                 // w:tc
void CFImport::HandleCellPropertiesChild() {}  // children of w:tcPr

// No table is read, so no paragraph lies in a cell.
bool CFImport::IsLastParagraphOfCell() const { return false; }

// ---- What the paragraph and run properties readers call meanwhile ------------------

// No style is read, so no style id is found.
int CFImport::FindStyleById(std::u16string_view) const { return 0; }

// No table is read, so no table style gives a cell its text defaults.
bool CFImport::ApplyCellTextDefaults() { return false; }

