#include "foundation/hostblock/object_records.h"

#include <cstring>

namespace {

using OleHeader = HOST_OLE_HEADER<const std::uint8_t>;

constexpr char kOleClassName[] = "CQmobjItem";
constexpr std::uint16_t kOleClassNameLength = 10;

// The constant start of OLE data; the size, object number and storage size
// (offsets 0, 24 and 38) are filled per object.
// clang-format off
constexpr std::uint8_t kOleHeaderTemplate[OleHeader::kSize] = {
    0, 0, 0, 0,                                          // n + 42
    0xFF, 0xFF, 0, 0,                                    // 0xFFFF
    kOleClassNameLength, 0,                              // class name length
    'C', 'Q', 'm', 'o', 'b', 'j', 'I', 't', 'e', 'm',   // class name
    0, 1, 0, 0,                                          // 0x100
    0, 0, 0, 0,                                          // object number
    1, 0, 0, 0,                                          // 1
    0, 0, 1, 0, 0, 0,                                    // u16 0, u16 1, u16 0
    0, 0, 0, 0,                                          // n
};
// clang-format on

}  // namespace

void WriteOleData(CFByteWriter& out, std::uint32_t object_number, std::span<const std::uint8_t> storage,
                  std::uint32_t width_pixels, std::uint32_t height_pixels) {
  CheckedSize32(OleDataSize(storage.size()));
  const auto n = static_cast<std::uint32_t>(storage.size());
  HOST_OLE_HEADER header(out.Take(OleHeader::kSize));
  std::memcpy(header.RecordBytes(), kOleHeaderTemplate, OleHeader::kSize);
  header.SetSize(n + OleHeader::kSize);
  header.SetObjectNumber(object_number);
  header.SetStorageSize(n);
  out.PutBytes(storage.data(), n);
  out.PutU32(0);
  out.PutU32(0);
  out.PutU32(width_pixels);
  out.PutU32(height_pixels);
}

std::span<const std::uint8_t> OleStorageOf(std::span<const std::uint8_t> data) {
  if (data.size() <= OleHeader::kSize) return {};
  const OleHeader header(data.data());
  const std::uint64_t size = header.Size();
  const std::uint64_t n = header.StorageSize();
  // The host's own records hold the data size less 4 in the word at 0;
  // the records written here hold n + 42 there, with the 16-byte tail
  // after the storage. Both are taken.
  const bool host_form = size + 4 == data.size();
  const bool own_form = size + kOleTailSize == data.size() && size == n + OleHeader::kSize;
  if (!(host_form || own_form) || n >= size) return {};
  if (header.ClassNameLength() != kOleClassNameLength ||
      std::memcmp(data.data() + OleHeader::kClassNameOffset, kOleClassName, kOleClassNameLength) != 0)
    return {};
  // The storage must lie within the data.
  if (OleHeader::kSize + n > data.size()) return {};
  return data.subspan(OleHeader::kSize, static_cast<std::size_t>(n));
}
