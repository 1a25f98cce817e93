// The inputs of the OLE object fuzzer: an object's storage and the picture
// behind it, in a package that shows the object twice, in the text and
// anchored to its paragraph.
//
// Input: one byte whose value modulo 3 picks the picture's kind (PNG, EMF,
// WMF), the storage's length as a little-endian u32 (taken as at most what
// follows), the storage, then the picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace oleinput {

using Bytes = std::vector<std::uint8_t>;

enum class PictureKind : std::uint8_t { kPng = 0, kEmf = 1, kWmf = 2 };

struct Parts {
  PictureKind kind = PictureKind::kPng;
  std::span<const std::uint8_t> storage;
  std::span<const std::uint8_t> picture;
};

Parts Decode(std::span<const std::uint8_t> input);
Bytes Encode(PictureKind kind, std::span<const std::uint8_t> storage, std::span<const std::uint8_t> picture);

// The package (stored entries) around the parts.
Bytes Package(const Parts& parts);

}  // namespace oleinput
