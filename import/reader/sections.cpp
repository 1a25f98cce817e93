// The structure pass over a story and the sections of the main document:
// the last paragraph of every story, the section records with their host
// section data, the advance from section to section in the content pass,
// and the text width of the current story.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstring>

#include "foundation/entry/error.h"
#include "foundation/hostblock/page_format.h"
#include "import/reader/import_filter.h"

namespace {

// Clamps to the 16-bit range instead of wrapping: 40000 becomes 32767, where a plain cast would
// give -25536.
std::int16_t SaturatedI16(int value) { return static_cast<std::int16_t>(std::clamp(value, -32768, 32767)); }
// A negative size becomes 0; a bare cast to unsigned would turn it into a huge value.
std::uint32_t NonNegative(int value) { return static_cast<std::uint32_t>(std::max(value, 0)); }
// |value|, the most negative int becoming the largest.
int AbsoluteValue(int value) { return value >= 0 ? value : value == INT32_MIN ? INT32_MAX : -value; }

}  // namespace

// ---- Structure-pass handlers ----------------------------------------------------------

void CFImport::HandleBodyStructure() {
  switch (CurrentKey()) {
    case WordKey(EL_sectPr):
      // Section records belong to the main story alone, so a w:sectPr met in another kind of story
      // adds none.
      if (story_kind_ == STORY_MAIN) BeginSectionProperties();
      return;
    case WordKey(EL_altChunk):
      return;
    default:
      HandleBlockStructure();
      return;
  }
}

void CFImport::HandleStoryStructure() {
  // A w:sectPr at this level falls through to the block handler, which ignores it.
  if (CurrentKey() != WordKey(EL_altChunk)) HandleBlockStructure();
}

void CFImport::HandleBlockStructure() {
  switch (CurrentKey()) {
    case WordKey(EL_p):
      BeginParagraphStructure();
      return;
    case WordKey(EL_tbl):
      BeginTableStructure();
      return;
    case WordKey(EL_customXml):
      PushChildHandler(&CFImport::HandleBlockStructureCustomXmlChild);
      return;
    case WordKey(EL_sdt):
      PushChildHandler(&CFImport::HandleBlockStructureSdtChild);
      return;
    case WordKey(EL_ins):
    case WordKey(EL_moveTo):
      PassChildrenThrough();  // as in the content pass: accepted changes are read in place
      return;
    default:
      return;
  }
}

void CFImport::HandleBlockStructureSdtChild() {
  // The blocks of a w:sdt sit one level down in w:sdtContent, so a second handler is pushed; its
  // other children are skipped.
  if (CurrentKey() == WordKey(EL_sdtContent)) PushChildHandler(&CFImport::HandleBlockStructure);
}

void CFImport::HandleBlockStructureCustomXmlChild() {
  // Unlike w:sdt, w:customXml holds its blocks directly beside its properties element, so the
  // children go straight to the block handler.
  if (CurrentKey() != WordKey(EL_customXmlPr)) HandleBlockStructure();
}

void CFImport::BeginParagraphStructure() {
  // Must be set before the children are read: a w:sectPr in this paragraph's w:pPr copies the
  // number into its record as the section's last paragraph.
  paragraph_sequence_ = ElementSequence();
  PushHandlers(&CFImport::HandleParagraphStructure, &CFImport::EndParagraphStructure);
}

// AddSectionRecord sets the flag while the w:pPr is read. Clearing it here keeps the runs of the
// next paragraph from counting as text of this break.
void CFImport::EndParagraphStructure() { ClearStateFlags(kStateSectionBreak); }

void CFImport::HandleParagraphStructure() {
  const ELEMENT_KEY key = CurrentKey();
  if (key == WordKey(EL_pPr)) {
    PushChildHandler(&CFImport::HandleParagraphPropertiesStructure);
    return;
  }
  // Only the runs of a paragraph that ends a section are looked at: their
  // text may sit in the wrappers that the content pass reads through.
  if ((StateFlags() & kStateSectionBreak) == 0) return;
  switch (key) {
    case WordKey(EL_r):
      PushChildHandler(&CFImport::HandleBreakRunStructure);
      return;
    case WordKey(EL_hyperlink):
    case WordKey(EL_fldSimple):
    case WordKey(EL_smartTag):
    case WordKey(EL_customXml):
    case WordKey(EL_sdt):
    case WordKey(EL_sdtContent):
    case WordKey(EL_ins):
    case WordKey(EL_moveTo):
      PassChildrenThrough();  // their w:smartTagPr, w:customXmlPr, w:sdtPr hold no runs
      return;
    default:
      return;
  }
}

void CFImport::HandleParagraphPropertiesStructure() {
  if (CurrentKey() == WordKey(EL_sectPr) && story_kind_ == STORY_MAIN) BeginSectionProperties();
}

