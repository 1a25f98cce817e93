// Writes a structured-storage compound file: version 3, 512-byte sectors,
// streams below 4096 bytes in the mini stream. The tree is built in memory
// (storages and streams below the root, each with its 36 bytes of class id,
// state bits and times) and written whole; the children of each storage are
// kept as a balanced red-black tree in the format's name order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class CompoundFileWriter {
 public:
  static constexpr std::uint32_t kRoot = 0;
  static constexpr std::size_t kPropertyBytes = 36;
  static constexpr std::size_t kMaxNameLength = 31;

  CompoundFileWriter();

  // The root's class id, state bits and times (36 bytes).
  void SetRootProperties(const std::uint8_t* properties);

  // Adds a storage or a stream below the storage `parent` and returns its
  // index; kNoEntry when `parent` is no storage or the name is empty, too
  // long or already used there (names compare without case).
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
  std::uint32_t AddStorage(std::uint32_t parent, std::u16string_view name, const std::uint8_t* properties);
  std::uint32_t AddStream(std::uint32_t parent, std::u16string_view name, std::vector<std::uint8_t> bytes,
                          const std::uint8_t* properties = nullptr);

  // The child of `parent` named `name` (without case), kNoEntry when none.
  std::uint32_t Find(std::uint32_t parent, std::u16string_view name) const;
  // The bytes of the stream `entry`; null when it is no stream.
  const std::vector<std::uint8_t>* StreamBytes(std::uint32_t entry) const;
  // The names of the children of `parent`, in the order they were added.
  std::vector<std::u16string> ChildNames(std::uint32_t parent) const;
  // Removes the child of `parent` named `name` and everything below it;
  // false when there is none. Its directory entry is left unused.
  bool Remove(std::uint32_t parent, std::u16string_view name);

  // The file; false (and `out` empty) when it would exceed what version 3
  // can address. Throws std::bad_alloc.
  bool Write(std::vector<std::uint8_t>& out) const;

 private:
  struct Node {
    std::u16string name;
    std::uint8_t type = 0;
    std::uint8_t properties[kPropertyBytes] = {};
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> children;
  };
  std::uint32_t Add(std::uint32_t parent, std::u16string_view name, std::uint8_t type, const std::uint8_t* properties);

  std::vector<Node> nodes_;
};

// The format's order of names: shorter first, then by the upper-cased
// units.
bool CompoundNameLess(std::u16string_view a, std::u16string_view b);
bool CompoundNameEqual(std::u16string_view a, std::u16string_view b);

}  // namespace platform
