/*
 * Gathers a block's parts in separate byte areas and joins them only when the block is written.
 * Additions grow an area and its record count, and those to a section also set its bit in flags_.
 * Size checks that counts and areas agree before it gives a length; Write emits text, header,
 * tables and flagged sections in that order and compares the result with that length.
 */
#include "foundation/hostblock/text_block_builder.h"

#include <algorithm>
#include <bit>

#include "foundation/hostblock/block_records.h"

namespace {

// A section is a single bit, so its index is the bit's position: 0x100 gives 8.
constexpr unsigned Index(HostSection section) { return static_cast<unsigned>(std::countr_zero(unsigned{section})); }

// The sections whose entries follow a table's records one for one, with
// the table and the entry size; 0 for the others.
struct Extension {
  HostTable table;
  std::uint32_t entry;
};
// Rows follow the bit order of the sections. Where the entry size is 0, the table beside it is a
// filler that is not consulted.
constexpr Extension kExtensions[kHostSectionCount] = {
    {kCharFormatTable, 80}, {kRunTable, 0},     {kParaFormatTable, 32}, {kRunTable, 18},
    {kParagraphTable, 18},  {kRunTable, 0},     {kRunTable, 0},         {kRunTable, 0},
    {kRunTable, 0},         {kObjectTable, 42}, {kCellFormatTable, 52}, {kRunTable, 0},
};

constexpr bool IsCounted(HostSection section) {
  return section == kSectionLevel2Tables || section == kSectionAnchoredObjects || section == kSectionBreaks ||
         section == kSectionStrings || section == kSectionLevel3Tables;
}

void CheckU16(std::uint64_t n) {
  if (n > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
}

}  // namespace

void CFTextBlockBuilder::SetText(std::u16string_view text) {
  // The last of SetText and SetText8 wins, and the other text is emptied.
  utf16_ = true;
  text_.assign(text);
  text8_.clear();
}

void CFTextBlockBuilder::SetText8(std::string_view text) {
  utf16_ = false;
  text8_.assign(text);
  text_.clear();
}

std::uint8_t* CFTextBlockBuilder::AddToTable(HostTable table, std::size_t bytes, std::uint32_t records) {
  std::vector<std::uint8_t>& area = tables_[table];
  area.resize(area.size() + bytes);
  counts_[table] += records;
  // Taken after the resize, which may have moved the area.
  return area.data() + area.size() - bytes;
}

std::uint8_t* CFTextBlockBuilder::AddToSection(HostSection section, std::size_t bytes, std::uint32_t records) {
  std::vector<std::uint8_t>& area = sections_[Index(section)];
  area.resize(area.size() + bytes);
  section_counts_[Index(section)] += records;
  flags_ |= section;
  return area.data() + area.size() - bytes;
}

// Adds both halves of a font together, because Size demands 80 extension bytes for each character
// format once section 0x1 is flagged.
void CFTextBlockBuilder::AddFont(const FONT_ENTRY& font) {
  std::uint8_t* format = AddToTable(kCharFormatTable, FONT_ENTRY::kExtensionOffset);
  std::copy_n(font.RecordBytes(), FONT_ENTRY::kExtensionOffset, format);
  std::uint8_t* extension =
      AddToSection(kSectionCharFormatExtensions, FONT_ENTRY::kSize - FONT_ENTRY::kExtensionOffset);
  std::copy_n(font.RecordBytes() + FONT_ENTRY::kExtensionOffset, FONT_ENTRY::kSize - FONT_ENTRY::kExtensionOffset,
              extension);
}

std::uint32_t CFTextBlockBuilder::AddString(std::u16string_view s) {
  std::uint8_t* p = AddToSection(kSectionStrings, 2 * s.size() + 2, 1);
  CFByteWriter(p, 2 * s.size() + 2).PutUtf16(s, true);
  // The count after the addition serves as the id, so ids start at 1. Equal strings are not
  // merged.
  return section_counts_[Index(kSectionStrings)];
}

std::uint64_t CFTextBlockBuilder::TableAreaSize() const {
  // The header's size value leaves out four of its bytes; Size adds them back.
  std::uint64_t size = HOST_TABLE_HEADER<const std::uint8_t>::kSize - 4;
  for (unsigned t = 0; t < kHostTableCount; ++t) {
    CheckU16(counts_[t]);
    size += tables_[t].size();
  }
  for (unsigned i = 0; i < kHostSectionCount; ++i) {
    const auto section = static_cast<HostSection>(1u << i);
    // A section flagged by EnableSection alone gets this far with no bytes. If it is an extension
    // section, it passes only while its table has no records.
    if (!(flags_ & section)) continue;
    const Extension& e = kExtensions[i];
    if (e.entry != 0 && sections_[i].size() != static_cast<std::uint64_t>(counts_[e.table]) * e.entry)
      ThrowFilterError(FILTER_INTERNAL);
    if (IsCounted(section)) {
      CheckU16(section_counts_[i]);
      size += 2;
    }
    size += sections_[i].size();
  }
  return size;
}

std::uint64_t CFTextBlockBuilder::Size() const {
  const std::uint64_t units = utf16_ ? text_.size() : text8_.size();
  CheckU16(units);
  // Three UTF-16 units take 4 + 4 x 2 + 4 = 16 bytes on top of the table area.
  const std::uint64_t size = 4 + (units + 1) * (utf16_ ? 2 : 1) + 4 + TableAreaSize();
  if (size > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  return size;
}

void CFTextBlockBuilder::Write(CFByteWriter& out) const {
  // Size throws on content that cannot form a block, so this comes before the first byte goes out.
  const std::uint64_t size = Size();
  const std::size_t start = out.Offset();
  const std::uint32_t units = static_cast<std::uint32_t>(utf16_ ? text_.size() : text8_.size());
  // The low 16 bits hold the length, which Size has checked to fit, and the bits above them the
  // encoding.
  out.PutU32(units | (utf16_ ? kHostTextUtf16 << 16 : 0));
  if (utf16_) {
    out.PutUtf16(text_, true);
  } else {
    out.PutBytes(text8_.data(), text8_.size());
    out.PutU8(0);
  }
  HOST_TABLE_HEADER header(out.Take(HOST_TABLE_HEADER<std::uint8_t>::kSize));
  header.SetSize(static_cast<std::uint32_t>(TableAreaSize()));
  for (unsigned t = 0; t < kHostTableCount; ++t) header.SetCount(t, static_cast<std::uint16_t>(counts_[t]));
  header.SetSectionFlags(flags_);
  for (const std::vector<std::uint8_t>& table : tables_) out.PutBytes(table.data(), table.size());
  for (unsigned i = 0; i < kHostSectionCount; ++i) {
    const auto section = static_cast<HostSection>(1u << i);
    if (!(flags_ & section)) continue;
    if (IsCounted(section)) out.PutU16(static_cast<std::uint16_t>(section_counts_[i]));
    out.PutBytes(sections_[i].data(), sections_[i].size());
  }
  if (out.Offset() - start != size) ThrowFilterError(FILTER_INTERNAL);
}

std::vector<std::uint8_t> CFTextBlockBuilder::Build() const {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(Size()));
  CFByteWriter out(bytes.data(), bytes.size());
  Write(out);
  out.Finish();
  return bytes;
}
