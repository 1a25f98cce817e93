// The write side of an embedded object's storage: a byte array over a
// global memory block, a compound-file storage opened read-write on it, and
// an object's presentation cache that saves a metafile presentation into
// such a storage. These are the services of the same names of the platform's
// object linking layer, built directly; failures are HRESULTs.
//
// The storage reads the whole compound file when it is opened (every
// storage and stream, checked by CompoundFile) and writes it whole again on
// Commit, through the byte array, into the block.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/compound_file_writer.h"
#include "platform/metafile.h"
#include "platform/win_types.h"

namespace platform {

constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);

constexpr std::uint32_t STGM_READWRITE = 0x2;
constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
constexpr std::uint32_t TYMED_MFPICT = 32;
constexpr std::uint32_t ADVFCACHE_FORCEBUILTIN = 0x10;
constexpr std::uint32_t DVASPECT_CONTENT = 1;
constexpr std::uint32_t CF_METAFILEPICT = 3;
constexpr std::int32_t MM_ANISOTROPIC = 8;

// The METAFILEPICT block: mapping mode, extents and the metafile handle.
constexpr std::size_t kMetafilePictBytes = 24;
constexpr std::size_t kMetafilePictHandleAt = 16;

// A byte array over a global block (not freed when the array ends). Its
// size starts as the block's; writing past the block grows the block,
// which keeps its handle.
class GlobalLockBytes {
 public:
  explicit GlobalLockBytes(HGLOBAL block);
  HGLOBAL Block() const { return block_; }  // GetHGlobalFromILockBytes
  std::uint64_t Size() const { return size_; }  // Stat
  // The whole content; false when the block cannot be read.
  bool ReadAll(std::vector<std::uint8_t>& out) const;
  // Replaces the content with `bytes`.
  HRESULT WriteAll(const std::vector<std::uint8_t>& bytes);

 private:
  HGLOBAL block_;
  std::uint64_t size_;
};

// A compound-file storage opened on a byte array; the array must outlive it.
class OleStorage {
 public:
  // StgOpenStorageOnILockBytes: `mode` must be read-write, exclusive.
  HRESULT Open(GlobalLockBytes* bytes, std::uint32_t mode);
  // The names of the elements directly below the root.
  std::vector<std::u16string> RootElementNames() const;
  // A stream below the root, created or replaced.
  HRESULT CreateRootStream(std::u16string_view name, std::vector<std::uint8_t> bytes);
  // The bytes of the stream of that name below the root; null when there
  // is none.
  const std::vector<std::uint8_t>* RootStream(std::u16string_view name) const;
  // Removes the element of that name below the root; a failure when there
  // is none.
  HRESULT DestroyRootElement(std::u16string_view name);
  // Writes the storage to its byte array.
  HRESULT Commit();

 private:
  GlobalLockBytes* bytes_ = nullptr;
  CompoundFileWriter tree_;
};

// FORMATETC without a target device, and STGMEDIUM without a release object.
struct FORMATETC {
  std::uint32_t format = 0;
  const void* target_device = nullptr;
  std::uint32_t aspect = 0;
  std::int32_t lindex = -1;
  std::uint32_t tymed = 0;
};
struct STGMEDIUM {
  std::uint32_t tymed = 0;
  HGLOBAL global = nullptr;
  void* release_object = nullptr;
};

// An object's presentation cache (CreateDataCache with no outer object and
// CLSID_NULL) offering what its cache and persistent-storage interfaces do
// for a content metafile: Cache and SetData; InitNew and Save.
class OleDataCache {
 public:
  OleDataCache() = default;
  OleDataCache(const OleDataCache&) = delete;
  OleDataCache& operator=(const OleDataCache&) = delete;
  // Frees a METAFILEPICT block and its metafile that the cache owns.
  ~OleDataCache();

  // Only a content metafile picture in TYMED_MFPICT can be cached.
  HRESULT Cache(const FORMATETC& format, std::uint32_t advise_flags, std::uint32_t* connection);
  // Gives the cache the METAFILEPICT block for a cached format; with
  // `release` it owns the block and its metafile once this succeeds.
  HRESULT SetData(const FORMATETC& format, const STGMEDIUM& medium, bool release);

  HRESULT InitNew(OleStorage* storage);
  // Writes the cached presentation in the standard presentation layout
  // (clipboard format, no target device, aspect, index, advise flags,
  // extents in hundredths of a millimetre and the metafile bytes) as the
  // storage's first presentation stream ("\2OlePresNNN") that holds a
  // content metafile, which it replaces, or else as the lowest number not
  // in use: the storage's other presentations stay.
  HRESULT Save(OleStorage* storage, bool same_as_load);

 private:
  void FreePicture();

  bool cached_ = false;
  std::uint32_t advise_flags_ = 0;
  std::int32_t lindex_ = -1;
  HGLOBAL picture_ = nullptr;  // the METAFILEPICT block
  bool owns_picture_ = false;
  OleStorage* storage_ = nullptr;
};

// The metafile handle stored in a METAFILEPICT block (written by the
// filter, read back by the cache).
void PutMetafileHandle(std::uint8_t* picture, HMETAFILE metafile);
HMETAFILE GetMetafileHandle(const std::uint8_t* picture);

}  // namespace platform
