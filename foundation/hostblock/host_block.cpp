/*
 * Turns a text block into pointers, counts and byte totals, then serves single records and lists
 * from them. Attach resets the cursor and runs Walk, which passes through the block once in
 * storage order: text, table header, record tables, optional sections. The UTF-16 view of the text
 * is set up last, because the code page of 8-bit text comes from one of the sections. The
 * accessors combine the stored pointers with the counts in f_, so they depend on a successful
 * attach. Each walk also stores where the following block begins, which an Attach with a null
 * block continues from.
 */
#include "foundation/hostblock/host_block.h"

#include <bit>
#include <cstring>

#include "platform/codepage.h"

namespace {

using Bytes = const std::uint8_t;

// Turns a section's flag bit into its position in f_.sections: flag 0x100 has eight zero bits
// below it and gives index 8. The argument must have exactly one bit set.
constexpr unsigned SectionIndex(HostSection section) {
  return static_cast<unsigned>(std::countr_zero(unsigned{section}));
}

// Bytes of an entry of each section sized by a record count.
constexpr std::uint32_t kCharFormatExtensionSize = HOST_CHAR_FORMAT_EXTENSION<Bytes>::kSize;
constexpr std::uint32_t kListDescriptorSize = HOST_LIST_DESCRIPTOR<Bytes>::kSize;
constexpr std::uint32_t kRunExtensionSize = HOST_RUN_EXTENSION<Bytes>::kSize;
constexpr std::uint32_t kParagraphExtensionSize = HOST_PARAGRAPH_EXTENSION<Bytes>::kSize;
constexpr std::uint32_t kObjectExtensionSize = HOST_OBJECT_EXTENSION<Bytes>::kSize;
// Section pointers of counted sections address this count, not the first record, so accessors must
// step over it.
constexpr std::uint32_t kSectionCountSize = 2;  // the u16 count of a counted section

// Takes `count` fixed-size records.
const std::uint8_t* TakeRecords(CFByteReader& in, std::uint32_t count, std::uint32_t size) {
  // The product is formed in 64 bits so that a large count cannot wrap to a small length and pass
  // the reader's check.
  return in.Take(static_cast<std::uint64_t>(count) * size);
}

}  // namespace

// The collected strings are not part of the framing and survive this call, which is why Attach
// empties strings_ separately.
void CFHostBlock::Clear() { f_ = Framing(); }

void CFHostBlock::Attach(const std::uint8_t* block, std::size_t available, unsigned options) {
  if (!block) {
    // The continuation point has to be fetched before Clear below wipes it. It is null when
    // nothing was attached or the last attach failed, so a run of blocks cannot be resumed after a
    // failure.
    block = f_.next;
    available = f_.next_available;
    if (!block) ThrowFilterError(FILTER_INTERNAL);
  }
  Clear();
  strings_.clear();
  widened_.Release();
  CFByteReader in(block, available);
  try {
    Walk(in, options);
  } catch (const CFError&) {
    // The offset is saved across Clear, which would zero it, and is then the one field set in an
    // otherwise empty framing. The reader overload uses it to place its own reader.
    const std::size_t at = in.Offset();
    Clear();
    strings_.clear();
    f_.failed_at = at;
    throw;
  }
}

// The walk runs on a separate reader over the same bytes, so the limit it sets to the block's end
// never touches the caller's reader. That reader moves only here: by the whole block on success,
// by the failure offset otherwise.
void CFHostBlock::Attach(CFByteReader& in, unsigned options) {
  try {
    Attach(in.Here(), in.Remaining(), options);
  } catch (const CFError&) {
    in.Skip(f_.failed_at);
    throw;
  }
  in.Skip(f_.block_size);
}

