// The body loop: the text blocks of one story become WordprocessingML
// paragraphs and runs. It serves the main document, each header and footer
// and the content of each text box; it switches character formats at run
// boundaries, opens and closes fields as the runs' mark ids change, steps
// through tables and objects, writes breaks and soft hyphens and places the
// w:sectPr of each section.
#include <algorithm>
#include <cstring>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"

namespace {

constexpr char16_t kW[] = u"w";
constexpr char16_t kXml[] = u"xml";

// Stands for no size given. INT32_MIN lies far outside the 16-bit range of heights such as the
// -240 below.
constexpr std::int32_t kNoMarkSize = INT32_MIN;
constexpr std::int16_t kDefaultMarkSize = -240;  // 12 points

constexpr char16_t kObjectChar = 1;
constexpr char16_t kTabChar = 9;
constexpr char16_t kLineBreak = 11;
constexpr char16_t kPageBreak = 12;
constexpr char16_t kColumnBreak = 14;
constexpr char16_t kSoftHyphen1 = 30;
constexpr char16_t kSoftHyphen2 = 31;

// Characters that go into w:t as they are.
constexpr bool IsTextChar(char16_t c) { return c >= 32 || c == kTabChar; }

}  // namespace

// What one call of WriteStory keeps between paragraphs. The fields have three lifetimes: the
// story, the block (reset for each block read) and the paragraph (reset when its w:p is created).
struct CFExport::StoryState {
  CFElementWriter* parent = nullptr;
  int kind = kStoryMain;
  std::int32_t section = 0;
  std::int32_t slot = -1;

  // Sections of the main story.
  std::uint32_t section_counter = 0;
  // Lets TrackSection tell a section that goes on in a new block from one that starts there.
  std::uint32_t last_page_format = 0;
  // Makes the next section record start a new section even if its page format is unchanged and it
  // stands at position 1.
  bool force_section = false;

  // The block.
  std::vector<SectionBreak> breaks;
  std::uint32_t next_break = 0;
  std::uint32_t break_at = 0;     // where the next record takes effect, 0 none
  std::uint32_t section_end = 0;  // 0: the section does not end in this block
  std::uint32_t paragraphs = 0;   // written in this block
  std::uint32_t paragraph = 0;    // the one being written
  // Set by WriteRunLoop when the open field goes on in the next block; it keeps WriteParagraph
  // from closing the field at the end of this one.
  bool field_continues = false;

  // The paragraph.
  CFElementWriter* p = nullptr;
  CFElementWriter* ppr = nullptr;
  // True until text, a break or an object has been written. Text still waiting in text_ does not
  // clear it, so a test for an empty paragraph has to look at both.
  bool empty = true;
  bool mark_written = false;

  bool LastParagraph() const { return paragraph + 1 == paragraphs; }
};

// A nested export with a frame item uses that item's own lists; otherwise the lists depend on
// whether the story is a header or footer. WriteParagraph relies on this to find the items
// anchored in its story.
ObjectItemList& CFExport::ObjectList(int story_group, bool anchored) {
  if (parent_ && frame_item_) return anchored ? frame_item_->anchored_items : frame_item_->inline_items;
  if (story_group == kStoryHeaderFooter) return anchored ? header_anchored_ : header_inline_;
  return anchored ? main_anchored_ : main_inline_;
}

OBJECT_ITEM* CFExport::NextStoryObject(int story_group, bool anchored) {
  const ObjectItemList& list = ObjectList(story_group, anchored);
  std::uint32_t& position = objects_written_[story_group == kStoryHeaderFooter ? 1 : 0][anchored ? 1 : 0];
  // Stories come in the order of their items: by section, then by slot.
  auto order = [](std::int64_t a, std::int64_t b) { return a < b ? -1 : a > b ? 1 : 0; };
  while (position < list.size()) {
    OBJECT_ITEM* item = list[position];
    int place = order(item->section, story_section_);
    if (place == 0) place = order(item->slot, story_slot_);
    // An anchored item of an earlier block of the story is written where
    // the story is now (its anchor lay beyond the text of its block).
    if (place == 0 && !anchored) place = order(item->block, story_block_);
    if (place > 0) return nullptr;
    if (place == 0) return item;
    ++position;
  }
  return nullptr;
}

