// Picture data and object records: the picture's bytes are looked at once
// when its drawing element ends (size, placeable metafile header), and read
// again when its object record is written into a host text block. The object
// records of a range of pictures are sized exactly first, then written
// through the block's checked cursor.
#include <algorithm>
#include <cstring>
#include <limits>

#include "foundation/entry/error.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "import/drawings/drawing_helpers.h"
#include "import/reader/import_filter.h"
#include "platform/codepage.h"

namespace {

using PictureHeader = HOST_PICTURE_HEADER<std::uint8_t>;

constexpr std::uint32_t kLongPrefix = HOST_ANCHORED_OBJECT<const std::uint8_t>::kSize;  // 60
constexpr std::uint32_t kShortPrefix = HOST_INLINE_OBJECT<const std::uint8_t>::kSize;   // 20
// Sub-header and gap word before the bytes of an embedded picture.
constexpr std::uint32_t kEmbeddedOverhead = PictureHeader::kSize + 2;
// Sub-header, gap word, three u32 and the 12 closing bytes of a linked one,
// besides the two forms of its name.
constexpr std::uint32_t kLinkedOverhead = PictureHeader::kSize + 2 + 12 + 2 + 12;
// Twips per inch; also the units per inch of an added placeable header.
constexpr int kTwipsPerInch = 1440;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kEmfHeaderRecord = 1;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF" at byte 40
constexpr std::size_t kEmfSignatureAt = 40;
// The largest coordinate of a placeable header's bounding box.
constexpr std::int64_t kMaxPlaceableCoordinate = 0x7FFF;

// The format that a picture's first bytes show: PNG, a bitmap file or an
// enhanced metafile; -1 for anything else.
int FormatOfContent(const std::uint8_t* bytes, std::size_t size) {
  if (size > sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0) return CT_png;
  if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return CT_bmp;
  if (size >= kEmfSignatureAt + 4 && le::U32(bytes, 0) == kEmfHeaderRecord &&
      le::U32(bytes, kEmfSignatureAt) == kEmfSignature)
    return CT_xEmf;
  return -1;
}

// The three letters of the sub-header for a picture format, or null.
const char* TypeLetters(int format) {
  switch (format) {
    case CT_bmp:
      return "bmp";
    case CT_gif:
      return "gif";
    case CT_jpeg:
      return "jpg";
    case CT_pict:
      return "pct";
    case CT_png:
      return "png";
    case CT_tiff:
      return "tif";
    case CT_xEmf:
      return "emf";
    case CT_xWmf:
      return "wmf";
    default:
      return nullptr;
  }
}

bool AddsPlaceableHeader(const PICTURE_RECORD& picture) {
  return picture.format == CT_xWmf && (picture.flags & kPicturePlaceableHeader) == 0;
}

// Completes the placeable header of a metafile that has none of its own:
// the picture's size at 1440 units per inch, or 192 x 192 at 96 when the
// size is not positive, and the checksum of the ten words before it. A
// size beyond the header's 16-bit box is given at fewer units per inch, so
// that the box keeps the picture's proportions.
void CompletePlaceableHeader(PICTURE_RECORD& picture) {
  std::uint8_t* h = picture.placeable_header.data();
  const bool sized = picture.width > 0 && picture.height > 0;
  std::int64_t right = 192, bottom = 192, inch = 96;
  if (sized) {
    const std::int64_t longer = std::max(picture.width, picture.height);
    inch = longer <= kMaxPlaceableCoordinate
               ? kTwipsPerInch
               : std::max<std::int64_t>(1, kTwipsPerInch * kMaxPlaceableCoordinate / longer);
    right = std::clamp<std::int64_t>(std::int64_t{picture.width} * inch / kTwipsPerInch, 1, kMaxPlaceableCoordinate);
    bottom = std::clamp<std::int64_t>(std::int64_t{picture.height} * inch / kTwipsPerInch, 1, kMaxPlaceableCoordinate);
  }
  le::PutI16(h, 6, 0);
  le::PutI16(h, 8, 0);
  le::PutI16(h, 10, static_cast<std::int16_t>(right));
  le::PutI16(h, 12, static_cast<std::int16_t>(bottom));
  le::PutU16(h, 14, static_cast<std::uint16_t>(inch));
  le::PutU16(h, 20, 0);
  std::uint16_t checksum = 0;
  for (std::size_t at = 0; at < 20; at += 2) checksum ^= le::U16(h, at);
  le::PutU16(h, 20, checksum);
}

std::uint16_t ObjectFlags(const PICTURE_RECORD& picture) {
  std::uint16_t flags = 0;
  if (picture.flags & kPictureMoveLocked) flags |= kObjectMoveLocked;
  if (picture.flags & kPictureResizeLocked) flags |= kObjectResizeLocked;
  return flags;
}

}  // namespace

