/*
 * Keeps one global memory handle with at most one lock on it. Whatever brings in a new handle
 * calls Free first, which unlocks and then frees the old one unless kBorrowed is set. HandOver
 * sets that flag but keeps the handle.
 */
#include "foundation/util/global_block.h"

#include <new>

#include "platform/global_memory.h"

void CFGlobalBlock::AttachBorrowed(HGLOBAL handle) {
  Free();
  handle_ = handle;
  flags_ = kBorrowed;
}

void CFGlobalBlock::Adopt(HGLOBAL handle) {
  Free();
  handle_ = handle;
}

void* CFGlobalBlock::Lock() {
  if (!handle_) return nullptr;
  if (!locked_) {
    locked_ = platform::GlobalLock(handle_);
    if (!locked_) throw std::bad_alloc();
  }
  return locked_;
}

void CFGlobalBlock::Unlock() {
  if (locked_) {
    platform::GlobalUnlock(handle_);
    locked_ = nullptr;
  }
}

void CFGlobalBlock::Free() {
  // The lock goes first, while handle_ is still valid.
  Unlock();
  if (handle_ && !(flags_ & kBorrowed)) platform::GlobalFree(handle_);
  handle_ = nullptr;
  flags_ = 0;
}

void CFGlobalBlock::Alloc(std::size_t bytes, unsigned allocation_flags) {
  Free();
  // Zero bytes leaves the object empty without an error.
  if (bytes == 0) return;
  handle_ = platform::GlobalAlloc(allocation_flags, bytes);
  if (!handle_) throw std::bad_alloc();
  if (!(allocation_flags & GMEM_MOVEABLE)) flags_ |= kFixed;
}

HGLOBAL CFGlobalBlock::HandOver() {
  Unlock();
  flags_ |= kBorrowed;
  return handle_;
}

std::size_t CFGlobalBlock::Size() const { return handle_ ? platform::GlobalSize(handle_) : 0; }
