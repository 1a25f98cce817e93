// The records that the structure pass builds ahead of the text: one
// SECTION_RECORD per section of the main document, with its page values,
// columns, page borders, header and footer references, its host section
// data and its header and footer stories; and one TABLE_SHAPE per table of
// a story, with its rows and the last paragraph of every cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/host_record.h"
#include "import/drawings/drawing_records.h"
#include "import/reader/formatting_records.h"

// SECTION_RECORD::type (w:type).
enum SectionType : int {
  SECTION_CONTINUOUS = 0,
  SECTION_EVEN_PAGE = 1,
  SECTION_NEXT_COLUMN = 2,
  SECTION_NEXT_PAGE = 3,  // the default
  SECTION_ODD_PAGE = 4,
};

// SECTION_RECORD::orientation.
enum PageOrientation : int { ORIENT_LANDSCAPE = 0, ORIENT_PORTRAIT = 1 };

// The header and footer slots of a section.
enum StorySlot : int {
  SLOT_EVEN_HEADER = 0,
  SLOT_DEFAULT_HEADER = 1,
  SLOT_EVEN_FOOTER = 2,
  SLOT_DEFAULT_FOOTER = 3,
  SLOT_FIRST_HEADER = 4,
  SLOT_FIRST_FOOTER = 5,
};
inline constexpr int kStorySlotCount = 6;

// SECTION_RECORD::flags.
inline constexpr std::uint32_t kSectionEqualColumns = 0x1;
inline constexpr std::uint32_t kSectionSeparator = 0x2;
inline constexpr std::uint32_t kSectionTitlePage = 0x4;
inline constexpr std::uint32_t kSectionPageNumberStart = 0x8;
inline constexpr std::uint32_t kSectionBreakHasText = 0x10;  // the paragraph that ends it carries text

// SECTION_RECORD::slots_named: the kind flag of each named slot.
inline constexpr std::uint16_t kSlotNamedDefaultHeader = 0x1;
inline constexpr std::uint16_t kSlotNamedFirstHeader = 0x2;
inline constexpr std::uint16_t kSlotNamedDefaultFooter = 0x4;
inline constexpr std::uint16_t kSlotNamedFirstFooter = 0x8;

// Page borders: w:display, w:offsetFrom, w:zOrder.
enum PageBorderDisplay : int { BORDER_DISPLAY_ALL_PAGES = 0, BORDER_DISPLAY_FIRST_PAGE = 1, BORDER_DISPLAY_NOT_FIRST = 2 };
enum PageBorderOffset : int { BORDER_OFFSET_PAGE = 0, BORDER_OFFSET_TEXT = 1 };
enum PageBorderZOrder : int { BORDER_Z_BACK = 0, BORDER_Z_FRONT = 1 };

// Page-number formats of w:pgNumType w:fmt, by their row in the value list
// bullet, decimal, lowerLetter, lowerRoman, none, numberInDash, upperLetter,
// upperRoman.
enum PageNumberFormat : int {
  PAGE_NUMBER_BULLET = 0,
  PAGE_NUMBER_DECIMAL = 1,  // the default
  PAGE_NUMBER_LOWER_LETTER = 2,
  PAGE_NUMBER_LOWER_ROMAN = 3,
  PAGE_NUMBER_NONE = 4,
  PAGE_NUMBER_IN_DASH = 5,
  PAGE_NUMBER_UPPER_LETTER = 6,
  PAGE_NUMBER_UPPER_ROMAN = 7,
};

inline constexpr int kMaxColumns = 45;
// The most sections a document may have: the host counts them in 16 bits.
inline constexpr std::size_t kMaxSections = 0xFFFF;

// A header or footer part name of a section. Each section takes the names of
// the one before it, and a name may be as long as a relationship's target:
// copies share one text.
class SHARED_PART_NAME {
 public:
  SHARED_PART_NAME& operator=(std::u16string name) {
    text_ = name.empty() ? nullptr : std::make_shared<const std::u16string>(std::move(name));
    return *this;
  }
  const std::u16string& Text() const {
    static const std::u16string kNone;
    return text_ ? *text_ : kNone;
  }
  operator const std::u16string&() const { return Text(); }
  bool empty() const { return text_ == nullptr; }
  void clear() { text_.reset(); }
  friend bool operator==(const SHARED_PART_NAME& name, std::u16string_view text) { return name.Text() == text; }

 private:
  std::shared_ptr<const std::u16string> text_;
};

// One section of the main document, in document order.
struct SECTION_RECORD {
  int type = SECTION_NEXT_PAGE;
  int page_height = 15840;
  int page_width = 12240;
  int margin_left = 1440;
  int margin_top = 1440;
  int margin_right = 1440;
  int margin_bottom = 1440;
  int orientation = ORIENT_PORTRAIT;
  int column_count = 1;
  int column_widths[kMaxColumns] = {};
  int column_spacings[kMaxColumns] = {720};
  int header_distance = 720;
  int footer_distance = 720;
  SHARED_PART_NAME story_parts[kStorySlotCount];  // header and footer part names by slot
  int page_number_format = PAGE_NUMBER_DECIMAL;
  int page_number_start = 1;
  int last_paragraph = 0;  // element sequence number of the section's last paragraph
  BORDER_SET page_borders;
  int border_display = BORDER_DISPLAY_ALL_PAGES;
  int border_offset_from = BORDER_OFFSET_TEXT;
  int border_z_order = BORDER_Z_FRONT;
  std::uint32_t flags = kSectionEqualColumns;
  int first_position = 0;  // of the section in the main story (content pass)
  int last_position = 0;
  std::uint16_t slots_named = 0;
  // The host section data: the 50-byte page-format header, the 28-byte
  // column block and the 44-byte page-border block (PAGE_FORMAT_HEADER,
  // PAGE_COLUMN_BLOCK, PAGE_BORDER_BLOCK of page_format.h).
  HostBytes<50> data;
  HostBytes<28> columns;
  HostBytes<44> border_block;
  std::vector<PARAGRAPH_RECORD> stories[kStorySlotCount];  // header and footer text blocks by slot
};

// A run of consecutive rows of a table with the same number of cells; rows
// are numbered from 1.
struct ROW_RUN {
  int first_row = 0;
  int last_row = 0;
  int cell_count = 0;
};

// The shape of one w:tbl of a story, from the structure pass.
struct TABLE_SHAPE {
  int sequence = 0;            // element sequence number of the w:tbl
  int enclosing_sequence = 0;  // of the enclosing table, 0 for a top-level table
  int row_count = 0;
  int current_row_cells = 0;
  std::vector<ROW_RUN> row_runs;
  std::size_t row_runs_passed = 0;  // of those, ended in the content pass
  std::vector<int> cell_last_paragraphs;  // per cell in document order
  // The w:tr elements that hold no cell, by sequence number in document
  // order: neither pass counts them as rows, and the content pass skips
  // them whole.
  int current_row_sequence = 0;
  std::vector<int> rows_without_cells;
  std::size_t rows_skipped = 0;  // of those, passed in the content pass
};
