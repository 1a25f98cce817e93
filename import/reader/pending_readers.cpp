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

// Headers and footers of the sections.
void CFImport::ReadHeadersFooters() {}

// The host's list of field keywords (kept fields).
void CFImport::ReadHostFieldKeywords() {}

// ---- Element handlers whose readers come later: their elements are skipped ------

void CFImport::HandleFieldCharChild() {}      // w:ffData
void CFImport::BeginPicture() {}              // w:pict
void CFImport::BeginEmbeddedObject() {}       // w:object
void CFImport::HandleBookmarkStart() {}       // w:bookmarkStart: no bookmark mark yet
void CFImport::HandleBookmarkEnd() {}         // w:bookmarkEnd

// ---- What the paragraph and run properties readers call meanwhile ------------------

// No style is read, so no style id is found.
int CFImport::FindStyleById(std::u16string_view) const { return 0; }

// ---- Bookmarks: none are made yet ---------------------------------------------------

void CFImport::CloseAllBookmarks() {}

// ---- Stories and objects ----------------------------------------------------------

// No text box is captured, so none is inserted.
void CFImport::InsertTextBoxes(int, std::size_t, std::size_t) {}

// Only the main story is read: its blocks go to the main list. Header,
// footer and text-box stories are filed by their readers.
void CFImport::HandOverStory() {
  if (story_kind_ != STORY_MAIN) ThrowFilterError(FILTER_INTERNAL);
  store_->HandOver(&main_story_);
}

// No drawing is read, so no text block carries anchored objects: committing
// a story's objects leaves its blocks as they are, and their sizes are summed.
std::uint32_t CFImport::CommitStoryObjects(std::vector<PARAGRAPH_RECORD>& blocks, std::size_t first,
                                           std::size_t last) {
  std::uint64_t total = 0;
  for (std::size_t i = first; i < last && i < blocks.size(); ++i) total += blocks[i].block.Size();
  if (total > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  return static_cast<std::uint32_t>(total);
}
