/*
 * Judges host pointers by asking the platform's region query about their addresses instead of
 * touching the memory. The two range checks share one walk over neighbouring regions, while
 * ReadableBytesAt measures how far a single region reaches.
 */
#include "foundation/entry/host_memory.h"

#include <cstring>

#include "platform/screen.h"
#include "platform/virtual_memory.h"

namespace {

// Walks the regions from `pointer` on; bad when a region on the way is not
// committed or lacks the access asked for.
bool IsBadRange(const void* pointer, std::size_t bytes, bool write) {
  if (bytes == 0) return false;
  if (!pointer) return true;
  platform::VirtualMemoryQuery& query = platform::CurrentVirtualMemoryQuery();
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(pointer);
  std::size_t remaining = bytes;
  for (;;) {
    platform::MemoryRegion region;
    if (!query.Query(start, &region)) return true;
    if (!region.committed || !region.readable || (write && !region.writable)) return true;
    // Each round must move forward: an end at or before `start` would make the subtraction below
    // wrap or the loop run forever.
    if (region.end <= start) return true;
    const std::uintptr_t available = region.end - start;
    // With 0x180 bytes asked for and 0x100 left in this region, 0x80 go on to the next. A range
    // that ends exactly at the region's end needs no further query.
    if (available >= remaining) return false;
    remaining -= available;
    start = region.end;
  }
}

}  // namespace

bool IsBadReadRange(const void* pointer, std::size_t bytes) { return IsBadRange(pointer, bytes, false); }

bool IsBadWriteRange(const void* pointer, std::size_t bytes) { return IsBadRange(pointer, bytes, true); }

std::size_t ReadableBytesAt(const void* pointer) {
  if (!pointer) return 0;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(pointer);
  platform::VirtualMemoryQuery& query = platform::CurrentVirtualMemoryQuery();
  platform::MemoryRegion region;
  if (!query.Query(at, &region)) return 0;
  if (!region.committed || !region.readable || region.end <= at) return 0;
  // A query that answers in parts is asked on while the protection stays.
  while (region.partial) {
    platform::MemoryRegion next;
    // A change in write access ends the region too, even if the bytes behind it are readable.
    if (!query.Query(region.end, &next) || !next.committed || !next.readable || next.writable != region.writable ||
        next.end <= region.end)
      break;
    region.end = next.end;
    region.partial = next.partial;
  }
  return region.end - at;
}

bool IsCompoundFile(const std::uint8_t* bytes, std::size_t size) {
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The size test comes first, so the comparison never reads past a short buffer; exactly 512
  // bytes do not qualify.
  return bytes && size > 512 && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

void GetScreenDpi(int* horizontal, int* vertical) { platform::GetScreenResolution(horizontal, vertical); }
