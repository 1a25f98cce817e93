// The Windows backend of global_memory.h: the system's global memory, so
// that the blocks the filter hands over are the host's to free with the
// system's GlobalFree, and the blocks the host hands in are the system's.
#include "platform/global_memory.h"

#include <atomic>

#include <windows.h>

namespace platform {
namespace {
// Blocks made by GlobalAlloc below and not yet freed by GlobalFree below.
std::atomic<std::size_t> g_blocks{0};

// The system's flags of a handle, GMEM_INVALID_HANDLE when it names no block.
// Wine answers 0 (a fixed block, unlocked) for some values that name nothing;
// a block that has no size and was not discarded is taken for such a value,
// so that it is never locked or freed.
UINT FlagsOf(HGLOBAL handle) {
  if (handle == nullptr) return GMEM_INVALID_HANDLE;
  const UINT flags = ::GlobalFlags(handle);
  if (flags == GMEM_INVALID_HANDLE) return flags;
  if ((flags & GMEM_DISCARDED) == 0 && ::GlobalSize(handle) == 0) return GMEM_INVALID_HANDLE;
  return flags;
}
}  // namespace

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
  HGLOBAL block = ::GlobalAlloc(flags, bytes);
  if (block != nullptr) g_blocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* GlobalLock(HGLOBAL handle) { return FlagsOf(handle) != GMEM_INVALID_HANDLE ? ::GlobalLock(handle) : nullptr; }

bool GlobalUnlock(HGLOBAL handle) { return FlagsOf(handle) != GMEM_INVALID_HANDLE && ::GlobalUnlock(handle) != FALSE; }

std::size_t GlobalSize(HGLOBAL handle) { return FlagsOf(handle) != GMEM_INVALID_HANDLE ? ::GlobalSize(handle) : 0; }

unsigned GlobalFlags(HGLOBAL handle) { return FlagsOf(handle); }

HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, unsigned flags) {
  if ((FlagsOf(handle) & (GMEM_INVALID_HANDLE | GMEM_LOCKCOUNT)) != 0) return nullptr;
  // Without GMEM_MOVEABLE among the flags the handle stays the same.
  return ::GlobalReAlloc(handle, bytes, flags & GMEM_ZEROINIT);
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (handle == nullptr) return nullptr;
  if (FlagsOf(handle) == GMEM_INVALID_HANDLE) return handle;
  HGLOBAL failed = ::GlobalFree(handle);
  if (failed == nullptr) g_blocks.fetch_sub(1, std::memory_order_relaxed);
  return failed;
}

std::size_t GlobalBlockCount() { return g_blocks.load(std::memory_order_relaxed); }

}  // namespace platform
