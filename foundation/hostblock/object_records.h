// Object records: pictures, OLE objects and text frames inside host text
// blocks. An object in the text has a 20-byte prefix in the block's object
// table (and, with section 0x200, a 42-byte extension entry); an anchored
// object has a 60-byte prefix in the anchored-object section; the host
// document's own object list uses 36-byte prefixes. The data follow the
// prefix; their layout depends on the kind.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "foundation/hostblock/host_record.h"
#include "foundation/util/byte_cursor.h"

// HOST_OBJECT_KIND values.
enum HOST_OBJECT_KIND : std::uint16_t {
  kObjectPictureOld = 0,  // read as a picture
  kObjectPicture = 0x8000,
  kObjectOle = 0x8001,
  kObjectTextFrame = 0x8007,  // data: an embedded host document block
  kObjectPage = 0x8008,       // read by the export only
};

// The linked file name of a picture record that stands for a picture the
// import could not find: it names no file.
inline constexpr std::u16string_view kMissingPictureName = u"Unknown Format";

// Wrap modes.
constexpr std::uint16_t kWrapNone = 1;
constexpr std::uint16_t kWrapTopBottom = 2;
constexpr std::uint16_t kWrapAround = 3;

// Object flags.
constexpr std::uint16_t kObjectAlignLeft = 0x2;
constexpr std::uint16_t kObjectAlignRight = 0x4;
constexpr std::uint16_t kObjectAlignCentre = 0x8;
constexpr std::uint16_t kObjectMoveLocked = 0x100;
constexpr std::uint16_t kObjectResizeLocked = 0x200;
constexpr std::uint16_t kObjectIsOle = 0x4000;

// The 60-byte prefix of an anchored object.
template <class Byte>
class HOST_ANCHORED_OBJECT : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_ANCHORED_OBJECT, 60)
  QM_HOST_FIELD(std::uint16_t, Kind, 4)
  QM_HOST_FIELD(std::uint16_t, WrapMode, 6)
  QM_HOST_FIELD(std::uint16_t, AnchorPosition, 8)  // 1-based text position
  QM_HOST_FIELD(std::int32_t, X, 10)
  QM_HOST_FIELD(std::int32_t, Y, 14)
  QM_HOST_FIELD(std::int32_t, Width, 18)
  QM_HOST_FIELD(std::int32_t, Height, 22)
  QM_HOST_FIELD(std::uint16_t, ScaleX, 26)
  QM_HOST_FIELD(std::uint16_t, ScaleY, 28)
  QM_HOST_FIELD(std::uint16_t, Flags, 30)
  QM_HOST_FIELD(std::uint16_t, WrapLeft, 32)
  QM_HOST_FIELD(std::uint16_t, WrapTop, 34)
  QM_HOST_FIELD(std::uint16_t, WrapRight, 36)
  QM_HOST_FIELD(std::uint16_t, WrapBottom, 38)
  QM_HOST_FIELD(std::uint16_t, NameId, 44)  // 1-based id in the block's strings, 0 none
  QM_HOST_FIELD(std::int32_t, ZOrder, 46)
  QM_HOST_FIELD(std::uint16_t, Transparency, 50)
  QM_HOST_FIELD(std::uint32_t, DataSize, 56)
  void SetNameIdFromPool(std::uint32_t id) { SetNameId(PoolIdToU16(id)); }
  Byte* Data() const { return this->RecordBytes() + kSize; }
  std::uint64_t RecordSize() const { return kSize + static_cast<std::uint64_t>(DataSize()); }
};

// The 20-byte prefix of an object in the text.
template <class Byte>
class HOST_INLINE_OBJECT : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_INLINE_OBJECT, 20)
  QM_HOST_FIELD(std::uint16_t, Kind, 0)
  QM_HOST_FIELD(std::uint16_t, Flags, 4)
  QM_HOST_FIELD(std::uint16_t, ScaleX, 6)
  QM_HOST_FIELD(std::uint16_t, ScaleY, 8)
  QM_HOST_FIELD(std::uint16_t, Width, 10)
  QM_HOST_FIELD(std::uint16_t, Height, 12)
  QM_HOST_FIELD(std::uint16_t, Scale, 14)  // written 0; read as both scales when not 0
  QM_HOST_FIELD(std::uint32_t, DataSize, 16)
  Byte* Data() const { return this->RecordBytes() + kSize; }
  std::uint64_t RecordSize() const { return kSize + static_cast<std::uint64_t>(DataSize()); }
};