void CFHostBlock::Walk(CFByteReader& in, unsigned options) {
  f_.block = in.Data();
  const std::size_t available = in.Size();
  // The text word and the text.
  const std::uint32_t word = in.U32();
  // The low half of the word is the length, the high half the encoding. In the built-in empty
  // block 0x00020000 gives length 0 and 2-byte characters, so only the terminator is taken and the
  // table header starts at offset 6.
  f_.text_length = word & 0xFFFF;
  f_.char_size = (word >> 16) == kHostTextUtf16 ? 2 : 1;
  // The length leaves out the terminator, so one more character is taken.
  const std::uint8_t* text = TakeRecords(in, f_.text_length + 1, f_.char_size);

  // The table header; the block ends S bytes after its size word.
  const std::size_t header_at = in.Offset();
  f_.table_header = in.Here();
  const HOST_TABLE_HEADER header(in.Take(HOST_TABLE_HEADER<Bytes>::kSize));
  f_.table_area_size = header.Size();
  for (unsigned t = 0; t < kHostTableCount; ++t) f_.counts[t] = header.Count(t);
  f_.section_flags = header.SectionFlags();
  const std::uint32_t* n = f_.counts;
  // Later code counts on these four tables having an entry; WidenText, for one, reads the last
  // paragraph by subtracting 1 from the count.
  if (n[kRunTable] == 0 || n[kCharFormatTable] == 0 || n[kParagraphTable] == 0 || n[kParaFormatTable] == 0)
    ThrowFilterError(FILTER_BAD_DOCUMENT);
  // The size word does not count itself, hence the 4. For the built-in empty block this is 6 + 4 +
  // 236 = 246. The sum is 64-bit so that a huge size word reaches the range check unwrapped.
  const std::uint64_t block_size = header_at + 4 + static_cast<std::uint64_t>(f_.table_area_size);
  // The size must at least cover the rest of the table header, which has already been taken.
  if (f_.table_area_size < HOST_TABLE_HEADER<Bytes>::kSize - 4 || block_size > 0xFFFFFFFFu)
    ThrowFilterError(FILTER_INTERNAL);
  // From here on the reader ends where the block does, so an oversized count fails instead of
  // reading into the next block. In the 246-byte empty block, 218 bytes remain after the header.
  in.Limit(block_size - in.Offset());
  f_.block_size = static_cast<std::uint32_t>(block_size);

  // The eight record tables.
  auto locate = [&](HostTable t) {
    // An empty table keeps a null pointer, which CellFormatPrefixes tests for.
    if (n[t] != 0) f_.tables[t] = in.Here();
  };
  locate(kRunTable);
  TakeRecords(in, n[kRunTable], HOST_RUN<Bytes>::kSize);
  locate(kCharFormatTable);
  TakeRecords(in, n[kCharFormatTable], HOST_CHAR_FORMAT<Bytes>::kSize);
  locate(kParagraphTable);
  TakeRecords(in, n[kParagraphTable], HOST_PARAGRAPH<Bytes>::kSize);
  locate(kParaFormatTable);
  TakeRecords(in, n[kParaFormatTable], HOST_PARA_FORMAT<Bytes>::kSize);
  locate(kObjectTable);
  // These records vary in length, so the table's end is found by walking them. The byte total is
  // kept because Objects() hands it to the record list.
  f_.area_bytes[kObjectArea] = static_cast<std::uint32_t>(WalkRecords<HOST_INLINE_OBJECT>(in, n[kObjectTable]));
  locate(kTableTable);
  f_.area_bytes[kTableArea] = static_cast<std::uint32_t>(WalkRecords<HOST_TABLE>(in, n[kTableTable]));
  locate(kCellFormatTable);
  // The table holds only the first part of each cell format; the tails are in an optional section,
  // and CellFormat joins the two.
  TakeRecords(in, n[kCellFormatTable], HOST_CELL_FORMAT::kPrefixSize);
  locate(kMarkTable);
  f_.area_bytes[kMarkArea] = static_cast<std::uint32_t>(WalkRecords<MARK_ENTRY>(in, n[kMarkTable]));

  // The optional sections, in flag order.
  for (unsigned i = 0; i < kHostSectionCount; ++i) {
    const auto section = static_cast<HostSection>(1u << i);
    bool present = (f_.section_flags & section) != 0;
    // An extension section of an empty table takes no part in the walk even if its flag is set.
    // HasSection looks at the flag alone and still reports it as present.
    if (section == kSectionObjectExtensions) present = present && n[kObjectTable] != 0;
    if (section == kSectionCellFormatTails) present = present && n[kCellFormatTable] != 0;
    if (!present) {
      // The pointer marks the spot between the neighbouring sections where this one would go. A
      // non-null section pointer therefore does not prove presence; the flag does.
      if (options & kPlaceAbsentSections) f_.sections[i] = in.Here();
      continue;
    }
    f_.sections[i] = in.Here();
    // Extension sections hold one entry per record of their table and take their count from it.
    // Tables, anchored objects, breaks and strings start with a count of their own.
    switch (section) {
      case kSectionCharFormatExtensions:
        TakeRecords(in, n[kCharFormatTable], kCharFormatExtensionSize);
        break;
      case kSectionBlockInfo:
        in.Skip(HOST_BLOCK_INFO<Bytes>::kSize);
        break;
      case kSectionParaFormatExtensions:
        TakeRecords(in, n[kParaFormatTable], kListDescriptorSize);
        break;
      case kSectionRunExtensions:
        TakeRecords(in, n[kRunTable], kRunExtensionSize);
        break;
      case kSectionParagraphExtensions:
        TakeRecords(in, n[kParagraphTable], kParagraphExtensionSize);
        break;
      case kSectionLevel2Tables:
        f_.level2_count = in.U16();
        f_.area_bytes[kLevel2Area] = static_cast<std::uint32_t>(WalkRecords<HOST_TABLE>(in, f_.level2_count));
        break;
      case kSectionAnchoredObjects:
        f_.anchored_count = in.U16();
        f_.area_bytes[kAnchoredArea] =
            static_cast<std::uint32_t>(WalkRecords<HOST_ANCHORED_OBJECT>(in, f_.anchored_count));
        break;
      case kSectionBreaks:
        f_.section_break_count = in.U16();
        TakeRecords(in, f_.section_break_count, HOST_SECTION_BREAK<Bytes>::kSize);
        break;
      case kSectionStrings: {
        f_.string_count = in.U16();
        const std::size_t start = in.Offset();
        // Both branches must consume the same bytes, since the sections that follow are located
        // from where this one ends.
        if (options & kCollectStrings) {
          strings_.resize(f_.string_count);
          for (std::u16string& s : strings_) in.ReadUtf16z(&s);
        } else {
          for (std::uint32_t s = 0; s < f_.string_count; ++s) in.SkipUtf16z();
        }
        f_.area_bytes[kStringArea] = static_cast<std::uint32_t>(in.Offset() - start);
        break;
      }
      case kSectionObjectExtensions:
        TakeRecords(in, n[kObjectTable], kObjectExtensionSize);
        break;
      case kSectionCellFormatTails:
        TakeRecords(in, n[kCellFormatTable], HOST_CELL_FORMAT::kTailSize);
        break;
      case kSectionLevel3Tables:
        f_.level3_count = in.U16();
        f_.area_bytes[kLevel3Area] = static_cast<std::uint32_t>(WalkRecords<HOST_TABLE>(in, f_.level3_count));
        break;
    }
  }
  f_.strings_collected = (options & kCollectStrings) != 0;
  // The size word decides where the next block starts, not the point the walk reached, so bytes
  // left after the last section are passed over.
  f_.next = f_.block + f_.block_size;
  f_.next_available = available - f_.block_size;

  // The code page of 8-bit text, then the text itself.
  if (HasSection(kSectionBlockInfo)) f_.code_page = BlockInfo().CodePage();
  if (f_.char_size == 1) {
    // A missing or unknown code page falls back to the system's ANSI code page, and CodePage()
    // then reports that one.
    if (f_.code_page == 0 || !platform::IsValidCodePage(f_.code_page)) f_.code_page = platform::GetACP();
    f_.text8 = text;
    WidenText(text);
  } else if (reinterpret_cast<std::uintptr_t>(text) % alignof(char16_t) == 0) {
    // Aligned UTF-16 text is viewed in place, so this pointer lives only as long as the block.
    f_.text = reinterpret_cast<const char16_t*>(text);
    f_.text_units = f_.text_length;
  } else {
    // Text at an odd address is copied so that it can be read as UTF-16.
    auto* copy = reinterpret_cast<char16_t*>(widened_.Resize(2 * (f_.text_length + 1)));
    std::memcpy(copy, text, 2 * static_cast<std::size_t>(f_.text_length + 1));
    f_.text = copy;
    f_.text_units = f_.text_length;
  }
}

