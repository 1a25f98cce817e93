// Global memory blocks: the blocks that the filter and its host exchange.
//
// On Windows these are the system's global memory functions. On Linux a
// block is named by an opaque handle taken from a process-wide table; the
// handle is never an address. Every function is safe to call with any value:
// a handle that is not in the table is answered as invalid.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace platform {

// Allocates a block of `bytes` bytes (0 is allowed). GMEM_ZEROINIT zero-fills
// it. Returns null when memory runs out.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);

// Locks the block and returns its first byte; null for an invalid handle or
// a block of 0 bytes. Each lock raises the lock count.
void* GlobalLock(HGLOBAL handle);

// Lowers the lock count; true while the block stays locked.
bool GlobalUnlock(HGLOBAL handle);

// The block's size in bytes; 0 for an invalid handle.
std::size_t GlobalSize(HGLOBAL handle);

// GMEM_INVALID_HANDLE for a handle not in the table; otherwise the lock
// count in the low byte.
unsigned GlobalFlags(HGLOBAL handle);

// Gives an unlocked block a new size, keeping its content (bytes added are
// zero with GMEM_ZEROINIT); the handle stays the same. Null when the handle
// is invalid, the block is locked or memory runs out (the block is then
// unchanged).
HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, unsigned flags);

// Frees the block; null on success, the handle itself when it is invalid.
HGLOBAL GlobalFree(HGLOBAL handle);

// The number of blocks that GlobalAlloc made and GlobalFree has not freed
// yet (for leak checks in tests).
std::size_t GlobalBlockCount();

}  // namespace platform
