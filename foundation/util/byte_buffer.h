// CFByteBuffer: a growing byte area whose block may be shared by several
// buffers; a shared block is copied before it is written (copy on write).
#pragma once

#include <cstddef>
#include <cstdint>

class CFByteSlab;

class CFByteBuffer {
 public:
  // Resize flags.
  static constexpr unsigned kZeroBeyond = 1;   // zero the bytes beyond the kept content
  static constexpr unsigned kZeroAll = 2;      // drop the old content, zero what stays in use
  static constexpr unsigned kShrinkToFit = 4;  // a smaller size also shrinks the block
  static constexpr unsigned kDropOld = 8;      // drop the old content (fresh block)

  // Block flag: wipe the content before the block is freed.
  static constexpr std::uint32_t kWipeOnFree = 1;

  CFByteBuffer() = default;
  explicit CFByteBuffer(std::uint32_t grow_step) : grow_(grow_step) {}
  ~CFByteBuffer() { Release(); }

  // Copying shares the block; moving takes it.
  CFByteBuffer(const CFByteBuffer& other) { Share(other); }
  CFByteBuffer& operator=(const CFByteBuffer& other) {
    Share(other);
    return *this;
  }
  CFByteBuffer(CFByteBuffer&& other) noexcept { MoveFrom(other); }
  CFByteBuffer& operator=(CFByteBuffer&& other) noexcept {
    if (this != &other) MoveFrom(other);
    return *this;
  }

  int RefCount() const;
  void Release();
  void Share(const CFByteBuffer& other);
  void MoveFrom(CFByteBuffer& other) noexcept;
  void CopyFrom(const CFByteBuffer& other);

  // Sets the used size to `n` following the flags (see the constants); may
  // add kZeroAll to `flags`. Returns the data pointer. Throws std::bad_alloc.
  std::uint8_t* Resize(std::uint32_t n, unsigned& flags);
  std::uint8_t* Resize(std::uint32_t n) {
    unsigned flags = 0;
    return Resize(n, flags);
  }

  std::uint8_t* Data() { return data_; }
  const std::uint8_t* Data() const { return data_; }
  std::uint32_t Size() const { return used_; }
  std::uint32_t Capacity() const { return capacity_; }
  std::uint32_t GrowStep() const { return grow_; }
  void SetGrowStep(std::uint32_t grow_step) { grow_ = grow_step; }
  std::uint32_t BlockFlags() const;
  void SetBlockFlags(std::uint32_t flags);

 private:
  friend class CFByteSlab;
  struct BlockHeader;
  static BlockHeader* AllocBlock(std::uint32_t size);
  static void ReleaseBlock(BlockHeader* block, std::uint32_t capacity);
  void Adopt(BlockHeader* block, std::uint32_t capacity);

  std::uint8_t* data_ = nullptr;
  BlockHeader* block_ = nullptr;
  std::uint32_t used_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t grow_ = 0;
};

// Hands out zero-filled buffers cut from large blocks of their own mapping,
// for many buffers that are written once and kept together (the text blocks
// of a long story): they then cost a few large-page faults rather than one
// fault for every 4 KiB, and no clearing. Each buffer holds its block as a
// sharer does, so a block goes when its last buffer has gone; a buffer that
// is resized or copied leaves its block as from any shared one. Larger
// requests, and any once a block cannot be mapped, get ordinary buffers.
class CFByteSlab {
 public:
  CFByteSlab() = default;
  ~CFByteSlab();
  CFByteSlab(const CFByteSlab&) = delete;
  CFByteSlab& operator=(const CFByteSlab&) = delete;

  // A buffer of `n` zero bytes. Throws std::bad_alloc.
  CFByteBuffer Take(std::uint32_t n);

 private:
  CFByteBuffer::BlockHeader* block_ = nullptr;
  std::uint8_t* next_ = nullptr;  // the first byte not handed out
  std::size_t left_ = 0;          // bytes after next_
};

