#include "foundation/util/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using B = CFByteBuffer;

void Fill(CFByteBuffer& buffer, std::uint32_t n, std::uint8_t value) {
  std::memset(buffer.Resize(n), value, n);
}

bool AllAre(const std::uint8_t* p, std::uint32_t from, std::uint32_t to, std::uint8_t value) {
  for (std::uint32_t i = from; i < to; ++i)
    if (p[i] != value) return false;
  return true;
}

TEST(ByteBuffer, GrowsByTheGrowStepAndKeepsContent) {
  CFByteBuffer buffer(100);
  Fill(buffer, 10, 0xAB);
  EXPECT_EQ(buffer.Size(), 10u);
  EXPECT_EQ(buffer.Capacity(), 110u);
  std::uint8_t* before = buffer.Data();
  buffer.Resize(50);  // within the capacity: nothing moves
  EXPECT_EQ(buffer.Data(), before);
  EXPECT_TRUE(AllAre(buffer.Data(), 0, 10, 0xAB));
  buffer.Resize(200);
  EXPECT_EQ(buffer.Capacity(), 300u);
  EXPECT_TRUE(AllAre(buffer.Data(), 0, 10, 0xAB));
}

struct ShrinkCase {
  unsigned flags;
  bool zero_beyond;     // bytes from n to the old size are zero afterwards
  bool zero_in_use;     // bytes in use are zero afterwards
  bool shrinks;         // capacity becomes n
  unsigned flags_after; // the caller's flags after the call
};

class ByteBufferShrink : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ByteBufferShrink, FollowsItsFlags) {
  const ShrinkCase c = GetParam();
  CFByteBuffer buffer;
  Fill(buffer, 64, 0x5A);
  unsigned flags = c.flags;
  std::uint8_t* data = buffer.Resize(16, flags);
  EXPECT_EQ(flags, c.flags_after);
  EXPECT_EQ(buffer.Size(), 16u);
  EXPECT_EQ(buffer.Capacity(), c.shrinks ? 16u : 64u);
  EXPECT_TRUE(AllAre(data, 0, 16, c.zero_in_use ? 0 : 0x5A));
  if (!c.shrinks) {
    EXPECT_TRUE(AllAre(data, 16, 64, c.zero_beyond ? 0 : 0x5A));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ByteBufferShrink,
    ::testing::Values(ShrinkCase{0, false, false, false, 0}, ShrinkCase{B::kZeroBeyond, true, false, false, 1},
                      ShrinkCase{B::kZeroAll, true, true, false, 2}, ShrinkCase{B::kShrinkToFit, false, false, true, 4},
                      ShrinkCase{B::kShrinkToFit | B::kZeroAll, false, true, true, 6},
                      ShrinkCase{B::kDropOld | B::kZeroBeyond, true, true, false, 11},
                      ShrinkCase{B::kDropOld | B::kShrinkToFit, false, true, true, 12}));

TEST(ByteBuffer, DropOldOnGrowthGivesAFreshZeroedBlock) {
  CFByteBuffer buffer;
  Fill(buffer, 8, 0x11);
  unsigned flags = B::kDropOld | B::kZeroBeyond;
  std::uint8_t* data = buffer.Resize(32, flags);
  EXPECT_TRUE(AllAre(data, 0, 32, 0));
}

TEST(ByteBuffer, ResizeToZeroReleasesButKeepsTheGrowStep) {
  CFByteBuffer buffer(7);
  Fill(buffer, 8, 1);
  EXPECT_EQ(buffer.Resize(0), nullptr);
  EXPECT_EQ(buffer.Capacity(), 0u);
  EXPECT_EQ(buffer.GrowStep(), 7u);
}

TEST(ByteBuffer, WritingASharedBufferMakesAPrivateCopy) {
  CFByteBuffer a;
  Fill(a, 16, 0x22);
  CFByteBuffer b(a);
  EXPECT_EQ(a.RefCount(), 2);
  EXPECT_EQ(a.Data(), b.Data());
  std::memset(b.Resize(16), 0x33, 16);
  EXPECT_NE(a.Data(), b.Data());
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(b.RefCount(), 1);
  EXPECT_TRUE(AllAre(a.Data(), 0, 16, 0x22));
  EXPECT_TRUE(AllAre(b.Data(), 0, 16, 0x33));
}

TEST(ByteBuffer, MoveCopyAndShare) {
  CFByteBuffer a(5);
  Fill(a, 4, 0x44);
  a.SetBlockFlags(B::kWipeOnFree);
  CFByteBuffer copy;
  copy.CopyFrom(a);
  EXPECT_NE(copy.Data(), a.Data());
  EXPECT_EQ(copy.Capacity(), 4u);
  EXPECT_EQ(copy.GrowStep(), 5u);
  EXPECT_EQ(copy.BlockFlags(), B::kWipeOnFree);
  CFByteBuffer moved(std::move(a));
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.GrowStep(), 0u);
  EXPECT_EQ(moved.Size(), 4u);
  CFByteBuffer shared;
  shared = moved;
  EXPECT_EQ(shared.RefCount(), 2);
  shared = shared;
  EXPECT_EQ(shared.RefCount(), 2);
}

}  // namespace

