// Little-endian loads and stores at byte offsets. Host records are read and
// written through these, never through casts of packed structures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace le {

inline std::uint8_t U8(const void* p, std::size_t at = 0) { return static_cast<const std::uint8_t*>(p)[at]; }

// Assembles the value byte by byte, so neither the alignment of `p + at` nor the machine's byte
// order matters: bytes 34 12 give 0x1234.
inline std::uint16_t U16(const void* p, std::size_t at = 0) {
  const auto* b = static_cast<const std::uint8_t*>(p) + at;
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t U32(const void* p, std::size_t at = 0) {
  const auto* b = static_cast<const std::uint8_t*>(p) + at;
  // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more shifted by
  // 24 would run into the sign bit.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

inline std::uint64_t U64(const void* p, std::size_t at = 0) {
  // The low half comes first in memory.
  return static_cast<std::uint64_t>(U32(p, at)) | (static_cast<std::uint64_t>(U32(p, at + 4)) << 32);
}

// The cast keeps the bit pattern, so bytes FF FF read as -1.
inline std::int16_t I16(const void* p, std::size_t at = 0) { return static_cast<std::int16_t>(U16(p, at)); }
inline std::int32_t I32(const void* p, std::size_t at = 0) { return static_cast<std::int32_t>(U32(p, at)); }

inline void PutU8(void* p, std::size_t at, std::uint8_t v) { static_cast<std::uint8_t*>(p)[at] = v; }

inline void PutU16(void* p, std::size_t at, std::uint16_t v) {
  auto* b = static_cast<std::uint8_t*>(p) + at;
  // The narrowing casts keep the low eight bits: 0x1234 is stored as 34, then 12.
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutU32(void* p, std::size_t at, std::uint32_t v) {
  auto* b = static_cast<std::uint8_t*>(p) + at;
  b[0] = static_cast<std::uint8_t>(v);
  b[1] = static_cast<std::uint8_t>(v >> 8);
  b[2] = static_cast<std::uint8_t>(v >> 16);
  b[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void PutU64(void* p, std::size_t at, std::uint64_t v) {
  PutU32(p, at, static_cast<std::uint32_t>(v));
  PutU32(p, at + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void PutI16(void* p, std::size_t at, std::int16_t v) { PutU16(p, at, static_cast<std::uint16_t>(v)); }
inline void PutI32(void* p, std::size_t at, std::int32_t v) { PutU32(p, at, static_cast<std::uint32_t>(v)); }

// Pointer-sized fields (8 bytes on the host's side).
inline void* Pointer(const void* p, std::size_t at) {
  // Eight bytes are read whatever the pointer size of this build, so the area must hold that many
  // after `at`.
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(U64(p, at)));
}
inline void PutPointer(void* p, std::size_t at, const void* v) {
  // Eight bytes are written here too, which keeps the field layout fixed.
  PutU64(p, at, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(v)));
}

}  // namespace le
