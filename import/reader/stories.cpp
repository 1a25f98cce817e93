// The stories besides the main text: the end of every story, where its text
// blocks are filed, the header and footer parts of the sections (one part
// read once per slot, later sections referring to the section that read
// it), the root handlers of these stories, and the text boxes whose content
// was captured while their anchoring story was read.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/entry/error.h"
#include "foundation/hostblock/page_format.h"
#include "foundation/util/string_helpers.h"
#include "import/reader/import_filter.h"

namespace {

// The kind flag of each slot (the slots-named and content flags); the
// even-page slots have none.
constexpr std::uint16_t kSlotKindFlags[kStorySlotCount] = {0, kSlotNamedDefaultHeader, 0, kSlotNamedDefaultFooter,
                                                           kSlotNamedFirstHeader, kSlotNamedFirstFooter};
// The story of the page format that each slot fills (-1 for the even-page slots).
constexpr int kSlotPageStory[kStorySlotCount] = {-1, kDefaultHeader, -1, kDefaultFooter, kFirstHeader, kFirstFooter};

// A shape whose text-box story came from its shape type: its own content
// replaces that story when it is read.
constexpr std::uint32_t kShapeStoryFromShapetype = 0x800;

bool IsHeaderSlot(int slot) { return slot == SLOT_DEFAULT_HEADER || slot == SLOT_FIRST_HEADER; }
bool IsFooterSlot(int slot) { return slot == SLOT_DEFAULT_FOOTER || slot == SLOT_FIRST_FOOTER; }

// A section that has read a story: the section that last used it
// (0-based) and the 1-based number of the reader; whether the story has a
// page-number mark, and the page numbering of the reader, which that mark
// carries.
struct SLOT_PROVIDER {
  std::size_t last_section = 0;
  std::uint16_t reader = 0;
  bool page_numbers = false;
  bool restarts = false;  // the reader's pages start from a number of their own
  int format = PAGE_NUMBER_DECIMAL;
};

// A part named in a slot: whether it has been read, or gave no story (the
// part is missing or its root does not fit the slot, which the same name in
// the same slot always gives again); the section that read it last, and
// those whose story later sections may share (one per page-number format
// at most).
struct SLOT_PART {
  bool read = false;
  bool no_story = false;
  SLOT_PROVIDER last;
  std::vector<SLOT_PROVIDER> shared;
};

bool RestartsNumbering(const SECTION_RECORD& section) { return (section.flags & kSectionPageNumberStart) != 0; }

// Whether a section may use the story that `provider` read: a story with a
// page-number mark carries the numbering of its reader, so a section that
// numbers its pages otherwise, or restarts them, needs a story of its own.
bool MayShare(const SLOT_PROVIDER& provider, const SECTION_RECORD& section) {
  if (!provider.page_numbers) return true;
  return !provider.restarts && !RestartsNumbering(section) && provider.format == section.page_number_format;
}

// The most bytes of header and footer parts that one import reads again
// for sections that may not share them; beyond it they share, and their
// own page numbering is lost.
constexpr std::uint64_t kStoryRereadBudget = std::uint64_t{64} << 20;

int CountAsInt(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, INT32_MAX)); }

}  // namespace

// ---- The end of a story ------------------------------------------------------------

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

void CFImport::HandOverStory() {
  if (story_kind_ == STORY_HEADER_FOOTER) {
    // A header or footer is one block: what does not fit is cut.
    std::vector<PARAGRAPH_RECORD>& list = StoryList();
    store_->TruncateStory(kMaxHeaderFooterStory);
    store_->WriteHostBlock(&list, true);
    return;
  }
  if (story_kind_ != STORY_TEXT_BOX_IN_MAIN && story_kind_ != STORY_TEXT_BOX_IN_HEADER_FOOTER) {
    store_->HandOver(&main_story_);
    return;
  }
  // A text box: its blocks go to the text-box list, and the shape whose
  // content was read records where they are. Without such a shape they go.
  const std::size_t first = text_box_story_.size();
  store_->HandOver(&text_box_story_);
  const bool known = current_shape_ > 0 && static_cast<std::size_t>(current_shape_) <= shapes_.size();
  if (!known) {
    text_box_story_.resize(first);
    return;
  }
  SHAPE_RECORD& shape = shapes_[static_cast<std::size_t>(current_shape_) - 1];
  if ((shape.flags & kShapeStoryFromShapetype) != 0) {
    shape.story_first = 0;
    shape.story_count = 0;
    shape.flags &= ~kShapeStoryFromShapetype;
  }
  for (std::size_t i = first; i < text_box_story_.size(); ++i) {
    if (shape.story_count == 0) shape.story_first = CountAsInt(i + 1);
    ++shape.story_count;
  }
}

// ---- Headers and footers -----------------------------------------------------------