bool CFImport::TakePictureData(std::uint64_t* taken, std::uint64_t bytes) const {
  if (bytes > picture_data_budget_ - *taken) return false;
  *taken += bytes;
  return true;
}

void CFImport::LoadPictureData(PICTURE_RECORD& picture) {
  if (!picture.part_name.empty()) {
    Part part;
    if (Package().GetPart(picture.part_name, &part)) {
      bool readable = true;
      if (picture.format == CT_xWmf || picture.format == CT_unknownImage) {
        // Looked at whole, within the budget of what the import embeds.
        readable = TakePictureData(&picture_data_loaded_, part.UncompressedSize());
        ByteArray bytes;
        if (readable) readable = part.GetData(&bytes) == PART_OK && !bytes.IsNull();
        if (readable && bytes.Size() > kPlaceableHeaderSize && le::U32(bytes.Data(), 0) == kPlaceableMetafileKey) {
          std::memcpy(picture.placeable_header.data(), bytes.Data(), kPlaceableHeaderSize);
          picture.format = CT_xWmf;
          picture.flags |= kPicturePlaceableHeader;
        } else if (const int format = readable ? FormatOfContent(bytes.Data(), bytes.Size()) : -1; format >= 0) {
          // Another kind of picture in a metafile's part: it must not get a
          // placeable header in front of it.
          picture.format = format;
        }
      }
      if (readable && part.UncompressedSize() != 0) {
        picture.data_size = part.UncompressedSize();
        picture.linked_file.clear();
        return;
      }
    }
  }
  picture.part_name.clear();
  if (picture.linked_file.empty() && picture.ole_record == 0) ::SetUnknownPictureName(&picture);
}

