// The end of a story: its last paragraph closed, the text terminated, the
// store handed over as host text blocks and the blocks filed where the story
// belongs.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

std::vector<PARAGRAPH_RECORD>& CFImport::StoryList() {
  switch (story_kind_) {
    case STORY_MAIN:
      return main_story_;
    case STORY_HEADER_FOOTER:
      return CurrentSection().stories[current_slot_];
    default:
      return text_box_story_;
  }
}

void CFImport::EndStory(bool) {
  SaveOpenMark();
  if ((StateFlags() & kStateParagraphEndWritten) == 0) {
    if (store_->TextLength() != 0 && store_->ParagraphEnd() != store_->TextLength()) {
      store_->AppendChar(kParagraphEnd);
      CloseParagraphRun();
    }
    FlushCharacterFormat(true);
    store_->CloseText();
  }
  store_->RemoveEmptyRuns();
  if (store_->CharacterRuns().empty() || store_->CharacterFormats().Empty() || store_->ParagraphRuns().empty() ||
      store_->ParagraphFormats().Empty())
    ThrowFilterError(FILTER_INTERNAL);
  HandOverStory();
  ClearStateFlags(kStateParagraphEndWritten);
  store_->Clear();
  mark_floor_ = mark_counter_;
  saved_mark_ = current_mark_;
}
