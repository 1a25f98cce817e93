/*
 * Checks who frees a global memory block and when it is unlocked: an owned block goes with its
 * object, a borrowed or handed-over one stays with the caller.
 */
#include "foundation/util/global_block.h"

#include <gtest/gtest.h>

#include "platform/global_memory.h"

namespace {

TEST(GlobalBlock, AllocLockAndFree) {
  const std::size_t before = platform::GlobalBlockCount();
  {
    CFGlobalBlock block;
    EXPECT_EQ(block.Lock(), nullptr);
    block.Alloc(100, GHND);
    auto* p = static_cast<std::uint8_t*>(block.Lock());
    ASSERT_NE(p, nullptr);
    // A second Lock returns the same pointer without raising the lock count, so one unlock is
    // enough.
    EXPECT_EQ(block.Lock(), p);  // locked once
    EXPECT_EQ(p[99], 0);
    EXPECT_EQ(platform::GlobalFlags(block.Handle()) & GMEM_LOCKCOUNT, 1u);
    EXPECT_EQ(block.Flags(), 0u);
    // Allocating again releases the first block, so the count below is up by one, not two.
    block.Alloc(10, GMEM_FIXED);
    EXPECT_EQ(block.Flags(), CFGlobalBlock::kFixed);
    EXPECT_EQ(platform::GlobalBlockCount(), before + 1);
  }
  EXPECT_EQ(platform::GlobalBlockCount(), before);
}

TEST(GlobalBlock, BorrowedAndHandedOverBlocksAreNeverFreed) {
  HGLOBAL host = platform::GlobalAlloc(GHND, 8);
  {
    CFGlobalBlock block;
    block.AttachBorrowed(host);
    block.Lock();
    // Free lets go of the borrowed block and its lock but leaves the memory to the host.
    block.Free();
  }
  EXPECT_EQ(platform::GlobalFlags(host), 0u);  // valid and unlocked
  HGLOBAL result;
  {
    CFGlobalBlock block;
    block.Alloc(4, GHND);
    block.Lock();
    result = block.HandOver();
  }
  EXPECT_EQ(platform::GlobalFlags(result), 0u);
  EXPECT_EQ(platform::GlobalFree(result), nullptr);
  EXPECT_EQ(platform::GlobalFree(host), nullptr);
}

}  // namespace
