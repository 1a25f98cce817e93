/*
 * Parses page-format records into PAGE_FORMAT values whose spans point into the input bytes.
 * ParsePageFormatRecords checks each record's size and gives ReadRecord a reader limited to that
 * record. ReadRecord lays the stored header over the constructor's defaults, then takes the
 * optional parts in their stored order, guided by the content flags.
 */
#include "foundation/hostblock/page_format.h"

#include <algorithm>
#include <cstring>

#include "foundation/hostblock/host_block.h"

namespace {

constexpr std::uint32_t kSizeWords = 8;  // the record's size and header size

}  // namespace

PAGE_FORMAT::PAGE_FORMAT() {
  PAGE_FORMAT_HEADER<std::uint8_t> h = Header();
  h.SetSize(PAGE_FORMAT_HEADER<std::uint8_t>::kSize);
  h.SetHeaderSize(PAGE_FORMAT_HEADER<std::uint8_t>::kSize);
  for (unsigned s = 0; s < kPageStoryCount; ++s) h.SetDistance(static_cast<PageStory>(s), -1);
  h.SetLeftMargin(-1);
  h.SetTopMargin(-1);
  h.SetRightMargin(-1);
  h.SetBottomMargin(-1);
}

namespace {

void ReadRecord(CFByteReader& rec, std::uint32_t header_size, PAGE_FORMAT& f) {
  using Header = PAGE_FORMAT_HEADER<const std::uint8_t>;
  rec.Seek(header_size);
  // A shorter header overwrites only the fields it holds: with 30 bytes, the margins from offset
  // 30 on stay -1.
  std::memcpy(f.header.RecordBytes(), rec.Data(), std::min<std::uint32_t>(Header::kSize, header_size));
  PAGE_FORMAT_HEADER<std::uint8_t> header = f.Header();
  const std::uint16_t flags = header.ContentFlags();
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    if (!(flags & kPageStoryPresent[s])) continue;
    const std::uint8_t* start = rec.Here();
    CFHostBlock story;
    story.Attach(rec);
    f.stories[s] = {start, story.BlockSize()};
  }
  // A second loop, because all the stories come before the first object list.
  for (unsigned s = 0; s < kPageStoryCount; ++s) {
    if (!(flags & kPageObjectsPresent[s])) continue;
    f.objects[s].count = rec.U16();
    const std::uint8_t* start = rec.Here();
    const std::uint64_t bytes = WalkRecords<HOST_LIST_OBJECT>(rec, f.objects[s].count);
    f.objects[s].records = {start, static_cast<std::size_t>(bytes)};
  }
  PAGE_COLUMN_BLOCK<std::uint8_t> columns(f.columns.RecordBytes());
  // A record may end before its column block; it then counts as one equal-width column without
  // borders.
  if (rec.Remaining() < PAGE_COLUMN_BLOCK<std::uint8_t>::kSize) {
    columns.SetCount(1);
    header.SetSectionFlags(header.SectionFlags() | kPageEqualColumns);
    header.SetContentFlags(flags & ~kPageBorders);
    return;
  }
  std::memcpy(f.columns.RecordBytes(), rec.Take(PAGE_COLUMN_BLOCK<std::uint8_t>::kSize),
              PAGE_COLUMN_BLOCK<std::uint8_t>::kSize);
  const std::uint32_t count = columns.Count();
  if ((flags & kPageColumnWidths) && count > 0) f.column_widths = {rec.Take(4ull * count), 4ull * count};
  // Spacings lie between columns, so 3 columns have 12 bytes of widths but 8 of spacings.
  if ((flags & kPageColumnSpacings) && count > 1)
    f.column_spacings = {rec.Take(4ull * (count - 1)), 4ull * (count - 1)};
  if (flags & kPageBorders) {
    if (rec.Remaining() >= PAGE_BORDER_BLOCK<std::uint8_t>::kSize) {
      f.borders = {rec.Take(PAGE_BORDER_BLOCK<std::uint8_t>::kSize), PAGE_BORDER_BLOCK<std::uint8_t>::kSize};
    } else {
      // A truncated border block is dropped, not an error; clearing the flag keeps it in step with
      // the empty span.
      header.SetContentFlags(flags & ~kPageBorders);
    }
  }
}

}  // namespace

void ParsePageFormatRecords(CFByteReader& in, std::uint32_t count, std::vector<PAGE_FORMAT>* out) {
  std::vector<PAGE_FORMAT>& formats = *out;
  formats.clear();
  // Each record takes at least 8 bytes, so 80 remaining bytes reserve room for at most 10, however
  // large the count.
  formats.reserve(std::min<std::size_t>(count, in.Remaining() / kSizeWords));
  for (std::uint32_t i = 0; i < count; ++i) {
    in.Require(kSizeWords);
    const std::uint8_t* record = in.Here();
    const std::uint32_t size = le::U32(record, 0);
    // A record holds at least its own two size words.
    if (size < kSizeWords) ThrowFilterError(FILTER_INTERNAL);
    in.Require(size);
    CFByteReader rec(record, size);
    try {
      ReadRecord(rec, le::U32(record, 4), formats.emplace_back());
    } catch (const CFError&) {
      formats.pop_back();
      // The offset in the record's own reader counts from the record's start, where the outer
      // reader still stands.
      in.Skip(rec.Offset());
      throw;
    }
    // Moves by the stated size, passing over any bytes ReadRecord left unread.
    in.Skip(size);
  }
}