void CFExport::WriteDocument(CFElementWriter* parent, int story_kind) {
  CFElementWriter* root = nullptr;
  CFElementWriter* body = parent;
  if (!parent) {
    CFDocumentWriter* document = document_part_ ? document_part_->GetWriter() : nullptr;
    if (!document) ThrowFilterError(FILTER_INTERNAL);
    root = document->CreateRoot(EL_document, NS_w, {NS_r, NS_wp, NS_v, NS_o, NS_w10});
    if (background_ != kNoPageBackground) {
      std::u16string colour;
      WriteColorAttribute(background_, colour, false);
      root->AddChild(EL_background, NS_w)->SetAttr(AT_color, kW, colour);
    }
    body = root->AddChild(EL_body, NS_w);
  }
  ResetListCounters();
  const HOST_BLOCK_HEADER<const std::uint8_t> header(header_.RecordBytes());
  if (header.FirstBlockOffset() > host_size_) ThrowFilterError(FILTER_INTERNAL);
  StartStory(host_ + header.FirstBlockOffset(), host_ + host_size_, header.TextBlockCount());
  if (root) stream_container_ = body;
  WriteStory(body, story_kind, 0, -1);
  stream_container_ = nullptr;
  if (root) root->Finish();
}

void CFExport::WriteStory(CFElementWriter* parent, int story_kind, std::int32_t section, std::int32_t slot) {
  StoryState story;
  story.parent = parent;
  story.kind = story_kind;
  story.section = section;
  story.slot = slot;
  text_.clear();
  text_.reserve(65536);
  const bool main = story_marker_ == kMarkerMain;
  story_section_ = section;
  story_slot_ = slot;
  story_block_ = 0;

  for (bool first = true; blocks_left_ > 0; first = false) {
    if (!first) ++story_block_;
    container_ = parent;
    char_pos_ = 1;
    next_run_start_ = 1;
    dropped_break_ = 0;
    run_index_ = 0;
    NextTextBlock(CFHostBlock::kCollectStrings);
    CollectFonts();

    story.breaks.clear();
    story.next_break = 0;
    story.break_at = 0;
    story.section_end = 0;
    story.field_continues = false;
    if (main && block_.SectionBreakCount() != 0) {
      for (std::uint32_t r = 0; r < block_.SectionBreakCount(); ++r) {
        const HOST_SECTION_BREAK<const std::uint8_t> b = block_.SectionBreak(r);
        story.breaks.push_back({b.PageFormat(), b.First(), b.Last()});
      }
      story.break_at = 1;
    }
    if (parent_ && !frame_item_) return;

    BuildExportTables();
    CollectFieldRecords();
    // A field that goes on from the previous block is known here by the id
    // of its mark in this block.
    if (field_id_ != 0) field_id_ = continued_field_id_;

    story.paragraphs = block_.Count(kParagraphTable) - (blocks_left_ > 0 ? 1 : 0);
    for (story.paragraph = 0; story.paragraph < story.paragraphs;) {
      WriteParagraph(story, story.paragraph);
      if (flags_ & kParagraphSplit) {
        // The character at the split was read as the paragraph's end: it is
        // given back and the same record is written on from there.
        --char_pos_;
      } else {
        ++story.paragraph;
      }
    }

    // The body always ends with the properties of its last section, also
    // when the whole document is one section without section-break records.
    if (main && blocks_left_ == 0) WriteSectPr(parent, section_count_);
    block_fonts_.clear();
  }

  // Anchored objects of the story that no paragraph took (their anchors lie
  // beyond the text) go into its last paragraph, so that none is lost.
  while (NextStoryObject(story.kind, true)) {
    if (story.p) {
      WriteNextObject(story.p, story.kind, true);
    } else {
      ++objects_written_[story.kind == kStoryHeaderFooter ? 1 : 0][1];
    }
  }
}

