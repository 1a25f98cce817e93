/*
 * Reads zip packages held in memory, hands out their parts, and builds new packages in a global
 * memory block. Opening searches backwards for the end record and walks the central directory,
 * giving each readable entry a Part that points into the caller's bytes, so those bytes must
 * outlive the parts. A Part keeps editable copies of its two headers, and those fields drive
 * extraction, whole or in pieces, as well as compression and saving. Extraction of loaded parts
 * draws on one inflate allowance held by the package. Saving computes the exact size first, then
 * writes local entries, directory and end record in that order.
 */
#include "foundation/package/zip_package.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/util/le_bytes.h"
#include "platform/crc32.h"
#include "platform/global_memory.h"
#include "platform/unicode.h"

using namespace zip;

namespace {

// Extraction accepts a deflated entry only with exactly this version in its central header; a
// stored entry may also carry kVersionStored.
constexpr std::uint16_t kVersion = 20;         // made by and needed, as written
constexpr std::uint16_t kVersionStored = 10;   // also accepted for stored entries
// External attributes that TakeDeflated sets and ClearData zeroes, so an entry written without
// data carries none.
constexpr std::uint32_t kExternalArchive = 0x20;
// Every entry is dated 1980-01-01 00:00, the first day a DOS date can hold
// (day 1, month 1, year 0 from 1980; a date of 0 would name month 0).
constexpr std::uint16_t kEntryDate = 0x0021;
// Negative window bits make zlib use raw deflate data without its own header and checksum, as zip
// entries require; 15 stands for a 32 KiB window. Compressing and inflating must both use this
// value.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;

// zlib allocates from the filter heap; these never throw.
voidpf ZlibAlloc(voidpf, uInt items, uInt size) noexcept {
  // The cast comes before the multiplication, so the product is computed in size_t and not in
  // zlib's narrower uInt. A null result tells zlib that the allocation failed; an exception must
  // not pass through its C frames.
  return HeapAllocRaw(static_cast<std::size_t>(items) * size);
}
void ZlibFree(voidpf, voidpf address) noexcept { MemFree(address); }

// zlib requires the allocator fields to be set before its init call. The returned structure may be
// copied into a heap block only before that call, because zlib's internal state points back to the
// stream it was initialised with.
z_stream NewStream() {
  z_stream stream{};
  stream.zalloc = ZlibAlloc;
  stream.zfree = ZlibFree;
  return stream;
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size) {
  return platform::Crc32(0, bytes, size);
}

// One step of a walk through a central directory that ends at `end`: the
// record at `at` is a central header of `*length` bytes lying wholly inside
// the directory, the digital-signature record that ends the directory, or
// neither.
enum class DirectoryStep { kEntry, kSignatureRecord, kBroken };

// Shared by IsEndRecord and LoadEntries, so both walk a directory by the same rules. `*length` is
// meaningful only with kEntry; for example, a 46-byte header with a 19-byte name and neither extra
// field nor comment gives 65.
DirectoryStep StepAt(const std::uint8_t* bytes, std::uint64_t at, std::uint64_t end, std::uint64_t* length) {
  // Testing `at > end` first keeps the unsigned subtraction from wrapping.
  if (at > end || end - at < 4) return DirectoryStep::kBroken;
  const std::uint32_t signature = le::U32(bytes, at);
  // Tested before the header-size check, because the signature record may be shorter than a
  // central header.
  if (signature == kDigitalSignatureSignature) return DirectoryStep::kSignatureRecord;
  if (signature != kCentralSignature || end - at < kCentralHeaderSize) return DirectoryStep::kBroken;
  *length = kCentralHeaderSize + std::uint64_t{le::U16(bytes, at + kCenNameLength)} +
            le::U16(bytes, at + kCenExtraLength) + le::U16(bytes, at + kCenCommentLength);
  return *length <= end - at ? DirectoryStep::kEntry : DirectoryStep::kBroken;
}

// A part name with its ASCII letters in lower case (bytes of UTF-8 beyond
// ASCII are left as they are).
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

// ---------------------------------------------------------------------------
// Part

Part::Part() {
  // The zeroed fields describe an empty entry without a name; only signatures, versions and dates
  // need values of their own.
  std::memset(central_, 0, sizeof central_);
  std::memset(local_, 0, sizeof local_);
  le::PutU32(central_, 0, kCentralSignature);
  le::PutU16(central_, kCenVersionMadeBy, kVersion);
  le::PutU16(central_, kCenVersionNeeded, kVersion);
  le::PutU16(central_, kCenDate, kEntryDate);
  le::PutU32(local_, 0, kLocalSignature);
  le::PutU16(local_, kLocVersionNeeded, kVersion);
  le::PutU16(local_, kLocDate, kEntryDate);
}

// Duplicates a block the source owns, so the copy stands alone; bytes borrowed from an opened
// package stay borrowed. The allowance pointer is copied too, so the copy draws on the same
// budget.
Part::Part(const Part& other) : data_(other.data_), name_(other.name_), allowance_(other.allowance_) {
  std::memcpy(central_, other.central_, sizeof central_);
  std::memcpy(local_, other.local_, sizeof local_);
  if (other.owned_) {
    const std::size_t size = other.CompressedSize();
    owned_.reset(static_cast<std::uint8_t*>(MemAlloc(size)));
    std::memcpy(owned_.get(), other.data_, size);
    data_ = owned_.get();
  }
}

// Unlike the copy constructor, assignment does not duplicate an owned block: the target releases
// its own and then points at the source's bytes. The source must therefore keep its block for as
// long as the target reads the data. FindPart hands out parts this way without copying their
// contents.
Part& Part::operator=(const Part& other) {
  if (this == &other) return *this;
  std::memcpy(central_, other.central_, sizeof central_);
  std::memcpy(local_, other.local_, sizeof local_);
  name_ = other.name_;
  owned_.reset();
  data_ = other.data_;
  allowance_ = other.allowance_;
  return *this;
}

// The block keeps its address when its ownership moves, so the taken `data_` stays valid. The
// source keeps its headers but loses its data pointer; if its compressed size is not zero,
// PrepareExtraction then reports PART_NO_DATA.
Part::Part(Part&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      owned_(std::move(other.owned_)),
      name_(std::move(other.name_)),
      allowance_(other.allowance_) {
  std::memcpy(central_, other.central_, sizeof central_);
  std::memcpy(local_, other.local_, sizeof local_);
}

Part& Part::operator=(Part&& other) noexcept {
  if (this == &other) return *this;
  std::memcpy(central_, other.central_, sizeof central_);
  std::memcpy(local_, other.local_, sizeof local_);
  data_ = std::exchange(other.data_, nullptr);
  owned_ = std::move(other.owned_);
  name_ = std::move(other.name_);
  allowance_ = other.allowance_;
  return *this;
}

std::uint32_t Part::CompressedSize() const { return le::U32(central_, kCenCompressed); }
std::uint32_t Part::UncompressedSize() const { return le::U32(central_, kCenUncompressed); }

// Fills the part from the central header at `central_at` and the local header it names, borrowing
// the data from `package`. Name and data are set last, but the headers are overwritten earlier, so
// after a failure the part should be dropped, as LoadEntries does.
int Part::ReadEntry(const std::uint8_t* package, std::uint64_t size, std::uint64_t central_at) {
  if (!package || central_at > size || size - central_at < kCentralHeaderSize) return PART_NO_CENTRAL_ENTRY;
  if (le::U32(package, central_at) != kCentralSignature) return PART_BAD_SIGNATURE;
  std::memcpy(central_, package + central_at, kCentralHeaderSize);

  // Offsets are widened to 64 bits, so the sums below cannot wrap even for 32-bit fields at their
  // maximum.
  const std::uint64_t local_at = le::U32(central_, kCenLocalOffset);
  if (local_at > size || size - local_at < kLocalHeaderSize) return PART_NO_DATA;
  std::memcpy(local_, package + local_at, kLocalHeaderSize);
  if (le::U32(local_, 0) != kLocalSignature) return PART_BAD_SIGNATURE;

  // The name is the local one. Its length must be the central one, which
  // lies inside the directory: the names of all entries together are then
  // no longer than the directory, however many entries share a local header.
  const std::uint16_t name_length = le::U16(local_, kLocNameLength);
  if (name_length != le::U16(central_, kCenNameLength)) return PART_DAMAGED;
  const std::uint64_t name_at = local_at + kLocalHeaderSize;
  // The extra field's length is taken from the local header, since it may differ from the central
  // one. The check that follows also proves that the name lies inside the package, because the
  // name ends at or before `data_at`.
  const std::uint64_t data_at = name_at + name_length + le::U16(local_, kLocExtraLength);
  if (data_at > size || size - data_at < CompressedSize()) return PART_NO_DATA;

  // With this flag the real values follow the data, and the local fields may be zero. The central
  // values are copied over them because extraction later compares the local size and checksum. The
  // three 4-byte fields adjoin in both headers, so one 12-byte copy is enough.
  if (le::U16(local_, kLocFlags) & kFlagDataDescriptor) {
    std::memcpy(local_ + kLocCrc, central_ + kCenCrc, 12);  // CRC, compressed and uncompressed sizes
  }
  name_.assign(reinterpret_cast<const char*>(package + name_at), name_length);
  owned_.reset();
  data_ = package + data_at;
  return PART_OK;
}

// The limit applies to the UTF-8 form: a name of 10 units that each take 3 bytes counts as 30. On
// failure the old name and both header lengths stay as they were.
bool Part::SetName(std::u16string_view name) {
  if (name.empty()) return false;
  std::string utf8 = platform::ToUtf8(name);
  if (utf8.size() > kMaxNameLength) return false;
  name_ = std::move(utf8);
  le::PutU16(central_, kCenNameLength, static_cast<std::uint16_t>(name_.size()));
  le::PutU16(local_, kLocNameLength, static_cast<std::uint16_t>(name_.size()));
  return true;
}

// Returns the part to an empty stored entry, keeping its name, versions and date. Failed
// compressions end here too, so no header is left describing data that does not exist.
void Part::ClearData() {
  owned_.reset();
  data_ = nullptr;
  le::PutU16(central_, kCenMethod, kMethodStored);
  le::PutU16(local_, kLocMethod, kMethodStored);
  for (std::size_t field : {kCenCrc, kCenCompressed, kCenUncompressed, kCenExternalAttributes}) {
    le::PutU32(central_, field, 0);
  }
  for (std::size_t field : {kLocCrc, kLocCompressed, kLocUncompressed}) le::PutU32(local_, field, 0);
}

int Part::SetData(const void* bytes, std::size_t size) { return SetData(bytes, size, nullptr); }

int Part::SetData(const void* bytes, std::size_t size, PartCompressor& compressor) {
  if (!bytes) return PART_NO_DATA;
  // Empty data needs no compressor, so the shared stream is not created for it.
  if (size == 0) return SetData(bytes, size, nullptr);
  void* stream = compressor.Stream();
  if (!stream) return PART_ZLIB_INIT;
  return SetData(bytes, size, stream);
}

// Both public forms end here; a null `stream` makes Deflate set up and release its own. `bytes`
// must not lie in the block this part owns, because ClearData frees it before compression starts.
int Part::SetData(const void* bytes, std::size_t size, void* stream) {
  if (!bytes) return PART_NO_DATA;
  ClearData();
  if (size == 0) return PART_OK;
  // Zip sizes are 32 bits; a larger part cannot be held.
  if (size > 0xFFFFFFFFu) return PART_OUT_OF_MEMORY;
  // Deflate reads its input length from the header, so the size must be stored before the call.
  // The checksum is filled in only once compression has succeeded.
  SetSizeAndCrc(static_cast<std::uint32_t>(size), 0);
  if (const int result = Deflate(bytes, stream)) {
    ClearData();
    return result;
  }
  SetSizeAndCrc(static_cast<std::uint32_t>(size), Crc32(static_cast<const std::uint8_t*>(bytes), size));
  return PART_OK;
}

// Compresses in a single call into a block sized for the worst case. A shared stream is reset
// rather than initialised, which keeps its allocated state for the next part. After a failure the
// caller must clear the part, as SetData does.
int Part::Deflate(const void* bytes, void* shared) {
  z_stream own = NewStream();
  z_stream& stream = shared ? *static_cast<z_stream*>(shared) : own;
  if (shared ? deflateReset(&stream) != Z_OK
             : deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                            Z_DEFAULT_STRATEGY) != Z_OK) {
    return PART_ZLIB_INIT;
  }
  // Only the part's own compressor ends with it.
  const auto end = [&] {
    if (!shared) deflateEnd(&stream);
  };
  const std::uint32_t size = UncompressedSize();
  // zlib's own bound for these settings; more than 32 bits can never be used.
  const std::size_t capacity = std::min<std::uint64_t>(deflateBound(&stream, size), 0xFFFFFFFFu);
  auto* block = static_cast<std::uint8_t*>(HeapAllocRaw(capacity));
  if (!block) {
    end();
    return PART_OUT_OF_MEMORY;
  }
  owned_.reset(block);
  stream.next_in = static_cast<const Bytef*>(bytes);
  stream.avail_in = size;
  stream.next_out = block;
  stream.avail_out = static_cast<uInt>(capacity);
  const int status = deflate(&stream, Z_FINISH);
  const auto produced = static_cast<std::uint32_t>(stream.total_out);
  end();
  // The block is as large as zlib's bound, so one Z_FINISH call should reach the end of the
  // stream; any other status means the output is incomplete.
  if (status != Z_STREAM_END) return PART_DAMAGED;

  TakeDeflated(produced);
  return PART_OK;
}

// Makes the block in `owned_` the part's data and marks both headers as deflated. The block must
// already be in its final place, because `data_` is taken from it here.
void Part::TakeDeflated(std::uint32_t compressed_size) {
  data_ = owned_.get();
  le::PutU16(central_, kCenMethod, kMethodDeflated);
  le::PutU16(local_, kLocMethod, kMethodDeflated);
  le::PutU32(central_, kCenCompressed, compressed_size);
  le::PutU32(local_, kLocCompressed, compressed_size);
  le::PutU32(central_, kCenExternalAttributes, kExternalArchive);
}

// Both headers change together, because PrepareExtraction refuses a part whose local and central
// uncompressed sizes differ.
void Part::SetSizeAndCrc(std::uint32_t size, std::uint32_t crc) {
  le::PutU32(central_, kCenUncompressed, size);
  le::PutU32(local_, kLocUncompressed, size);
  le::PutU32(central_, kCenCrc, crc);
  le::PutU32(local_, kLocCrc, crc);
}

// `output` must have room for UncompressedSize() bytes; zlib is given exactly that much and cannot
// write past it.
int Part::Inflate(std::uint8_t* output) const {
  const std::uint32_t stored = CompressedSize();
  const std::uint32_t size = UncompressedSize();
  // Even empty content takes some bytes as a deflate stream, so a deflated entry of length 0
  // cannot be valid.
  if (stored == 0) return PART_DAMAGED;
  z_stream stream = NewStream();
  if (inflateInit2(&stream, kRawWindowBits) != Z_OK) return PART_ZLIB_INIT;
  stream.next_in = data_;
  stream.avail_in = stored;
  stream.next_out = output;
  stream.avail_out = size;
  const int status = inflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  // A stream that wants more room than declared ends short of its end; one
  // that ends early has produced fewer bytes.
  return status == Z_STREAM_END && produced == size ? PART_OK : PART_DAMAGED;
}

// The gate that GetData, ExtractInto and PartStream::Open pass before they touch the data. It
// checks the headers and charges the allowance, so it should run once per extraction.
int Part::PrepareExtraction(bool* deflated_out) const {
  // Encrypted data cannot be read; taken as plain data it would be garbage.
  if (((le::U16(central_, kCenFlags) | le::U16(local_, kLocFlags)) & kFlagsEncrypted) != 0) return PART_UNSUPPORTED;
  const std::uint16_t method = le::U16(central_, kCenMethod);
  const std::uint16_t version = le::U16(central_, kCenVersionNeeded);
  const bool deflated = method == kMethodDeflated && version == kVersion;
  const bool stored = method == kMethodStored && (version == kVersionStored || version == kVersion);
  if (!deflated && !stored) return PART_UNSUPPORTED;

  const std::uint32_t size = UncompressedSize();
  // The local header carries the central sizes when a descriptor is used;
  // otherwise the two must agree.
  if (le::U32(local_, kLocUncompressed) != size) return PART_DAMAGED;
  // A stored entry may hold more bytes than its declared size; the surplus is ignored, since only
  // `size` bytes are copied.
  if (stored && CompressedSize() < size) return PART_DAMAGED;
  if (!data_ && CompressedSize() != 0) return PART_NO_DATA;

  if (size > kMaxEntryInflated) return PART_OUT_OF_MEMORY;
  // The charge is made before any byte is produced and is not given back if extraction fails
  // later. With 100 bytes left, a 60-byte part leaves 40, and reading the same part again is
  // refused. Parts without an allowance, such as newly built ones, are bounded only by
  // kMaxEntryInflated.
  if (allowance_) {
    if (*allowance_ < size) return PART_OUT_OF_MEMORY;
    *allowance_ -= size;
  }
  *deflated_out = deflated;
  return PART_OK;
}

// Extracts into a local array that is moved to `out` only after the checksum matches, so on
// failure `out` is empty and not partly filled.
int Part::GetData(ByteArray* out) const {
  out->Reset();
  bool deflated = false;
  if (const int result = PrepareExtraction(&deflated)) return result;
  const std::uint32_t size = UncompressedSize();
  ByteArray array;
  if (!array.Allocate(size)) return PART_OUT_OF_MEMORY;
  if (const int result = Extract(deflated, array.Data())) return result;
  *out = std::move(array);
  return PART_OK;
}

// The caller must pass exactly the declared size; null is accepted only when that is 0. Data is
// written straight to `out`, so after a failure the buffer may hold partial or wrong bytes and
// must be discarded.
int Part::ExtractInto(std::uint8_t* out, std::uint64_t size) const {
  if (size != UncompressedSize() || (out == nullptr && size != 0)) return PART_DAMAGED;
  bool deflated = false;
  if (const int result = PrepareExtraction(&deflated)) return result;
  return Extract(deflated, out);
}

// Expects that PrepareExtraction has succeeded and that `out` holds UncompressedSize() bytes. The
// checksum covers the uncompressed bytes, so stored and deflated parts share the same final test.
int Part::Extract(bool deflated, std::uint8_t* out) const {
  const std::uint32_t size = UncompressedSize();
  if (deflated) {
    if (const int result = Inflate(out)) return result;
  } else if (size) {
    std::memcpy(out, data_, size);
  }
  return Crc32(out, size) == le::U32(local_, kLocCrc) ? PART_OK : PART_CRC_MISMATCH;
}

// ---------------------------------------------------------------------------
// PartStream

PartStream::PartStream(const Part& part, std::size_t piece_size)
    : part_(part), piece_size_(std::clamp<std::size_t>(piece_size, 1, 0xFFFFFFFFu)) {}

// `stream_` is set only after inflateInit2 has succeeded, so a non-null pointer here is an
// initialised stream.
PartStream::~PartStream() {
  if (auto* stream = static_cast<z_stream*>(stream_)) {
    inflateEnd(stream);
    MemFree(stream);
  }
}

// Runs once; later calls return the current result, so the allowance is not charged again. The
// part's bytes must stay in place while pieces are read, because both stored pieces and the
// inflater's input point into them.
int PartStream::Open() {
  if (opened_) return result_;
  opened_ = true;
  result_ = part_.PrepareExtraction(&deflated_);
  if (result_ != PART_OK) return result_;
  size_ = part_.UncompressedSize();
  if (!deflated_) return PART_OK;  // the pieces are the stored bytes themselves
  if (part_.CompressedSize() == 0) return result_ = PART_DAMAGED;
  // A part smaller than a piece needs no more room than it holds.
  buffer_.reset(static_cast<std::uint8_t*>(HeapAllocRaw(std::min<std::size_t>(piece_size_, std::max(size_, 1u)))));
  auto* stream = static_cast<z_stream*>(HeapAllocRaw(sizeof(z_stream)));
  if (!buffer_ || !stream) {
    MemFree(stream);
    return result_ = PART_OUT_OF_MEMORY;
  }
  *stream = NewStream();
  if (inflateInit2(stream, kRawWindowBits) != Z_OK) {
    MemFree(stream);
    return result_ = PART_ZLIB_INIT;
  }
  stream_ = stream;
  stream->next_in = part_.data_;
  stream->avail_in = part_.CompressedSize();
  return PART_OK;
}

// The first failure is kept, so a later check cannot replace the original cause.
void PartStream::Fail(int result) noexcept {
  if (result_ == PART_OK) result_ = result;
}

// An empty span means the end, a failure or a stream not yet opened, and End tells which. A size
// of 100 with pieces of 40 gives 40, 40 and 20 bytes. A deflated piece lies in a buffer that the
// next call overwrites.
std::span<const std::uint8_t> PartStream::Next() noexcept {
  if (!opened_ || result_ != PART_OK || produced_ >= size_) return {};
  const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(piece_size_, size_ - produced_));
  const std::uint8_t* piece;
  std::uint32_t n = want;
  if (!deflated_) {
    piece = part_.data_ + produced_;
  } else {
    auto* stream = static_cast<z_stream*>(stream_);
    stream->next_out = buffer_.get();
    stream->avail_out = want;
    // inflate may return with room left in the piece, so it is called until the piece is full or
    // the stream ends. A full piece can come before zlib has seen the end mark; `finished_` then
    // stays false and End looks for it.
    while (stream->avail_out > 0 && !finished_) {
      const int status = inflate(stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        finished_ = true;
      } else if (status != Z_OK) {
        Fail(PART_DAMAGED);  // damaged data, or the input ended first
        return {};
      }
    }
    n = want - stream->avail_out;
    // A stream that ends before the declared size.
    if (finished_ && produced_ + n < size_) {
      Fail(PART_DAMAGED);
      return {};
    }
    piece = buffer_.get();
  }
  // The checksum grows piece by piece and is compared only in End, so data from Next is unverified
  // until End returns PART_OK.
  crc_ = platform::Crc32(crc_, piece, n);
  produced_ += n;
  return {piece, n};
}

