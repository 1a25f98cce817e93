/*
 * Calls GetFilterInfo on records of various claimed sizes and on memory it may not read or write,
 * then checks which bytes changed. The first four bytes go in as the caller's size and come back
 * as the number of bytes written, so each test sets them before the call.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/util/le_bytes.h"

namespace {

struct InfoCase {
  std::uint32_t host_size;
  std::size_t written;  // bytes the call may change
};

class GetFilterInfoSize : public ::testing::TestWithParam<InfoCase> {};

TEST_P(GetFilterInfoSize, WritesOnlyTheClampedSize) {
  const InfoCase c = GetParam();
  std::uint8_t record[128];
  std::memset(record, 0xEE, sizeof record);
  le::PutU32(record, 0, c.host_size);
  GetFilterInfo(record);
  for (std::size_t i = c.written < 4 ? 4 : c.written; i < sizeof record; ++i) ASSERT_EQ(record[i], 0xEE) << i;
  // Sizes 0 and 3 cannot hold the size word itself, so even that word must keep its old value.
  if (c.written == 0) {
    EXPECT_EQ(le::U32(record, 0), c.host_size);
    return;
  }
  EXPECT_EQ(le::U32(record, 0), c.written);
  const std::uint8_t full[56] = {56, 0, 0, 0, 0x78, 0x05, 0, 0, 0x08, 0x07, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 31, 0, 161, 0, 0x2C, 0x01};
  // Starts at 4 because a shorter record returns its own size: 20 in gives 20 back, not full[0].
  for (std::size_t i = 4; i < c.written; ++i) EXPECT_EQ(record[i], full[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, GetFilterInfoSize,
                         ::testing::Values(InfoCase{0, 0}, InfoCase{3, 0}, InfoCase{4, 4}, InfoCase{20, 20},
                                           InfoCase{55, 55}, InfoCase{56, 56}, InfoCase{1000, 56}));

TEST(GetFilterInfo, TwentyBytesCarryTheVersions) {
  std::uint8_t record[20] = {20};
  GetFilterInfo(record);
  EXPECT_EQ(le::U32(record, 4), 1400u);
  EXPECT_EQ(le::U32(record, 8), 1800u);
  EXPECT_EQ(le::U32(record, 12), 1u);
  EXPECT_EQ(le::U16(record, 16), 4u);
  EXPECT_EQ(le::U16(record, 18), 0u);
}

TEST(GetFilterInfo, BadPointersAreLeftAlone) {
  GetFilterInfo(nullptr);
  const long page = ::sysconf(_SC_PAGESIZE);
  // Anonymous pages start zero-filled, so a zero read back later shows that nothing was written.
  void* pages = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(pages);
  // Unreadable record.
  ASSERT_EQ(::mprotect(bytes + page, page, PROT_NONE), 0);
  GetFilterInfo(bytes + page);
  // Readable but read-only: nothing is written.
  ASSERT_EQ(::mprotect(bytes + page, page, PROT_READ | PROT_WRITE), 0);
  le::PutU32(bytes + page, 0, 56);
  ASSERT_EQ(::mprotect(bytes + page, page, PROT_READ), 0);
  GetFilterInfo(bytes + page);
  EXPECT_EQ(le::U32(bytes + page, 4), 0u);
  // A record whose end runs onto an unwritable page: untouched.
  le::PutU32(bytes + page - 20, 0, 56);
  // Only 20 of the claimed 56 bytes lie on the writable page, and even those must stay unwritten.
  GetFilterInfo(bytes + page - 20);
  EXPECT_EQ(le::U32(bytes + page - 20, 4), 0u);
  ::munmap(pages, 2 * page);
}

}  // namespace
