// Reading the host document for the export: the host's parameters and the
// document information (the host's values first), styles, strings, page
// formats, default tab stops, the stepping through a story's text blocks
// and the unique names of exported objects.
#include <algorithm>
#include <cstring>

#include "export/export_filter.h"
#include "foundation/entry/error.h"
#include "foundation/entry/host_params.h"
#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/document_layout.h"
#include "foundation/package/uri.h"
#include "foundation/util/byte_cursor.h"
#include "foundation/util/global_block.h"
#include "foundation/util/object_names.h"
#include "foundation/util/string_helpers.h"
#include "platform/global_memory.h"

namespace {

using Header = HOST_BLOCK_HEADER<const std::uint8_t>;

constexpr std::uint32_t kDefaultPageWidth = 12240;
constexpr std::uint32_t kDefaultPageHeight = 15840;
// Zero is a usable margin, so a missing one is marked by a negative number, which is why margins
// are signed; a missing page width or height is 0.
constexpr std::int16_t kDefaultSideMargin = 1800;
constexpr std::int16_t kDefaultTopBottomMargin = 1440;

constexpr std::int16_t kDefaultStoryDistance = 567;  // a story's own distance that is not set
constexpr std::int16_t kNoStoryDistance = 720;       // no story at all

constexpr std::uint16_t kFlagsKept = 0xC0FB;
constexpr std::uint16_t kWidowBits = 0x00E0;

// The distance of a header (or footer) from the page edge: that of the
// default story, else that of the first-page story, else 720.
std::int16_t CompletedDistance(const PAGE_FORMAT& format, PageStory default_story, PageStory first_story) {
  const PAGE_FORMAT_HEADER<const std::uint8_t> header = format.Header();
  for (const PageStory story : {default_story, first_story}) {
    if (format.stories[story].empty()) continue;
    const std::int16_t d = header.Distance(story);
    // The first story that has content decides. If its own distance is negative, 567 is returned
    // and the other story is not asked.
    return d < 0 ? kDefaultStoryDistance : d;
  }
  return kNoStoryDistance;
}

}  // namespace

// Bits outside the mask are dropped, then one widow bit switches on all three: 0x0124 is cut to
// 0x0020 and returned as 0x00E0. Styles and paragraphs both pass through here, so their flags stay
// comparable.
std::uint16_t ReduceParagraphFlags(std::uint16_t flags) {
  flags &= kFlagsKept;
  if (flags & kWidowBits) flags |= kWidowBits;
  return flags;
}