void CFExport::TrackSection(StoryState& story) {
  if (story.break_at == 0 || char_pos_ != story.break_at) return;
  const SectionBreak record = story.breaks[story.next_break];
  story.section_end = record.last;
  story.break_at = static_cast<std::uint32_t>(record.last) + 1;
  if (record.page_format != story.last_page_format || char_pos_ > 1 || story.force_section) {
    page_format_ = PageFormatAt(record.page_format);
    story.force_section = false;
    if (++story.section_counter > section_count_) ThrowFilterError(FILTER_INTERNAL);
  }
  story.last_page_format = record.page_format;
  if (story.next_break + 1 == story.breaks.size()) {
    story.break_at = 0;
    if (blocks_left_ > 0 && (flags_ & kLookAhead) && next_block_.SectionBreakCount() != 0 &&
        next_block_.SectionBreak(0).PageFormat() == record.page_format)
      story.section_end = 0;
  } else if (blocks_left_ > 0 &&
             story.break_at >= block_.Paragraph(block_.Count(kParagraphTable) - 1).Start()) {
    story.force_section = true;
  }
  ++story.next_break;
  // A section that reaches into the block's last paragraph record, which is
  // not written here (the next block goes on with it), ends with the last
  // paragraph that is written, so that its properties are not lost.
  const std::uint32_t paragraphs = block_.Count(kParagraphTable);
  if (blocks_left_ > 0 && story.section_end != 0 && paragraphs >= 2 &&
      story.section_end >= block_.Paragraph(paragraphs - 1).Start())
    story.section_end = block_.Paragraph(paragraphs - 2).End();
}

// Loads the numbers and bounds of a paragraph record. Format and style numbers count from 1, so
// users subtract 1 before indexing.
void CFExport::SelectParagraph(std::uint32_t index) {
  const HOST_PARAGRAPH<const std::uint8_t> paragraph = block_.Paragraph(index);
  para_format_number_ = paragraph.ParaFormat();
  para_start_ = paragraph.Start();
  para_end_ = paragraph.End();
  std::uint32_t style = 0;
  if (const HOST_PARAGRAPH_EXTENSION<const std::uint8_t> extension = block_.ParagraphExtension(index))
    style = extension.ParaStyle();
  std::vector<EXPORT_STYLE>& styles = Root().styles_;
  if (styles.empty()) {
    para_style_number_ = 0;
    return;
  }
  // A missing extension gives style 0. That, or a number past the table, falls back to the first
  // style: with 3 styles, 0 and 7 both select styles[0].
  if (style == 0 || style > styles.size()) style = 1;
  para_style_number_ = style;
  para_style_ = &styles[style - 1];
}

void CFExport::SelectRun(std::uint32_t index) {
  const HOST_RUN<const std::uint8_t> run = block_.Run(index);
  // The run is copied because WriteRunLoop changes its start, length and mark fields once the
  // block's runs are used up.
  std::memcpy(run_.RecordBytes(), run.RecordBytes(), HOST_RUN<const std::uint8_t>::kSize);
  // Cleared first, so that a run without an extension reads as style 0 and not as the style of the
  // run before it.
  run_extension_ = {};
  if (const HOST_RUN_EXTENSION<const std::uint8_t> extension = block_.RunExtension(index))
    std::memcpy(run_extension_.RecordBytes(), extension.RecordBytes(), HOST_RUN_EXTENSION<const std::uint8_t>::kSize);
  std::vector<EXPORT_STYLE>& styles = Root().styles_;
  if (!styles.empty()) {
    std::uint32_t style = HOST_RUN_EXTENSION<const std::uint8_t>(run_extension_.RecordBytes()).CharStyle();
    if (style == 0 || style > styles.size()) style = 1;
    char_style_ = &styles[style - 1];
  }
  // The character format is loaded with or without styles: a document
  // without styles keeps its runs' formats.
  char_format_ = block_.Font(static_cast<std::uint32_t>(run.CharFormat()) - 1u);
}

