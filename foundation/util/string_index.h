// An index of strings held elsewhere (the keys of a list of records), by
// their text: open addressing over one array, so that a look-up costs a
// hash and, mostly, one comparison, without a node to chase for every key.
// The first position added under a key is the one found; later ones with
// the same key are not held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

template <class Char>
class CFStringIndex {
 public:
  using View = std::basic_string_view<Char>;

  void Clear() {
    slots_.clear();
    used_ = 0;
  }

  // Makes room for `count` keys at a load of at most a half.
  void Reserve(std::size_t count) {
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }

  // Adds `position` under `key`, which `key_at(position)` must give back for
  // the index's life; false, with nothing added, when the key is held.
  template <class KeyAt>
  bool Add(View key, std::uint32_t position, KeyAt&& key_at) {
    if (2 * (used_ + 1) > slots_.size()) Grow(key_at);
    const std::uint64_t hash = Hash(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.position == 0) {
        slot = Slot{static_cast<std::uint32_t>(hash >> 32), position + 1};
        ++used_;
        return true;
      }
      if (slot.check == static_cast<std::uint32_t>(hash >> 32) && key_at(slot.position - 1) == key) return false;
    }
  }

  // The position held under `key`, or -1.
  template <class KeyAt>
  std::ptrdiff_t Find(View key, KeyAt&& key_at) const {
    if (used_ == 0) return -1;
    const std::uint64_t hash = Hash(key);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.position == 0) return -1;
      if (slot.check == static_cast<std::uint32_t>(hash >> 32) && key_at(slot.position - 1) == key)
        return slot.position - 1;
    }
  }

 private:
  struct Slot {
    std::uint32_t check = 0;     // the hash's upper half
    std::uint32_t position = 0;  // 1 + the position; 0 a free slot
  };

  static std::uint64_t Hash(View key) {
    const std::uint64_t h = std::hash<View>{}(key);
    return h ^ (h >> 31) * 0x9E3779B97F4A7C15ull;
  }

  template <class KeyAt>
  void Grow(KeyAt&& key_at) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.position == 0) continue;
      std::size_t at = Hash(key_at(slot.position - 1)) & mask;
      while (slots_[at].position != 0) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  void Rehash(std::size_t size) {
    // Only while empty: the keys are not at hand here.
    if (used_ == 0) slots_.assign(size, Slot{});
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};