void CFImport::HandleBreakRunStructure() {
  switch (CurrentKey()) {
    case WordKey(EL_cr):
    case WordKey(EL_noBreakHyphen):
    case WordKey(EL_softHyphen):
    case WordKey(EL_tab):
      // The current section is still the one this paragraph's w:sectPr added, since
      // AddSectionRecord moved section_index_ to it.
      CurrentSection().flags |= kSectionBreakHasText;
      return;
    case WordKey(EL_t):
      BeginText(&CFImport::MarkSectionText);
      return;
    default:
      return;
  }
}

void CFImport::MarkSectionText(std::u16string_view text) {
  // An empty w:t does not count as text of the break.
  if (!text.empty()) CurrentSection().flags |= kSectionBreakHasText;
}

void CFImport::EndBodyStructure() {
  last_paragraph_sequence_ = paragraph_sequence_;
  if (story_kind_ == STORY_MAIN) {
    // With no w:sectPr in the story, one section of default values covers it all. No end handler
    // has run for it, so it is normalised here.
    if (sections_.empty()) {
      AddSectionRecord();
      NormalizeSection(sections_.back());
    } else {
      // The last section reaches to the end of the story even if its w:sectPr stood earlier: with
      // paragraphs numbered 10 and 20 and the only w:sectPr in 10, last_paragraph goes from 10 to
      // 20.
      sections_.back().last_paragraph = last_paragraph_sequence_;
    }
    // AddSectionRecord left the index on the last section; the content pass starts from the first
    // and advances through NextSection.
    section_index_ = 0;
    TakeFirstSectionPage();
  }
  // A section added outside a paragraph, by a w:sectPr of the body or by the default above, has no
  // paragraph end to clear the flag.
  ClearStateFlags(kStateSectionBreak);
}

// ---- Sections ----------------------------------------------------------------------------

void CFImport::InitSectionRecord(SECTION_RECORD& section) {
  section = SECTION_RECORD{};
  InitBorderSet(&section.page_borders, BORDER_NONE);
}

void CFImport::AddSectionRecord() {
  // The result block counts its page formats in 16 bits: a document with
  // more sections cannot be imported, and is refused before it grows.
  if (sections_.size() >= kMaxSections) ThrowFilterError(FILTER_INTERNAL);
  sections_.emplace_back();
  SECTION_RECORD& section = sections_.back();
  InitSectionRecord(section);
  // For a w:sectPr inside a paragraph this is that paragraph; for one directly in the body it is
  // the last paragraph begun before it.
  section.last_paragraph = paragraph_sequence_;
  if (sections_.size() > 1) {
    // Header and footer references are inherited until replaced.
    const SECTION_RECORD& before = sections_[sections_.size() - 2];
    for (int slot = 0; slot < kStorySlotCount; ++slot) section.story_parts[slot] = before.story_parts[slot];
  }
  // The handlers of the w:sectPr children and its end handler work on the current section, so the
  // index must point to the new record before they run.
  section_index_ = sections_.size() - 1;
  SetStateFlags(kStateSectionBreak);
}

void CFImport::NormalizeSection(SECTION_RECORD& section) {
  // Signs go first, so that the sums below add magnitudes: a top margin of -1440 counts as 1440.
  for (int* margin : {&section.margin_left, &section.margin_top, &section.margin_right, &section.margin_bottom})
    *margin = AbsoluteValue(*margin);
  // The sums are compared unsigned, in 64 bits so that they cannot wrap.
  const auto sum = [](int a, int b) { return static_cast<std::uint64_t>(NonNegative(a)) + NonNegative(b); };
  // Margins that leave no room between them are dropped as a pair: 8000 and 8000 on a height of
  // 15840 add up to 16000, so both become 0. Equality counts as no room.
  if (sum(section.margin_top, section.margin_bottom) >= static_cast<std::uint32_t>(section.page_height)) {
    section.margin_top = 0;
    section.margin_bottom = 0;
  }
  if (sum(section.margin_left, section.margin_right) >= static_cast<std::uint32_t>(section.page_width)) {
    section.margin_left = 0;
    section.margin_right = 0;
  }
  // The count is 0 when unequal columns were announced but no w:col with a width followed; the
  // section then falls back to one column.
  if (section.column_count == 0) {
    section.column_count = 1;
    section.flags |= kSectionEqualColumns;
  }
  const int half_height = section.page_height / 2;
  // The distance must stay within the upper half of the page: at a height of 15840 the half is
  // 7920, so 7919 is kept and 7920 becomes 0.
  if (section.header_distance >= half_height) section.header_distance = 0;
  if (section.footer_distance >= half_height) section.footer_distance = 0;
  // Even-page parts are dropped here, after the references have been read. As a section is
  // normalised before the next one is added, the next inherits none either.
  section.story_parts[SLOT_EVEN_HEADER].clear();
  section.story_parts[SLOT_EVEN_FOOTER].clear();

  // Zeroed first, so that the fields not set below hold 0.
  std::memset(section.data.RecordBytes(), 0, PAGE_FORMAT_HEADER<std::uint8_t>::kSize);
  PAGE_FORMAT_HEADER data(section.data.RecordBytes());
  data.SetContentFlags(0);
  // The record has a single header distance and a single footer distance; the default and
  // first-page slots share them.
  data.SetDistance(kDefaultHeader, SaturatedI16(section.header_distance));
  data.SetDistance(kFirstHeader, SaturatedI16(section.header_distance));
  data.SetDistance(kDefaultFooter, SaturatedI16(section.footer_distance));
  data.SetDistance(kFirstFooter, SaturatedI16(section.footer_distance));
  data.SetPageWidth(NonNegative(section.page_width));
  data.SetPageHeight(NonNegative(section.page_height));
  data.SetLeftMargin(SaturatedI16(section.margin_left));
  data.SetTopMargin(SaturatedI16(section.margin_top));
  data.SetRightMargin(SaturatedI16(section.margin_right));
  data.SetBottomMargin(SaturatedI16(section.margin_bottom));
  std::uint32_t flags = section.orientation == ORIENT_LANDSCAPE ? kPageLandscape : kPagePortrait;
  const bool new_page = section.type == SECTION_NEXT_PAGE || section.type == SECTION_EVEN_PAGE ||
                        section.type == SECTION_ODD_PAGE;
  // A next-column break is written as continuous, like a continuous one.
  flags |= new_page ? kPageNewPage : kPageContinuous;
  data.SetSectionFlags(flags);
}

