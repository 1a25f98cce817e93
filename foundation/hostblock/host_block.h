// CFHostBlock: the cursor over one text block of a host document block.
//
// Attaching reads the framing only: the text, the eight record tables and
// the optional sections are located (and checked against the bytes that
// are there), not copied. Only 8-bit text is converted, into the cursor's
// own buffer. All views point into the block, which the cursor does not
// own; a cursor is valid while the block lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/hostblock/record_list.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/util/byte_cursor.h"

class CFHostBlock {
 public:
  // Attach options.
  static constexpr unsigned kCollectStrings = 1;       // collect the block strings (section 0x100)
  static constexpr unsigned kPlaceAbsentSections = 2;  // an absent section points where it would stand

  CFHostBlock() { Clear(); }
  CFHostBlock(const CFHostBlock& other) { Copy(other); }
  CFHostBlock& operator=(const CFHostBlock& other) {
    Copy(other);
    return *this;
  }
  ~CFHostBlock() = default;

  // Every field of the framing becomes 0; the widened text is kept until the
  // next attach.
  void Clear();

  // Attaches to the text block at `block`, which has `available` bytes up to
  // the end of the memory that holds it; a null `block` attaches to the next
  // block, the one after the block attached last, within the same memory.
  // CFError 1 for an empty run, character-format, paragraph or
  // paragraph-format table; 9 for framing that does not fit the bytes (the
  // block's own size word bounds its tables and sections) and for 8-bit text
  // whose widened length does not match its paragraphs. After a failure the
  // cursor is clear and FailedAt() gives the offset in the block where
  // reading stopped.
  void Attach(const std::uint8_t* block, std::size_t available, unsigned options = 0);

  // Attaches at the reader's position and moves the reader past the block;
  // after a failure the reader stands where reading stopped.
  void Attach(CFByteReader& in, unsigned options = 0);

  // Copies every field; the widened text is shared, the strings copied.
  void Copy(const CFHostBlock& other);

  bool Attached() const { return f_.block != nullptr; }
  std::size_t FailedAt() const { return f_.failed_at; }

  // Framing.
  const std::uint8_t* Block() const { return f_.block; }
  std::uint32_t BlockSize() const { return f_.block_size; }
  const std::uint8_t* NextBlock() const { return f_.next; }
  std::uint32_t TextLength() const { return f_.text_length; }  // L of the text word
  std::uint32_t CharSize() const { return f_.char_size; }      // 2 for UTF-16 text, 1 for 8-bit
  std::uint32_t CodePage() const { return f_.code_page; }      // of 8-bit text, as used
  std::uint32_t TableAreaSize() const { return f_.table_area_size; }
  HOST_TABLE_HEADER<const std::uint8_t> TableHeader() const { return HOST_TABLE_HEADER(f_.table_header); }
  std::uint32_t Count(HostTable table) const { return f_.counts[table]; }
  std::uint16_t SectionFlags() const { return f_.section_flags; }
  bool HasSection(HostSection section) const { return (f_.section_flags & section) != 0; }

  // The text as UTF-16 (widened for 8-bit blocks), the terminator excluded.
  std::u16string_view Text() const { return std::u16string_view(f_.text, f_.text_units); }
  // The block's own 8-bit text (L bytes), empty for UTF-16 blocks.
  std::string_view Text8() const;

  // The record tables. Indexes are 0-based; an index outside its table gives
  // CFError 9.
  HOST_RUN<const std::uint8_t> Run(std::uint32_t index) const;
  HOST_CHAR_FORMAT<const std::uint8_t> CharFormat(std::uint32_t index) const;
  HOST_PARAGRAPH<const std::uint8_t> Paragraph(std::uint32_t index) const;
  HOST_PARA_FORMAT<const std::uint8_t> ParaFormat(std::uint32_t index) const;
  HostRecordList<HOST_INLINE_OBJECT> Objects() const;
  HostRecordList<HOST_TABLE> Tables() const;
  std::span<const std::uint8_t> CellFormatPrefixes() const;
  HostRecordList<MARK_ENTRY> Marks() const;

