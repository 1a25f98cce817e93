// The parts of an OLE object (its presentation picture and its storage)
// and the metafiles that stand in for missing pictures.
//
// An OLE object's storage is a compound file. Its presentation is the
// metafile that the storage caches for the object's content, else the
// first bitmap it caches drawn into a metafile, else a placeholder of the
// object's size. Its ProgID is the one the storage records for its class.
// The storage goes into the package exactly as the host record holds it.
#include <cstring>
#include <string_view>
#include <vector>

#include "export/export_filter.h"
#include "export/object_media.h"
#include "foundation/entry/error.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/codepage.h"
#include "platform/metafile.h"
#include "platform/ole_cache.h"

namespace {

using OleHeader = HOST_OLE_HEADER<const std::uint8_t>;

constexpr std::size_t kPresentationSearch = 20;  // cached formats looked at for a bitmap
constexpr std::uint32_t kBitmapHeaderMin = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kBitFieldMasks = 12;
constexpr std::int64_t kMetafileCoordinateMax = 32767;

// A metafile's bytes as a memory or disk metafile header begins them.
bool IsMetafile(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 18) return false;
  const std::uint16_t type = le::U16(bytes.data(), 0);
  return (type == 1 || type == 2) && le::U16(bytes.data(), 2) == 9;
}

void ToBuffer(const std::vector<std::uint8_t>& bytes, CFByteBuffer& out) {
  if (bytes.size() > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  std::uint8_t* p = out.Resize(static_cast<std::uint32_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
}

// A device-independent bitmap (header, colours, bits) drawn into a
// metafile; 0 when the bitmap is not one that can be drawn.
std::uint32_t DibToMetafile(const std::vector<std::uint8_t>& dib, CFByteBuffer& out) {
  const std::uint8_t* p = dib.data();
  if (dib.size() < kBitmapHeaderMin) return 0;
  const std::uint32_t header_size = le::U32(p, 0);
  const std::int64_t width = le::I32(p, 4);
  std::int64_t height = le::I32(p, 8);
  if (header_size < kBitmapHeaderMin || header_size > dib.size() || width <= 0 || height == 0) return 0;
  if (height < 0) height = -height;
  if (width > kMetafileCoordinateMax || height > kMetafileCoordinateMax) return 0;
  const std::uint32_t bits = le::U16(p, 14);
  const std::uint32_t compression = le::U32(p, 16);
  const std::uint32_t image_size = le::U32(p, 20);
  const std::uint32_t colours_used = le::U32(p, 32);

  // The colour table: 2^bits entries for up to 8 bits (fewer when the
  // header says so), the three masks of a bit-field bitmap.
  std::uint64_t table = 0;
  if (bits >= 1 && bits <= 8) {
    const std::uint32_t full = 1u << bits;
    table = 4ull * (colours_used != 0 && colours_used < full ? colours_used : full);
  } else if (compression == kBitFields && header_size == kBitmapHeaderMin) {
    table = kBitFieldMasks;
  }
  std::uint64_t pixels = image_size;
  if (compression == kRgb || compression == kBitFields) {
    if (bits == 0) return 0;
    const std::uint64_t row = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
    pixels = row * static_cast<std::uint64_t>(height);
  }
  const std::uint64_t total = header_size + table + pixels;
  if (pixels == 0 || total > dib.size()) return 0;

  platform::MetafileRecorder metafile;
  const auto w = static_cast<std::int16_t>(width);
  const auto h = static_cast<std::int16_t>(height);
  metafile.SetWindowOrg(0, 0);
  metafile.SetWindowExt(w, h);
  metafile.SetStretchBltMode(platform::kStretchColorOnColor);
  metafile.StretchDib(0, 0, w, h, 0, 0, w, h, p, static_cast<std::size_t>(total), platform::kDibRgbColors,
                      platform::kRopSourceCopy);
  const std::vector<std::uint8_t> bytes = metafile.Close();
  if (bytes.empty()) return 0;
  ToBuffer(bytes, out);
  return out.Size();
}

}  // namespace

std::u16string NumberedPartName(std::u16string_view stem, std::uint32_t number, std::u16string_view extension) {
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number != 0);
  std::u16string name;
  name.reserve(stem.size() + static_cast<std::size_t>(n) + 1 + extension.size());
  name.append(stem);
  while (n > 0) name.push_back(digits[--n]);
  name.push_back(u'.');
  name.append(extension);
  return name;
}

