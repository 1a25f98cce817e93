// CFTextBlockBuilder: collects the content of one host text block (its
// text, the eight record tables and the optional sections) and writes the
// block, sized exactly, through a checked cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/char_format.h"
#include "foundation/util/byte_cursor.h"

class CFTextBlockBuilder {
 public:
  // The text without its terminator: UTF-16, or 8-bit bytes.
  void SetText(std::u16string_view text);
  void SetText8(std::string_view text);

  // Appends `bytes` zeroed bytes holding `records` records to a record
  // table and returns them; they stay valid until the next addition to the
  // same table.
  std::uint8_t* AddToTable(HostTable table, std::size_t bytes, std::uint32_t records = 1);
  template <template <class> class Record>
  Record<std::uint8_t> Add(HostTable table) {
    return Record<std::uint8_t>(AddToTable(table, Record<std::uint8_t>::kSize));
  }

  // Appends to an optional section and sets its flag. For the sections that
  // start with a u16 count, `records` adds to that count.
  std::uint8_t* AddToSection(HostSection section, std::size_t bytes, std::uint32_t records = 0);
  template <template <class> class Record>
  Record<std::uint8_t> AddEntry(HostSection section, std::uint32_t records = 0) {
    return Record<std::uint8_t>(AddToSection(section, Record<std::uint8_t>::kSize, records));
  }
  // Sets a section's flag without adding bytes.
  void EnableSection(HostSection section) { flags_ |= section; }

  // A character format with its extension (section 0x1).
  void AddFont(const FONT_ENTRY& font);
  // A string of the block's string list (section 0x100); returns its id.
  std::uint32_t AddString(std::u16string_view s);

  // The block's exact size. CFError 9 when the content cannot form a block:
  // a text or count beyond 16 bits, or an extension section whose bytes do
  // not match the count of its table.
  std::uint64_t Size() const;
  void Write(CFByteWriter& out) const;
  std::vector<std::uint8_t> Build() const;

 private:
  std::uint64_t TableAreaSize() const;

  bool utf16_ = true;
  std::u16string text_;
  std::string text8_;
  std::vector<std::uint8_t> tables_[kHostTableCount];
  std::uint32_t counts_[kHostTableCount] = {};
  std::vector<std::uint8_t> sections_[kHostSectionCount];
  std::uint32_t section_counts_[kHostSectionCount] = {};
  std::uint16_t flags_ = 0;
};