// Reads the pieces the caller left unread, because the checksum needs the whole content. The
// caller must use this result, and not an empty span, to decide whether the part was good.
int PartStream::End() noexcept {
  if (!opened_) return PART_NO_DATA;
  while (result_ == PART_OK && produced_ < size_) Next();
  if (result_ != PART_OK) return result_;
  if (deflated_ && !finished_) {
    // The declared size is reached: the stream must end here, without one
    // byte more.
    auto* stream = static_cast<z_stream*>(stream_);
    std::uint8_t probe;
    int status;
    // One spare byte of room lets zlib consume the end mark. Z_OK with the byte untouched means it
    // advanced without output, so the loop goes on; a written byte means the data is longer than
    // declared.
    do {
      stream->next_out = &probe;
      stream->avail_out = 1;
      status = inflate(stream, Z_NO_FLUSH);
    } while (status == Z_OK && stream->avail_out == 1);
    if (status != Z_STREAM_END || stream->avail_out == 0) Fail(PART_DAMAGED);
    finished_ = true;
  }
  if (result_ == PART_OK && crc_ != le::U32(part_.LocalHeader(), kLocCrc)) Fail(PART_CRC_MISMATCH);
  return result_;
}

// ---------------------------------------------------------------------------
// PartDeflater

PartDeflater::PartDeflater(Part* part) : part_(part) {}

