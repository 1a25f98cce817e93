// The Windows backend of virtual_memory.h.
#include "platform/virtual_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/virtual_memory_backend.h"

#include <windows.h>

namespace platform {
namespace {

// Protections under which a page cannot be read, and those under which it
// cannot be written either.
constexpr DWORD kNotReadable = PAGE_NOACCESS | PAGE_EXECUTE | PAGE_GUARD;
constexpr DWORD kNotWritable = kNotReadable | PAGE_READONLY | PAGE_EXECUTE_READ;

class SystemQuery final : public VirtualMemoryQuery {
 public:
  bool Query(std::uintptr_t address, MemoryRegion* region) override {
    MEMORY_BASIC_INFORMATION info;
    if (::VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) != sizeof info) return false;
    region->begin = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    region->end = region->begin + info.RegionSize;
    region->committed = info.State == MEM_COMMIT;
    region->readable = region->committed && info.Protect != 0 && (info.Protect & kNotReadable) == 0;
    region->writable = region->readable && (info.Protect & kNotWritable) == 0;
    region->partial = false;
    return true;
  }
};

// ReadProcessMemory of our own process, asked only for memory that the
// query reports readable: under Wine it copies pages that no access may
// touch, and on Windows it still stops short where the host unmapped pages
// in the meantime.
std::size_t ReadOwnProcess(const void* source, void* target, std::size_t bytes) {
  SIZE_T got = 0;
  (void)::ReadProcessMemory(::GetCurrentProcess(), source, target, bytes, &got);  // a short copy fails
  return got;
}

}  // namespace

VirtualMemoryQuery& SystemVirtualMemoryQuery() {
  static SystemQuery query;
  return query;
}

std::size_t ReadMemorySafely(const void* source, void* target, std::size_t bytes) {
  return CopyReadableRegions(source, target, bytes, ReadOwnProcess);
}

void* MapLargeBlock(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapLargeBlock(void* memory, std::size_t bytes) {
  if (memory != nullptr && bytes != 0) ::VirtualFree(memory, 0, MEM_RELEASE);
}

void* RemapLargeBlock(void* memory, std::size_t old_bytes, std::size_t new_bytes) {
  if (memory == nullptr || old_bytes == 0 || new_bytes == 0) return nullptr;
  if (new_bytes <= old_bytes) {
    // The pages past the new end are given back; the reservation stays
    // whole, so that the block is still released in one piece.
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    const std::size_t keep = (new_bytes + page - 1) / page * page;
    const std::size_t held = (old_bytes + page - 1) / page * page;
    if (held > keep) ::VirtualFree(static_cast<char*>(memory) + keep, held - keep, MEM_DECOMMIT);
    return memory;
  }
  void* grown = MapLargeBlock(new_bytes);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, memory, old_bytes);
  ::VirtualFree(memory, 0, MEM_RELEASE);
  return grown;
}

}  // namespace platform