// The 42-byte extension entry of an object in the text (section 0x200).
template <class Byte>
class HOST_OBJECT_EXTENSION : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_OBJECT_EXTENSION, 42)
  QM_HOST_FIELD(std::uint16_t, NameId, 8)
  QM_HOST_FIELD(std::uint16_t, Transparency, 10)
  void SetNameIdFromPool(std::uint32_t id) { SetNameId(PoolIdToU16(id)); }
};

// A record of the host document's object list: a 36-byte prefix whose u32
// at byte 22 is the size of the data that follow.
template <class Byte>
class HOST_LIST_OBJECT : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_LIST_OBJECT, 36)
  QM_HOST_FIELD(std::uint32_t, HeaderValue, 0)
  QM_HOST_FIELD(std::uint16_t, Kind, 4)
  QM_HOST_FIELD(std::uint16_t, WrapMode, 6)
  QM_HOST_FIELD(std::int16_t, X, 8)
  QM_HOST_FIELD(std::int16_t, Width, 14)
  QM_HOST_FIELD(std::int16_t, Height, 16)
  QM_HOST_FIELD(std::uint16_t, ScaleX, 18)
  QM_HOST_FIELD(std::uint16_t, Flags, 20)
  QM_HOST_FIELD(std::uint32_t, DataSize, 22)
  QM_HOST_FIELD(std::uint16_t, ScaleY, 26)
  Byte* Data() const { return this->RecordBytes() + kSize; }
  std::uint64_t RecordSize() const { return kSize + static_cast<std::uint64_t>(DataSize()); }
};

// The 24-byte sub-header that begins the data of a picture.
template <class Byte>
class HOST_PICTURE_HEADER : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_PICTURE_HEADER, 24)
  static constexpr std::uint16_t kMarker = 220;
  QM_HOST_FIELD(std::uint16_t, Marker, 2)
  QM_HOST_FIELD(std::uint32_t, DataSize, 4)  // from the start of the sub-header
  QM_HOST_FIELD(std::uint16_t, ScaleX, 8)
  QM_HOST_FIELD(std::int16_t, FileNameLength, 16)  // 8-bit name of a linked picture; 0 embedded
  QM_HOST_FIELD(std::uint16_t, GapBytes, 18)       // between the gap word and the picture bytes
  static constexpr std::size_t kTypeOffset = 20;   // 3 ASCII letters ("png" ...), or zeros
  const Byte* Type() const { return this->RecordBytes() + kTypeOffset; }
  void SetType(const char letters[3]) {
    for (int i = 0; i < 3; ++i) le::PutU8(this->RecordBytes(), kTypeOffset + i, static_cast<std::uint8_t>(letters[i]));
  }
};

// The 42-byte header of OLE data; the storage of n bytes follows it, then
// u32 0, u32 0, u32 width and u32 height in pixels.
template <class Byte>
class HOST_OLE_HEADER : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_OLE_HEADER, 42)
  QM_HOST_FIELD(std::uint32_t, Size, 0)  // n + 42
  QM_HOST_FIELD(std::uint16_t, ClassNameLength, 8)
  static constexpr std::size_t kClassNameOffset = 10;  // "CQmobjItem", 10 bytes
  QM_HOST_FIELD(std::uint32_t, ObjectNumber, 24)       // 1 for the first OLE object, counting on
  QM_HOST_FIELD(std::uint32_t, StorageSize, 38)        // n
};

constexpr std::uint32_t kOleTailSize = 16;

// Data size of an OLE object whose storage has `storage_bytes` bytes.
constexpr std::uint64_t OleDataSize(std::uint64_t storage_bytes) {
  return HOST_OLE_HEADER<const std::uint8_t>::kSize + storage_bytes + kOleTailSize;
}

// Writes OLE data: the header from the constant template with its size,
// object number and storage size, the storage, and the pixel size.
void WriteOleData(CFByteWriter& out, std::uint32_t object_number, std::span<const std::uint8_t> storage,
                  std::uint32_t width_pixels, std::uint32_t height_pixels);

// The storage inside OLE data of `data.size()` bytes, or an empty span when
// the data are not an object of this filter's class: the size is above 42,
// the word at 0 plus 4 is the size (or the word is n + 42 followed by the
// 16-byte tail, as WriteOleData lays it out), the storage size is below the
// word at 0, the class name is "CQmobjItem", and the storage lies within
// the data.
std::span<const std::uint8_t> OleStorageOf(std::span<const std::uint8_t> data);
