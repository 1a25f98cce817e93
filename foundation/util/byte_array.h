// ByteArray: an owned array of bytes of a fixed size, such as the inflated
// content of a package entry. Its bytes are not zero-filled on allocation:
// whoever allocates one writes all of it before handing it on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

class ByteArray {
 public:
  ByteArray() = default;

  // Replaces the content with `size` uninitialised bytes; false (and a null
  // array) when memory runs out. An array of 0 bytes is not null.
  bool Allocate(std::size_t size) noexcept {
    data_.reset(static_cast<std::uint8_t*>(std::malloc(size ? size : 1)));
    size_ = data_ ? size : 0;
    return data_ != nullptr;
  }

  void Reset() noexcept {
    data_.reset();
    size_ = 0;
  }

  bool IsNull() const noexcept { return !data_; }
  std::uint8_t* Data() noexcept { return data_.get(); }
  const std::uint8_t* Data() const noexcept { return data_.get(); }
  std::size_t Size() const noexcept { return size_; }
  std::span<const std::uint8_t> Bytes() const noexcept { return {data_.get(), size_}; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<std::uint8_t[], Free> data_;
  std::size_t size_ = 0;
};