void CFImport::ReadHeadersFooters() {
  RequireIdlePartState();
  story_kind_ = STORY_HEADER_FOOTER;
  // Per slot, the part names read so far. The search for an earlier
  // section naming the same part is a look-up, so that many sections
  // cost no more than one each.
  std::unordered_map<std::u16string, SLOT_PART> parts[kStorySlotCount];
  // A section that took its name from the one before holds the same text,
  // which finds its part without being folded and hashed again.
  const std::u16string* last_text[kStorySlotCount] = {};
  SLOT_PART* last_part[kStorySlotCount] = {};
  for (std::size_t index = 0; index < sections_.size(); ++index) {
    section_index_ = index;
    page_half_limit_ = sections_[index].page_height / 2;
    if ((sections_[index].flags & kSectionTitlePage) == 0) {
      sections_[index].story_parts[SLOT_FIRST_HEADER].clear();
      sections_[index].story_parts[SLOT_FIRST_FOOTER].clear();
    }
    for (int slot = 0; slot < kStorySlotCount; ++slot) {
      // Even-page parts were emptied with the section; none is read.
      const std::uint16_t kind_flag = kSlotKindFlags[slot];
      SECTION_RECORD& section = sections_[index];
      if (kind_flag == 0 || section.story_parts[slot].empty()) continue;
      section_index_ = index;
      current_slot_ = slot;
      section.slots_named |= kind_flag;
      const std::u16string& text = section.story_parts[slot].Text();
      if (last_text[slot] != &text) {
        // Part names are the same whatever the case of their ASCII letters.
        std::u16string part_key = text;
        MakeLowerAscii(part_key);
        last_part[slot] = &parts[slot][std::move(part_key)];
        last_text[slot] = &text;
      }
      SLOT_PART& part = *last_part[slot];
      if (part.no_story) continue;
      // An earlier section that has the story and numbers its pages as
      // this one does; else, when the part may not be read again, the last
      // one that read it.
      SLOT_PROVIDER* provider = nullptr;
      for (SLOT_PROVIDER& candidate : part.shared) {
        if (MayShare(candidate, section)) {
          provider = &candidate;
          break;
        }
      }
      if (provider == nullptr && part.read && !StoryRereadAllowed(section.story_parts[slot])) provider = &part.last;
      if (provider != nullptr) {
        // This section refers to the section that read the story, and
        // shares it with the section directly before.
        const PageStory page_story = static_cast<PageStory>(kSlotPageStory[slot]);
        PAGE_FORMAT_HEADER data(section.data.RecordBytes());
        data.SetLink(page_story, provider->reader);
        if (provider->last_section + 1 == index)
          data.SetSectionFlags(data.SectionFlags() | kPageRepeatsPrevious[page_story]);
        provider->last_section = index;
      } else if (ReadStoryPart(slot)) {
        part.read = true;
        part.last = SLOT_PROVIDER{index, static_cast<std::uint16_t>(index + 1), page_number_marked_,
                                  RestartsNumbering(section), section.page_number_format};
        if (!part.last.page_numbers || !part.last.restarts) part.shared.push_back(part.last);
      } else if (!part.read) {
        part.no_story = true;
      }
    }
  }
}

bool CFImport::StoryRereadAllowed(const std::u16string& name) {
  Part part;
  if (!Package().GetPart(name, &part)) return false;
  const std::uint64_t size = part.UncompressedSize();
  if (size > kStoryRereadBudget - story_reread_bytes_) return false;
  story_reread_bytes_ += size;
  return true;
}

bool CFImport::ReadStoryPart(int slot) {
  const std::u16string name = CurrentSection().story_parts[slot];
  page_number_marked_ = false;
  ResetStoryFormatState();  // the list counters, paragraph states and text width
  ReadPartRelationships(name);
  Part part;
  if (Package().GetPart(name, &part)) {
    platform::SaxRecording events;
    SetPartState(kStructurePass);
    InstallRootHandler(&CFImport::HandleHeaderFooterRoot);
    ParsePart(part, &events);
    if ((ParseFlags() & kParseRootSeen) != 0) {
      SetPartState(kContentPass);
      InstallRootHandler(&CFImport::HandleHeaderFooterRoot);
      PlayRecording(events);
      events.Clear();
      if (store_->TextLength() != 0) EndStory(false);
    }
  }
  SECTION_RECORD& section = CurrentSection();
  if (section.stories[slot].empty()) return false;
  const std::uint16_t kind_flag = kSlotKindFlags[slot];
  section.slots_named |= kind_flag;
  PAGE_FORMAT_HEADER data(section.data.RecordBytes());
  data.SetContentFlags(data.ContentFlags() | kind_flag);
  InsertTextBoxes(STORY_TEXT_BOX_IN_HEADER_FOOTER, 0, 1);
  return true;
}

