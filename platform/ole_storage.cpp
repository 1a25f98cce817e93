/*
 * Edits a compound file held in a global memory block and stores a metafile picture in it as a
 * cached presentation. Open reads the block and copies the file's entries into a writable tree;
 * stream changes touch that tree alone until Commit serialises it back into the block. The data
 * cache must accept a format through Cache before SetData takes a picture, and Save then turns the
 * picture into a presentation stream in the storage it is given. Save does not commit, so the
 * caller must call Commit for the result to reach the block.
 */
#include "platform/ole_storage.h"

#include <cstring>
#include <new>

#include "platform/compound_file.h"
#include "platform/global_memory.h"
#include "platform/ole_cache.h"

namespace platform {
namespace {

// Announces that a standard format number follows; a smaller nonzero value would be read back as
// the length of a format name.
constexpr std::uint32_t kStandardFormat = 0xFFFFFFFFu;
// The size counts its own four bytes, so the reader skips 4 - 4 = 0 bytes of device data.
constexpr std::uint32_t kNoTargetDevice = 4;  // the size field alone
constexpr int kMaxDepth = 64;                  // storages inside storages

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// What a copy of a file's tree may still take: streams of distinct sectors
// add up to no more than the file, so streams that share their sectors
// cannot make the copy larger than that.
struct CopyBudget {
  std::vector<bool> seen;  // entries copied
  // Bytes that streams may still take; starts at the file's size and only goes down.
  std::uint64_t bytes = 0;
};

// Copies the children of `from` in `file` below `to` in `tree`; false when
// a stream cannot be read, the tree is too deep, an entry comes twice or
// the streams add up to more than the file.
bool CopyChildren(const CompoundFile& file, std::uint32_t from, CompoundFileWriter& tree, std::uint32_t to,
                  int depth, CopyBudget& budget) {
  // Bounds the recursion on deeply nested input. The root's children are copied at depth 0, and a
  // storage whose children would be at depth 65 makes the copy fail.
  if (depth > kMaxDepth) return false;
  std::vector<std::uint8_t> bytes;
  for (const std::uint32_t child : file.Children(from)) {
    // Each directory entry is copied at most once, so links that form a loop or share a child end
    // in failure instead of endless recursion.
    if (child >= budget.seen.size() || budget.seen[child]) return false;
    budget.seen[child] = true;
    const std::u16string_view name = file.Name(child);
    if (file.Type(child) == CompoundFile::kTypeStream) {
      // Tested before the subtraction, which would wrap below zero, and before the read. In a
      // 10000-byte file with two streams of 6000, the first leaves 4000 and the second is refused.
      if (file.StreamSize(child) > budget.bytes) return false;
      budget.bytes -= file.StreamSize(child);
      if (!file.ReadStream(child, bytes)) return false;
      if (tree.AddStream(to, name, std::move(bytes), file.Properties(child)) == CompoundFileWriter::kNoEntry)
        return false;
    } else if (file.Type(child) == CompoundFile::kTypeStorage) {
      const std::uint32_t storage = tree.AddStorage(to, name, file.Properties(child));
      // The same budget goes down into each storage, so its limits hold for the whole tree and not
      // per level.
      if (storage == CompoundFileWriter::kNoEntry || !CopyChildren(file, child, tree, storage, depth + 1, budget))
        return false;
    }
    // Entries of other types are not part of the tree and are dropped.
  }
  return true;
}

}  // namespace

// Stores the pointer's value in eight bytes, low byte first, whatever the pointer width; with
// 32-bit pointers the upper four are zero. Ownership does not move with it, and the value means
// something only inside this process.
void PutMetafileHandle(std::uint8_t* picture, HMETAFILE metafile) {
  const auto value = reinterpret_cast<std::uintptr_t>(metafile);
  for (std::size_t i = 0; i < 8; ++i)
    picture[kMetafilePictHandleAt + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

HMETAFILE GetMetafileHandle(const std::uint8_t* picture) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(picture[kMetafilePictHandleAt + i]) << (8 * i);
  return reinterpret_cast<HMETAFILE>(static_cast<std::uintptr_t>(value));
}

// ---- GlobalLockBytes ----

GlobalLockBytes::GlobalLockBytes(HGLOBAL block) : block_(block), size_(GlobalSize(block)) {}

bool GlobalLockBytes::ReadAll(std::vector<std::uint8_t>& out) const {
  out.clear();
  // An empty block is a success with no bytes and is not locked.
  if (size_ == 0) return true;
  const void* p = GlobalLock(block_);
  if (!p) return false;
  // Copies size_ bytes, not the block's present size: after WriteAll has put 3000 bytes into a
  // 4096-byte block, 3000 are read back.
  out.assign(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + size_);
  GlobalUnlock(block_);
  return true;
}

HRESULT GlobalLockBytes::WriteAll(const std::vector<std::uint8_t>& bytes) {
  // The block grows when needed but is never shrunk. block_ is not reassigned, because the Windows
  // backend resizes without changing the handle; that backend also refuses a locked block, so
  // nobody may hold a lock when growth is needed.
  if (bytes.size() > GlobalSize(block_) && !GlobalReAlloc(block_, bytes.size(), GMEM_MOVEABLE))
    return STG_E_MEDIUMFULL;
  size_ = bytes.size();
  if (bytes.empty()) return S_OK;
  void* p = GlobalLock(block_);
  if (!p) return E_UNEXPECTED;
  std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(block_);
  return S_OK;
}

// ---- OleStorage ----

HRESULT OleStorage::Open(GlobalLockBytes* bytes, std::uint32_t mode) {
  if (!bytes) return E_INVALIDARG;
  // Only the access bits (0x3) and sharing bits (0x70) are judged; other bits are ignored.
  // Read-write with exclusive sharing is 0x12, while 0x10 (read only) and 0x42 (sharing not
  // exclusive) are refused.
  if ((mode & 0x3) != STGM_READWRITE || (mode & 0x70) != STGM_SHARE_EXCLUSIVE) return STG_E_INVALIDFLAG;
  std::vector<std::uint8_t> content;
  if (!bytes->ReadAll(content)) return E_UNEXPECTED;
  CompoundFile file;
  if (!file.Open(content.data(), content.size())) return STG_E_INVALIDHEADER;
  // Filled as a local and moved into place at the end, so a failed Open leaves the storage as it
  // was.
  CompoundFileWriter tree;
  tree.SetRootProperties(file.Properties(0));
  // One flag for every entry the directory can hold (128 bytes each).
  CopyBudget budget{std::vector<bool>(content.size() / 128 + 1), content.size()};
  // Entry 0 is the root; marking it refuses a child link that leads back to it.
  budget.seen[0] = true;
  if (!CopyChildren(file, 0, tree, CompoundFileWriter::kRoot, 0, budget)) return STG_E_INVALIDHEADER;
  tree_ = std::move(tree);
  // Borrowed, not owned: the bytes object must outlive the last Commit. A non-null pointer is also
  // the sign that Open has succeeded.
  bytes_ = bytes;
  return S_OK;
}

std::vector<std::u16string> OleStorage::RootElementNames() const { return tree_.ChildNames(CompoundFileWriter::kRoot); }

HRESULT OleStorage::CreateRootStream(std::u16string_view name, std::vector<std::uint8_t> bytes) {
  if (!bytes_) return E_UNEXPECTED;
  // The result is ignored because the name need not exist yet; an existing element of that name is
  // replaced.
  tree_.Remove(CompoundFileWriter::kRoot, name);
  return tree_.AddStream(CompoundFileWriter::kRoot, name, std::move(bytes)) == CompoundFileWriter::kNoEntry
             ? E_INVALIDARG
             : S_OK;
}

const std::vector<std::uint8_t>* OleStorage::RootStream(std::u16string_view name) const {
  return tree_.StreamBytes(tree_.Find(CompoundFileWriter::kRoot, name));
}

HRESULT OleStorage::DestroyRootElement(std::u16string_view name) {
  if (!bytes_) return E_UNEXPECTED;
  return tree_.Remove(CompoundFileWriter::kRoot, name) ? S_OK : E_INVALIDARG;
}

HRESULT OleStorage::Commit() {
  if (!bytes_) return E_UNEXPECTED;
  std::vector<std::uint8_t> file;
  // The file is built in a separate buffer, so the block stays untouched when this step fails.
  if (!tree_.Write(file)) return STG_E_MEDIUMFULL;
  return bytes_->WriteAll(file);
}

// ---- OleDataCache ----

OleDataCache::~OleDataCache() { FreePicture(); }

void OleDataCache::FreePicture() {
  if (owns_picture_) {
    if (const std::uint8_t* p = static_cast<const std::uint8_t*>(GlobalLock(picture_))) {
      // The metafile is a separate object known only through the handle inside the block, so it
      // must go before the block is freed.
      DeleteMetaFile(GetMetafileHandle(p));
      GlobalUnlock(picture_);
    }
    GlobalFree(picture_);
  }
  // Cleared even when the picture was not owned, so that a later call, such as the destructor's,
  // frees nothing twice.
  picture_ = nullptr;
  owns_picture_ = false;
}

HRESULT OleDataCache::Cache(const FORMATETC& format, std::uint32_t advise_flags, std::uint32_t* connection) {
  if (format.format != CF_METAFILEPICT || format.target_device || format.aspect != DVASPECT_CONTENT)
    return DV_E_FORMATETC;
  if (format.tymed != TYMED_MFPICT) return DV_E_TYMED;
  cached_ = true;
  advise_flags_ = advise_flags;
  lindex_ = format.lindex;
  // There is a single cache entry, hence a constant connection number; a second call overwrites
  // the flags and index of the first.
  if (connection) *connection = 1;
  return S_OK;
}

HRESULT OleDataCache::SetData(const FORMATETC& format, const STGMEDIUM& medium, bool release) {
  if (!cached_ || format.format != CF_METAFILEPICT || format.aspect != DVASPECT_CONTENT) return OLE_E_BLANK;
  if (medium.tymed != TYMED_MFPICT || format.tymed != TYMED_MFPICT) return DV_E_TYMED;
  // Save and FreePicture read the handle from fixed offsets, so a block too short for them is
  // turned away here.
  if (GlobalSize(medium.global) < kMetafilePictBytes) return E_INVALIDARG;
  // Runs after all checks, so a refused call keeps the earlier picture.
  FreePicture();  // an earlier presentation is replaced
  picture_ = medium.global;
  // With `release` set, the cache now owns both the block and the metafile it names. Otherwise the
  // caller must keep both alive for as long as Save may use them. After an error they remain the
  // caller's.
  owns_picture_ = release;
  return S_OK;
}

HRESULT OleDataCache::InitNew(OleStorage* storage) {
  if (!storage) return E_INVALIDARG;
  if (storage_) return E_UNEXPECTED;
  storage_ = storage;
  return S_OK;
}

HRESULT OleDataCache::Save(OleStorage* storage, bool /*same_as_load*/) {
  if (!storage || !picture_) return E_INVALIDARG;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(GlobalLock(picture_));
  if (!p) return E_UNEXPECTED;
  // The extents follow the four-byte mapping mode, which is not written to the stream.
  const std::uint32_t x_extent = Get32(p + 4), y_extent = Get32(p + 8);
  const HMETAFILE metafile = GetMetafileHandle(p);
  // The metafile lives outside the block, so its pointer stays good after the unlock.
  GlobalUnlock(picture_);
  if (!metafile || metafile->bits.size() > 0xFFFFFFFFu - 64) return OLE_E_BLANK;
  std::vector<std::uint8_t> stream;
  // Ten 32-bit fields come before the data, so a 200-byte metafile gives a 240-byte stream. Their
  // order must match what ReadPresentationHead expects.
  stream.reserve(40 + metafile->bits.size());
  Put32(stream, kStandardFormat);
  Put32(stream, CF_METAFILEPICT);
  Put32(stream, kNoTargetDevice);
  Put32(stream, DVASPECT_CONTENT);
  Put32(stream, static_cast<std::uint32_t>(lindex_));
  Put32(stream, advise_flags_);
  Put32(stream, 0);
  Put32(stream, x_extent);
  Put32(stream, y_extent);
  Put32(stream, static_cast<std::uint32_t>(metafile->bits.size()));
  stream.insert(stream.end(), metafile->bits.begin(), metafile->bits.end());
  // The stream of the content metafile the storage had, or a new one.
  std::vector<bool> used(kPresentationNumbers, false);
  int target = -1;
  for (const std::u16string& name : storage->RootElementNames()) {
    const int number = PresentationNumber(name);
    if (number < 0) continue;
    // Marked whatever the element holds, so a new presentation never takes the number of a bitmap
    // or an unreadable stream.
    used[static_cast<std::size_t>(number)] = true;
    std::uint32_t format = 0, aspect = 0;
    const std::vector<std::uint8_t>* old = storage->RootStream(name);
    if (old && ReadPresentationKind(*old, format, aspect) && format == CF_METAFILEPICT &&
        aspect == DVASPECT_CONTENT && (target < 0 || number < target))
      target = number;
  }
  // Runs only when no content metafile was found. With a bitmap in 000 and a content metafile in
  // 002, the target is 2; without the latter, it is the first unused number, 1.
  for (int number = 0; target < 0 && number < kPresentationNumbers; ++number) {
    if (!used[static_cast<std::size_t>(number)]) target = number;
  }
  if (target < 0) return STG_E_MEDIUMFULL;
  std::u16string name(kPresentationPrefix);
  // Always three digits, which PresentationNumber requires: 42 gives 0, 4 and 2, so the name ends
  // in 042.
  for (const int divisor : {100, 10, 1}) name.push_back(static_cast<char16_t>(u'0' + target / divisor % 10));
  return storage->CreateRootStream(name, std::move(stream));
}

}  // namespace platform