std::int32_t TwipsToHundredthsMm(std::int32_t twips) { return platform::MulDiv(twips, 254, 144); }

void MakePlaceholderWmf(CFByteBuffer& out, std::int32_t width, std::int32_t height) {
  const auto w = static_cast<std::int16_t>(width);
  const auto h = static_cast<std::int16_t>(height);
  platform::MetafileRecorder metafile;
  metafile.SetWindowOrg(0, 0);
  metafile.SetWindowExt(w, h);
  metafile.Rectangle(0, 0, w, h);
  ToBuffer(metafile.Close(), out);
}

std::uint32_t OleObjectToWmf(const platform::CompoundFile& storage, CFByteBuffer& out) {
  try {
    for (const platform::OlePresentation& entry : platform::ListPresentations(storage, kPresentationSearch)) {
      if (entry.format != platform::kClipboardDib) continue;
      std::vector<std::uint8_t> dib;
      if (!platform::ReadPresentationData(storage, entry, dib)) return 0;
      return DibToMetafile(dib, out);
    }
  } catch (...) {
    // Whatever fails here leaves the object with the placeholder.
  }
  return 0;
}

bool CFExport::WriteOleObjectData(const std::uint8_t* data, std::uint32_t storage_size, OLE_ITEM* item,
                                  ObjectItemList& list) {
  if (!data || !item || storage_size == 0) return false;
  // The data hold the header's word at 0 plus 4 bytes (the object-item
  // test has checked that); the storage must lie within them.
  const OleHeader header(data);
  if (OleHeader::kSize + static_cast<std::uint64_t>(storage_size) > header.Size() + std::uint64_t{4})
    ThrowFilterError(FILTER_INTERNAL);
  const std::uint8_t* storage = data + OleHeader::kSize;

  platform::CompoundFile file;
  if (!file.Open(storage, storage_size)) ThrowFilterError(FILTER_WRITE_FAILED);
  if (file.HasRootClassId()) platform::ReadCompObjProgId(file, item->prog_id);

  // The presentation: the cached metafile of the content, else a bitmap
  // drawn into a metafile, else the placeholder.
  CFByteBuffer picture;
  bool have_picture = false;
  for (const platform::OlePresentation& entry : platform::ListPresentations(file, SIZE_MAX)) {
    if (entry.format != platform::kClipboardMetafilePict || entry.aspect != platform::kAspectContent) continue;
    std::vector<std::uint8_t> bits;
    if (platform::ReadPresentationData(file, entry, bits) && IsMetafile(bits)) {
      ToBuffer(bits, picture);
      have_picture = true;
    }
    break;
  }
  if (!have_picture && OleObjectToWmf(file, picture) == 0) {
    const HOST_ANCHORED_OBJECT<std::uint8_t> object = item->Header();
    MakePlaceholderWmf(picture, TwipsToHundredthsMm(object.Width()), TwipsToHundredthsMm(object.Height()));
  }

  const std::uint32_t number = ++Root().ole_counter_;
  InitPartUri(item->image, NumberedPartName(u"/word/media/OLEImage", number, u"wmf"), kUriKindPart);
  CFPackagePart* image = package_ ? package_->AddPart(item->image, CT_xWmf) : nullptr;
  if (!image || !image->TakeBinaryBlock(picture)) ThrowFilterError(FILTER_INTERNAL);
  item->ids.SetIdNumber(0, NextRelationshipId());

  InitPartUri(item->embedding, NumberedPartName(u"/word/embeddings/OLEObject", number, u"bin"), kUriKindPart);
  CFPackagePart* embedding = package_->AddPart(item->embedding, CT_oleObject);
  if (!embedding || !embedding->SetBinaryData(storage, storage_size)) ThrowFilterError(FILTER_INTERNAL);
  item->ids.SetIdNumber(1, NextRelationshipId());

  list.push_back(item);
  return true;
}