// ---- Root handlers -------------------------------------------------------------------

void CFImport::HandleHeaderFooterRoot() {
  if (story_kind_ != STORY_HEADER_FOOTER || (ParseFlags() & kParseRootSeen) != 0) return;
  const ELEMENT_KEY key = CurrentKey();
  const bool fits = (key == WordKey(EL_hdr) && IsHeaderSlot(current_slot_)) ||
                    (key == WordKey(EL_ftr) && IsFooterSlot(current_slot_));
  if (fits) AcceptStoryRoot();  // otherwise skipped with its content
}

void CFImport::HandleTextBoxRoot() {
  if (CurrentKey() != WordKey(EL_txbxContent)) ThrowFilterError(FILTER_MALFORMED);
  AcceptStoryRoot();
}

void CFImport::AcceptStoryRoot() {
  SetParseFlags(kParseRootSeen);
  while (NextAttribute()) {
  }  // records the namespace declarations
  if (PartState() == kStructurePass) {
    PushHandlers(&CFImport::HandleStoryStructure, &CFImport::EndBodyStructure);
  } else {
    PushHandlers(&CFImport::HandleStoryContent, &CFImport::EndBody);
  }
}

void CFImport::HandleStoryContent() {
  if (CurrentKey() == WordKey(EL_altChunk)) {
    SetParseFlags(kParseRecognised);
    return;
  }
  HandleBlockContent();
}

// ---- Text boxes ------------------------------------------------------------------------

void CFImport::InsertTextBoxes(int kind, std::size_t first, std::size_t end) {
  // The blocks that anchor the boxes: the main text, or the header or
  // footer just read. Reading a box adds blocks to neither.
  std::vector<PARAGRAPH_RECORD>& anchoring =
      kind == STORY_TEXT_BOX_IN_HEADER_FOOTER ? CurrentSection().stories[current_slot_] : main_story_;
  const int saved_kind = story_kind_;
  const std::size_t saved_section = section_index_;
  story_kind_ = kind;
  current_shape_ = 0;
  saved_shape_ = 0;
  end = std::min(end, anchoring.size());
  for (std::size_t r = first; r < end; ++r) {
    for (std::size_t a = 0; a < anchoring[r].anchors.size(); ++a) {
      const ANCHOR_ENTRY anchor = anchoring[r].anchors[a];
      if ((anchor.flags & kAnchorDone) != 0 || anchor.shape <= 0 ||
          static_cast<std::size_t>(anchor.shape) > shapes_.size())
        continue;
      const std::size_t at = static_cast<std::size_t>(anchor.shape) - 1;
      const SHAPE_RECORD& anchored = shapes_[at];
      if ((anchored.flags & kShapeDropped) != 0) continue;
      if ((anchored.flags & kShapeGroup) == 0) {
        ReadTextBox(at);
        continue;
      }
      // A group: its members, the shapes after it that lie deeper (taken
      // before any is read, which may add shapes at the end of the list).
      std::size_t stop = at + 1;
      while (stop < shapes_.size() && shapes_[stop].level > anchored.level) ++stop;
      for (std::size_t m = at + 1; m < stop; ++m) ReadTextBox(m);
    }
  }
  story_kind_ = saved_kind;
  section_index_ = saved_section;
  current_shape_ = 0;
  saved_shape_ = 0;
  text_box_shape_ = 0;
}

void CFImport::ReadTextBox(std::size_t at) {
  SHAPE_RECORD& shape = shapes_[at];
  if ((shape.flags & kShapeCapturedContent) == 0) return;
  // The content leaves the shape before it is read: reading it may add
  // shapes, and the list may move.
  const std::u16string content = std::move(shape.captured_content);
  shape.captured_content.clear();
  shape.flags &= ~kShapeCapturedContent;
  if ((shape.flags & (kShapeGroup | kShapeDropped)) != 0) return;

  const std::int64_t width = std::int64_t{shape.right} - shape.left - shape.inset_left - shape.inset_right -
                             shape.stroke_weight;
  shape.content_width = static_cast<int>(std::clamp<std::int64_t>(width, 0, INT32_MAX));
  const int number = CountAsInt(at + 1);
  current_shape_ = number;
  text_box_shape_ = number;
  if (shape.section >= 0 && static_cast<std::size_t>(shape.section) < sections_.size())
    section_index_ = static_cast<std::size_t>(shape.section);
  UpdateTextWidth();

  SetPartState(kStructurePass);
  InstallRootHandler(&CFImport::HandleTextBoxRoot);
  RunSaxReader(content);
  SetPartState(kContentPass);
  InstallRootHandler(&CFImport::HandleTextBoxRoot);
  RunSaxReader(content);
  current_shape_ = number;  // the content's own drawings may have moved it
  if (store_->TextLength() != 0) EndStory(false);
}
