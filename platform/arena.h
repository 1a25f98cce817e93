// Arena: bump allocation from a chain of blocks that are all freed together
// when the arena is destroyed. Nothing allocated from it is freed on its own
// and no destructor runs: keep only trivially destructible objects in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Arena {
 public:
  Arena() = default;
  ~Arena();
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  // `bytes` (at least 1) of uninitialised storage aligned to `alignment` (a
  // power of two, at most 16). Throws std::bad_alloc.
  void* Allocate(std::size_t bytes, std::size_t alignment) {
    const std::size_t room = static_cast<std::size_t>(end_ - cur_);
    const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(cur_)) & (alignment - 1);
    if (pad < room && bytes <= room - pad) {
      char* p = cur_ + pad;
      cur_ = p + bytes;
      return p;
    }
    return AllocateSlow(bytes, alignment);
  }

  // The bytes taken from the system for blocks so far (and not given back).
  std::size_t BytesReserved() const { return reserved_; }

  // Gives back everything allocated so far: the block in use is kept for
  // what comes next (its pages are already touched), every other goes.
  void Reset();

 private:
  struct Block {
    Block* next;
    std::size_t size;
  };
  static constexpr std::size_t kHeader = 16;
  static constexpr std::size_t kFirstBlock = 8 * 1024;
  static constexpr std::size_t kLargestBlock = 1024 * 1024;

  void* AllocateSlow(std::size_t bytes, std::size_t alignment);
  char* NewBlock(std::size_t size);

  Block* blocks_ = nullptr;
  char* cur_ = nullptr;
  char* end_ = nullptr;
  std::size_t next_block_ = kFirstBlock;
  std::size_t reserved_ = 0;
};

}  // namespace platform