// Values are settled in three passes whose order matters: host parameters, then the document
// information for whatever is still unset, then fixed defaults. Unset means 0 for the page size,
// negative for a margin, kNoPageBackground for the background and empty for title and path.
void CFExport::ReadDocumentHeader() {
  if (params_) {
    const FilterParams params(params_);
    page_width_ = params.PageWidth();
    page_height_ = params.PageHeight();
    left_margin_ = params.LeftMargin();
    top_margin_ = params.TopMargin();
    right_margin_ = params.RightMargin();
    bottom_margin_ = params.BottomMargin();
    background_ = params.Background();
    // Must be set before the title is read, because ReadHostGlobalString tests the title option in
    // options_.
    options_ = params.Options();
    ReadHostGlobalString(params.Title());
    // Null, empty or unreadable: the document's own path.
    ReadHostWideString(params.ExportDocumentPath(), &document_path_);
  }
  const bool title_from_host = !title_.empty();
  const bool path_from_host = !document_path_.empty();

  CFByteReader in(host_, host_size_);
  HOST_DOCUMENT_LAYOUT layout;
  ReadHostDocument(in, &layout);
  HOST_DOC_INFO_CONTENT& info = layout.doc_info;
  if (info.usable) {
    const HOST_DOC_INFO<const std::uint8_t> header = info.header;
    doc_info_ = header.RecordBytes();
    doc_info_size_ = info.size;
    doc_info_header_size_ = header.HeaderSize();
    title_bytes_ = header.TitleBytes();
    path_bytes_ = header.PathBytes();
    doc_style_count_ = header.StyleCount();
    if (doc_style_count_ != 0) ReadHostStyles(info);
    if (host_version_ >= 1500) {
      doc_string_count_ = header.StringCount();
      doc_string_bytes_ = header.StringBytes();
      if (doc_string_count_ != 0) ReadHostStringList(info);
    }
    if (page_width_ == 0) page_width_ = header.PageWidth();
    if (page_height_ == 0) page_height_ = header.PageHeight();
    if (left_margin_ < 0) left_margin_ = header.LeftMargin();
    if (top_margin_ < 0) top_margin_ = header.TopMargin();
    if (right_margin_ < 0) right_margin_ = header.RightMargin();
    if (bottom_margin_ < 0) bottom_margin_ = header.BottomMargin();
    if (background_ == kNoPageBackground) background_ = header.Background();
    // A title the host gave but that could not be read has left title_ empty, so it counts as not
    // given and the document's own title is used. Two bytes hold a single UTF-16 unit, too little
    // for text and a terminator.
    if (!title_from_host && title_bytes_ > 2) title_ = std::move(info.title);
    if (!path_from_host && path_bytes_ > 2) document_path_ = std::move(info.path);
  }
  page_format_count_ = layout.page_format_count;
  // The records follow the count, which follows the document information.
  if (info.header) page_format_data_ = info.header.RecordBytes() + info.size + 2;
  if (page_format_count_ != 0) ReadPageFormats(std::move(layout.page_formats));

  // Parsed after both sources of the path have had their turn, since the hyperlink base below
  // needs parts that match the final document_path_.
  ParseUri(document_path_, document_path_parts_, kUriAbsoluteFolder | kUriFolderByAppending);

  if (page_width_ == 0) page_width_ = kDefaultPageWidth;
  if (page_height_ == 0) page_height_ = kDefaultPageHeight;
  if (left_margin_ < 0) left_margin_ = kDefaultSideMargin;
  if (top_margin_ < 0) top_margin_ = kDefaultTopBottomMargin;
  if (right_margin_ < 0) right_margin_ = kDefaultSideMargin;
  if (bottom_margin_ < 0) bottom_margin_ = kDefaultTopBottomMargin;

  // The whole value is compared before the top byte is masked off; afterwards these four would all
  // be 0 and look like a colour. Other values keep their low 24 bits: 0x80000001 becomes
  // 0x00000001.
  switch (background_) {
    case 0x40000000:
    case 0x50000000:
    case 0x80000000:
    case 0xFF000000:
      background_ = kNoPageBackground;
      break;
    default:
      background_ &= 0x00FFFFFF;
      break;
  }

  // The hyperlink base is the document path in the host's local form.
  hyperlink_base_.clear();
  // Without a recognised path the base stays empty, and WriteAppProperties then leaves its element
  // out. MakeLocalPath works on a copy, so document_path_ keeps its form.
  if (document_path_parts_.kind != kUriNone) {
    hyperlink_base_ = document_path_;
    MakeLocalPath(hyperlink_base_, document_path_parts_);
  }
}

void CFExport::ReadHostGlobalString(HGLOBAL title) {
  title_.clear();
  if (!(options_ & FilterParams::kOptionTitle) || !title) return;
  try {
    const std::size_t size = platform::GlobalSize(title);
    if (size <= 2) return;
    CFGlobalBlock block;
    block.AttachBorrowed(title);
    const auto* bytes = static_cast<const std::uint8_t*>(block.Lock());
    // The string must end within its block; one that does not is not read.
    const std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
      // Looks for the terminator unit by unit; an odd last byte is not looked at. For "AB" and a
      // zero in 6 bytes it stops at i = 2 and copies 4 bytes. A zero in the first unit gives an
      // empty title.
      if (le::U16(bytes, 2 * i) != 0) continue;
      title_.resize(i);
      std::memcpy(title_.data(), bytes, 2 * i);
      break;
    }
  } catch (...) {
    // A title that cannot be read does not stop the export: the exception ends here and a
    // half-filled title is discarded.
    title_.clear();
  }
}

void CFExport::ReadHostStyles(HOST_DOC_INFO_CONTENT& info) {
  const std::size_t count = info.styles.size();
  styles_.clear();
  // para_style_ and char_style_ point into this vector while stories are written, so it must not
  // be resized after that begins. Style numbers count from 1: number n is element n - 1.
  styles_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    EXPORT_STYLE& style = styles_[i];
    style.record = info.styles[i];
    style.style_id = std::move(info.style_names[i]);
    std::memcpy(style.para_format.RecordBytes(), style.record.ParaFormat().RecordBytes(),
                HOST_PARA_FORMAT<const std::uint8_t>::kSize);
    HOST_PARA_FORMAT<std::uint8_t> format(style.para_format.RecordBytes());
    format.SetFlags(ReduceParagraphFlags(format.Flags()));
  }
  style_count_ = static_cast<std::uint32_t>(count);
}

