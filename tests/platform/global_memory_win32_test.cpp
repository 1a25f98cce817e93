// On Windows the global blocks are the system's: a host frees the filter's
// blocks with the system's GlobalFree, and the filter reads and frees the
// blocks a host made with the system's GlobalAlloc.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/global_memory.h"

#include <windows.h>

namespace {

TEST(SystemGlobalMemory, BlocksGoBothWays) {
  HGLOBAL ours = platform::GlobalAlloc(GHND, 8);
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(::GlobalSize(ours), 8u);
  void* p = ::GlobalLock(ours);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(platform::GlobalFlags(ours) & GMEM_LOCKCOUNT, 1u);
  ::GlobalUnlock(ours);
  EXPECT_EQ(::GlobalFree(ours), nullptr);

  HGLOBAL hosts = ::GlobalAlloc(GMEM_MOVEABLE, 5);
  ASSERT_NE(hosts, nullptr);
  std::memcpy(::GlobalLock(hosts), "hello", 5);
  ::GlobalUnlock(hosts);
  EXPECT_EQ(platform::GlobalSize(hosts), 5u);
  EXPECT_EQ(std::memcmp(platform::GlobalLock(hosts), "hello", 5), 0);
  EXPECT_FALSE(platform::GlobalUnlock(hosts));
  EXPECT_EQ(platform::GlobalFree(hosts), nullptr);
  EXPECT_EQ(::GlobalFlags(hosts), static_cast<UINT>(GMEM_INVALID_HANDLE));
}

// A fixed block's handle is its address; the filter takes it as any other.
TEST(SystemGlobalMemory, FixedBlocksAreTheirAddress) {
  HGLOBAL fixed = platform::GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 16);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(platform::GlobalLock(fixed), fixed);
  platform::GlobalUnlock(fixed);
  EXPECT_EQ(platform::GlobalFree(fixed), nullptr);
}

}  // namespace
