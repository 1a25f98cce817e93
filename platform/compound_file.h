// A read-only view of a structured-storage compound file held in memory:
// the header, the sector allocation table (with its extension sectors), the
// directory, the mini stream and its table. Only what the filter needs is
// offered: the root storage's class id, the streams directly below the root,
// read whole, and the tree of storages and streams for a copy of the file.
//
// The bytes are untrusted. Every sector number, chain and size is checked
// against the bytes that are there; a chain that runs in a circle or past
// the end of the file, or a stream larger than its chain, makes the read
// fail. Nothing is allocated beyond a small multiple of the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CompoundFile {
 public:
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

  // Opens the compound file in `bytes` (borrowed: they must outlive the
  // view). False when they are not a compound file this reader can use.
  bool Open(const std::uint8_t* bytes, std::size_t size);

  // The root storage's class id (16 bytes); all zero when it has none.
  const std::uint8_t* RootClassId() const { return root_class_id_; }
  bool HasRootClassId() const;

  // The directory entry of the stream named `name` directly below the root
  // (names compare as the format does: case-insensitively), kNoEntry when
  // there is none.
  std::uint32_t FindRootStream(std::u16string_view name) const;

  // The stream entries directly below the root, in directory order, with
  // their names and sizes.
  std::vector<std::uint32_t> RootStreams() const;
  std::u16string_view Name(std::uint32_t entry) const;
  std::uint64_t StreamSize(std::uint32_t entry) const;

  // The content of the stream entry `entry` into `out`, its first `limit`
  // bytes at the most; false when the entry is no stream or the bytes asked
  // for cannot be read.
  bool ReadStream(std::uint32_t entry, std::vector<std::uint8_t>& out, std::uint64_t limit = UINT64_MAX) const;

  // The whole tree, for copying a file: the entries directly below the
  // storage `storage` (0 is the root) in directory order, an entry's type
  // (kTypeStorage, kTypeStream, kTypeRoot; 0 for no entry) and its 36 bytes
  // of class id, state bits and creation and modification times.
  static constexpr std::uint8_t kTypeStorage = 1;
  static constexpr std::uint8_t kTypeStream = 2;
  static constexpr std::uint8_t kTypeRoot = 5;
  static constexpr std::size_t kPropertyBytes = 36;
  std::vector<std::uint32_t> Children(std::uint32_t storage) const;
  std::uint8_t Type(std::uint32_t entry) const { return entry < entries_.size() ? entries_[entry].type : 0; }
  const std::uint8_t* Properties(std::uint32_t entry) const;

 private:
  struct Entry {
    std::uint32_t left = kNoEntry;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    std::uint32_t start = 0;
    std::uint64_t size = 0;
    std::uint8_t type = 0;
    std::uint16_t name_length = 0;  // units, terminator excluded
    char16_t name[32] = {};
    std::uint8_t properties[kPropertyBytes] = {};
  };

  bool ReadChain(const std::vector<std::uint32_t>& table, std::uint32_t first, std::uint64_t size, bool mini,
                 std::vector<std::uint8_t>& out, std::uint64_t limit = UINT64_MAX) const;
  bool LoadTable(std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t>& table) const;
  std::vector<std::uint32_t> RootChildren() const;

  const std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::uint32_t sector_shift_ = 9;
  std::uint32_t mini_cutoff_ = 4096;
  std::uint32_t sector_count_ = 0;  // whole or partial sectors after the header
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<Entry> entries_;
  std::vector<std::uint8_t> mini_stream_;
  std::uint8_t root_class_id_[16] = {};
};

}  // namespace platform
