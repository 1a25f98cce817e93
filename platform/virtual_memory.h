// What this process may read and write at an address, and reads of memory
// that may not be readable. Host pointers are checked through these before
// the filter touches them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// One region of the address space: [begin, end) with one protection.
struct MemoryRegion {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  bool committed = false;  // mapped at all
  bool readable = false;
  bool writable = false;
  // The answer stops at `end` without knowing whether the region goes on: a
  // query at `end` tells. A query that probes page by page answers so.
  bool partial = false;
};

// Answers which region holds an address. The default asks the system (the
// process's memory map on Linux, VirtualQuery on Windows); tests may install
// their own.
class VirtualMemoryQuery {
 public:
  virtual ~VirtualMemoryQuery() = default;
  // Fills `region` with the region that holds `address`: a mapped region, or
  // the unmapped gap around it (committed false). False when the query itself
  // fails.
  virtual bool Query(std::uintptr_t address, MemoryRegion* region) = 0;
};

// The query in use; never null.
VirtualMemoryQuery& CurrentVirtualMemoryQuery();

// Installs a query (null restores the system's). Not for use while calls are
// running on other threads.
void SetVirtualMemoryQuery(VirtualMemoryQuery* query);

// Copies up to `bytes` bytes from `source` without ever faulting; returns the
// number of bytes copied, which stops short where memory cannot be read.
std::size_t ReadMemorySafely(const void* source, void* target, std::size_t bytes);

// Blocks of at least kLargeBlockBytes may be mapped on their own. On Linux
// they are aligned to 2 MiB and advised for large pages: a block that is
// about to be filled then costs one page fault for every 2 MiB rather than
// for every 4 KiB. Only such mappings of the filter's own are advised, never
// memory of the process's allocator, which the host shares. On Windows they
// are plain VirtualAlloc blocks (large pages there need a privilege that
// hosts do not hold).
constexpr std::size_t kLargeBlockBytes = std::size_t{4} << 20;
// A zero-filled block of `bytes` (more than 0); null when it cannot be mapped.
void* MapLargeBlock(std::size_t bytes);
// Gives the block of MapLargeBlock or RemapLargeBlock back; `bytes` is the
// size it was mapped or last remapped with.
void UnmapLargeBlock(void* memory, std::size_t bytes);
// The block with its size changed from `old_bytes` to `new_bytes` (more than
// 0): the content is kept up to the smaller size, the pages of any growth are
// zero-filled, and on Linux its start stays 2 MiB aligned. Null when it
// cannot be remapped; the block is then unchanged.
void* RemapLargeBlock(void* memory, std::size_t old_bytes, std::size_t new_bytes);

// Blocks that take their memory from malloc while they are small and from a
// mapping of their own (MapLargeBlock) from kLargeBlockBytes on; `mapped`
// says which a block has, and is changed only when a call succeeds. A size
// of 0 counts as 1 byte, so that every block has an address.
// A block of `bytes`, zero-filled when `zero_fill` (a mapped one always is);
// null when there is no memory.
void* AllocateBlock(std::size_t bytes, bool zero_fill, bool* mapped);
// The block with its size changed, its content kept up to the smaller size;
// a malloc'd block that grows to kLargeBlockBytes moves into a mapping (a
// mapped one stays mapped). Null when it fails; the block is then unchanged.
void* ReallocateBlock(void* memory, std::size_t old_bytes, std::size_t new_bytes, bool* mapped);
// Gives the block of `bytes` back.
void FreeBlock(void* memory, std::size_t bytes, bool mapped);

}  // namespace platform
