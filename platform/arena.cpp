/*
 * Carves allocations out of malloc blocks chained through blocks_, with cur_ and end_ bounding the
 * free part of the current one. Memory comes back only in bulk, through Reset or the destructor,
 * which invalidates every pointer handed out before.
 */
#include "platform/arena.h"

#include <cstdlib>
#include <new>

namespace platform {

static_assert(sizeof(void*) * 2 <= 16, "block header must fit its slot");

Arena::~Arena() {
  Block* block = blocks_;
  while (block) {
    Block* next = block->next;
    std::free(block);
    block = next;
  }
}

void Arena::Reset() {
  Block* kept = nullptr;
  for (Block* block = blocks_; block;) {
    Block* next = block->next;
    char* data = reinterpret_cast<char*>(block) + kHeader;
    // Keeps the block cur_ points into; the inclusive end also matches a completely full one.
    // Oversized blocks never hold cur_, so they are freed.
    if (!kept && cur_ >= data && cur_ <= data + block->size) {
      kept = block;
    } else {
      reserved_ -= kHeader + block->size;
      std::free(block);
    }
    block = next;
  }
  blocks_ = kept;
  if (kept) {
    kept->next = nullptr;
    cur_ = reinterpret_cast<char*>(kept) + kHeader;
    end_ = cur_ + kept->size;
  } else {
    cur_ = end_ = nullptr;
  }
}

char* Arena::NewBlock(std::size_t size) {
  void* raw = std::malloc(kHeader + size);
  if (!raw) throw std::bad_alloc();
  auto* block = static_cast<Block*>(raw);
  block->next = blocks_;
  block->size = size;
  blocks_ = block;
  reserved_ += kHeader + size;
  return static_cast<char*>(raw) + kHeader;
}

void* Arena::AllocateSlow(std::size_t bytes, std::size_t alignment) {
  if (bytes == 0) bytes = 1;
  if (bytes > (static_cast<std::size_t>(-1) >> 2)) throw std::bad_alloc();
  const std::size_t need = bytes + alignment;  // room for the worst padding
  if (need > next_block_ / 4) {
    // A large request gets a block of its own; the current block stays in use.
    char* data = NewBlock(need);
    // Needs a power-of-two alignment: an address ending in 0x8 with alignment 16 gives pad 8.
    const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(data)) & (alignment - 1);
    return data + pad;
  }
  char* data = NewBlock(next_block_);
  cur_ = data;
  end_ = data + next_block_;
  if (next_block_ < kLargestBlock) next_block_ *= 2;
  // Fits now, since need is at most a quarter of the new block.
  return Allocate(bytes, alignment);
}

}  // namespace platform
