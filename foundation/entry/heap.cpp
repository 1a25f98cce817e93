#include "foundation/entry/heap.h"

#include <atomic>
#include <cstdlib>

namespace {
// The runtime's heap exists from the moment the library is loaded.
std::atomic<bool> g_heap{true};
std::atomic<bool> g_heap_disabled{false};
std::atomic<long> g_failure_countdown{-1};
}  // namespace

bool EnsureHeap(std::size_t) {
  // The runtime's heap is always there.
  if (!g_heap_disabled.load(std::memory_order_relaxed)) g_heap.store(true, std::memory_order_relaxed);
  return g_heap.load(std::memory_order_relaxed);
}

void DestroyHeap() {
  // The runtime's heap is not the filter's to destroy; only the state goes.
  g_heap.store(false, std::memory_order_relaxed);
}

bool HeapExists() { return g_heap.load(std::memory_order_relaxed); }

void* HeapAllocRaw(std::size_t bytes, unsigned) {
  if (!EnsureHeap(1)) return nullptr;
  long countdown = g_failure_countdown.load(std::memory_order_relaxed);
  while (countdown >= 0) {
    if (countdown == 0) return nullptr;
    if (g_failure_countdown.compare_exchange_weak(countdown, countdown - 1, std::memory_order_relaxed)) break;
  }
  return std::calloc(bytes ? bytes : 1, 1);
}

void* MemAlloc(std::size_t bytes, unsigned heap_flags) {
  void* p = HeapAllocRaw(bytes, heap_flags);
  if (!p) throw std::bad_alloc();
  return p;
}

void MemFree(void* pointer) { std::free(pointer); }

void SetHeapAvailableForTesting(bool available) {
  g_heap_disabled.store(!available, std::memory_order_relaxed);
  g_heap.store(available, std::memory_order_relaxed);
}

void SetAllocationFailureForTesting(long count) { g_failure_countdown.store(count, std::memory_order_relaxed); }
