// MARK_ENTRY: a field, hyperlink, bookmark or page-number mark of a text
// block (table 8): 14 bytes followed by its data. The runs of a mark carry
// its id and kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/host_record.h"
#include "foundation/util/byte_cursor.h"

// Mark kinds.
constexpr std::uint8_t kMarkHyperlink = 1;   // data: the link target
constexpr std::uint8_t kMarkLocalLink = 2;   // data: the bookmark name
constexpr std::uint8_t kMarkPageNumber = 3;  // value: number format << 16 | start-page word; no data
constexpr std::uint8_t kMarkBookmark = 4;    // data: the bookmark name
constexpr std::uint8_t kMarkHostField = 7;   // data: keyword, then each argument
constexpr std::uint8_t kMarkRawField = 8;    // data: the instruction

template <class Byte>
class MARK_ENTRY : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(MARK_ENTRY, 14)
  QM_HOST_FIELD(std::uint16_t, Id, 0)
  QM_HOST_FIELD(std::uint8_t, Kind, 2)
  QM_HOST_FIELD(std::uint32_t, Value, 6)
  QM_HOST_FIELD(std::uint32_t, DataLength, 10)
  Byte* Data() const { return this->RecordBytes() + kSize; }
  std::uint64_t RecordSize() const { return kSize + static_cast<std::uint64_t>(DataLength()); }
};

// The UTF-16 strings of a mark's data, each with its NUL, back to back (an
// odd last byte is not read). CFError 9 when the last one has no terminator
// within the data.
std::vector<std::u16string> ReadMarkStrings(MARK_ENTRY<const std::uint8_t> entry);

// Bytes of an entry whose data are `strings`, each with its NUL.
std::uint64_t MarkEntrySize(const std::vector<std::u16string_view>& strings);

// Writes an entry whose data are `strings` (none for a page number).
void WriteMarkEntry(CFByteWriter& out, std::uint16_t id, std::uint8_t kind, std::uint32_t value,
                    const std::vector<std::u16string_view>& strings);
