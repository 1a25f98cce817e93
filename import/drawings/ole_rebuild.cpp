// An embedded object's storage rebuilt with its picture as the cached
// content presentation, for the object record that the picture writer
// sizes. Every failure is silent: the record then holds the storage as it
// came, or stays a picture.
#include <cstring>
#include <limits>

#include "foundation/entry/host_memory.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "foundation/vocabulary/package_names.h"
#include "import/drawings/metafile_converters.h"
#include "import/reader/import_filter.h"
#include "platform/compound_file.h"
#include "platform/global_memory.h"
#include "platform/ole_cache.h"
#include "platform/ole_storage.h"

namespace {

// The bytes of an object record in front of its storage.
constexpr std::uint32_t kObjectRecordOverhead = 58;
constexpr std::size_t kMinStorageBytes = 512;
// The cached presentations looked at for one of the object's content.
constexpr std::size_t kPresentationsLooked = 16;

// The metafile handle and global blocks that the function still owns, let
// go of on every path.
struct RebuildResources {
  platform::HMETAFILE metafile = nullptr;
  HGLOBAL storage_block = nullptr;
  HGLOBAL picture_block = nullptr;
  ~RebuildResources() {
    platform::DeleteMetaFile(metafile);
    if (picture_block) platform::GlobalFree(picture_block);
    if (storage_block) platform::GlobalFree(storage_block);
  }
};

// The record takes `size` bytes of storage: kind 2. Throws std::bad_alloc.
std::uint32_t KeepStorage(PICTURE_RECORD& picture, const std::uint8_t* bytes, std::uint64_t size) {
  if (size == 0 || size > std::numeric_limits<std::uint32_t>::max() - kObjectRecordOverhead) return 0;
  const auto n = static_cast<std::uint32_t>(size);
  unsigned flags = CFByteBuffer::kDropOld;
  std::memcpy(picture.data.Resize(n, flags), bytes, n);
  picture.kind = kPictureKindOleStorage;
  picture.data_size = n;
  return n + kObjectRecordOverhead;
}

// Whether the storage caches a presentation of the object's content.
bool HasContentPresentation(const ByteArray& storage) {
  platform::CompoundFile file;
  if (!file.Open(storage.Data(), storage.Size())) return false;
  for (const platform::OlePresentation& presentation : platform::ListPresentations(file, kPresentationsLooked)) {
    if (presentation.aspect == platform::kAspectContent) return true;
  }
  return false;
}

// The picture part as a metafile: PNG and EMF converted, a WMF taken as it
// is (without its placeable header); null when there is none. An EMF that
// converts only in part gives none when the storage has a presentation of
// its own, which is better kept.
platform::HMETAFILE PresentationMetafile(const ZipPackage& package, const PICTURE_RECORD& picture,
                                         const ByteArray& storage) {
  if (picture.data_size == 0 || picture.part_name.empty() ||
      (picture.format != CT_png && picture.format != CT_xEmf && picture.format != CT_xWmf))
    return nullptr;
  Part part;
  ByteArray bytes;
  if (!package.GetPart(picture.part_name, &part) || part.GetData(&bytes) != PART_OK || bytes.IsNull()) return nullptr;
  switch (picture.format) {
    case CT_png:
      return PngToMetafile(bytes.Data(), bytes.Size(), picture);
    case CT_xEmf: {
      bool whole = false;
      platform::HMETAFILE metafile = EmfToWmf(bytes.Data(), bytes.Size(), picture, &whole);
      if (metafile && !whole && HasContentPresentation(storage)) {
        platform::DeleteMetaFile(metafile);
        return nullptr;
      }
      return metafile;
    }
    default: {
      const std::size_t skip = (picture.flags & kPicturePlaceableHeader) ? kPlaceableHeaderSize : 0;
      if (bytes.Size() < skip) return nullptr;
      return platform::SetMetaFileBitsEx(bytes.Size() - skip, bytes.Data() + skip);
    }
  }
}

// Twips to hundredths of a millimetre.
std::int32_t HundredthsOfMillimetre(std::int32_t twips) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(twips) * 254 + 72) / 144);
}

