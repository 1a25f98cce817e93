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
};

// Answers which region holds an address. The default answers from the
// process's memory map; tests may install their own.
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

// Installs a query (null restores the process map). Not for use while calls
// are running on other threads.
void SetVirtualMemoryQuery(VirtualMemoryQuery* query);

// Copies up to `bytes` bytes from `source` without ever faulting; returns the
// number of bytes copied, which stops short where memory cannot be read.
std::size_t ReadMemorySafely(const void* source, void* target, std::size_t bytes);

}  // namespace platform
