// The result of the import: the host document block, sized exactly and
// written in one pass through a checked cursor, and the values that go back
// to the host through FILTER_PARAMS.
#include <algorithm>
#include <cstring>

#include "foundation/entry/error.h"
#include "foundation/entry/host_params.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/empty_text_block.h"
#include "foundation/hostblock/page_format.h"
#include "import/reader/import_filter.h"
#include "platform/global_memory.h"

namespace {

// The template argument only picks the byte type of the view; kSize is the fixed size of the
// record, so sizing and writing share one figure.
constexpr std::uint32_t kHeaderBytes = HOST_BLOCK_HEADER<std::uint8_t>::kSize;
// The header, the u32 after the text blocks, the size word of the document
// information and the section count.
constexpr std::uint64_t kFramingBytes = kHeaderBytes + 4 + 4 + 2;
constexpr std::uint32_t kSectionDataBytes = PAGE_FORMAT_HEADER<std::uint8_t>::kSize;
constexpr std::uint32_t kColumnBlockBytes = PAGE_COLUMN_BLOCK<std::uint8_t>::kSize;
constexpr std::uint32_t kBorderBlockBytes = PAGE_BORDER_BLOCK<std::uint8_t>::kSize;
// Gates the column block and also the page borders. SizeHeaderFooterStories and WriteSectionData
// both test it, and the two tests have to stay the same or the sizes stop matching the bytes.
constexpr int kFirstVersionWithColumns = 1500;

// The written slots of a section's stories in the order of the record, with
// their content flags: default header, first-page header, default footer,
// first-page footer. Even-page headers and footers are not written.
constexpr int kWrittenSlots[kPageStoryCount] = {SLOT_DEFAULT_HEADER, SLOT_FIRST_HEADER, SLOT_DEFAULT_FOOTER,
                                                SLOT_FIRST_FOOTER};

// A count of the host's 16-bit count fields; more does not fit the block.
std::uint16_t CheckedCount(std::size_t count) {
  // Throws instead of truncating: 65536 blocks would otherwise be stored as 0 while their bytes
  // still follow the header.
  if (count > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  return static_cast<std::uint16_t>(count);
}

// For values where a clipped result will do: -5 becomes 0 and 70000 becomes 65535, where a bare
// cast would wrap.
std::uint16_t SaturatedU16(int value) { return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// A copy of the built-in empty text block as a text block of a story.
PARAGRAPH_RECORD EmptyParagraphRecord() {
  PARAGRAPH_RECORD record;
  std::memcpy(record.block.Resize(static_cast<std::uint32_t>(kEmptyTextBlock.size())), kEmptyTextBlock.data(),
              kEmptyTextBlock.size());
  return record;
}

}  // namespace

// Clears the whole record first, so each field not set below is 0. Read as twips, 1440 to the
// inch, the defaults are an 8.5 by 11 inch page with 1.25 inch side margins and 1 inch at top and
// bottom.
void InitDocInfo(HOST_DOC_INFO<std::uint8_t> header) {
  std::memset(header.RecordBytes(), 0, HOST_DOC_INFO<std::uint8_t>::kSize);
  header.SetHeaderSize(HOST_DOC_INFO<std::uint8_t>::kSize);
  header.SetPageWidth(12240);
  header.SetPageHeight(15840);
  header.SetLeftMargin(1800);
  header.SetTopMargin(1440);
  header.SetRightMargin(1800);
  header.SetBottomMargin(1440);
  header.SetBackground(kNoPageBackground);
}

void CFImport::SetDefaultTabStops(int distance) {
  // A negative width makes no default stops at all, as 0 does: paragraphs
  // get none after their own either.
  default_tab_distance_ = std::max(distance, 0);
  std::uint8_t* tabs = default_tabs_.RecordBytes();
  for (unsigned k = 1; k <= kTabStopCount; ++k) {
    const std::int64_t position = static_cast<std::int64_t>(k) * distance;
    // A negative width gives no stops: its positions would not fit the
    // 16-bit field below the free mark.
    const bool used = position > 0 && position < kTabFree;
    le::PutU8(tabs, 3 * (k - 1), kTabLeft);
    le::PutU16(tabs, 3 * (k - 1) + 1, used ? static_cast<std::uint16_t>(position) : kTabFree);
  }
}

// ---- The block -------------------------------------------------------------------

void CFImport::BuildResultBlock() {
  store_->ReleaseMemory();  // every story has been handed over
  const std::uint64_t main_bytes = CommitStoryObjects(main_story_, 0, main_story_.size());
  const std::uint64_t info_bytes = doc_info_.total_size;
  const std::uint64_t section_bytes = SizeHeaderFooterStories();
  ClearDrawingLists();
  ole_objects_.clear();

  const std::uint64_t size = main_bytes + info_bytes + section_bytes + kFramingBytes;
  if (size > SIZE_MAX) throw std::bad_alloc();
  result_.Alloc(static_cast<std::size_t>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
  CFByteWriter out(static_cast<std::uint8_t*>(result_.Lock()), static_cast<std::size_t>(size));

  HOST_BLOCK_HEADER header(out.Take(kHeaderBytes));
  header.SetVersion(static_cast<std::uint16_t>(host_version_));
  header.SetTextBlockCount(CheckedCount(main_story_.size()));
  header.SetFirstBlockOffset(kHeaderBytes);
  header.SetObjectCount(0);
  header.SetObjectListOffset(0);
  // Each text block goes as soon as it is in the result, so that the story
  // is not held twice.
  for (PARAGRAPH_RECORD& record : main_story_) {
    out.PutBytes(record.block.Data(), record.block.Size());
    record.block.Release();
  }
  out.PutU32(0);
  WriteDocInfo(doc_info_, out);
  if (section_bytes != 0) {
    out.PutU16(CheckedCount(sections_.size()));
    for (const SECTION_RECORD& section : sections_) WriteSectionData(section, out);
  } else {
    out.PutU16(0);
  }
  out.Finish();
  result_.Unlock();
}

std::uint32_t CFImport::SizeHeaderFooterStories() {
  std::uint64_t total = 0;
  for (SECTION_RECORD& section : sections_) {
    PAGE_FORMAT_HEADER data(section.data.RecordBytes());
    data.SetSize(kSectionDataBytes);
    data.SetHeaderSize(kSectionDataBytes);
    std::uint64_t size = kSectionDataBytes;
    std::uint16_t content = data.ContentFlags();

    for (unsigned story = 0; story < kPageStoryCount; ++story) {
      std::vector<PARAGRAPH_RECORD>& blocks = section.stories[kWrittenSlots[story]];
      if ((content & kPageStoryPresent[story]) != 0 && !blocks.empty())
        size += CommitStoryObjects(blocks, 0, blocks.size(),
                                   kWrittenSlots[story] == SLOT_DEFAULT_HEADER || kWrittenSlots[story] == SLOT_FIRST_HEADER
                                       ? StoryPlace::kHeader
                                       : StoryPlace::kFooter);
    }

    // With a title page the first page shows an empty header or footer in
    // place of the default one.
    if ((section.flags & kSectionTitlePage) != 0) {
      const std::uint16_t named = section.slots_named;
      if ((named & kSlotNamedDefaultHeader) != 0 && (named & kSlotNamedFirstHeader) == 0) {
        section.stories[SLOT_FIRST_HEADER].assign(1, EmptyParagraphRecord());
        content |= kPageStoryPresent[kFirstHeader];
        section.slots_named |= kSlotNamedFirstHeader;
        size += kEmptyTextBlock.size();
      }
      if ((named & kSlotNamedDefaultFooter) != 0 && (named & kSlotNamedFirstFooter) == 0) {
        section.stories[SLOT_FIRST_FOOTER].assign(1, EmptyParagraphRecord());
        content |= kPageStoryPresent[kFirstFooter];
        section.slots_named |= kSlotNamedFirstFooter;
        size += kEmptyTextBlock.size();
      }
    }

    if (host_version_ >= kFirstVersionWithColumns) {
      size += kColumnBlockBytes;
      section.columns = HostBytes<kColumnBlockBytes>();
      PAGE_COLUMN_BLOCK columns(section.columns.RecordBytes());
      std::uint32_t section_flags = data.SectionFlags();
      if (section.column_count > 1) {
        columns.SetCount(static_cast<std::uint16_t>(std::min(section.column_count, kMaxColumns)));
        if ((section.flags & kSectionSeparator) != 0) columns.SetSeparator(kColumnSeparatorLine);
        if ((section.flags & kSectionEqualColumns) != 0) {
          columns.SetSpacing(section.column_spacings[0]);
          section_flags |= kPageEqualColumns;
        } else {
          size += static_cast<std::uint64_t>(columns.Count()) * 8 - 4;
          content |= kPageColumnWidths | kPageColumnSpacings;
        }
      } else {
        columns.SetCount(1);
        section_flags |= kPageEqualColumns;
      }
      data.SetSectionFlags(section_flags);

      if ((feature_mask_ & kFeaturePageBorders) != 0) {
        content |= kPageBorders;
        size += kBorderBlockBytes;
        section.border_block = HostBytes<kBorderBlockBytes>();
        PAGE_BORDER_BLOCK borders(section.border_block.RecordBytes());
        borders.SetBlockSize(kBorderBlockBytes);
        // The block's sides run left, top, right, bottom.
        static constexpr int kSides[4] = {BORDER_SIDE_LEFT, BORDER_SIDE_TOP, BORDER_SIDE_RIGHT, BORDER_SIDE_BOTTOM};
        for (unsigned side = 0; side < 4; ++side) {
          const BORDER_LINE& line = section.page_borders.sides[kSides[side]];
          borders.SetWidth(side, SaturatedU16(BorderSizeToTwips(line, true)));
          borders.SetSpacing(side, SaturatedU16(line.space));
          borders.SetColour(side, line.color > 0xFFFFFF ? kAutoLineColour : line.color);
        }
        std::uint32_t flags = 0;
        if (section.border_display == BORDER_DISPLAY_FIRST_PAGE) flags |= kPageBorderFirstPage;
        if (section.border_display == BORDER_DISPLAY_NOT_FIRST) flags |= kPageBorderNotFirstPage;
        if (section.border_offset_from == BORDER_OFFSET_TEXT) flags |= kPageBorderFromText;
        if ((StateFlags() & kStateNoFooterBorder) == 0) flags |= kPageBorderAroundFooter;
        if ((StateFlags() & kStateNoHeaderBorder) == 0) flags |= kPageBorderAroundHeader;
        borders.SetFlags(flags);
      }
    }

    data.SetContentFlags(content);
    data.SetSize(CheckedSize32(size));
    total += size;
  }
  return CheckedSize32(total);
}

void CFImport::WriteSectionData(const SECTION_RECORD& section, CFByteWriter& out) const {
  const std::size_t start = out.Offset();
  const PAGE_FORMAT_HEADER<const std::uint8_t> data(section.data.RecordBytes());
  const std::uint16_t content = data.ContentFlags();
  out.PutBytes(section.data.RecordBytes(), kSectionDataBytes);
  for (unsigned story = 0; story < kPageStoryCount; ++story) {
    if ((content & kPageStoryPresent[story]) == 0) continue;
    for (const PARAGRAPH_RECORD& record : section.stories[kWrittenSlots[story]])
      out.PutBytes(record.block.Data(), record.block.Size());
  }
  if (host_version_ >= kFirstVersionWithColumns) {
    out.PutBytes(section.columns.RecordBytes(), kColumnBlockBytes);
    const unsigned count = PAGE_COLUMN_BLOCK<const std::uint8_t>(section.columns.RecordBytes()).Count();
    if ((content & kPageColumnWidths) != 0) {
      for (unsigned c = 0; c < count; ++c) out.PutU32(static_cast<std::uint32_t>(section.column_widths[c]));
    }
    if ((content & kPageColumnSpacings) != 0) {
      // Gaps lie between columns, so the last column has none. Comparing c + 1 with the count also
      // avoids the unsigned wrap that count - 1 would have at 0.
      for (unsigned c = 0; c + 1 < count; ++c) out.PutU32(static_cast<std::uint32_t>(section.column_spacings[c]));
    }
    if ((content & kPageBorders) != 0) out.PutBytes(section.border_block.RecordBytes(), kBorderBlockBytes);
  }
  // Compares the bytes just written with the size stored by SizeHeaderFooterStories, so a mismatch
  // between the two methods ends the import.
  if (out.Offset() - start != data.Size()) ThrowFilterError(FILTER_INTERNAL);
}

// Passes on the block that BuildResultBlock allocated and filled, so that method has to run first.
void CFImport::HandOverResult() { ImportResultSlot(result_slot_).SetResult(result_.HandOver()); }

// ---- Write-back ----------------------------------------------------------------

void CFImport::WriteBackFilterParams() {
  if (!params_) return;
  FilterParams params(params_);
  const HOST_DOC_INFO<const std::uint8_t> info = doc_info_.Header();
  params.SetPageWidth(info.PageWidth());
  params.SetPageHeight(info.PageHeight());
  params.SetLeftMargin(info.LeftMargin());
  params.SetTopMargin(info.TopMargin());
  params.SetRightMargin(info.RightMargin());
  params.SetBottomMargin(info.BottomMargin());
  params.SetBackground(info.Background());
  params.SetCleared();
  // Page size, margins and background go back whenever there are parameters; the title is touched
  // only if the host asked for it.
  if ((host_options_ & FilterParams::kOptionTitle) == 0) return;
  if (HGLOBAL old = params.Title()) {
    // The handle comes from the host, so it is freed only if the system still recognises it. The
    // field is cleared either way, and stays null if no new title is produced.
    if (platform::GlobalFlags(old) != GMEM_INVALID_HANDLE) platform::GlobalFree(old);
    params.SetTitle(nullptr);
  }
  HGLOBAL title = nullptr;
  if (DocInfoTitleToGlobal(doc_info_, &title)) params.SetTitle(title);
}
