// The Linux backend of global_memory.h: a table of handles.
#include "platform/global_memory.h"

#include "platform/virtual_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// Handle layout: tag in the top byte, a 24-bit generation, a 32-bit slot
// index. The generation changes whenever a slot is reused, so a stale handle
// never names a newer block.
constexpr std::uint64_t kTag = 0xA5ull << 56;
constexpr std::uint64_t kTagMask = 0xFFull << 56;
constexpr std::uint32_t kGenerationMask = 0xFFFFFF;

struct Slot {
  void* memory = nullptr;
  std::size_t size = 0;
  bool mapped = false;  // a large block of its own mapping (MapLargeBlock), else malloc's
  unsigned locks = 0;
  std::uint32_t generation = 0;
  bool used = false;
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> free_slots;
  std::size_t used = 0;
};

Table& GetTable() {
  // Never destroyed: blocks handed to a host may outlive every static.
  static Table* table = new Table;
  return *table;
}

HGLOBAL MakeHandle(std::uint32_t index, std::uint32_t generation) {
  const std::uint64_t value = kTag | (static_cast<std::uint64_t>(generation & kGenerationMask) << 32) | index;
  return reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(value));
}

// The slot a handle names, or null. The table's mutex must be held.
Slot* Find(Table& table, HGLOBAL handle) {
  const std::uint64_t value = reinterpret_cast<std::uintptr_t>(handle);
  if ((value & kTagMask) != kTag) return nullptr;
  const std::uint32_t index = static_cast<std::uint32_t>(value);
  const std::uint32_t generation = static_cast<std::uint32_t>(value >> 32) & kGenerationMask;
  if (index >= table.slots.size()) return nullptr;
  Slot& slot = table.slots[index];
  if (!slot.used || slot.generation != generation) return nullptr;
  return &slot;
}

}  // namespace

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
  // A large block is mapped on its own and zero-filled whatever the flags.
  bool mapped = false;
  void* memory = AllocateBlock(bytes, (flags & GMEM_ZEROINIT) != 0, &mapped);
  if (!memory) return nullptr;
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  std::uint32_t index;
  try {
    if (!table.free_slots.empty()) {
      index = table.free_slots.back();
      table.free_slots.pop_back();
    } else {
      if (table.slots.size() >= 0xFFFFFFFFu) {
        FreeBlock(memory, bytes, mapped);
        return nullptr;
      }
      table.slots.emplace_back();
      index = static_cast<std::uint32_t>(table.slots.size() - 1);
    }
  } catch (...) {
    FreeBlock(memory, bytes, mapped);
    return nullptr;
  }
  Slot& slot = table.slots[index];
  slot.memory = memory;
  slot.size = bytes;
  slot.mapped = mapped;
  slot.locks = 0;
  slot.generation = (slot.generation + 1) & kGenerationMask;
  slot.used = true;
  ++table.used;
  return MakeHandle(index, slot.generation);
}

void* GlobalLock(HGLOBAL handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot* slot = Find(table, handle);
  if (!slot || slot->size == 0) return nullptr;
  if (slot->locks < GMEM_LOCKCOUNT) ++slot->locks;
  return slot->memory;
}

bool GlobalUnlock(HGLOBAL handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot* slot = Find(table, handle);
  if (!slot || slot->locks == 0) return false;
  --slot->locks;
  return slot->locks != 0;
}

std::size_t GlobalSize(HGLOBAL handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot* slot = Find(table, handle);
  return slot ? slot->size : 0;
}

unsigned GlobalFlags(HGLOBAL handle) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot* slot = Find(table, handle);
  return slot ? slot->locks : GMEM_INVALID_HANDLE;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, std::size_t bytes, unsigned flags) {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Slot* slot = Find(table, handle);
  if (!slot || slot->locks != 0) return nullptr;
  void* memory = ReallocateBlock(slot->memory, slot->size, bytes, &slot->mapped);
  if (!memory) return nullptr;
  if ((flags & GMEM_ZEROINIT) && bytes > slot->size) std::memset(static_cast<char*>(memory) + slot->size, 0, bytes - slot->size);
  slot->memory = memory;
  slot->size = bytes;
  return handle;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  Table& table = GetTable();
  void* memory;
  std::size_t size;
  bool mapped;
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    Slot* slot = Find(table, handle);
    if (!slot) return handle;
    memory = slot->memory;
    size = slot->size;
    mapped = slot->mapped;
    slot->memory = nullptr;
    slot->size = 0;
    slot->mapped = false;
    slot->locks = 0;
    slot->used = false;
    --table.used;
    const std::uint32_t index = static_cast<std::uint32_t>(slot - table.slots.data());
    try {
      table.free_slots.push_back(index);
    } catch (...) {
      // The slot is lost for reuse; the block is still freed.
    }
  }
  FreeBlock(memory, size, mapped);
  return nullptr;
}

std::size_t GlobalBlockCount() {
  Table& table = GetTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  return table.used;
}

}  // namespace platform