void CFImport::TakeFirstSectionPage() {
  // Runs after normalisation, so the document-wide page values agree with those in the first
  // section's host data.
  const SECTION_RECORD& first = sections_.front();
  HOST_DOC_INFO<std::uint8_t> info = doc_info_.Header();
  info.SetPageWidth(NonNegative(first.page_width));
  info.SetPageHeight(NonNegative(first.page_height));
  info.SetLeftMargin(SaturatedI16(first.margin_left));
  info.SetTopMargin(SaturatedI16(first.margin_top));
  info.SetRightMargin(SaturatedI16(first.margin_right));
  info.SetBottomMargin(SaturatedI16(first.margin_bottom));
}

void CFImport::NextSection(bool record_only) {
  ClearStateFlags(kStateSectionBreak);
  const std::uint32_t length = store_->TextLength();
  // Closes the section that ends here, so it must come before section_index_ moves on.
  CurrentSection().last_position = static_cast<int>(length);
  if (!section_ranges_.empty()) section_ranges_.back().last = length;
  // On request, or when no section follows, the end is recorded but no new section is opened.
  if (record_only || section_index_ + 1 >= sections_.size()) return;
  ++section_index_;
  // One position past the end of the section before: a text length of 120 gives last_position 120
  // there and first_position 121 here.
  sections_[section_index_].first_position = static_cast<int>(length) + 1;
  // The width depends on the current section's page and columns, so it is refreshed after the
  // index has moved.
  UpdateTextWidth();
  // Section numbers in the ranges count from 1, hence index + 1; the end stays 0 until the next
  // call fills it in.
  section_ranges_.push_back(SECTION_RANGE{static_cast<std::uint32_t>(section_index_ + 1), length + 1, 0});
}

// ---- Text width --------------------------------------------------------------------------

void CFImport::UpdateTextWidth() {
  if (sections_.empty()) {
    text_width_ = 0;
    return;
  }
  const SECTION_RECORD& section = CurrentSection();
  // Worked out in 64 bits, as extreme page and margin values could overflow an int; clamp_int
  // brings the result back into range.
  const std::int64_t rest = static_cast<std::int64_t>(section.page_width) - section.margin_left;
  const std::int64_t width = rest == section.margin_right ? 0 : rest - section.margin_right;
  const auto clamp_int = [](std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  switch (story_kind_) {
    case STORY_HEADER_FOOTER:
      // Headers and footers span the whole width between the margins, whatever the section's
      // columns.
      text_width_ = clamp_int(width);
      return;
    case STORY_TEXT_BOX_IN_MAIN:
    case STORY_TEXT_BOX_IN_HEADER_FOOTER: {
      // text_box_shape_ counts from 1; 0 or a number beyond the shapes gives a width of 0.
      const bool known = text_box_shape_ > 0 && static_cast<std::size_t>(text_box_shape_) <= shapes_.size();
      const int frame = known ? shapes_[text_box_shape_ - 1].content_width : 0;
      text_width_ = frame < 0 ? 0 : frame;
      return;
    }
    default:
      break;
  }
  if (section.column_count <= 1) {
    text_width_ = clamp_int(width);
  } else if ((section.flags & kSectionEqualColumns) != 0) {
    const std::int64_t n = section.column_count;
    // The gaps between columns come off first: a width of 9360 with two columns and a spacing of
    // 720 gives (9360 - 720) / 2 = 4320.
    text_width_ = clamp_int((width - (n - 1) * section.column_spacings[0]) / n);
  } else {
    // Columns given one by one may differ in width, so no single value holds for the section.
    text_width_ = 0;
  }
}
