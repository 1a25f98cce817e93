// Range checks of host pointers against pages made unreadable or read-only.
#include "foundation/entry/host_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/virtual_memory.h"

namespace {

// Three adjacent pages, all readable and writable at first. Tests change or unmap the middle one,
// so a range can begin in good memory and run into bad, or have good memory on both sides.
class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    base_ = static_cast<std::uint8_t*>(
        ::mmap(nullptr, 3 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(base_, MAP_FAILED);
    std::memset(base_, 'x', 3 * page_);
  }
  // munmap accepts a range with a hole, so this also works after a test has unmapped the middle
  // page.
  void TearDown() override { ::munmap(base_, 3 * page_); }
  void Protect(int page, int protection) { ASSERT_EQ(::mprotect(base_ + page * page_, page_, protection), 0); }

  std::size_t page_ = 0;
  std::uint8_t* base_ = nullptr;
};

TEST_F(Pages, ReadRangeStopsAtAnInaccessiblePage) {
  Protect(1, PROT_NONE);
  // 100 bytes lie in page 0 and 100 in page 1, so half the range is unreadable; the next check
  // ends exactly at the border.
  EXPECT_TRUE(IsBadReadRange(base_ + page_ - 100, 200));
  EXPECT_FALSE(IsBadReadRange(base_ + page_ - 100, 100));
  EXPECT_EQ(ReadableBytesAt(base_ + page_ - 10), 10u);
  EXPECT_EQ(ReadableBytesAt(base_ + page_), 0u);
}

TEST_F(Pages, UnmappedPagesAreBad) {
  ASSERT_EQ(::munmap(base_ + page_, page_), 0);
  EXPECT_TRUE(IsBadReadRange(base_ + page_ - 100, 200));
  EXPECT_TRUE(IsBadWriteRange(base_ + page_, 1));
  EXPECT_EQ(ReadableBytesAt(base_ + page_), 0u);
}

TEST_F(Pages, ReadOnlyPagesCanBeReadNotWritten) {
  Protect(1, PROT_READ);
  EXPECT_TRUE(IsBadWriteRange(base_ + page_, 16));
  // Only the last 8 of the 16 bytes are read-only, which is enough to fail the record.
  EXPECT_TRUE(IsBadWriteRecord(base_ + page_ - 8, 16));
  EXPECT_FALSE(IsBadReadRange(base_ + page_, 16));
  EXPECT_FALSE(IsBadWriteRange(base_ + page_ - 16, 16));
  // Ranges across regions with different protections are walked region by region.
  EXPECT_FALSE(IsBadReadRange(base_ + page_ - 16, page_ + 32));
}

TEST(HostMemory, NullAndEmptyRanges) {
  // An empty range is good even at null, as it holds no byte to check.
  EXPECT_FALSE(IsBadReadRange(nullptr, 0));
  EXPECT_TRUE(IsBadReadRange(nullptr, 1));
  EXPECT_TRUE(IsBadWriteRange(nullptr, 1));
  EXPECT_EQ(ReadableBytesAt(nullptr), 0u);
}

TEST_F(Pages, SafeReadsStopWhereMemoryEnds) {
  Protect(1, PROT_NONE);
  std::uint8_t target[256] = {};
  EXPECT_EQ(platform::ReadMemorySafely(base_ + page_ - 100, target, 200), 100u);
  EXPECT_EQ(target[99], 'x');
  EXPECT_EQ(platform::ReadMemorySafely(base_ + page_, target, 10), 0u);
  EXPECT_EQ(platform::ReadMemorySafely(base_, target, 256), 256u);
}

TEST(HostMemory, CompoundFileSignature) {
  std::uint8_t bytes[513] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  EXPECT_FALSE(IsCompoundFile(bytes, 512));
  // The signature alone is not enough: the size must exceed 512 bytes.
  EXPECT_TRUE(IsCompoundFile(bytes, 513));
  bytes[7] = 0;
  EXPECT_FALSE(IsCompoundFile(bytes, 513));
}

// A query that tests install: one readable region.
class FakeQuery : public platform::VirtualMemoryQuery {
 public:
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
  const bool bad_write = IsBadWriteRange(reinterpret_cast<void*>(0x10000), 4);
  // The region found is 0x10000 to 0x11000, so 0x11000 - 0x10FF0 leaves 16 bytes.
  const std::size_t readable = ReadableBytesAt(reinterpret_cast<void*>(0x10FF0));
  // The fake is a local object, so it is withdrawn before the test ends.
  platform::SetVirtualMemoryQuery(nullptr);
  EXPECT_TRUE(bad_write);
  EXPECT_EQ(readable, 16u);
}

}  // namespace