void CFExport::ReadHostStringList(HOST_DOC_INFO_CONTENT& info) { document_strings_ = std::move(info.strings); }

void CFExport::ReadPageFormats(std::vector<PAGE_FORMAT>&& formats) {
  page_formats_ = std::move(formats);
  for (PAGE_FORMAT& format : page_formats_) {
    const std::int16_t header = CompletedDistance(format, kDefaultHeader, kFirstHeader);
    const std::int16_t footer = CompletedDistance(format, kDefaultFooter, kFirstFooter);
    // The result goes into the default story's slot even when it came from the first-page story.
    // With an empty default header and a first-page header at 400, the default slot gets 400; with
    // neither, 720.
    format.Header().SetDistance(kDefaultHeader, header);
    format.Header().SetDistance(kDefaultFooter, footer);
  }
  page_format_count_ = static_cast<std::uint32_t>(page_formats_.size());
}

// Fills the table with multiples of the width: 720 gives 720, 1440, 2160 and so on, until the
// table is full or kTabFree is reached. The 64-bit position keeps a very large width from wrapping
// round to a small stop. A width of 0, or one not below kTabFree, yields no stops and leaves
// default_tab_width_ at 0.
void CFExport::SetDefaultTabs(std::uint32_t width) {
  default_tab_width_ = width;
  unsigned made = 0;
  for (std::uint64_t position = width; width != 0 && made < kDefaultTabCount && position < kTabFree;
       position += width) {
    default_tabs_[made++] = {kTabLeft, static_cast<std::uint16_t>(position)};
  }
  // The remaining entries are overwritten too, so that a second call with a wider step leaves no
  // stops of the first behind.
  for (unsigned k = made; k < kDefaultTabCount; ++k) default_tabs_[k] = {kTabLeft, kTabFree};
  if (made == 0) default_tab_width_ = 0;
}

// Switches the default stops off when the first block has at least two paragraph formats and one
// of them has a free first tab that is not of kind kTabRightMargin. The block is read through a
// local cursor, so the stepping through the story is not disturbed.
void CFExport::InitDefaultTabs() {
  if (default_tab_width_ == 0) return;
  const Header header(header_.RecordBytes());
  CFHostBlock first;
  AttachHostBlock(first, header.FirstBlockOffset(), 0);
  const std::uint32_t formats = first.Count(kParaFormatTable);
  if (formats < 2) return;
  for (std::uint32_t i = 0; i < formats; ++i) {
    const HOST_PARA_FORMAT<const std::uint8_t> format = first.ParaFormat(i);
    if (format.TabPosition(0) == kTabFree && format.TabKind(0) != kTabRightMargin) {
      SetDefaultTabs(0);
      return;
    }
  }
}

void CFExport::AttachHostBlock(CFHostBlock& cursor, std::uint64_t offset, unsigned options) {
  // Checked before the subtraction below, which would wrap to a huge size for an offset past the
  // end. An offset equal to the size passes and leaves zero bytes.
  if (offset > host_size_) ThrowFilterError(FILTER_INTERNAL);
  cursor.Attach(host_ + offset, host_size_ - static_cast<std::size_t>(offset), options);
}

void CFExport::AttachStoryBlock(CFHostBlock& cursor, const std::uint8_t* at, unsigned options) {
  if (!at || at > story_end_) ThrowFilterError(FILTER_INTERNAL);
  cursor.Attach(at, static_cast<std::size_t>(story_end_ - at), options);
}

void CFExport::StartStory(const std::uint8_t* first_block, const std::uint8_t* end, std::uint32_t block_count) {
  if (block_count == 0) ThrowFilterError(FILTER_INTERNAL);
  story_next_ = first_block;
  story_end_ = end;
  blocks_left_ = block_count;
  // A block looked ahead to in the previous story would otherwise be taken by NextTextBlock as the
  // first block of this one.
  flags_ &= ~kLookAhead;
  next_block_.Clear();
  // No table of another story goes on in this one.
  carried_blocks_ = 0;
  open_table_ = open_table_receiver_ = nullptr;
}