void CFExport::PrepareListNumber() {
  list_state_ = LIST_NUMBER_STATE();
  // The state points at the paragraph's working copies, not at the block's records, so changes
  // made to those copies below are seen through it.
  list_state_.para_format = para_format_.RecordBytes();
  list_state_.descriptor = para_format_extension_.RecordBytes();
  HOST_LIST_DESCRIPTOR<std::uint8_t> descriptor(para_format_extension_.RecordBytes());
  if (descriptor.Kind() <= kListNone) return;
  // The flag still tells about the piece written before this one, because WriteParagraph clears it
  // only after this call.
  if (flags_ & kParagraphSplit) {
    // The second piece of a paragraph split at a table gets no number.
    descriptor.SetKind(kListNone);
    HOST_PARA_FORMAT<std::uint8_t> format(para_format_.RecordBytes());
    // A hanging indent makes room for the number. Without the number, -360 becomes 0; a positive
    // indent is kept.
    if (format.FirstLineIndent() < 0) format.SetFirstLineIndent(0);
    return;
  }
  // The run whose formats the number takes.
  const std::uint32_t runs = block_.Count(kRunTable);
  std::uint32_t chosen = runs - 1;
  if (run_index_ < runs) {
    chosen = run_index_;
    // run_index_ is the run to be selected next. If it starts here it is taken, or its successor
    // if it is empty; otherwise the run already selected covers this position. With runs starting
    // at 1 and 11, position 5 and index 1 choose run 0.
    if (block_.Run(run_index_).Start() == char_pos_) {
      if (block_.Run(run_index_).Length() == 0 && run_index_ + 1 < runs) chosen = run_index_ + 1;
    } else if (run_index_ > 0) {
      chosen = run_index_ - 1;
    }
  }
  const HOST_RUN<const std::uint8_t> run = block_.Run(chosen);
  const std::uint32_t format = static_cast<std::uint32_t>(run.CharFormat()) - 1u;
  list_state_.text_colour = run.TextColour();
  list_state_.shading_colour = run.Background();
  list_state_.position = run.Baseline();
  list_state_.char_format = block_.CharFormat(format).RecordBytes();
  list_state_.char_format_extension = block_.CharFormatExtension(format).RecordBytes();
  list_state_.font = format < block_fonts_.size() ? block_fonts_[format] : 0;
  AssignListNumbers();
}

