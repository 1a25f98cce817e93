// CFGlobalBlock: owner of one global memory block and of its lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

class CFGlobalBlock {
 public:
  static constexpr std::uint32_t kBorrowed = 1;  // borrowed or handed over: never freed here
  static constexpr std::uint32_t kFixed = 2;     // fixed memory

  CFGlobalBlock() = default;
  ~CFGlobalBlock() { Free(); }
  CFGlobalBlock(const CFGlobalBlock&) = delete;
  CFGlobalBlock& operator=(const CFGlobalBlock&) = delete;

  // Holds a block that belongs to someone else; it is never freed here.
  void AttachBorrowed(HGLOBAL handle);
  // Takes over a block made elsewhere: it is freed here unless handed over.
  void Adopt(HGLOBAL handle);

  // Locks once and keeps the pointer; null without a handle; a failed lock
  // throws std::bad_alloc.
  void* Lock();
  void Unlock();

  // Unlocks, frees the handle unless it is borrowed, and clears everything.
  void Free();

  // Frees what it held, then allocates `bytes` (when above 0) with the
  // given allocation flags; failure throws std::bad_alloc.
  void Alloc(std::size_t bytes, unsigned allocation_flags);

  // Hands the block over: it will not be freed here any more. Returns it.
  HGLOBAL HandOver();

  HGLOBAL Handle() const { return handle_; }
  void* Pointer() const { return locked_; }
  std::uint32_t Flags() const { return flags_; }
  std::size_t Size() const;

 private:
  HGLOBAL handle_ = nullptr;
  void* locked_ = nullptr;
  std::uint32_t flags_ = 0;
};
