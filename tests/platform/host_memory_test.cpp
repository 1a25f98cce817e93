// Range checks of host pointers against pages made unreadable or read-only.
#include "foundation/entry/host_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/virtual_memory.h"
#include "support/test_system.h"

namespace {

using Access = testsupport::TestPages::Access;

// Three pages of 'x', whose protection each test sets page by page.
class Pages : public ::testing::Test {
 protected:
  Pages() : pages_(3), page_(testsupport::TestPages::PageSize()), base_(pages_.Data()) {
    std::memset(base_, 'x', 3 * page_);
  }
  // Takes the page's index, 0 to 2, and changes that page alone.
  void Protect(int page, Access access) { ASSERT_TRUE(pages_.Protect(page, 1, access)); }

  // Declared before base_, which is taken from it: members are initialized in the order of their
  // declaration.
  testsupport::TestPages pages_;
  std::size_t page_;
  std::uint8_t* base_;
};

TEST_F(Pages, ReadRangeStopsAtAnInaccessiblePage) {
  Protect(1, Access::kNone);
  // 200 bytes from 100 before the border reach 100 bytes into the closed page; 100 bytes end
  // exactly at the border and are fine.
  EXPECT_TRUE(IsBadReadRange(base_ + page_ - 100, 200));
  EXPECT_FALSE(IsBadReadRange(base_ + page_ - 100, 100));
  EXPECT_EQ(ReadableBytesAt(base_ + page_ - 10), 10u);
  EXPECT_EQ(ReadableBytesAt(base_ + page_), 0u);
}

TEST_F(Pages, UnmappedPagesAreBad) {
  ASSERT_TRUE(pages_.Release(1));
  EXPECT_TRUE(IsBadReadRange(base_ + page_ - 100, 200));
  EXPECT_TRUE(IsBadWriteRange(base_ + page_, 1));
  EXPECT_EQ(ReadableBytesAt(base_ + page_), 0u);
}

TEST_F(Pages, ReadOnlyPagesCanBeReadNotWritten) {
  Protect(1, Access::kRead);
  EXPECT_TRUE(IsBadWriteRange(base_ + page_, 16));
  // The record has 8 bytes on either side of the border, and one part that cannot be written makes
  // all of it bad.
  EXPECT_TRUE(IsBadWriteRecord(base_ + page_ - 8, 16));
  EXPECT_FALSE(IsBadReadRange(base_ + page_, 16));
  EXPECT_FALSE(IsBadWriteRange(base_ + page_ - 16, 16));
  // Ranges across regions with different protections are walked region by region.
  EXPECT_FALSE(IsBadReadRange(base_ + page_ - 16, page_ + 32));
}

TEST(HostMemory, NullAndEmptyRanges) {
  // An empty range touches no memory, so even a null pointer passes.
  EXPECT_FALSE(IsBadReadRange(nullptr, 0));
  EXPECT_TRUE(IsBadReadRange(nullptr, 1));
  EXPECT_TRUE(IsBadWriteRange(nullptr, 1));
  EXPECT_EQ(ReadableBytesAt(nullptr), 0u);
}

TEST_F(Pages, SafeReadsStopWhereMemoryEnds) {
  Protect(1, Access::kNone);
  std::uint8_t target[256] = {};
  // The copy stops at the border and returns what it got, 100 of the 200 bytes, instead of failing
  // as a whole.
  EXPECT_EQ(platform::ReadMemorySafely(base_ + page_ - 100, target, 200), 100u);
  EXPECT_EQ(target[99], 'x');
  EXPECT_EQ(platform::ReadMemorySafely(base_ + page_, target, 10), 0u);
  EXPECT_EQ(platform::ReadMemorySafely(base_, target, 256), 256u);
}

TEST(HostMemory, CompoundFileSignature) {
  std::uint8_t bytes[513] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  // The signature alone is not enough: the data must also be longer than 512 bytes.
  EXPECT_FALSE(IsCompoundFile(bytes, 512));
  EXPECT_TRUE(IsCompoundFile(bytes, 513));
  bytes[7] = 0;
  EXPECT_FALSE(IsCompoundFile(bytes, 513));
}

// A query that tests install: one readable region.
class FakeQuery : public platform::VirtualMemoryQuery {
 public:
  // Answers for whatever address is asked with the 0x1000-byte block around it: 0x10FF0 gives
  // 0x10000 to 0x11000, which leaves 16 readable bytes.
  bool Query(std::uintptr_t address, platform::MemoryRegion* region) override {
    region->begin = address & ~std::uintptr_t{0xFFF};
    region->end = region->begin + 0x1000;
    region->committed = region->readable = true;
    region->writable = false;
    return true;
  }
};

TEST(HostMemory, TheQueryCanBeReplaced) {
  FakeQuery fake;
  platform::SetVirtualMemoryQuery(&fake);
  // The address need not be mapped, since the answer comes from the fake. Results are stored first
  // and checked only after the fake is uninstalled.
  const bool bad_write = IsBadWriteRange(reinterpret_cast<void*>(0x10000), 4);
  const std::size_t readable = ReadableBytesAt(reinterpret_cast<void*>(0x10FF0));
  // The fake is a local object, so it must not stay installed beyond this test.
  platform::SetVirtualMemoryQuery(nullptr);
  EXPECT_TRUE(bad_write);
  EXPECT_EQ(readable, 16u);
}

}  // namespace