void CFExport::WriteParagraph(StoryState& story, std::uint32_t index) {
  const bool main = story_marker_ == kMarkerMain;
  if (main) TrackSection(story);

  text_.clear();
  SelectParagraph(index);
  const std::uint32_t format = para_format_number_ - 1u;
  std::memcpy(para_format_.RecordBytes(), block_.ParaFormat(format).RecordBytes(),
              HOST_PARA_FORMAT<const std::uint8_t>::kSize);
  const bool extensions = block_.HasSection(kSectionParaFormatExtensions);
  if (extensions) {
    std::memcpy(para_format_extension_.RecordBytes(), block_.ListDescriptor(format).RecordBytes(),
                HOST_LIST_DESCRIPTOR<const std::uint8_t>::kSize);
  } else {
    para_format_extension_ = {};
    HOST_LIST_DESCRIPTOR<std::uint8_t>(para_format_extension_.RecordBytes()).SetKind(kListNone);
  }
  HOST_PARA_FORMAT<std::uint8_t> paragraph_format(para_format_.RecordBytes());
  paragraph_format.SetFlags(ReduceParagraphFlags(paragraph_format.Flags()));
  if (extensions) PrepareListNumber();

  flags_ &= ~kParagraphSplit;
  // Every paragraph and table of the body before this one is finished, but
  // for a table that the next one continues (its w:tbl stays).
  if (stream_container_ && container_ == stream_container_ && !open_table_)
    document_part_->StreamChildren(stream_container_);
  // In a cell of a table in the body, the rows before this one's are.
  if (stream_container_ && container_ != stream_container_) {
    CFElementWriter* row = container_->Parent();
    CFElementWriter* table = row ? row->Parent() : nullptr;
    if (table && table->Parent() == stream_container_) document_part_->StreamRows(stream_container_, table);
  }
  if (next_table_pos_ != 0 && next_table_pos_ >= para_start_ && next_table_pos_ <= para_end_) AdvanceTableLevel();
  // A paragraph after a table ends it for good: no table continues it.
  if (open_table_ && container_ == open_table_receiver_) open_table_ = nullptr;

  story.p = container_->AddChild(EL_p, NS_w);
  story.ppr = story.p->AddChild(EL_pPr, NS_w);
  story.empty = true;
  story.mark_written = false;

  // A document without styles writes its paragraphs without w:pStyle.
  if (para_style_) story.ppr->AddChild(EL_pStyle, NS_w)->SetAttr(AT_val, kW, para_style_->style_id);
  WriteParagraphProperties(story.ppr, nullptr);

  if (story.kind == kStoryMain && page_frame_.anchored) {
    WriteParagraphFrame(story.p);
    page_frame_.anchored = 0;
  }

  // The anchored objects of this paragraph: those of its block whose anchor
  // lies before its end (and any that an earlier block left over).
  while (const OBJECT_ITEM* item = NextStoryObject(story.kind, true)) {
    if (item->block > story_block_ || (item->block == story_block_ && item->Header().AnchorPosition() > para_end_))
      break;
    if (!WriteNextObject(story.p, story.kind, true)) break;
    story.empty = false;
  }

  WriteRunLoop(story, story.p);

  bool table_closed = false;
  if (table_level_ != 0 && !(flags_ & kParagraphSplit) && para_end_ >= cell_end_) table_closed = AdvanceCell();

  if (main && story.section_end != 0 && para_end_ == story.section_end && story.section_counter < section_count_) {
    CFElementWriter* target;
    if (story.empty && text_.empty() && container_ == story.parent) {
      // An empty paragraph ends the section: a paragraph of its own carries
      // the section's properties and the mark's run properties.
      story.p = story.parent->AddChild(EL_p, NS_w);
      story.ppr = story.p->AddChild(EL_pPr, NS_w);
      WriteParagraphProperties(story.ppr, nullptr);
      WriteMarkRunProperties(story.ppr, char_format_.Format().Height());
      story.mark_written = true;
      target = story.ppr;
    } else if (table_closed || container_ != story.parent) {
      target = story.parent->AddChild(EL_p, NS_w)->AddChild(EL_pPr, NS_w);
    } else {
      // The mark's w:rPr comes before w:sectPr inside w:pPr.
      WriteMarkRunProperties(story.ppr, kNoMarkSize);
      story.mark_written = true;
      target = story.ppr;
    }
    WriteSectPr(target, story.section_counter);
  }

  FlushText(story.p, text_, nullptr);

  // A field open at the end of the block ends here, unless the next block
  // goes on with it: its begin, separator and end are written once.
  if (field_id_ != 0 && story.LastParagraph() && !story.field_continues && !FieldContinuesInNextBlock()) {
    EndField(story.p);
    field_id_ = 0;
    field_kind_ = 0;
  }

  if (!story.mark_written) WriteMarkRunProperties(story.ppr, kNoMarkSize);
}

