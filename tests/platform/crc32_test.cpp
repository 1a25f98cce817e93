/*
 * Compares Crc32 with zlib's crc32_z, once over whole buffers from several starting values and
 * once over a buffer fed in pieces, where each result is the starting value of the next call.
 */
#include "platform/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

std::uint32_t ZlibCrc(std::uint32_t crc, const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, bytes.data() + from, size));
}

TEST(Crc32, MatchesZlibForEveryLengthAndStartingValue) {
  // The fixed seed gives the same bytes on every run, so a failing size can be reproduced.
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(5000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  for (const std::uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u}) {
    for (std::size_t size = 0; size <= 1100; ++size) {
      ASSERT_EQ(platform::Crc32(start, bytes.data(), size), ZlibCrc(start, bytes, 0, size)) << size;
    }
    for (std::size_t offset = 1; offset < 16; ++offset) {  // unaligned starts
      ASSERT_EQ(platform::Crc32(start, bytes.data() + offset, 4000), ZlibCrc(start, bytes, offset, 4000));
    }
  }
}

TEST(Crc32, ContinuesOverPieces) {
  std::vector<std::uint8_t> bytes(100000);
  // The product alone repeats every 256 bytes; the shifted term changes every 128 and breaks that
  // period.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
  const std::uint32_t whole = ZlibCrc(0, bytes, 0, bytes.size());
  std::uint32_t crc = 0;
  std::size_t at = 0;
  for (const std::size_t piece : {3u, 300u, 65536u, 17u, 1000u}) {
    crc = platform::Crc32(crc, bytes.data() + at, piece);
    at += piece;
  }
  // The pieces add up to 66856 bytes, which leaves 33144 for this last call.
  EXPECT_EQ(platform::Crc32(crc, bytes.data() + at, bytes.size() - at), whole);
  EXPECT_EQ(platform::Crc32(0, "123456789", 9), 0xCBF43926u);  // the check value
}

}  // namespace
