/*
 * Implements reference-counted byte buffers that can share one block, and a slab that carves many
 * small buffers out of one large mapping. A block begins with its count and flags, while each
 * buffer keeps its own data pointer, used size, capacity and growth step. Share only adds a
 * reference; Resize is where a sharing buffer moves to a block of its own. Slab pieces hold
 * references to the slab's block, so it is unmapped once the slab and the last piece have let go.
 */
#include "foundation/util/byte_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "foundation/entry/heap.h"
#include "platform/virtual_memory.h"

struct CFByteBuffer::BlockHeader {
  std::atomic<std::int32_t> refs;
  std::uint32_t flags;
};

namespace {
// The count and the flags take 4 bytes each, so content starts 8 bytes into a block.
constexpr std::size_t kHeaderSize = 8;
static_assert(sizeof(std::atomic<std::int32_t>) == 4);

// A block flag of the buffers' own, never shown by BlockFlags: a slab's
// block, mapped on its own. Its mapped size follows the header.
constexpr std::uint32_t kSlabBlock = 0x80000000u;
constexpr std::size_t kSlabBlockBytes = platform::kLargeBlockBytes;
constexpr std::size_t kSlabSizeBytes = 8;
// Larger requests get buffers of their own.
constexpr std::size_t kLargestSlabPiece = kSlabBlockBytes / 8;

std::uint8_t* ContentOf(void* block) { return static_cast<std::uint8_t*>(block) + kHeaderSize; }
}  // namespace

CFByteBuffer::BlockHeader* CFByteBuffer::AllocBlock(std::uint32_t size) {
  void* raw = HeapAllocRaw(kHeaderSize + static_cast<std::size_t>(size));
  if (!raw) throw std::bad_alloc();
  auto* block = ::new (raw) BlockHeader;
  block->refs.store(1, std::memory_order_relaxed);
  block->flags = 0;
  return block;
}

// `capacity` bounds the wipe of a heap block only; a slab's block goes by its stored mapped size,
// which is why the slab can pass 0. The acquire-release decrement lets the last owner see the
// other owners' writes before it wipes and frees.
void CFByteBuffer::ReleaseBlock(BlockHeader* block, std::uint32_t capacity) {
  if (!block) return;
  if (block->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (block->flags & kSlabBlock) {
      std::uint64_t mapped;
      // Must be read before the wipe, which clears the stored size as well.
      std::memcpy(&mapped, ContentOf(block), sizeof mapped);
      // Whose part asked for the wipe is not known: the whole block goes.
      if (block->flags & kWipeOnFree) std::memset(ContentOf(block), 0, mapped - kHeaderSize);
      block->~BlockHeader();
      platform::UnmapLargeBlock(block, static_cast<std::size_t>(mapped));
      return;
    }
    if (block->flags & kWipeOnFree) std::memset(ContentOf(block), 0, capacity);
    block->~BlockHeader();
    MemFree(block);
  }
}

void CFByteBuffer::Adopt(BlockHeader* block, std::uint32_t capacity) {
  block_ = block;
  data_ = block ? ContentOf(block) : nullptr;
  capacity_ = block ? capacity : 0;
}

int CFByteBuffer::RefCount() const { return block_ ? block_->refs.load(std::memory_order_acquire) : 0; }

std::uint32_t CFByteBuffer::BlockFlags() const { return block_ ? block_->flags & ~kSlabBlock : 0; }

// The flags belong to the block, so every buffer sharing it is affected. The slab mark is kept
// because ReleaseBlock chooses between unmapping and MemFree by it.
void CFByteBuffer::SetBlockFlags(std::uint32_t flags) {
  if (block_) block_->flags = (flags & ~kSlabBlock) | (block_->flags & kSlabBlock);
}

void CFByteBuffer::Release() {
  // Once the heap is gone the block is not touched; only this buffer's fields are cleared.
  if (HeapExists() && block_) ReleaseBlock(block_, capacity_);
  data_ = nullptr;
  block_ = nullptr;
  used_ = 0;
  capacity_ = 0;
}

void CFByteBuffer::Share(const CFByteBuffer& other) {
  // With the same block the reference is already held, so the count stays as it is. Two buffers
  // without a block also end here.
  if (this == &other || block_ == other.block_) {
    data_ = other.data_;  // two pieces of one slab block share it too
    capacity_ = other.capacity_;
    used_ = other.used_;
    grow_ = other.grow_;
    return;
  }
  if (other.block_) other.block_->refs.fetch_add(1, std::memory_order_relaxed);
  Release();
  Adopt(other.block_, other.capacity_);
  data_ = other.data_;  // a slab's piece starts inside its block
  used_ = other.used_;
  grow_ = other.grow_;
}

void CFByteBuffer::MoveFrom(CFByteBuffer& other) noexcept {
  Release();
  data_ = other.data_;
  block_ = other.block_;
  used_ = other.used_;
  capacity_ = other.capacity_;
  grow_ = other.grow_;
  other.data_ = nullptr;
  other.block_ = nullptr;
  other.used_ = 0;
  other.capacity_ = 0;
  other.grow_ = 0;
}