// Converts the 8-bit text into widened_. It needs the code page and the paragraph table, so Walk
// calls it after both are known.
void CFHostBlock::WidenText(const std::uint8_t* text) {
  const std::uint32_t length = f_.text_length;
  auto* out = reinterpret_cast<char16_t*>(widened_.Resize(2 * (length + 1)));
  const char* bytes = reinterpret_cast<const char*>(text);
  int produced = 0;
  // MultiByteToWideChar treats a zero length as an error, so empty text skips the call and keeps 0
  // units.
  if (length != 0) {
    produced = platform::MultiByteToWideChar(f_.code_page, 0, bytes, static_cast<int>(length), out,
                                             static_cast<int>(length + 1));
  }
  // The last paragraph must end just past the text, counted in UTF-16 units with the terminator.
  // Six bytes holding two double-byte and two single-byte characters give 4 units, so End() must
  // be 5. Code page 1252 is exempt from this check.
  if (f_.code_page != platform::CP_WINDOWS_1252 &&
      static_cast<std::uint32_t>(produced) + 1 != Paragraph(f_.counts[kParagraphTable] - 1).End())
    ThrowFilterError(FILTER_INTERNAL);
  // The explicit length keeps the terminator out of the conversion, so it is added here, in the
  // extra unit reserved above.
  out[produced] = 0;
  f_.text = out;
  f_.text_units = static_cast<std::uint32_t>(produced);
}

