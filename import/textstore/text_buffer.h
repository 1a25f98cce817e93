// CFTextBuffer: the UTF-16 text of a story, in a block that grows in place.
//
// A story's text may run to hundreds of millions of units. A string grows by
// taking a new block twice as large and copying into it, so that for a
// moment it holds the old text and room for twice as much; this buffer's
// block, once large, is a mapping of its own (platform::AllocateBlock), and
// growing remaps it without copying the text or holding it twice. Room
// reserved ahead costs no memory until it is written.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/virtual_memory.h"

class CFTextBuffer {
 public:
  CFTextBuffer() = default;
  ~CFTextBuffer() { Release(); }
  CFTextBuffer(const CFTextBuffer&) = delete;
  CFTextBuffer& operator=(const CFTextBuffer&) = delete;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char16_t* data() { return data_; }
  const char16_t* data() const { return data_; }
  char16_t* begin() { return data_; }
  char16_t* end() { return data_ + size_; }
  char16_t& operator[](std::size_t i) { return data_[i]; }
  char16_t operator[](std::size_t i) const { return data_[i]; }
  char16_t back() const { return data_[size_ - 1]; }
  operator std::u16string_view() const { return {data_, size_}; }

  void reserve(std::size_t units) {
    if (units > capacity_) Reallocate(units);
  }
  void push_back(char16_t c) {
    if (size_ == capacity_) Grow(size_ + 1);
    data_[size_++] = c;
  }
  void append(std::u16string_view text) {
    if (text.size() > capacity_ - size_) Grow(size_ + text.size());
    std::memcpy(data_ + size_, text.data(), text.size() * sizeof(char16_t));
    size_ += text.size();
  }
  void assign(std::u16string_view text) {
    size_ = 0;
    append(text);
  }
  // Shortens the text, or lengthens it with `fill`.
  void resize(std::size_t units, char16_t fill = 0) {
    if (units > size_) {
      reserve(units);
      std::fill(data_ + size_, data_ + units, fill);
    }
    size_ = units;
  }
  // Removes `count` units from `at` (at + count <= size()).
  void erase(std::size_t at, std::size_t count) {
    std::memmove(data_ + at, data_ + at + count, (size_ - at - count) * sizeof(char16_t));
    size_ -= count;
  }
  // Empties the text and keeps its room.
  void clear() { size_ = 0; }
  // Empties the text and gives its room back.
  void Release() noexcept {
    if (data_) platform::FreeBlock(data_, capacity_ * sizeof(char16_t), mapped_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    mapped_ = false;
  }

 private:
  void Grow(std::size_t least) { Reallocate(std::max({least, 2 * capacity_, std::size_t{64}})); }
  void Reallocate(std::size_t units) {
    if (units > kMostUnits) throw std::bad_alloc();
    const std::size_t bytes = units * sizeof(char16_t);
    bool mapped = mapped_;
    void* block = data_ ? platform::ReallocateBlock(data_, capacity_ * sizeof(char16_t), bytes, &mapped)
                        : platform::AllocateBlock(bytes, false, &mapped);
    if (!block) throw std::bad_alloc();
    data_ = static_cast<char16_t*>(block);
    capacity_ = units;
    mapped_ = mapped;
  }

  static constexpr std::size_t kMostUnits = std::size_t{1} << 40;
  char16_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};