// Walks the paragraph one character at a time. At a run start it switches format and field;
// ordinary text collects in text_ and is written out before anything that must come after it.
void CFExport::WriteRunLoop(StoryState& story, CFElementWriter* paragraph) {
  const std::u16string_view text = block_.Text();
  const std::uint32_t runs = block_.Count(kRunTable);
  HOST_RUN<std::uint8_t> run(run_.RecordBytes());
  auto flush = [&](CFElementWriter** written) {
    if (!text_.empty()) story.empty = false;
    FlushText(paragraph, text_, written);
  };
  for (;;) {
    // After a split, a run that starts at the split point is not selected here; the next piece
    // begins at that position and selects it.
    if (char_pos_ == next_run_start_ && !((flags_ & kParagraphSplit) && char_pos_ == para_end_)) {
      if (run_index_ < runs) {
        flush(nullptr);
        SelectRun(run_index_++);
        // An empty run leaves the next start equal to the current position, so the loop selects
        // the run after it at once.
        next_run_start_ = static_cast<std::uint32_t>(run.Start()) + run.Length();
      } else {
        // No position is 0, so no further run start is found. The copied run becomes an empty one
        // without a mark, which closes an open field below, unless the field goes on in the next
        // block; then its mark is kept.
        next_run_start_ = 0;
        run.SetStart(static_cast<std::uint16_t>(char_pos_));
        if (run.MarkId() != 0 && story.LastParagraph() && blocks_left_ > 0 && FieldContinuesInNextBlock()) {
          run.SetLength(1);
          story.field_continues = true;
        } else {
          run.SetLength(0);
          run.SetMarkId(0);
          run.SetMarkSubKind(0);
          run.SetMarkKind(0);
        }
      }
      // Text gathered so far belongs to the old field and is written before that field ends. The
      // new id is stored before BeginField is called.
      if (field_id_ != run.MarkId()) {
        if (field_id_ != 0) {
          flush(nullptr);
          EndField(paragraph);
        }
        field_kind_ = run.MarkKind();
        field_id_ = run.MarkId();
        if (field_id_ != 0) BeginField(paragraph);
      }
      // Skipped only after the mark check, so that an empty run can still open or close a field.
      if (run.Length() == 0) continue;
    }

    // Positions run from 1 to the terminator's, one past the text.
    if (char_pos_ == 0 || char_pos_ > text.size() + 1) ThrowFilterError(FILTER_INTERNAL);
    // The position after the text reads as 0: with 10 characters, position 11 is the terminator.
    const char16_t c = char_pos_ <= text.size() ? text[char_pos_ - 1] : 0;
    ++char_pos_;
    if (char_pos_ > para_end_) break;  // the paragraph mark is not written

    // Suppressed characters are dropped, but an object among them still has to be stepped over so
    // that later object characters match their own objects.
    if (flags_ & kFieldResultSuppressed) {
      if (c == kObjectChar) SkipObject(story.kind);
      continue;
    }
    switch (c) {
      case kObjectChar:
        // Waiting text goes out first, or the object would land in front of it.
        flush(nullptr);
        if (WriteNextObject(paragraph, story.kind, false)) story.empty = false;
        break;
      case kLineBreak:
        // A line break directly before a table that starts inside the
        // paragraph is dropped, once.
        if (dropped_break_ != 0 && char_pos_ == dropped_break_) {
          dropped_break_ = 0;
        } else {
          WriteBreak(story, paragraph, EL_br, u"textWrapping");
        }
        break;
      case kPageBreak:
        WriteBreak(story, paragraph, EL_br, u"page");
        break;
      case kColumnBreak:
        WriteBreak(story, paragraph, EL_br, u"column");
        break;
      case kSoftHyphen1:
      case kSoftHyphen2:
        WriteBreak(story, paragraph, EL_softHyphen, {});
        break;
      default: {
        if (!IsTextChar(c)) break;  // other control characters are dropped
        // Take the ordinary characters that follow in one piece, up to the
        // paragraph mark and the next run start.
        const std::size_t from = char_pos_ - 2;
        // As an index from 0, para_end_ - 1 is the paragraph mark itself, so the piece stops just
        // before it.
        std::size_t limit = std::min<std::size_t>(para_end_ - 1, text.size());
        if (next_run_start_ != 0) limit = std::min<std::size_t>(limit, next_run_start_ - 1);
        std::size_t to = from + 1;
        while (to < limit && IsTextChar(text[to])) ++to;
        text_.append(text.data() + from, to - from);
        // One character was already counted above. A piece of 3 taken at position 5 moves
        // char_pos_ from 6 to 8, the next unread position.
        char_pos_ += static_cast<std::uint32_t>(to - from - 1);
        break;
      }
    }
  }
}