void CFHostBlock::Copy(const CFHostBlock& other) {
  if (this == &other) return;
  f_ = other.f_;
  // The copied f_.text may point into widened_, so this cursor has to hold the same buffer for the
  // pointer to stay valid.
  widened_.Share(other.widened_);
  strings_ = other.strings_;
}

std::string_view CFHostBlock::Text8() const {
  if (!f_.text8) return {};
  return std::string_view(reinterpret_cast<const char*>(f_.text8), f_.text_length);
}

const std::uint8_t* CFHostBlock::Entry(const std::uint8_t* base, std::uint32_t count, std::uint32_t size,
                                       std::uint32_t index) const {
  // This check also covers empty tables: with a count of 0 every index fails before the null base
  // is used. Runs take 20 bytes, so run 2 starts 40 bytes into its table.
  if (index >= count) ThrowFilterError(FILTER_INTERNAL);
  return base + static_cast<std::size_t>(size) * index;
}

const std::uint8_t* CFHostBlock::SectionEntry(HostSection section, std::uint32_t count, std::uint32_t size,
                                              std::uint32_t index) const {
  // Absence is tested before the index, so an absent section gives null for any index, while a
  // present one rejects an index out of range.
  if (!HasSection(section)) return nullptr;
  const std::uint8_t* base = f_.sections[SectionIndex(section)];
  if (section == kSectionBreaks) base += kSectionCountSize;
  return Entry(base, count, size, index);
}

HOST_RUN<Bytes> CFHostBlock::Run(std::uint32_t index) const {
  return HOST_RUN(Entry(f_.tables[kRunTable], f_.counts[kRunTable], HOST_RUN<Bytes>::kSize, index));
}

HOST_CHAR_FORMAT<Bytes> CFHostBlock::CharFormat(std::uint32_t index) const {
  return HOST_CHAR_FORMAT(
      Entry(f_.tables[kCharFormatTable], f_.counts[kCharFormatTable], HOST_CHAR_FORMAT<Bytes>::kSize, index));
}

HOST_PARAGRAPH<Bytes> CFHostBlock::Paragraph(std::uint32_t index) const {
  return HOST_PARAGRAPH(
      Entry(f_.tables[kParagraphTable], f_.counts[kParagraphTable], HOST_PARAGRAPH<Bytes>::kSize, index));
}

HOST_PARA_FORMAT<Bytes> CFHostBlock::ParaFormat(std::uint32_t index) const {
  return HOST_PARA_FORMAT(
      Entry(f_.tables[kParaFormatTable], f_.counts[kParaFormatTable], HOST_PARA_FORMAT<Bytes>::kSize, index));
}

HostRecordList<HOST_INLINE_OBJECT> CFHostBlock::Objects() const {
  return {f_.tables[kObjectTable], f_.counts[kObjectTable], f_.area_bytes[kObjectArea]};
}

HostRecordList<HOST_TABLE> CFHostBlock::Tables() const {
  return {f_.tables[kTableTable], f_.counts[kTableTable], f_.area_bytes[kTableArea]};
}

std::span<const std::uint8_t> CFHostBlock::CellFormatPrefixes() const {
  if (!f_.tables[kCellFormatTable]) return {};
  return {f_.tables[kCellFormatTable],
          static_cast<std::size_t>(f_.counts[kCellFormatTable]) * HOST_CELL_FORMAT::kPrefixSize};
}

HostRecordList<MARK_ENTRY> CFHostBlock::Marks() const {
  return {f_.tables[kMarkTable], f_.counts[kMarkTable], f_.area_bytes[kMarkArea]};
}

// Gives the raw pointer without looking at the flag. For an absent section it is null, or its
// would-be place under kPlaceAbsentSections.
const std::uint8_t* CFHostBlock::Section(HostSection section) const { return f_.sections[SectionIndex(section)]; }

HOST_CHAR_FORMAT_EXTENSION<Bytes> CFHostBlock::CharFormatExtension(std::uint32_t index) const {
  return HOST_CHAR_FORMAT_EXTENSION(
      SectionEntry(kSectionCharFormatExtensions, f_.counts[kCharFormatTable], kCharFormatExtensionSize, index));
}