namespace {

// Pieces of a slab are zero-filled, apart from each other, and outlive the
// slab; one that is resized or copied leaves the slab block as from any
// shared block, and its neighbours keep their bytes.
TEST(ByteSlab, PiecesAreApartAndLiveOnTheirOwn) {
  CFByteBuffer first, second, big;
  {
    CFByteSlab slab;
    first = slab.Take(1000);
    second = slab.Take(77);
    big = slab.Take(std::uint32_t{4} << 20);  // beyond what a slab block holds: a buffer of its own
    EXPECT_EQ(slab.Take(0).Size(), 0u);
  }
  ASSERT_EQ(first.Size(), 1000u);
  ASSERT_EQ(second.Size(), 77u);
  ASSERT_EQ(big.Size(), std::uint32_t{4} << 20);
  EXPECT_TRUE(AllAre(first.Data(), 0, 1000, 0));
  EXPECT_TRUE(AllAre(second.Data(), 0, 77, 0));
  EXPECT_TRUE(AllAre(big.Data(), 0, big.Size(), 0));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.Data()) % 8, 0u);
  EXPECT_GE(second.Data(), first.Data() + 1000);
  std::memset(first.Data(), 1, 1000);
  std::memset(second.Data(), 2, 77);

  CFByteBuffer shared = second;  // shares the piece, not the block's start
  EXPECT_EQ(shared.Data(), second.Data());
  shared = first;  // another piece of the same block
  EXPECT_EQ(shared.Data(), first.Data());
  EXPECT_EQ(shared.Size(), 1000u);

  first.Resize(5000);  // grown: a block of its own, content kept
  EXPECT_NE(first.Data(), shared.Data());
  EXPECT_TRUE(AllAre(first.Data(), 0, 1000, 1));
  EXPECT_TRUE(AllAre(first.Data(), 1000, 5000, 0));
  EXPECT_TRUE(AllAre(shared.Data(), 0, 1000, 1));
  EXPECT_TRUE(AllAre(second.Data(), 0, 77, 2));

  CFByteBuffer copy;
  copy.CopyFrom(second);
  EXPECT_NE(copy.Data(), second.Data());
  EXPECT_TRUE(AllAre(copy.Data(), 0, 77, 2));
  second.SetBlockFlags(CFByteBuffer::kWipeOnFree);
  EXPECT_EQ(second.BlockFlags(), CFByteBuffer::kWipeOnFree);
  copy.CopyFrom(second);  // a copy keeps the flags the buffer shows
  EXPECT_EQ(copy.BlockFlags(), CFByteBuffer::kWipeOnFree);
  second.Release();
  shared.Release();  // the last piece of the block: it goes, wiped
}

// Many pieces fill block after block.
TEST(ByteSlab, ManyPiecesFillSeveralBlocks) {
  std::vector<CFByteBuffer> pieces;
  CFByteSlab slab;
  for (std::uint32_t i = 0; i < 300; ++i) {
    pieces.push_back(slab.Take(40000 + i));
    std::memset(pieces.back().Data(), static_cast<int>(i & 0xFF), pieces.back().Size());
  }
  for (std::uint32_t i = 0; i < 300; ++i) {
    ASSERT_EQ(pieces[i].Size(), 40000 + i);
    ASSERT_TRUE(AllAre(pieces[i].Data(), 0, pieces[i].Size(), static_cast<std::uint8_t>(i & 0xFF))) << i;
  }
}

}  // namespace
