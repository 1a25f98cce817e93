// The built-in empty text block: 246 bytes that stand for an empty story (one
// empty paragraph in Arial 10 pt with the default tab stops every 1134
// twips) wherever one is needed.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace hostblock_detail {

constexpr std::array<std::uint8_t, 246> MakeEmptyTextBlock() {
  std::array<std::uint8_t, 246> b{};
  auto put16 = [&b](std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  put32(0, 0x00020000);  // UTF-16 text of length 0; its terminator at 4
  // HOST_TABLE_HEADER at 6: size, one run, format, paragraph and paragraph
  // format, character-format extensions.
  put32(6, 236);
  for (std::size_t t = 0; t < 4; ++t) put16(10 + 2 * t, 1);
  put16(26, 0x1);
  // HOST_RUN at 28.
  put16(28, 1);
  put16(30, 1);
  put32(36, 0x40000000);
  put32(44, 0x50000000);
  // HOST_CHAR_FORMAT at 48.
  put16(48, static_cast<std::uint16_t>(-200));
  put16(56, 400);
  b[64] = 2;
  b[65] = 0x12;
  const char face[] = "Arial";
  for (std::size_t i = 0; i < 5; ++i) b[66 + i] = static_cast<std::uint8_t>(face[i]);
  // HOST_PARAGRAPH at 98.
  put16(98, 1);
  put16(100, 1);
  put16(102, 1);
  // HOST_PARA_FORMAT at 104: line spacing 100 percent, 14 left tab stops.
  put16(116, 100);
  for (unsigned k = 1; k <= 14; ++k) {
    b[124 + 3 * (k - 1)] = 1;
    put16(125 + 3 * (k - 1), 1134 * k);
  }
  // The character format's extension at 166: the wide face at 16.
  for (std::size_t i = 0; i < 5; ++i) put16(182 + 2 * i, static_cast<unsigned char>(face[i]));
  return b;
}

inline constexpr std::array<std::uint8_t, 246> kEmptyTextBlockBytes = MakeEmptyTextBlock();

}  // namespace hostblock_detail

inline constexpr std::span<const std::uint8_t, 246> kEmptyTextBlock(hostblock_detail::kEmptyTextBlockBytes);

// True when `block` is the built-in empty text block itself (its address).
inline bool IsEmptyTextBlock(const std::uint8_t* block) { return block == kEmptyTextBlock.data(); }
