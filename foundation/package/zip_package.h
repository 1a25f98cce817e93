// The zip container of a package: reading the entries of a package held in
// memory, in place, and writing a new package into a global memory block.
// Deflate, inflate and CRC-32 come from zlib (raw streams); the records are
// read and written here. There is no ZIP64, no encryption, no multi-disk
// support, and written packages carry no data descriptors and no comment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "foundation/entry/error.h"
#include "foundation/entry/heap.h"
#include "foundation/util/byte_array.h"
#include "platform/win_types.h"

// The zip record layout (little-endian) and the container's limits.
namespace zip {

inline constexpr std::uint32_t kLocalSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralSignature = 0x02014b50;
inline constexpr std::uint32_t kEndSignature = 0x06054b50;
inline constexpr std::uint32_t kDigitalSignatureSignature = 0x05054b50;

// Local file header, followed by the name and the extra field.
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kLocVersionNeeded = 4;   // u16
inline constexpr std::size_t kLocFlags = 6;           // u16
inline constexpr std::size_t kLocMethod = 8;          // u16
inline constexpr std::size_t kLocTime = 10;           // u16
inline constexpr std::size_t kLocDate = 12;           // u16
inline constexpr std::size_t kLocCrc = 14;            // u32
inline constexpr std::size_t kLocCompressed = 18;     // u32
inline constexpr std::size_t kLocUncompressed = 22;   // u32
inline constexpr std::size_t kLocNameLength = 26;     // u16
inline constexpr std::size_t kLocExtraLength = 28;    // u16

// Central directory header, followed by the name, extra field and comment.
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kCenVersionMadeBy = 4;   // u16
inline constexpr std::size_t kCenVersionNeeded = 6;   // u16
inline constexpr std::size_t kCenFlags = 8;           // u16
inline constexpr std::size_t kCenMethod = 10;         // u16
inline constexpr std::size_t kCenTime = 12;           // u16
inline constexpr std::size_t kCenDate = 14;           // u16
inline constexpr std::size_t kCenCrc = 16;            // u32
inline constexpr std::size_t kCenCompressed = 20;     // u32
inline constexpr std::size_t kCenUncompressed = 24;   // u32
inline constexpr std::size_t kCenNameLength = 28;     // u16
inline constexpr std::size_t kCenExtraLength = 30;    // u16
inline constexpr std::size_t kCenCommentLength = 32;  // u16
inline constexpr std::size_t kCenDiskStart = 34;      // u16
inline constexpr std::size_t kCenInternalAttributes = 36;  // u16
inline constexpr std::size_t kCenExternalAttributes = 38;  // u32
inline constexpr std::size_t kCenLocalOffset = 42;    // u32

// End of central directory record, followed by the archive comment.
inline constexpr std::size_t kEndRecordSize = 22;
inline constexpr std::size_t kEndDisk = 4;            // u16
inline constexpr std::size_t kEndDirectoryDisk = 6;   // u16
inline constexpr std::size_t kEndDiskEntries = 8;     // u16
inline constexpr std::size_t kEndTotalEntries = 10;   // u16
inline constexpr std::size_t kEndDirectorySize = 12;  // u32
inline constexpr std::size_t kEndDirectoryOffset = 16;  // u32
inline constexpr std::size_t kEndCommentLength = 20;  // u16

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
// An encrypted entry (traditional or strong encryption), or a directory
// whose local headers are masked.
inline constexpr std::uint16_t kFlagsEncrypted = 0x0001 | 0x0040 | 0x2000;

// The most bytes one entry may inflate to.
inline constexpr std::uint32_t kMaxEntryInflated = 1u << 30;
// The most bytes that all extractions from one read package may produce
// together (each extraction is charged its declared size).
inline constexpr std::uint64_t kMaxPackageInflated = std::uint64_t{4} << 30;
// The most central directory entries examined, over all candidates, while
// looking for the end record.
inline constexpr std::uint32_t kMaxEndRecordWalk = 1u << 20;
// What a written package can hold.
inline constexpr std::size_t kMaxEntries = 0xFFFF;
inline constexpr std::uint64_t kMaxPackageSize = 0xFFFFFFFFu;
inline constexpr std::size_t kMaxNameLength = 0xFFFF;

}  // namespace zip

// Results of the entry operations. They stay inside the filter; readers map
// them with FilterErrorForPart.
enum PartResult : int {
  PART_OK = 0,
  PART_NO_CENTRAL_ENTRY = 1,
  PART_BAD_SIGNATURE = 2,
  PART_NO_DATA = 3,        // no local header, or no data
  PART_OUT_OF_MEMORY = 4,  // also an entry beyond the inflation limits
  PART_DAMAGED = 5,        // zlib failure or damaged data
  PART_UNSUPPORTED = 6,    // method or version
  PART_CRC_MISMATCH = 7,
  PART_ZLIB_INIT = 8,
};