PartCompressor::~PartCompressor() {
  if (auto* stream = static_cast<z_stream*>(stream_)) {
    deflateEnd(stream);
    MemFree(stream);
  }
}

// Creates the compressor on first use and keeps it, so that Part::Deflate can reset it for each
// further part instead of allocating its state again. A failure leaves `stream_` null, and the
// next call tries again.
void* PartCompressor::Stream() {
  if (stream_) return stream_;
  auto* stream = static_cast<z_stream*>(HeapAllocRaw(sizeof(z_stream)));
  if (!stream) return nullptr;
  *stream = NewStream();
  if (deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    MemFree(stream);
    return nullptr;
  }
  return stream_ = stream;
}

PartDeflater::~PartDeflater() { ReleaseStream(); }

// Called from Begin, End and the destructor; clearing the pointer keeps a second call from ending
// the same stream twice.
void PartDeflater::ReleaseStream() noexcept {
  if (auto* stream = static_cast<z_stream*>(stream_)) {
    deflateEnd(stream);
    MemFree(stream);
  }
  stream_ = nullptr;
}

// Must succeed before Add or End, which use the stream only while `result_` is PART_OK. The part's
// old data is dropped at once, even if setting up the compressor then fails.
int PartDeflater::Begin() {
  ReleaseStream();
  part_->ClearData();
  auto* stream = static_cast<z_stream*>(HeapAllocRaw(sizeof(z_stream)));
  if (!stream) return result_ = PART_OUT_OF_MEMORY;
  *stream = NewStream();
  if (deflateInit2(stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    MemFree(stream);
    return result_ = PART_ZLIB_INIT;
  }
  stream_ = stream;
  return result_ = PART_OK;
}

// Makes room for more output: the block doubles.
bool PartDeflater::Grow() {
  auto* stream = static_cast<z_stream*>(stream_);
  const std::size_t used = capacity_ - stream->avail_out;
  const std::size_t capacity = std::min<std::uint64_t>(capacity_ ? 2 * std::uint64_t{capacity_} : 64 * 1024, 0xFFFFFFFFu);
  if (capacity <= capacity_) return false;
  auto* block = static_cast<std::uint8_t*>(HeapAllocRaw(capacity));
  if (!block) return false;
  if (used) std::memcpy(block, part_->owned_.get(), used);
  part_->owned_.reset(block);
  capacity_ = capacity;
  stream->next_out = block + used;
  stream->avail_out = static_cast<uInt>(capacity - used);
  return true;
}

// Feeds the pending input to zlib and grows the block whenever it is full. Z_BUF_ERROR is
// tolerated because it only says that no progress was possible, which is normal when input and
// output run out together.
int PartDeflater::Run(int flush) {
  auto* stream = static_cast<z_stream*>(stream_);
  for (;;) {
    if (stream->avail_out == 0 && !Grow()) return PART_OUT_OF_MEMORY;
    const int status = deflate(stream, flush);
    if (status == Z_STREAM_END) return PART_OK;
    if (status != Z_OK && status != Z_BUF_ERROR) return PART_DAMAGED;
    // Stopping with room left means that all input was taken; finishing
    // only stops so at the end of the stream.
    if (stream->avail_out != 0) return flush == Z_NO_FLUSH ? PART_OK : PART_DAMAGED;
  }
}

// May be called repeatedly; the pieces form one deflate stream. zlib has taken all the input when
// this returns PART_OK, so the caller may reuse its buffer. After a failure, further calls return
// the same result without touching the stream.
int PartDeflater::Add(const void* bytes, std::size_t size) {
  if (result_ != PART_OK || size == 0) return result_;
  // Zip sizes are 32 bits; a larger part cannot be held.
  if (size > 0xFFFFFFFFu - size_) return Fail(PART_OUT_OF_MEMORY);
  auto* stream = static_cast<z_stream*>(stream_);
  stream->next_in = static_cast<const Bytef*>(bytes);
  stream->avail_in = static_cast<uInt>(size);
  crc_ = platform::Crc32(crc_, bytes, size);
  size_ += static_cast<std::uint32_t>(size);
  if (const int result = Run(Z_NO_FLUSH)) return Fail(result);
  return PART_OK;
}

int PartDeflater::End() {
  if (result_ != PART_OK) return result_;
  if (size_ == 0) {
    part_->ClearData();  // an empty part stays stored
    ReleaseStream();
    result_ = PART_NO_DATA;
    return PART_OK;
  }
  if (const int result = Run(Z_FINISH)) return Fail(result);
  auto* stream = static_cast<z_stream*>(stream_);
  const std::size_t used = stream->total_out;
  // A package may hold thousands of small parts at once: each keeps a block
  // of its own size, not the room it was written into.
  if (capacity_ - used >= kMostSlack) {
    // If the smaller block cannot be allocated, the larger one is kept and the part is still
    // valid. The exchange must come before TakeDeflated, which stores the block's address in the
    // part.
    if (auto* block = static_cast<std::uint8_t*>(HeapAllocRaw(used))) {
      std::memcpy(block, part_->owned_.get(), used);
      part_->owned_.reset(block);
      capacity_ = used;
    }
  }
  part_->TakeDeflated(static_cast<std::uint32_t>(used));
  part_->SetSizeAndCrc(size_, crc_);
  // The compressor's state (a few hundred KiB) goes with the stream's end.
  ReleaseStream();
  // Closes the deflater after success: a further Add or End reports PART_NO_DATA and does not use
  // the released stream.
  result_ = PART_NO_DATA;
  return PART_OK;
}

int PartDeflater::Fail(int result) {
  part_->ClearData();
  return result_ = result;
}

// ---------------------------------------------------------------------------
// ZipPackage

ZipPackage::ZipPackage(std::uint64_t inflate_allowance) : inflate_allowance_(inflate_allowance) {
  std::memset(end_record_, 0, sizeof end_record_);
  le::PutU32(end_record_, 0, kEndSignature);
}

// Takes the acceptable end record nearest to the end of the bytes. The bytes are not copied, so
// they must stay valid while parts read from them. Earlier entries are dropped even when opening
// fails.
bool ZipPackage::Open(const void* bytes, std::uint64_t size) {
  entries_.clear();
  folded_.clear();
  input_ = static_cast<const std::uint8_t*>(bytes);
  size_ = size;
  // Smaller input is refused before the subtraction below, which would otherwise wrap.
  if (!input_ || size_ <= kEndRecordSize) return false;
  // The whole package is searched, not only the last 64 KiB that a comment
  // can fill: a package given by pointer runs to the end of its memory
  // region and may carry any number of bytes after its end record. The
  // deep checks of the candidates share one budget, so that a tail full of
  // crafted candidates costs linear time.
  walk_budget_ = kMaxEndRecordWalk;
  for (std::uint64_t at = size_ - kEndRecordSize; at > 0 && walk_budget_ > 0; --at) {
    // The cheap one-byte test spares a full check at most positions.
    if (input_[at] == (kEndSignature & 0xFF) && IsEndRecord(at)) {
      std::memcpy(end_record_, input_ + at, kEndRecordSize);
      return LoadEntries();
    }
  }
  return false;
}

// Accepts a candidate only if its whole directory can be walked, so signature bytes that occur by
// chance in data or in a comment are passed over. Each entry visited uses up one unit of the
// shared budget.
bool ZipPackage::IsEndRecord(std::uint64_t at) {
  const std::uint8_t* record = input_ + at;
  if (le::U32(record, 0) != kEndSignature || le::U16(record, kEndDisk) != 0 ||
      le::U16(record, kEndDirectoryDisk) != 0) {
    return false;
  }
  const std::uint16_t count = le::U16(record, kEndTotalEntries);
  const std::uint64_t directory_size = le::U32(record, kEndDirectorySize);
  const std::uint64_t directory = le::U32(record, kEndDirectoryOffset);
  // The directory must end at or before the record, though a gap is allowed. For a record at 1000,
  // a directory at 800 of 200 bytes passes, while one of 250 bytes would end at 1050 and fails.
  if (count == 0 || directory_size >= at || directory >= at || directory + directory_size > at) return false;

  const std::uint64_t directory_end = directory + directory_size;
  std::uint64_t entry = directory;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (walk_budget_ == 0) return false;
    --walk_budget_;
    std::uint64_t length = 0;
    switch (StepAt(input_, entry, directory_end, &length)) {
      case DirectoryStep::kSignatureRecord: return true;
      case DirectoryStep::kBroken: return false;
      case DirectoryStep::kEntry: break;
    }
    const std::uint64_t local = le::U32(input_, entry + kCenLocalOffset);
    // A local header must not start inside the directory. Being below `at` also makes the 4-byte
    // read that follows stay in bounds, since a complete end record lies behind `at`.
    if (local >= at || (local >= directory && local <= directory_end)) return false;
    if (le::U32(input_, local) != kLocalSignature) return false;
    entry += length;
  }
  return true;
}