  // The optional sections. An extension of an absent section is null.
  const std::uint8_t* Section(HostSection section) const;
  HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t> CharFormatExtension(std::uint32_t index) const;
  HOST_BLOCK_INFO<const std::uint8_t> BlockInfo() const;
  HOST_LIST_DESCRIPTOR<const std::uint8_t> ListDescriptor(std::uint32_t index) const;
  HOST_RUN_EXTENSION<const std::uint8_t> RunExtension(std::uint32_t index) const;
  HOST_PARAGRAPH_EXTENSION<const std::uint8_t> ParagraphExtension(std::uint32_t index) const;
  HostRecordList<HOST_TABLE> Level2Tables() const;
  HostRecordList<HOST_ANCHORED_OBJECT> AnchoredObjects() const;
  std::uint32_t SectionBreakCount() const { return f_.section_break_count; }
  HOST_SECTION_BREAK<const std::uint8_t> SectionBreak(std::uint32_t index) const;
  std::uint32_t StringCount() const { return f_.string_count; }
  std::span<const std::uint8_t> StringList() const;  // the strings' bytes, after the count
  HOST_OBJECT_EXTENSION<const std::uint8_t> ObjectExtension(std::uint32_t index) const;
  HostRecordList<HOST_TABLE> Level3Tables() const;

  // Whole records built from a table and its extension.
  FONT_ENTRY Font(std::uint32_t index) const;
  HOST_CELL_FORMAT CellFormat(std::uint32_t index) const;

  // The block strings, collected with kCollectStrings; ids are 1-based.
  bool StringsCollected() const { return f_.strings_collected; }
  const std::vector<std::u16string>& Strings() const { return strings_; }

 private:
  enum Area : unsigned {
    kObjectArea,
    kMarkArea,
    kTableArea,
    kLevel2Area,
    kAnchoredArea,
    kStringArea,
    kLevel3Area,
    kAreaCount
  };

  void Walk(CFByteReader& in, unsigned options);
  void WidenText(const std::uint8_t* text);
  const std::uint8_t* Entry(const std::uint8_t* base, std::uint32_t count, std::uint32_t size,
                            std::uint32_t index) const;
  const std::uint8_t* SectionEntry(HostSection section, std::uint32_t count, std::uint32_t size,
                                   std::uint32_t index) const;

  // The framing; Clear resets all of it.
  struct Framing {
    const std::uint8_t* next = nullptr;  // the block after this one
    std::size_t next_available = 0;      // bytes from there to the end of the memory
    std::uint32_t text_length = 0;
    std::uint32_t table_area_size = 0;
    std::uint32_t counts[kHostTableCount] = {};
    std::uint16_t section_flags = 0;
    std::uint32_t code_page = 0;
    std::uint32_t level2_count = 0;
    std::uint32_t anchored_count = 0;
    std::uint32_t section_break_count = 0;
    std::uint32_t string_count = 0;
    std::uint32_t level3_count = 0;
    std::uint32_t char_size = 0;
    std::uint32_t block_size = 0;
    std::uint32_t area_bytes[kAreaCount] = {};
    const std::uint8_t* block = nullptr;
    const char16_t* text = nullptr;
    std::uint32_t text_units = 0;
    const std::uint8_t* table_header = nullptr;
    const std::uint8_t* tables[kHostTableCount] = {};
    const std::uint8_t* sections[kHostSectionCount] = {};
    const std::uint8_t* text8 = nullptr;
    std::size_t failed_at = 0;
    bool strings_collected = false;
  };
  Framing f_;

  CFByteBuffer widened_;  // the UTF-16 copy of 8-bit or unaligned text
  std::vector<std::u16string> strings_;
};
