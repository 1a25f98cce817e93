// The import's mark state across stories: a mark that is still open when a
// story ends keeps its entries for the story that goes on with it, and a
// mark given up returns its id to the counter when it was the last one
// given in the current story.
#include "import/reader/import_filter.h"

void CFImport::ClearCurrentMark() {
  current_mark_ = 0;
  current_mark_sub_kind_ = 0;
  current_mark_kind_ = 0;
  mark_reserved_ = 0;
}

void CFImport::RemoveOpenMark(std::uint32_t id) {
  if (id == 0) return;
  if (id == current_mark_) ClearCurrentMark();
  if (id == mark_counter_ && mark_counter_ > mark_floor_) --mark_counter_;
  store_->RemoveMark(id);
}

// First step of the end of a story: the entries of the current mark are
// kept aside.
void CFImport::SaveOpenMark() {
  carry_over_marks_[0].Clear();
  carry_over_marks_[1].Clear();
  if (current_mark_ != 0) store_->CopyMarks(current_mark_, &carry_over_marks_[0], &carry_over_marks_[1]);
}

// At the first flush of the character format after a story ended with a
// mark open: when that mark is still current, the store's lists take over
// its entries.
void CFImport::RestoreOpenMark() {
  if (saved_mark_ != 0 && saved_mark_ == current_mark_)
    store_->TakeMarkLists(&carry_over_marks_[0], &carry_over_marks_[1]);
  saved_mark_ = 0;
}