// Makes the next block current and keeps one more attached ahead. On return blocks_left_ counts
// the blocks after block_, and kLookAhead is set exactly when that is not 0. With three blocks,
// the first call attaches 1 and 2, the second takes over 2 and attaches 3, the third takes over 3
// and clears the flag.
void CFExport::NextTextBlock(unsigned attach_options) {
  if (blocks_left_ == 0) ThrowFilterError(FILTER_INTERNAL);
  --blocks_left_;
  if (!(flags_ & kLookAhead)) {
    AttachStoryBlock(block_, story_next_, attach_options);
    story_next_ = block_.NextBlock();
    if (blocks_left_ > 0) {
      AttachStoryBlock(next_block_, story_next_, 0);
      story_next_ = next_block_.NextBlock();
      flags_ |= kLookAhead;
    }
    return;
  }
  // The block ahead was attached without options, so its strings are collected now, by attaching
  // it again at the same address before it becomes current.
  if ((attach_options & CFHostBlock::kCollectStrings) && !next_block_.StringsCollected() &&
      next_block_.StringCount() != 0)
    AttachStoryBlock(next_block_, next_block_.Block(), attach_options);
  block_ = next_block_;
  if (blocks_left_ > 0) {
    AttachStoryBlock(next_block_, story_next_, 0);
    story_next_ = next_block_.NextBlock();
  } else {
    next_block_.Clear();
    flags_ &= ~kLookAhead;
  }
}

// Tells whether the open field runs on into the next block. On success it also leaves the mark's
// id there in continued_field_id_, which WriteStory puts into field_id_ once that block is
// current; the first run then shows no change of field, and no second begin is written.
bool CFExport::FieldContinuesInNextBlock() {
  if (field_id_ == 0 || !block_.Attached() || blocks_left_ == 0) return false;
  if (!(flags_ & kLookAhead)) {
    AttachStoryBlock(next_block_, block_.NextBlock(), 0);
    story_next_ = next_block_.NextBlock();
    flags_ |= kLookAhead;
  }
  if (next_block_.Count(kRunTable) == 0) return false;
  // Each block numbers its marks anew: the field goes on when the next
  // block starts in a mark of its kind with the same value and data.
  const HOST_RUN<const std::uint8_t> first = next_block_.Run(0);
  const std::uint16_t id = first.MarkId();
  if (id == 0 || first.MarkKind() != field_kind_) return false;
  auto find = [](const CFHostBlock& block, std::uint16_t mark, std::uint8_t kind) {
    for (const MARK_ENTRY<const std::uint8_t> entry : block.Marks())
      if (entry.Id() == mark && entry.Kind() == kind) return entry;
    return MARK_ENTRY<const std::uint8_t>();
  };
  const MARK_ENTRY<const std::uint8_t> here = find(block_, static_cast<std::uint16_t>(field_id_), field_kind_);
  const MARK_ENTRY<const std::uint8_t> there = find(next_block_, id, field_kind_);
  // The lengths are compared first, so memcmp stays within both entries. If neither block has an
  // entry for its mark, equal ids decide; if just one has, the field ends.
  const bool same = here && there ? here.Value() == there.Value() && here.DataLength() == there.DataLength() &&
                                        std::memcmp(here.Data(), there.Data(), here.DataLength()) == 0
                                  : !here && !there && id == field_id_;
  if (same) continued_field_id_ = id;
  return same;
}

void CFExport::AssignObjectNameId(std::uint32_t& id, std::u16string_view name) {
  // Pool and counter belong to the root export, so names stay unique across nested exports as
  // well.
  CFExport& root = Root();
  CFStringPool& pool = root.object_names_;
  if (!name.empty() && !IsIgnoredObjectName(name) && !IsIdObjectName(name)) {
    const std::uint32_t before = pool.Count();
    const std::uint32_t added = pool.Add(name);
    // An unchanged count means that the pool already held the name, so another object has it and a
    // new one must be made.
    if (pool.Count() != before) {
      id = added;
      return;
    }
  }
  // A name of its own that is taken, or none: "_qm_id_" + the counter + "_"
  // in front of it, until the pool does not hold the name yet.
  std::u16string unique;
  for (;;) {
    // Starts again from the given name each time, so that prefixes do not pile up. If "Picture" is
    // taken and the counter stands at 4, "_qm_id_5_Picture" is tried, then "_qm_id_6_Picture".
    unique.assign(name);
    MakeIdObjectName(unique, ++root.object_name_counter_);
    const std::uint32_t before = pool.Count();
    const std::uint32_t added = pool.Add(unique);
    if (pool.Count() != before) {
      id = added;
      return;
    }
  }
}