// The filter's code for a failed extraction: 3 when memory ran out, else 4.
constexpr int FilterErrorForPart(int result) {
  return result == PART_OK              ? FILTER_OK
         : result == PART_OUT_OF_MEMORY ? FILTER_OUT_OF_MEMORY
                                        : FILTER_READ_FAILED;
}

// One zip entry: copies of its headers, its name and its stored bytes.
//
// A part read from a package refers to the package bytes and is valid while
// the package and its input live. A part filled by SetData owns its
// compressed bytes.
class PartCompressor;

class Part final {
 public:
  Part();
  ~Part() = default;

  // Copies headers and name; owned data is copied into a block of its own,
  // other data is referred to. Throws std::bad_alloc.
  Part(const Part& other);
  // Copies headers and name and refers to the other's data without owning
  // it: the other part must outlive this one's use of its data.
  Part& operator=(const Part& other);
  Part(Part&& other) noexcept;
  Part& operator=(Part&& other) noexcept;

  // Reads the entry whose central header starts at `central_at` of the
  // `size` package bytes, and its local header. Every header, the name and
  // the stored data must lie within the package.
  int ReadEntry(const std::uint8_t* package, std::uint64_t size, std::uint64_t central_at);

  // Sets the name (stored as UTF-8) and both name lengths; false for an
  // empty name or one of more than 65535 UTF-8 bytes.
  bool SetName(std::u16string_view name);

  // Compresses `size` bytes into the part (an empty part stays stored).
  int SetData(const void* bytes, std::size_t size);
  // The same through `compressor`, which many parts in a row may share.
  int SetData(const void* bytes, std::size_t size, PartCompressor& compressor);

  // The entry's uncompressed bytes as a new array; on failure `out` is null.
  int GetData(ByteArray* out) const;
  // The same into `size` bytes at `out`, which must be the entry's
  // uncompressed size (PART_DAMAGED otherwise, nothing written); on
  // failure what was written is not the entry's.
  int ExtractInto(std::uint8_t* out, std::uint64_t size) const;

  const std::string& GetName() const { return name_; }
  const std::uint8_t* CentralHeader() const { return central_; }
  const std::uint8_t* LocalHeader() const { return local_; }
  std::uint32_t CompressedSize() const;
  std::uint32_t UncompressedSize() const;
  const std::uint8_t* StoredData() const { return data_; }

 private:
  friend class ZipPackage;
  friend class PartStream;
  friend class PartDeflater;
  friend class PartCompressor;
  // The deflated block in owned_ becomes the data (`compressed_size` bytes
  // of it); the method, compressed size and attributes follow.
  void TakeDeflated(std::uint32_t compressed_size);
  void SetSizeAndCrc(std::uint32_t size, std::uint32_t crc);
  // The checks of an extraction before any byte is inflated; charges the
  // allowance. `deflated` tells whether the data is deflated or stored.
  int PrepareExtraction(bool* deflated) const;
  // After PrepareExtraction: the uncompressed size of bytes into `out`,
  // and their CRC checked.
  int Extract(bool deflated, std::uint8_t* out) const;
  struct FreeBlock {
    void operator()(std::uint8_t* p) const noexcept { MemFree(p); }
  };

  // With `stream` null a compressor of its own; else that one, reset.
  int Deflate(const void* bytes, void* stream);
  int SetData(const void* bytes, std::size_t size, void* stream);
  int Inflate(std::uint8_t* output) const;
  // Drops the data and leaves the part empty: stored, sizes and CRC 0.
  void ClearData();

  std::uint8_t central_[zip::kCentralHeaderSize];
  std::uint8_t local_[zip::kLocalHeaderSize];
  const std::uint8_t* data_ = nullptr;
  std::unique_ptr<std::uint8_t, FreeBlock> owned_;
  std::string name_;
  // The inflation allowance of the package the part was read from; null for
  // parts that were not read.
  std::uint64_t* allowance_ = nullptr;
};

// The uncompressed bytes of an entry in pieces, for a reader that consumes
// them as they come, so that the entry need not be held whole. The checks and
// results are GetData's: Open gives what GetData finds before inflating
// (method, sizes, limits; the allowance is charged), Next hands out the
// pieces, each `piece_size` bytes but the last, and End reads what is left
// and gives the result of the whole extraction (damaged data, a size other
// than the declared one, a CRC mismatch). The part must outlive the stream.
class PartStream final {
 public:
  PartStream(const Part& part, std::size_t piece_size);
  ~PartStream();
  PartStream(const PartStream&) = delete;
  PartStream& operator=(const PartStream&) = delete;

