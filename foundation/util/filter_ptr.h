// Sole ownership of an object that lives in a zero-filled block of the filter
// heap (the single-owner companion of MakeFilterObject).
#pragma once

#include <memory>
#include <new>
#include <utility>

#include "foundation/entry/heap.h"

struct FilterDelete {
  template <class T>
  void operator()(T* object) const noexcept {
    object->~T();
    MemFree(object);
  }
};

template <class T>
using FilterPtr = std::unique_ptr<T, FilterDelete>;

// Allocates a zero-filled block, constructs a T in it and hands it over. When
// the constructor throws, the block is freed and the exception passes on.
template <class T, class... Args>
FilterPtr<T> MakeFilterUnique(Args&&... args) {
  void* block = MemAlloc(sizeof(T));
  try {
    return FilterPtr<T>(::new (block) T(std::forward<Args>(args)...));
  } catch (...) {
    MemFree(block);
    throw;
  }
}