HOST_BLOCK_INFO<Bytes> CFHostBlock::BlockInfo() const {
  // The flag is tested rather than the pointer, because a placed but absent section has a pointer
  // to bytes that belong to something else.
  return HOST_BLOCK_INFO(HasSection(kSectionBlockInfo) ? f_.sections[SectionIndex(kSectionBlockInfo)] : nullptr);
}

HOST_LIST_DESCRIPTOR<Bytes> CFHostBlock::ListDescriptor(std::uint32_t index) const {
  return HOST_LIST_DESCRIPTOR(
      SectionEntry(kSectionParaFormatExtensions, f_.counts[kParaFormatTable], kListDescriptorSize, index));
}

HOST_RUN_EXTENSION<Bytes> CFHostBlock::RunExtension(std::uint32_t index) const {
  return HOST_RUN_EXTENSION(SectionEntry(kSectionRunExtensions, f_.counts[kRunTable], kRunExtensionSize, index));
}

HOST_PARAGRAPH_EXTENSION<Bytes> CFHostBlock::ParagraphExtension(std::uint32_t index) const {
  return HOST_PARAGRAPH_EXTENSION(
      SectionEntry(kSectionParagraphExtensions, f_.counts[kParagraphTable], kParagraphExtensionSize, index));
}

namespace {

// Builds the list of a section that starts with its own count. An absent section gives a null
// start, even when its place was recorded, and its count and byte total are still 0 from Clear.
template <template <class> class Record>
HostRecordList<Record> CountedList(bool present, const std::uint8_t* section, std::uint32_t count,
                                   std::uint32_t bytes) {
  return {present ? section + kSectionCountSize : nullptr, count, bytes};
}

}  // namespace

HostRecordList<HOST_TABLE> CFHostBlock::Level2Tables() const {
  return CountedList<HOST_TABLE>(HasSection(kSectionLevel2Tables), Section(kSectionLevel2Tables), f_.level2_count,
                                 f_.area_bytes[kLevel2Area]);
}

HostRecordList<HOST_ANCHORED_OBJECT> CFHostBlock::AnchoredObjects() const {
  return CountedList<HOST_ANCHORED_OBJECT>(HasSection(kSectionAnchoredObjects), Section(kSectionAnchoredObjects),
                                           f_.anchored_count, f_.area_bytes[kAnchoredArea]);
}

HOST_SECTION_BREAK<Bytes> CFHostBlock::SectionBreak(std::uint32_t index) const {
  return HOST_SECTION_BREAK(
      SectionEntry(kSectionBreaks, f_.section_break_count, HOST_SECTION_BREAK<Bytes>::kSize, index));
}

std::span<const std::uint8_t> CFHostBlock::StringList() const {
  if (!HasSection(kSectionStrings)) return {};
  return {Section(kSectionStrings) + kSectionCountSize, f_.area_bytes[kStringArea]};
}

HOST_OBJECT_EXTENSION<Bytes> CFHostBlock::ObjectExtension(std::uint32_t index) const {
  return HOST_OBJECT_EXTENSION(
      SectionEntry(kSectionObjectExtensions, f_.counts[kObjectTable], kObjectExtensionSize, index));
}

HostRecordList<HOST_TABLE> CFHostBlock::Level3Tables() const {
  return CountedList<HOST_TABLE>(HasSection(kSectionLevel3Tables), Section(kSectionLevel3Tables), f_.level3_count,
                                 f_.area_bytes[kLevel3Area]);
}

FONT_ENTRY CFHostBlock::Font(std::uint32_t index) const {
  // The index is checked by CharFormat even when the block has no extension section.
  return FONT_ENTRY::FromBlock(CharFormat(index).RecordBytes(), CharFormatExtension(index).RecordBytes());
}

HOST_CELL_FORMAT CFHostBlock::CellFormat(std::uint32_t index) const {
  const std::uint8_t* prefix =
      Entry(f_.tables[kCellFormatTable], f_.counts[kCellFormatTable], HOST_CELL_FORMAT::kPrefixSize, index);
  // The tail index needs no check of its own: there is one tail per prefix, and Entry has already
  // rejected an index past the table.
  const std::uint8_t* tail =
      HasSection(kSectionCellFormatTails)
          ? Section(kSectionCellFormatTails) + static_cast<std::size_t>(HOST_CELL_FORMAT::kTailSize) * index
          : nullptr;
  return HOST_CELL_FORMAT::FromBlock(prefix, tail);
}