  int Open();
  // The next piece; empty at the end and after a failure (End tells which).
  std::span<const std::uint8_t> Next() noexcept;
  int End() noexcept;

 private:
  void Fail(int result) noexcept;

  const Part& part_;
  const std::size_t piece_size_;
  std::unique_ptr<std::uint8_t, Part::FreeBlock> buffer_;
  void* stream_ = nullptr;  // the z_stream of a deflated entry, made by Open
  bool deflated_ = false;
  bool opened_ = false;
  int result_ = PART_OK;
  std::uint32_t size_ = 0;      // declared
  std::uint64_t produced_ = 0;  // handed out so far
  std::uint32_t crc_ = 0;
  bool finished_ = false;       // the deflate stream has ended
};

// A compressor kept for many whole parts in a row (the binary parts of a
// package), so that its state is made once rather than for every part; each
// part gets the bytes that SetData alone would give it.
class PartCompressor final {
 public:
  PartCompressor() = default;
  ~PartCompressor();
  PartCompressor(const PartCompressor&) = delete;
  PartCompressor& operator=(const PartCompressor&) = delete;

 private:
  friend class Part;
  // The compressor, made at first use; null when it cannot be made.
  void* Stream();
  void* stream_ = nullptr;
};

// Compresses a part's bytes as they come, in pieces, so that they need not
// be held whole: the part gets the same data, sizes and CRC as from SetData
// of the bytes held whole (an empty part stays stored). Begin drops what the
// part held; a failure (a code of SetData's, or PART_OUT_OF_MEMORY beyond
// 4 GiB - 1 bytes) leaves the part empty, and later calls give it again.
// A successful End gives the compressor's memory back; calls after it give
// PART_NO_DATA until the next Begin.
class PartDeflater final {
 public:
  explicit PartDeflater(Part* part);
  ~PartDeflater();
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  int Begin();
  int Add(const void* bytes, std::size_t size);
  int End();

 private:
  bool Grow();
  int Run(int flush);
  int Fail(int result);
  void ReleaseStream() noexcept;

  Part* part_;
  void* stream_ = nullptr;  // the z_stream, made by Begin
  int result_ = PART_NO_DATA;  // until Begin
  std::uint32_t size_ = 0;
  std::uint32_t crc_ = 0;
  std::size_t capacity_ = 0;  // of the part's output block
  static constexpr std::size_t kMostSlack = 4096;  // unused room that End gives back
};

// The entries of a package by name, for reading or for writing.
class ZipPackage final {
 public:
  // `inflate_allowance` limits the bytes all extractions of the package's
  // parts may produce together.
  explicit ZipPackage(std::uint64_t inflate_allowance = zip::kMaxPackageInflated);
  ~ZipPackage() = default;
  // Parts handed out refer to the package; it stays where it is.
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  // Finds the end record and loads the entries of the `size` bytes, which
  // must outlive the package. False when the bytes are no usable package.
  bool Open(const void* bytes, std::uint64_t size);

  // Looks up a UTF-8 name (one leading "/" dropped): the entry of exactly
  // that name, else in a read package the first entry whose name differs
  // from it only in the case of ASCII letters (part names are compared
  // without regard to case). The entry is handed out by assignment.
  bool FindPart(std::string_view name, Part* out) const;
  bool GetPart(std::u16string_view name, Part* out) const;

  // Inserts the part under its name; false when the name is present. Pass
  // the part as an rvalue to move its data in rather than copy it.
  bool AddPart(Part part);

  std::size_t PartCount() const { return entries_.size(); }
  // Calls visit(part) for every entry, in name order.
  template <class Visit>
  void ForEachPart(Visit&& visit) const {
    for (const auto& entry : entries_) visit(entry.second);
  }

  // The size of the package that Save writes (it may exceed what a package
  // can hold, and Save then fails).
  std::uint64_t GetSaveSize() const;

  // Writes the package into a new moveable global block; returns its size.
  // With no entries, more than 65535 entries or more than 4 GiB - 1 bytes,
  // or when memory runs out, nothing is written: 0 and a null handle.
  std::uint32_t Save(HGLOBAL* out);

 private:
  using EntryMap = std::map<std::string, Part, std::less<>, FilterAllocator<std::pair<const std::string, Part>>>;

  bool IsEndRecord(std::uint64_t at);
  bool LoadEntries();
  void Write(std::uint8_t* output);

  std::uint8_t end_record_[zip::kEndRecordSize];
  EntryMap entries_;
  // Of a read package: the entries by their names with ASCII letters in
  // lower case, the first in the directory for each.
  std::map<std::string, const Part*, std::less<>, FilterAllocator<std::pair<const std::string, const Part*>>> folded_;
  const std::uint8_t* input_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t inflate_allowance_;
  std::uint32_t walk_budget_ = 0;
};