// Repeats the walk that IsEndRecord approved, this time reading the entries. A digital signature
// record ends it early and counts as success.
bool ZipPackage::LoadEntries() {
  const std::uint16_t count = le::U16(end_record_, kEndTotalEntries);
  const std::uint64_t directory = le::U32(end_record_, kEndDirectoryOffset);
  const std::uint64_t directory_end = directory + le::U32(end_record_, kEndDirectorySize);
  std::uint64_t entry = directory;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t length = 0;
    switch (StepAt(input_, entry, directory_end, &length)) {
      case DirectoryStep::kSignatureRecord: return true;
      case DirectoryStep::kBroken: return false;
      case DirectoryStep::kEntry: break;
    }
    Part part;
    // An entry that cannot be read is skipped and does not make the package fail. Of entries with
    // the same name, the first one is kept.
    if (part.ReadEntry(input_, size_, entry) == PART_OK && !entries_.contains(part.GetName())) {
      part.allowance_ = &inflate_allowance_;
      std::string name = part.GetName();
      std::string folded = FoldedName(name);
      const auto added = entries_.emplace(std::move(name), std::move(part)).first;
      // The folded index holds the address of the stored part, so entries must not move once
      // loaded. When names differ only in case, the folded form leads to the first of them.
      folded_.try_emplace(std::move(folded), &added->second);
    }
    entry += length;
  }
  return true;
}

