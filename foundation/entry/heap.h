// The filter heap: every object and container buffer of the filter comes from
// it zero-filled, and a failed allocation raises std::bad_alloc.
//
// The heap is the runtime's own allocator. The global operator new is not
// replaced (inside a shared library it would take over the host's); objects
// are value-initialised, and buffers that must start zeroed come from
// MemAlloc or from a container with FilterAllocator.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>

// Makes sure that a heap exists; true when one does afterwards.
bool EnsureHeap(std::size_t initial_size);

// Gives up the heap when the filter created it; clears the heap state.
void DestroyHeap();

// Whether the heap is there (the frame fails with 9 without it).
bool HeapExists();

// Zero-filled allocation; null on any failure. `heap_flags` is accepted for
// the callers' sake and has no further meaning here.
void* HeapAllocRaw(std::size_t bytes, unsigned heap_flags = 0);

// HeapAllocRaw that throws std::bad_alloc on failure.
void* MemAlloc(std::size_t bytes, unsigned heap_flags = 0);

// Frees to the heap; null does nothing.
void MemFree(void* pointer);

// For tests: make the heap unavailable, or make allocations fail after `count`
// more successes (a negative count never fails).
void SetHeapAvailableForTesting(bool available);
void SetAllocationFailureForTesting(long count);

// An allocator for the filter's containers: zero-filled memory from the heap.
template <class T>
struct FilterAllocator {
  using value_type = T;
  FilterAllocator() noexcept = default;
  template <class U>
  FilterAllocator(const FilterAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(MemAlloc(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t) noexcept { MemFree(p); }
  template <class U>
  bool operator==(const FilterAllocator<U>&) const noexcept {
    return true;
  }
};

// Allocates a zero-filled block from the heap, constructs a T in it and hands
// it to a shared pointer whose release destroys and frees it. When the
// constructor throws, the block is freed without running a destructor.
template <class T, class... Args>
std::shared_ptr<T> MakeFilterObject(Args&&... args) {
  void* block = MemAlloc(sizeof(T));
  T* object;
  try {
    object = ::new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    MemFree(block);
    throw;
  }
  try {
    return std::shared_ptr<T>(object, [](T* p) {
      p->~T();
      MemFree(p);
    });
  } catch (...) {
    object->~T();
    MemFree(block);
    throw;
  }
}
