// Blocks taken from malloc while small and from a mapping of their own when
// large, on both systems: zero-filled when mapped, content kept through
// growth and shrinking, growth zero-filled page by page.
#include "platform/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace platform;

TEST(LargeBlocks, MappedBlocksKeepTheirContentAndZeroTheirGrowth) {
  const std::size_t size = kLargeBlockBytes + 12345;
  bool mapped = false;
  auto* p = static_cast<unsigned char*>(AllocateBlock(size, false, &mapped));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(mapped);
  for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(p[i], 0) << i;
  p[0] = 1;
  p[size - 1] = 2;
  p = static_cast<unsigned char*>(ReallocateBlock(p, size, 3 * size, &mapped));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(mapped);
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[size - 1], 2);
  for (std::size_t i = size + 4096; i < 3 * size; i += 4093) ASSERT_EQ(p[i], 0) << i;
  p[3 * size - 1] = 3;
  p = static_cast<unsigned char*>(ReallocateBlock(p, 3 * size, 10, &mapped));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 1);
  p = static_cast<unsigned char*>(ReallocateBlock(p, 10, size, &mapped));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 1);
  for (std::size_t i = 4096; i < size; i += 4093) ASSERT_EQ(p[i], 0) << i;
  FreeBlock(p, size, mapped);
}

TEST(LargeBlocks, ASmallBlockThatGrowsLargeMovesIntoAMapping) {
  bool mapped = true;
  auto* p = static_cast<unsigned char*>(AllocateBlock(100, true, &mapped));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(mapped);
  for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
  p = static_cast<unsigned char*>(ReallocateBlock(p, 100, kLargeBlockBytes, &mapped));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(mapped);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], i);
  FreeBlock(p, kLargeBlockBytes, mapped);
}

}  // namespace
