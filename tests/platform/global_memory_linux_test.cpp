// The handle table of the Linux global blocks, and its large blocks with
// mappings of their own.
#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "platform/virtual_memory.h"

namespace {

using namespace platform;

TEST(GlobalMemory, ReusedSlotsGetNewHandles) {
  HGLOBAL first = GlobalAlloc(GHND, 4);
  GlobalFree(first);
  HGLOBAL second = GlobalAlloc(GHND, 4);
  EXPECT_NE(first, second);
  EXPECT_EQ(GlobalFlags(first), GMEM_INVALID_HANDLE);
  GlobalFree(second);
}

// Large blocks have mappings of their own; they behave as any other block:
// zero-filled when asked (and without asking), content kept by a reallocation
// that grows or shrinks them, growth zero-filled with GMEM_ZEROINIT.
TEST(GlobalMemory, LargeBlocksKeepContentThroughReallocation) {
  const std::size_t size = kLargeBlockBytes + 12345;
  for (unsigned flags : {GMEM_MOVEABLE, GHND}) {
    HGLOBAL h = GlobalAlloc(flags, size);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t{2} << 20), 0u);
    for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(p[i], 0) << i;
    p[0] = 1;
    p[size - 1] = 2;
    // A mapping made meanwhile, which the system may place right after the
    // block: its growth then cannot stay in place.
    void* neighbour = MapLargeBlock(kLargeBlockBytes);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 3 * size, GMEM_ZEROINIT), h);
    EXPECT_EQ(GlobalSize(h), 3 * size);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[size - 1], 2);
    for (std::size_t i = size; i < 3 * size; i += 4093) ASSERT_EQ(p[i], 0) << i;
    p[3 * size - 1] = 3;
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 10, 0), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[0], 1);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 0, 0), h);
    EXPECT_EQ(GlobalSize(h), 0u);
    ASSERT_EQ(GlobalReAlloc(h, size, GMEM_ZEROINIT), h);
    p = static_cast<unsigned char*>(GlobalLock(h));
    for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(p[i], 0) << i;
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), nullptr);
    UnmapLargeBlock(neighbour, kLargeBlockBytes);
  }
}

// A small block that grows large moves into a mapping with its content.
TEST(GlobalMemory, ASmallBlockGrownLargeKeepsItsContent) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, kLargeBlockBytes, GMEM_ZEROINIT), h);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t{2} << 20), 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], i);
  for (std::size_t i = 100; i < kLargeBlockBytes; i += 4093) ASSERT_EQ(p[i], 0) << i;
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

}  // namespace
