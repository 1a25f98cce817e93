/*
 * Splits the data of a mark entry into strings at their NULs and writes entries in the same
 * layout. DataBytes gives the data length to both MarkEntrySize and WriteMarkEntry, so a size
 * computed beforehand matches the entry written later.
 */
#include "foundation/hostblock/mark_entry.h"

std::vector<std::u16string> ReadMarkStrings(MARK_ENTRY<const std::uint8_t> entry) {
  std::vector<std::u16string> strings;
  // Data are whole UTF-16 units; an odd last byte belongs to none.
  CFByteReader data(entry.Data(), entry.DataLength() & ~std::uint32_t{1});
  while (data.Remaining() > 0) {
    strings.emplace_back();
    data.ReadUtf16z(&strings.back());
  }
  return strings;
}

namespace {

std::uint64_t DataBytes(const std::vector<std::u16string_view>& strings) {
  std::uint64_t bytes = 0;
  // Two bytes per unit plus the NUL: "ab" and an empty string take 6 + 2 = 8 bytes.
  for (const std::u16string_view s : strings) bytes += 2 * static_cast<std::uint64_t>(s.size()) + 2;
  return bytes;
}

}  // namespace

std::uint64_t MarkEntrySize(const std::vector<std::u16string_view>& strings) {
  return MARK_ENTRY<const std::uint8_t>::kSize + DataBytes(strings);
}

void WriteMarkEntry(CFByteWriter& out, std::uint16_t id, std::uint8_t kind, std::uint32_t value,
                    const std::vector<std::u16string_view>& strings) {
  const std::uint64_t data = DataBytes(strings);
  // DataLength is a 32-bit field; checking before Take means an oversized entry fails with nothing
  // written.
  if (data > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  MARK_ENTRY entry(out.Take(MARK_ENTRY<std::uint8_t>::kSize));
  entry.SetId(id);
  entry.SetKind(kind);
  // Bytes 3 to 5 have no named field, so they are zeroed by hand.
  le::PutU8(entry.RecordBytes(), 3, 0);
  le::PutU16(entry.RecordBytes(), 4, 0);
  entry.SetValue(value);
  entry.SetDataLength(static_cast<std::uint32_t>(data));
  for (const std::u16string_view s : strings) out.PutUtf16(s, true);
}
