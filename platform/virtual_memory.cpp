// The parts of virtual_memory.h that are the same on every system.
#include "platform/virtual_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/virtual_memory_backend.h"

namespace platform {
namespace {
std::atomic<VirtualMemoryQuery*> g_query{nullptr};
}  // namespace

VirtualMemoryQuery& CurrentVirtualMemoryQuery() {
  // Pairs with the release store in SetVirtualMemoryQuery, so the installed query's construction
  // is visible to this thread.
  VirtualMemoryQuery* query = g_query.load(std::memory_order_acquire);
  return query ? *query : SystemVirtualMemoryQuery();
}

void SetVirtualMemoryQuery(VirtualMemoryQuery* query) { g_query.store(query, std::memory_order_release); }

std::size_t CopyReadableRegions(const void* source, void* target, std::size_t bytes,
                                std::size_t (*copy)(const void* source, void* target, std::size_t bytes)) {
  VirtualMemoryQuery& query = CurrentVirtualMemoryQuery();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(source);
  std::size_t done = 0;
  while (done < bytes) {
    const std::uintptr_t at = start + done;
    MemoryRegion region;
    // A region ending at or before `at` would give no progress, so it ends the loop too.
    if (!query.Query(at, &region) || !region.committed || !region.readable || region.end <= at) break;
    // With 100 bytes from 0x1FC0 and a region ending at 0x2000, 64 are copied first and 36 after a
    // new query.
    const std::size_t step = std::min<std::uintptr_t>(region.end - at, bytes - done);
    const std::size_t got = copy(reinterpret_cast<const void*>(at), static_cast<char*>(target) + done, step);
    done += got;
    if (got < step) break;
  }
  return done;
}

void* AllocateBlock(std::size_t bytes, bool zero_fill, bool* mapped) {
  if (bytes == 0) bytes = 1;
  if (bytes >= kLargeBlockBytes) {
    // When mapping fails the heap is tried, so size alone does not tell how a block must be freed;
    // `mapped` does.
    if (void* memory = MapLargeBlock(bytes)) {
      *mapped = true;
      return memory;
    }
  }
  void* memory = zero_fill ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (memory != nullptr) *mapped = false;
  return memory;
}

void* ReallocateBlock(void* memory, std::size_t old_bytes, std::size_t new_bytes, bool* mapped) {
  if (old_bytes == 0) old_bytes = 1;
  if (new_bytes == 0) new_bytes = 1;
  if (*mapped) return RemapLargeBlock(memory, old_bytes, new_bytes);
  if (new_bytes >= kLargeBlockBytes) {
    // The heap block is freed only once the mapping exists; otherwise realloc below still gets it
    // intact.
    if (void* moved = MapLargeBlock(new_bytes)) {
      if (memory != nullptr) std::memcpy(moved, memory, std::min(old_bytes, new_bytes));
      std::free(memory);
      *mapped = true;
      return moved;
    }
  }
  return std::realloc(memory, new_bytes);
}

void FreeBlock(void* memory, std::size_t bytes, bool mapped) {
  if (mapped) {
    // A mapped block resized to 0 is kept as 1 byte, and UnmapLargeBlock does nothing for size 0.
    UnmapLargeBlock(memory, bytes == 0 ? 1 : bytes);
  } else {
    std::free(memory);
  }
}

}  // namespace platform