// The storage in `resources.storage_block` with `resources.metafile` as its cached
// content presentation, into the record; 0 on any failure. The cache takes
// the metafile and its picture block once it has them. Throws
// std::bad_alloc.
std::uint32_t CacheAndSave(PICTURE_RECORD& picture, RebuildResources& resources) {
  platform::GlobalLockBytes lock_bytes(resources.storage_block);
  platform::OleStorage storage;
  if (Failed(storage.Open(&lock_bytes, platform::STGM_READWRITE | platform::STGM_SHARE_EXCLUSIVE)))
    return 0;
  platform::OleDataCache cache;
  platform::FORMATETC format;
  format.format = platform::CF_METAFILEPICT;
  format.aspect = platform::DVASPECT_CONTENT;
  format.lindex = -1;
  format.tymed = platform::TYMED_MFPICT;
  std::uint32_t connection = 0;
  if (Failed(cache.Cache(format, platform::ADVFCACHE_FORCEBUILTIN, &connection))) return 0;

  resources.picture_block = platform::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE,
                                                  platform::kMetafilePictBytes);
  auto* pict = static_cast<std::uint8_t*>(platform::GlobalLock(resources.picture_block));
  if (!pict) return 0;
  le::PutU32(pict, 0, static_cast<std::uint32_t>(platform::MM_ANISOTROPIC));
  le::PutU32(pict, 4, static_cast<std::uint32_t>(HundredthsOfMillimetre(picture.width)));
  le::PutU32(pict, 8, static_cast<std::uint32_t>(HundredthsOfMillimetre(picture.height)));
  platform::PutMetafileHandle(pict, resources.metafile);
  platform::GlobalUnlock(resources.picture_block);

  platform::STGMEDIUM medium;
  medium.tymed = platform::TYMED_MFPICT;
  medium.global = resources.picture_block;
  if (Failed(cache.SetData(format, medium, true))) return 0;
  resources.picture_block = nullptr;  // the cache's now, with the metafile
  resources.metafile = nullptr;

  if (Failed(cache.InitNew(&storage)) || Failed(cache.Save(&storage, false))) return 0;
  storage.Commit();  // its result is not checked: the size below tells
  const std::uint64_t saved = lock_bytes.Size();
  if (saved == 0 || saved >= (std::uint64_t{1} << 32)) return 0;
  const HGLOBAL block = lock_bytes.Block();
  const auto* bytes = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  if (!bytes) return 0;
  const std::uint32_t result = KeepStorage(picture, bytes, saved);
  platform::GlobalUnlock(block);
  return result;
}

}  // namespace

std::uint32_t CFImport::RebuildOleObject(PICTURE_RECORD& picture) {
  try {
    if (picture.ole_record <= 0 || static_cast<std::size_t>(picture.ole_record) > ole_objects_.size()) return 0;
    const OLE_OBJECT_RECORD& object = ole_objects_[static_cast<std::size_t>(picture.ole_record) - 1];
    Part part;
    ByteArray storage;
    if (!Package().GetPart(object.part_name, &part) || part.UncompressedSize() <= kMinStorageBytes ||
        !PictureDataFits(part.UncompressedSize()) || part.GetData(&storage) != PART_OK || storage.IsNull() || !IsCompoundFile(storage.Data(), storage.Size()))
      return 0;

    RebuildResources resources;
    resources.metafile = PresentationMetafile(Package(), picture, storage);
    if (resources.metafile) {
      resources.storage_block = platform::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, storage.Size());
      if (auto* p = static_cast<std::uint8_t*>(platform::GlobalLock(resources.storage_block))) {
        std::memcpy(p, storage.Data(), storage.Size());
        platform::GlobalUnlock(resources.storage_block);
        return CacheAndSave(picture, resources);
      }
      // No block for the storage: it is kept as it came.
      platform::DeleteMetaFile(resources.metafile);
      resources.metafile = nullptr;
    }
    return KeepStorage(picture, storage.Data(), storage.Size());
  } catch (...) {
    return 0;
  }
}