// Puts the break into the run that FlushText has just written, so text and break share one w:r;
// without waiting text a new run is opened. An empty type leaves out w:type, as for soft hyphens.
void CFExport::WriteBreak(StoryState& story, CFElementWriter* paragraph, ELEMENT_ID element,
                          std::u16string_view type) {
  CFElementWriter* run = nullptr;
  if (!text_.empty()) story.empty = false;
  FlushText(paragraph, text_, &run);
  if (!run) run = OpenRun(paragraph);
  CFElementWriter* child = run->AddChild(element, NS_w);
  if (!type.empty()) child->SetAttr(AT_type, kW, type);
  story.empty = false;
}

bool CFExport::FlushText(CFElementWriter* paragraph, std::u16string& text, CFElementWriter** run) {
  if (run) *run = nullptr;
  if (!paragraph) return false;
  if (text.empty()) return true;
  CFElementWriter* r = paragraph->AddChild(EL_r, NS_w);
  CFElementWriter* properties = r->AddChild(EL_rPr, NS_w);
  WriteTextRunProperties(properties);
  DiscardIfEmpty(properties);
  CFElementWriter* t = r->AddChild(EL_t, NS_w);
  t->SetAttr(AT_space, kXml, u"preserve");
  t->SetText(text);
  text.clear();
  if (run) *run = r;
  return true;
}

CFElementWriter* CFExport::OpenRun(CFElementWriter* parent) {
  CFElementWriter* r = parent->AddChild(EL_r, NS_w);
  CFElementWriter* properties = r->AddChild(EL_rPr, NS_w);
  WriteTextRunProperties(properties);
  DiscardIfEmpty(properties);
  return r;
}

void CFExport::WriteMarkRunProperties(CFElementWriter* properties, std::int32_t mark_size) {
  CFElementWriter* mark = properties->AddChild(EL_rPr, NS_w);
  WriteRunPropertiesTo(mark, char_format_, nullptr, nullptr, mark_size);
  DiscardIfEmpty(mark);
}

// Either output pointer may be null if the caller does not need that element.
void CFExport::OpenParagraph(CFElementWriter* parent, CFElementWriter** paragraph, CFElementWriter** properties,
                             std::int32_t mark_size) {
  CFElementWriter* p = parent->AddChild(EL_p, NS_w);
  CFElementWriter* ppr = p->AddChild(EL_pPr, NS_w);
  WriteParagraphProperties(ppr, nullptr);
  WriteMarkFontSize(ppr, mark_size);
  if (paragraph) *paragraph = p;
  if (properties) *properties = ppr;
}

// Selects the first style and leaves it selected, so para_style_ differs after the call. Without
// styles the mark gets the default of 12 points.
void CFExport::WriteEmptyParagraph(CFElementWriter* parent) {
  std::vector<EXPORT_STYLE>& styles = Root().styles_;
  if (!styles.empty()) para_style_ = &styles[0];
  CFElementWriter* ppr = parent->AddChild(EL_p, NS_w)->AddChild(EL_pPr, NS_w);
  WriteParagraphProperties(ppr, para_style_);
  WriteMarkFontSize(ppr, styles.empty() ? kDefaultMarkSize : styles[0].record.CharFormat().Height());
}
