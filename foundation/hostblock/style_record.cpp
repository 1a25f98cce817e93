/*
 * Reads and appends variable-size style records. The reader proves the fixed part and then the
 * stated size to be present before it uses them; the appender grows the buffer by one record and
 * sets only the two lengths and the name.
 */
#include "foundation/hostblock/style_record.h"

#include <algorithm>
#include <cstring>
#include <new>

HOST_STYLE_RECORD<const std::uint8_t> ReadStyleRecord(CFByteReader& in, std::u16string* name) {
  using Record = HOST_STYLE_RECORD<const std::uint8_t>;
  in.Require(Record::kSize);
  const Record record(in.Here());
  const std::uint32_t size = record.Size();
  if (size < static_cast<std::uint64_t>(Record::kSize) + record.NameBytes()) ThrowFilterError(FILTER_INTERNAL);
  in.Require(size);
  // `in` moves only after the name is read, and this cursor ends with the record, so an
  // unterminated name cannot run into the next one.
  CFByteReader body(in.Here(), size);
  body.Skip(Record::kNameOffset);
  if (name) {
    body.ReadUtf16z(name);
  } else {
    body.SkipUtf16z();
  }
  in.Skip(size);
  return record;
}

HOST_STYLE_RECORD<std::uint8_t> AppendStyleRecord(CFByteBuffer& records, std::u16string_view name) {
  using Record = HOST_STYLE_RECORD<std::uint8_t>;
  // 32766 units: 2 x 32766 + 2 = 65534 bytes, while one more unit would need 65536.
  constexpr std::size_t kMaxNameUnits = (0xFFFF - 2) / 2;
  name = name.substr(0, std::min(name.size(), kMaxNameUnits));
  const std::uint32_t name_bytes = static_cast<std::uint32_t>(2 * name.size() + 2);
  const std::uint32_t size = Record::kSize + name_bytes;
  const std::uint32_t at = records.Size();
  if (static_cast<std::uint64_t>(at) + size > 0xFFFFFFFFu) throw std::bad_alloc();
  std::uint8_t* p = records.Resize(at + size) + at;
  std::memset(p, 0, size);
  Record record(p);
  record.SetSize(size);
  record.SetNameBytes(static_cast<std::uint16_t>(name_bytes));
  CFByteWriter(p + Record::kNameOffset, name_bytes).PutUtf16(name, true);
  return record;
}