void CFByteBuffer::CopyFrom(const CFByteBuffer& other) {
  if (this == &other) return;
  BlockHeader* copy = nullptr;
  if (other.block_) {
    // Allocated before Release, so a throw leaves this buffer unchanged.
    copy = AllocBlock(other.used_);
    std::memcpy(ContentOf(copy), other.data_, other.used_);
    copy->flags = other.BlockFlags();
  }
  Release();
  Adopt(copy, other.used_);
  used_ = copy ? other.used_ : 0;
  grow_ = other.grow_;
}

std::uint8_t* CFByteBuffer::Resize(std::uint32_t n, unsigned& flags) {
  // The slab's own reference counts too, so resizing a piece to a nonzero size moves it to the
  // heap while the slab still holds that block.
  const bool shared = block_ && block_->refs.load(std::memory_order_acquire) > 1;
  bool zeroed = false;  // a new block: zero-filled by the heap
  if (capacity_ < n || (n != 0 && shared)) {
    // Growth adds the reserve: n = 100 with grow_ = 28 allocates 128. A sum beyond 32 bits falls
    // back to n, and a move made only because of sharing allocates exactly n.
    std::uint64_t wanted = n;
    if (capacity_ < n) wanted += grow_;
    if (wanted > 0xFFFFFFFFu) wanted = n;
    const auto capacity = static_cast<std::uint32_t>(wanted);
    const std::uint32_t old_flags = BlockFlags();
    std::uint32_t keep = 0;
    if (flags & (kZeroAll | kDropOld)) {
      const std::uint32_t grow = grow_;
      // The old block goes first, so both need not exist at once; if the allocation then throws,
      // the buffer is left empty.
      Release();
      grow_ = grow;
    } else {
      keep = std::min(capacity, used_);
    }
    BlockHeader* fresh = AllocBlock(capacity);
    if (keep) std::memcpy(ContentOf(fresh), data_, keep);
    fresh->flags = old_flags;
    if (block_) ReleaseBlock(block_, capacity_);
    Adopt(fresh, capacity);
    used_ = keep;
    zeroed = true;  // nothing beyond `keep` to clear
  } else if (n < used_) {
    if (n == 0) {
      const std::uint32_t grow = grow_;
      Release();
      grow_ = grow;
    } else {
      if ((flags & kDropOld) && (flags & kZeroBeyond) && !(flags & kZeroAll)) flags |= kZeroAll;
      if (flags & kShrinkToFit) {
        BlockHeader* fresh = AllocBlock(n);
        if (flags & (kZeroAll | kDropOld)) {
          // Nothing is copied; the lower used_ keeps the final zeroing within the new block.
          used_ = n;
        } else {
          std::memcpy(ContentOf(fresh), data_, n);
        }
        fresh->flags = BlockFlags();
        ReleaseBlock(block_, capacity_);
        Adopt(fresh, n);
      } else if (flags & (kZeroBeyond | kZeroAll)) {
        std::memset(data_ + n, 0, used_ - n);
      }
    }
  }
  // used_ still has its old value when shrinking in place: from 100 to 40 bytes, all 100 are
  // cleared.
  if ((flags & kZeroAll) && n != 0 && !(zeroed && used_ == 0)) {
    // Everything that stays in use starts zeroed.
    std::memset(data_, 0, std::min(std::max(used_, n), capacity_));
  }
  used_ = n;
  return data_;
}

CFByteSlab::~CFByteSlab() { CFByteBuffer::ReleaseBlock(block_, 0); }

CFByteBuffer CFByteSlab::Take(std::uint32_t n) {
  CFByteBuffer buffer;
  if (n == 0) return buffer;
  if (n > left_ && n <= kLargestSlabPiece) {
    if (void* mapped = platform::MapLargeBlock(kSlabBlockBytes)) {
      // Drops only the slab's reference; pieces already handed out keep the old block alive.
      CFByteBuffer::ReleaseBlock(block_, 0);
      block_ = ::new (mapped) CFByteBuffer::BlockHeader;
      block_->refs.store(1, std::memory_order_relaxed);
      block_->flags = kSlabBlock;
      const std::uint64_t size = kSlabBlockBytes;
      std::memcpy(ContentOf(block_), &size, sizeof size);
      next_ = ContentOf(block_) + kSlabSizeBytes;
      left_ = kSlabBlockBytes - kHeaderSize - kSlabSizeBytes;
    }
  }
  // Reached when the piece is too large for a new block or the mapping failed; the current block
  // stays for later, smaller requests.
  if (n > left_) {
    buffer.Resize(n);  // a fresh heap block: zero-filled
    return buffer;
  }
  block_->refs.fetch_add(1, std::memory_order_relaxed);
  buffer.Adopt(block_, n);
  buffer.data_ = next_;
  buffer.used_ = n;
  // Pieces start on 8-byte bounds, as heap blocks do.
  const std::size_t step = std::min<std::size_t>(left_, (std::size_t{n} + 7) & ~std::size_t{7});
  // A piece of 13 bytes advances by 16; the cap at left_ keeps the remainder from wrapping below
  // zero.
  next_ += step;
  left_ -= step;
  return buffer;
}