// Tries the exact name, then the folded one: "/Word/Document.xml" is sought as
// "Word/Document.xml", then as "word/document.xml". The result is assigned, so it shares the
// stored part's bytes and is usable only while the package keeps them. When nothing is found,
// `out` is left unchanged.
bool ZipPackage::FindPart(std::string_view name, Part* out) const {
  if (name.starts_with('/')) name.remove_prefix(1);
  if (const auto found = entries_.find(name); found != entries_.end()) {
    *out = found->second;
    return true;
  }
  if (folded_.empty()) return false;
  const auto found = folded_.find(FoldedName(name));
  if (found == folded_.end()) return false;
  *out = *found->second;
  return true;
}

bool ZipPackage::GetPart(std::u16string_view name, Part* out) const { return FindPart(platform::ToUtf8(name), out); }

// Refuses a name already present, comparing case exactly. The folded index is not extended, so an
// added part is found by its exact name.
bool ZipPackage::AddPart(Part part) {
  if (entries_.contains(part.GetName())) return false;
  std::string name = part.GetName();
  entries_.emplace(std::move(name), std::move(part));
  return true;
}

// Must agree byte for byte with what Write produces, since Save allocates exactly this much. With
// zip's record sizes of 30, 46 and 22, one part with a 5-byte name and 100 compressed bytes needs
// 22 + 30 + 46 + 10 + 100 = 208. An empty package gives 0, which Save treats as failure.
std::uint64_t ZipPackage::GetSaveSize() const {
  if (entries_.empty()) return 0;
  std::uint64_t size = kEndRecordSize;
  for (const auto& [name, part] : entries_) {
    size += kLocalHeaderSize + kCentralHeaderSize + 2 * std::uint64_t{name.size()} + part.CompressedSize();
  }
  return size;
}

