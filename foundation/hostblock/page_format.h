// Page-format records: one per page format of the document, after the
// document information. A record is a 50-byte header, the header and footer
// stories as text blocks, their object lists, the column block with the
// column widths and spacings, and the page-border block.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/hostblock/host_record.h"
#include "foundation/util/byte_cursor.h"

// The four stories of a page format, in the order of the record.
enum PageStory : unsigned { kDefaultHeader = 0, kFirstHeader, kDefaultFooter, kFirstFooter, kPageStoryCount };

// Content flags.
constexpr std::uint16_t kPageStoryPresent[kPageStoryCount] = {0x1, 0x2, 0x4, 0x8};
constexpr std::uint16_t kPageObjectsPresent[kPageStoryCount] = {0x100, 0x200, 0x400, 0x800};
constexpr std::uint16_t kPageColumnWidths = 0x1000;
constexpr std::uint16_t kPageColumnSpacings = 0x2000;
constexpr std::uint16_t kPageBorders = 0x4000;

// Section flags.
constexpr std::uint32_t kPageEqualColumns = 0x20;
constexpr std::uint32_t kPageContinuous = 0x100;
constexpr std::uint32_t kPageNewPage = 0x200;
constexpr std::uint32_t kPageRepeatsPrevious[kPageStoryCount] = {0x10000, 0x20000, 0x40000, 0x80000};
constexpr std::uint32_t kPageLandscape = 0x40000000;
constexpr std::uint32_t kPagePortrait = 0x80000000;

template <class Byte>
class PAGE_FORMAT_HEADER : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(PAGE_FORMAT_HEADER, 50)
  QM_HOST_FIELD(std::uint32_t, Size, 0)        // of the whole record
  QM_HOST_FIELD(std::uint32_t, HeaderSize, 4)  // 50; the stories start there
  QM_HOST_FIELD(std::uint16_t, ContentFlags, 8)
  // Distance of each story's header or footer; negative = not set.
  std::int16_t Distance(PageStory story) const { return le::I16(this->RecordBytes(), 14 + 2 * story); }
  void SetDistance(PageStory story, std::int16_t v) { le::PutI16(this->RecordBytes(), 14 + 2 * story, v); }
  QM_HOST_FIELD(std::uint32_t, PageWidth, 22)
  QM_HOST_FIELD(std::uint32_t, PageHeight, 26)
  QM_HOST_FIELD(std::int16_t, LeftMargin, 30)
  QM_HOST_FIELD(std::int16_t, TopMargin, 32)
  QM_HOST_FIELD(std::int16_t, RightMargin, 34)
  QM_HOST_FIELD(std::int16_t, BottomMargin, 36)
  QM_HOST_FIELD(std::uint32_t, SectionFlags, 38)
  // 0 = the story's own text, else the page format whose text it uses.
  std::uint16_t Link(PageStory story) const { return le::U16(this->RecordBytes(), 42 + 2 * story); }
  void SetLink(PageStory story, std::uint16_t v) { le::PutU16(this->RecordBytes(), 42 + 2 * story, v); }
};

// The 28-byte column block.
constexpr std::uint16_t kColumnSeparatorLine = 15;

template <class Byte>
class PAGE_COLUMN_BLOCK : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(PAGE_COLUMN_BLOCK, 28)
  QM_HOST_FIELD(std::uint16_t, Count, 0)
  QM_HOST_FIELD(std::uint16_t, Separator, 2)  // 15 a line between columns, 0 none
  QM_HOST_FIELD(std::int32_t, Spacing, 8)     // between equal-width columns
};

// Border flags of the page-border block.
constexpr std::uint32_t kPageBorderFromText = 0x1;
constexpr std::uint32_t kPageBorderAroundHeader = 0x2;
constexpr std::uint32_t kPageBorderAroundFooter = 0x4;
constexpr std::uint32_t kPageBorderFirstPage = 0x8;
constexpr std::uint32_t kPageBorderNotFirstPage = 0x10;

// The 44-byte page-border block; sides left, top, right, bottom.
template <class Byte>
class PAGE_BORDER_BLOCK : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(PAGE_BORDER_BLOCK, 44)
  QM_HOST_FIELD(std::uint16_t, BlockSize, 0)
  std::uint16_t Width(unsigned side) const { return le::U16(this->RecordBytes(), 2 + 2 * side); }
  void SetWidth(unsigned side, std::uint16_t v) { le::PutU16(this->RecordBytes(), 2 + 2 * side, v); }
  std::uint16_t Spacing(unsigned side) const { return le::U16(this->RecordBytes(), 10 + 2 * side); }
  void SetSpacing(unsigned side, std::uint16_t v) { le::PutU16(this->RecordBytes(), 10 + 2 * side, v); }
  std::uint32_t Colour(unsigned side) const { return le::U32(this->RecordBytes(), 18 + 4 * side); }
  void SetColour(unsigned side, std::uint32_t v) { le::PutU32(this->RecordBytes(), 18 + 4 * side, v); }
  QM_HOST_FIELD(std::uint32_t, Flags, 34)
};

// A page-format record as the export reads it. Spans point into the host
// document block.
struct PAGE_FORMAT {
  // The header bytes (at most the record's header size of them); missing
  // fields keep the defaults: both sizes 50, distances and margins -1.
  HostBytes<50> header;
  // The story text blocks, each exactly its bytes; empty when absent.
  std::span<const std::uint8_t> stories[kPageStoryCount];
  // The object lists of the same stories: record count and bytes.
  struct ObjectList {
    std::uint32_t count = 0;
    std::span<const std::uint8_t> records;
  } objects[kPageStoryCount];
  HostBytes<28> columns;
  std::span<const std::uint8_t> column_widths;    // u32 per column
  std::span<const std::uint8_t> column_spacings;  // u32 per column but the last
  std::span<const std::uint8_t> borders;          // the 44-byte block, empty when absent

  PAGE_FORMAT();  // the defaults of an empty record

  PAGE_FORMAT_HEADER<std::uint8_t> Header() { return PAGE_FORMAT_HEADER(header.RecordBytes()); }
  PAGE_FORMAT_HEADER<const std::uint8_t> Header() const { return PAGE_FORMAT_HEADER(header.RecordBytes()); }
  PAGE_COLUMN_BLOCK<const std::uint8_t> Columns() const { return PAGE_COLUMN_BLOCK(columns.RecordBytes()); }
  PAGE_BORDER_BLOCK<const std::uint8_t> Borders() const {
    return PAGE_BORDER_BLOCK(borders.empty() ? nullptr : borders.data());
  }
};

// Reads `count` page-format records at the reader's position into `out`
// and leaves the reader after them. CFError 9 for a record that does not
// fit the bytes or is shorter than its own contents; errors of the stories'
// text blocks pass through. After a failure `out` holds the records read
// before it and the reader stands where reading stopped.
void ParsePageFormatRecords(CFByteReader& in, std::uint32_t count, std::vector<PAGE_FORMAT>* out);