std::uint64_t CFImport::LinkedNameBytes(const std::u16string& name) const {
  if (name.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) ThrowFilterError(FILTER_INTERNAL);
  const int bytes = platform::WideCharToMultiByte(ansi_code_page_, 0, name.data(), static_cast<int>(name.size()),
                                                  nullptr, 0, nullptr, nullptr);
  return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

void CFImport::CheckDeclaredPictureSize(const PICTURE_RECORD& picture) const {
  // The bytes are extracted when the record is written; a part that cannot
  // hold what it declares fails there as it would here, before its room in
  // the block is allocated: beyond what one entry may inflate to (lack of
  // memory), or more than its stored bytes can inflate to (damaged).
  if (picture.data_size > zip::kMaxEntryInflated) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  constexpr std::uint32_t kCheckedFrom = 1u << 16;
  if (picture.data_size < kCheckedFrom || picture.part_name.empty()) return;
  Part part;
  if (!Package().GetPart(picture.part_name, &part)) return;
  // Deflate cannot expand a byte to more than 1032 bytes.
  constexpr std::uint64_t kMaxInflation = 1032;
  if (std::uint64_t{picture.data_size} > std::uint64_t{part.CompressedSize()} * kMaxInflation + 1024)
    ThrowFilterError(FILTER_READ_FAILED);
}

std::uint32_t CFImport::SizeHostObjectTable(std::span<PICTURE_RECORD> pictures, bool* named, bool long_prefix) {
  const std::uint64_t prefix = long_prefix ? kLongPrefix : kShortPrefix;
  std::uint64_t total = 0;
  bool any_name = false;
  for (PICTURE_RECORD& picture : pictures) {
    if (picture.name_id != 0) any_name = true;
    const std::uint32_t picture_size = picture.data_size;
    std::uint32_t ole = picture.ole_record != 0 ? RebuildOleObject(picture) : 0;
    if (ole != 0 && !TakePictureData(&picture_data_embedded_, ole)) {
      // Beyond the budget: the object's picture stands for it.
      picture.data.Release();
      picture.data_size = picture_size;
      ole = 0;
    }
    if (ole != 0) {
      picture.kind = kPictureKindOleStorage;
      total += prefix + ole;
      continue;
    }
    // Without a rebuilt storage the record is a picture.
    picture.kind = kPictureKindPicture;
    if (!picture.linked_file.empty()) {
      total += prefix + LinkedNameBytes(picture.linked_file) + 2 * std::uint64_t{picture.linked_file.size()} +
               kLinkedOverhead;
    } else if (picture.data_size != 0 && !TakePictureData(&picture_data_embedded_, picture.data_size)) {
      // Beyond what one import embeds: the picture cannot be found.
      picture.part_name.clear();
      picture.data_size = 0;
      ::SetUnknownPictureName(&picture);
      total += prefix + LinkedNameBytes(picture.linked_file) + 2 * std::uint64_t{picture.linked_file.size()} +
               kLinkedOverhead;
    } else {
      CheckDeclaredPictureSize(picture);
      total += prefix + picture.data_size + kEmbeddedOverhead + (AddsPlaceableHeader(picture) ? kPlaceableHeaderSize : 0);
    }
  }
  if (named) *named = any_name && (feature_mask_ & kFeatureObjectNames) != 0;
  return CheckedSize32(total);
}

std::uint32_t CFImport::WriteHostObjectTable(CFByteWriter& out, std::span<PICTURE_RECORD> pictures, bool long_prefix) {
  const std::size_t start = out.Offset();
  for (PICTURE_RECORD& picture : pictures) {
    std::uint8_t* prefix = out.Take(long_prefix ? kLongPrefix : kShortPrefix);
    const std::size_t data_start = out.Offset();
    std::uint16_t kind = kObjectPicture;
    std::uint16_t flags = ObjectFlags(picture);

    if (picture.kind == kPictureKindOleStorage) {
      kind = kObjectOle;
      flags = kObjectIsOle;
      ++object_number_;
      const auto pixels = [](std::int32_t twips, int dpi) {
        return static_cast<std::uint32_t>(platform::MulDiv(twips, dpi, kTwipsPerInch));
      };
      WriteOleData(out, static_cast<std::uint32_t>(object_number_), {picture.data.Data(), picture.data.Size()},
                   pixels(picture.width, dpi_x_), pixels(picture.height, dpi_y_));
      picture.data.Release();
    } else {
      PictureHeader header(out.Take(PictureHeader::kSize));
      std::memset(header.RecordBytes(), 0, PictureHeader::kSize);
      header.SetMarker(PictureHeader::kMarker);
      header.SetScaleX(static_cast<std::uint16_t>(picture.scale_x));
      if (const char* letters = TypeLetters(picture.format)) header.SetType(letters);
      if (!picture.linked_file.empty()) {
        const std::u16string& name = picture.linked_file;
        const std::uint64_t narrow = LinkedNameBytes(name);
        char* bytes = reinterpret_cast<char*>(out.Take(narrow));
        if (narrow != 0 &&
            platform::WideCharToMultiByte(ansi_code_page_, 0, name.data(), static_cast<int>(name.size()), bytes,
                                          static_cast<int>(narrow), nullptr, nullptr) != static_cast<int>(narrow))
          ThrowFilterError(FILTER_INTERNAL);
        header.SetFileNameLength(static_cast<std::int16_t>(narrow));
        out.PutU16(0);
        out.PutU32(1);
        out.PutU32(static_cast<std::uint32_t>(2 * name.size() + 2));
        out.PutU32(0);
        out.PutUtf16(name, true);
        out.PutZeros(12);
      } else {
        out.PutU16(0);  // the gap word
        if (AddsPlaceableHeader(picture)) {
          CompletePlaceableHeader(picture);
          out.PutBytes(picture.placeable_header.data(), kPlaceableHeaderSize);
        }
        WritePictureBytes(out, picture, header.RecordBytes());
      }
    }

    const std::uint32_t size = CheckedSize32(out.Offset() - data_start);
    if (kind == kObjectPicture) PictureHeader(prefix + (long_prefix ? kLongPrefix : kShortPrefix)).SetDataSize(size);
    if (long_prefix) {
      HOST_ANCHORED_OBJECT record(prefix);
      record.SetKind(kind);
      record.SetScaleX(static_cast<std::uint16_t>(picture.scale_x));
      record.SetScaleY(static_cast<std::uint16_t>(picture.scale_y));
      record.SetFlags(static_cast<std::uint16_t>(record.Flags() | flags));
      record.SetDataSize(size);
    } else {
      HOST_INLINE_OBJECT record(prefix);
      std::memset(prefix, 0, kShortPrefix);
      record.SetKind(kind);
      record.SetFlags(flags);
      record.SetScaleX(static_cast<std::uint16_t>(picture.scale_x));
      record.SetScaleY(static_cast<std::uint16_t>(picture.scale_y));
      record.SetWidth(drawing::SaturateU16(picture.width));
      record.SetHeight(drawing::SaturateU16(picture.height));
      record.SetDataSize(size);
    }
  }
  return static_cast<std::uint32_t>(out.Offset() - start);
}

void CFImport::WritePictureBytes(CFByteWriter& out, PICTURE_RECORD& picture, std::uint8_t* sub_header) {
  PictureHeader header(sub_header);
  std::uint8_t* bytes = out.Take(picture.data_size);
  if (picture.data_size == 0) return;
  Part part;
  if (picture.part_name.empty() || !Package().GetPart(picture.part_name, &part)) {
    // A part that can no longer be found leaves its bytes unwritten.
    std::memset(bytes, 0, picture.data_size);
    return;
  }
  if (part.UncompressedSize() != picture.data_size) ThrowFilterError(FILTER_INTERNAL);
  // Straight into the block: a large picture is not held twice.
  const int result = part.ExtractInto(bytes, picture.data_size);
  if (result != PART_OK) ThrowFilterError(FilterErrorForPart(result));
  // What the bytes are decides over what the package announced.
  const int format = FormatOfContent(bytes, picture.data_size);
  if (format == CT_png || format == CT_bmp) {
    picture.format = format;
    header.SetType(TypeLetters(format));
  }
}

void CFImport::SetHostObjectNameIds(CFByteWriter& out, std::span<const PICTURE_RECORD> pictures) {
  for (const PICTURE_RECORD& picture : pictures) {
    HOST_OBJECT_EXTENSION entry(out.Take(HOST_OBJECT_EXTENSION<std::uint8_t>::kSize));
    std::memset(entry.RecordBytes(), 0, HOST_OBJECT_EXTENSION<std::uint8_t>::kSize);
    entry.SetNameIdFromPool(static_cast<std::uint32_t>(picture.name_id));
  }
}

void CFImport::PoolPictureNames(std::span<PICTURE_RECORD> pictures, CFStringPool& pool) {
  for (PICTURE_RECORD& picture : pictures) {
    if (picture.name_id == 0 || (picture.flags & kPictureNamePooled) != 0) continue;
    const auto id = static_cast<std::uint32_t>(picture.name_id);
    if (picture.name_id < 0 || id > object_names_.Count()) ThrowFilterError(FILTER_INTERNAL);
    picture.name_id = static_cast<std::int32_t>(pool.Add(object_names_.String(id)));
    picture.flags |= kPictureNamePooled;
  }
}