// `output` must have room for GetSaveSize() bytes. The first pass writes each local entry and
// records its offset in the part's central header; the second writes those headers as the
// directory, so the passes cannot be swapped.
void ZipPackage::Write(std::uint8_t* output) {
  // Only the name and the data follow a written header: extra fields and
  // comments that a read part's headers announce are not carried along.
  std::uint8_t* at = output;
  for (auto& [name, part] : entries_) {
    le::PutU32(part.central_, kCenLocalOffset, static_cast<std::uint32_t>(at - output));
    std::memcpy(at, part.local_, kLocalHeaderSize);
    le::PutU16(at, kLocNameLength, static_cast<std::uint16_t>(name.size()));
    le::PutU16(at, kLocExtraLength, 0);
    at += kLocalHeaderSize;
    std::memcpy(at, name.data(), name.size());
    at += name.size();
    // A part without data may have a null pointer, so the copy is skipped when its size is 0.
    if (const std::uint32_t stored = part.CompressedSize()) std::memcpy(at, part.data_, stored);
    at += part.CompressedSize();
  }
  const auto directory = static_cast<std::uint32_t>(at - output);
  for (auto& [name, part] : entries_) {
    std::memcpy(at, part.central_, kCentralHeaderSize);
    le::PutU16(at, kCenNameLength, static_cast<std::uint16_t>(name.size()));
    le::PutU16(at, kCenExtraLength, 0);
    le::PutU16(at, kCenCommentLength, 0);
    at += kCentralHeaderSize;
    std::memcpy(at, name.data(), name.size());
    at += name.size();
  }
  const auto count = static_cast<std::uint16_t>(entries_.size());
  le::PutU16(end_record_, kEndDiskEntries, count);
  le::PutU16(end_record_, kEndTotalEntries, count);
  le::PutU32(end_record_, kEndDirectorySize, static_cast<std::uint32_t>(at - output) - directory);
  le::PutU32(end_record_, kEndDirectoryOffset, directory);
  le::PutU16(end_record_, kEndCommentLength, 0);
  std::memcpy(at, end_record_, kEndRecordSize);
}

// Returns the size and passes ownership of the block to the caller, or returns 0 with `*out` null.
std::uint32_t ZipPackage::Save(HGLOBAL* out) {
  *out = nullptr;
  const std::uint64_t size = GetSaveSize();
  // Write narrows offsets to 32 bits and the entry count to 16 bits without checking, so these two
  // limits must stay within those widths.
  if (size == 0 || size > kMaxPackageSize || entries_.size() > kMaxEntries) return 0;
  // GHND gives a zeroed, movable block, which has to be locked to obtain a pointer and is unlocked
  // again before it is handed over.
  HGLOBAL block = platform::GlobalAlloc(GHND, static_cast<std::size_t>(size));
  if (!block) return 0;
  auto* bytes = static_cast<std::uint8_t*>(platform::GlobalLock(block));
  if (!bytes) {
    platform::GlobalFree(block);
    return 0;
  }
  Write(bytes);
  platform::GlobalUnlock(block);
  *out = block;
  return static_cast<std::uint32_t>(size);
}
