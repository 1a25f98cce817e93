// Global blocks on both systems: the handle table on Linux, the system's
// global memory on Windows.
#include "platform/global_memory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace platform;

TEST(GlobalMemory, HandlesAreOpaqueAndCheckedEverywhere) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(h, nullptr);
  void* p = GlobalLock(h);
  EXPECT_NE(p, h);
  EXPECT_EQ(GlobalSize(h), 16u);
  // With no other flags set, the value is the lock count: 1 after the single lock.
  EXPECT_EQ(GlobalFlags(h), 1u);
  // False here means that the count fell to zero, not that the call failed.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GlobalFree(h), nullptr);
  // A freed handle, an address and junk are all invalid.
  int local = 0;
  for (HGLOBAL bad : {h, static_cast<HGLOBAL>(&local), static_cast<HGLOBAL>(nullptr),
                      reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0xA500000000000000ull))}) {
    EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE) << bad;
    EXPECT_EQ(GlobalSize(bad), 0u);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    // GlobalFree returns null on success and the handle itself on failure, so for the null handle
    // both look alike.
    EXPECT_EQ(GlobalFree(bad), bad);
  }
}

TEST(GlobalMemory, ZeroInitAndZeroSize) {
  HGLOBAL h = GlobalAlloc(GHND, 4096);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0);
  GlobalUnlock(h);
  GlobalFree(h);
  HGLOBAL empty = GlobalAlloc(GHND, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalSize(empty), 0u);
  // An empty block has a valid handle that must be freed, but no memory to lock.
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(GlobalMemory, ManyThreadsAtOnce) {
  // Comparing with the count taken beforehand keeps blocks that are alive elsewhere out of the
  // result.
  const std::size_t before = GlobalBlockCount();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) {
        HGLOBAL h = GlobalAlloc(GHND, 32);
        static_cast<char*>(GlobalLock(h))[31] = 1;
        GlobalUnlock(h);
        GlobalFree(h);
      }
    });
  }
  // All threads must have ended before the count is read, or blocks still in use would be
  // included.
  for (auto& t : threads) t.join();
  EXPECT_EQ(GlobalBlockCount(), before);
}

}  // namespace
