// Checked cursors over a byte area of known size.
//
// CFByteReader reads records from untrusted bytes: every read is checked
// against the end of the area first, and a read past it raises CFError 9.
// CFByteWriter writes a block that was sized in advance: a write past the
// end raises CFError 9, and Finish checks that the writing ended exactly at
// the computed size. Sizes are 64-bit so that summed counts never wrap.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/entry/error.h"
#include "foundation/util/le_bytes.h"

static_assert(std::endian::native == std::endian::little, "UTF-16 text is copied as little-endian bytes");

class CFByteReader {
 public:
  CFByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

  std::size_t Offset() const { return at_; }
  std::size_t Size() const { return size_; }
  std::size_t Remaining() const { return size_ - at_; }
  const std::uint8_t* Data() const { return data_; }
  const std::uint8_t* Here() const { return data_ + at_; }

  // Raises CFError 9 unless `bytes` more bytes are there.
  void Require(std::uint64_t bytes) const {
    if (bytes > Remaining()) ThrowFilterError(FILTER_INTERNAL);
  }

  // The next `bytes` bytes; the cursor moves past them.
  const std::uint8_t* Take(std::uint64_t bytes) {
    Require(bytes);
    const std::uint8_t* p = data_ + at_;
    at_ += static_cast<std::size_t>(bytes);
    return p;
  }
  void Skip(std::uint64_t bytes) { Take(bytes); }

  // Moves to an absolute offset within the area.
  void Seek(std::uint64_t offset) {
    if (offset > size_) ThrowFilterError(FILTER_INTERNAL);
    at_ = static_cast<std::size_t>(offset);
  }

  // Ends the area `bytes` bytes after the current offset (which must fit).
  void Limit(std::uint64_t bytes) {
    Require(bytes);
    size_ = at_ + static_cast<std::size_t>(bytes);
  }

  std::uint8_t U8() { return *Take(1); }
  std::uint16_t U16() { return le::U16(Take(2)); }
  std::int16_t I16() { return le::I16(Take(2)); }
  std::uint32_t U32() { return le::U32(Take(4)); }
  std::int32_t I32() { return le::I32(Take(4)); }

  // Passes a NUL-terminated UTF-16 string; returns its length in units
  // (terminator excluded). No terminator before the end: CFError 9.
  std::size_t SkipUtf16z() {
    const std::size_t start = at_;
    for (std::size_t i = at_; i + 1 < size_; i += 2) {
      if (data_[i] == 0 && data_[i + 1] == 0) {
        at_ = i + 2;
        return (i - start) / 2;
      }
    }
    ThrowFilterError(FILTER_INTERNAL);
  }

  // Reads a NUL-terminated UTF-16 string into `out` (replacing it).
  void ReadUtf16z(std::u16string* out) {
    const std::uint8_t* start = Here();
    const std::size_t units = SkipUtf16z();
    out->resize(units);
    std::memcpy(out->data(), start, units * 2);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

class CFByteWriter {
 public:
  CFByteWriter(std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

  std::size_t Offset() const { return at_; }
  std::size_t Size() const { return size_; }
  std::size_t Remaining() const { return size_ - at_; }
  std::uint8_t* Here() const { return data_ + at_; }

  // The next `bytes` bytes for the caller to fill; the cursor moves past
  // them. More than remain: CFError 9.
  std::uint8_t* Take(std::uint64_t bytes) {
    if (bytes > Remaining()) ThrowFilterError(FILTER_INTERNAL);
    std::uint8_t* p = data_ + at_;
    at_ += static_cast<std::size_t>(bytes);
    return p;
  }

  void PutU8(std::uint8_t v) { *Take(1) = v; }
  void PutU16(std::uint16_t v) { le::PutU16(Take(2), 0, v); }
  void PutI16(std::int16_t v) { le::PutI16(Take(2), 0, v); }
  void PutU32(std::uint32_t v) { le::PutU32(Take(4), 0, v); }
  void PutI32(std::int32_t v) { le::PutI32(Take(4), 0, v); }
  void PutBytes(const void* bytes, std::uint64_t count) {
    std::uint8_t* p = Take(count);
    if (count) std::memcpy(p, bytes, static_cast<std::size_t>(count));
  }
  void PutZeros(std::uint64_t count) {
    std::uint8_t* p = Take(count);
    if (count) std::memset(p, 0, static_cast<std::size_t>(count));
  }
  // The units of `text`, then a NUL when `terminate` is set.
  void PutUtf16(std::u16string_view text, bool terminate) {
    PutBytes(text.data(), static_cast<std::uint64_t>(text.size()) * 2);
    if (terminate) PutU16(0);
  }

  // Raises CFError 9 unless the cursor stands exactly at the end.
  void Finish() const {
    if (at_ != size_) ThrowFilterError(FILTER_INTERNAL);
  }

 private:
  std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};
