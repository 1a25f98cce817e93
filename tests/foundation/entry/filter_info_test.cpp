#include <gtest/gtest.h>

#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/util/le_bytes.h"
#include "support/test_system.h"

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
  using Access = testsupport::TestPages::Access;
  testsupport::TestPages pages(2);
  std::uint8_t* second = pages.Page(1);
  // Unreadable record.
  ASSERT_TRUE(pages.Protect(1, 1, Access::kNone));
  GetFilterInfo(second);
  // Readable but read-only: nothing is written.
  ASSERT_TRUE(pages.Protect(1, 1, Access::kReadWrite));
  le::PutU32(second, 0, 56);
  ASSERT_TRUE(pages.Protect(1, 1, Access::kRead));
  GetFilterInfo(second);
  EXPECT_EQ(le::U32(second, 4), 0u);
  // A record whose end runs onto an unwritable page: untouched.
  le::PutU32(second - 20, 0, 56);
  GetFilterInfo(second - 20);
  EXPECT_EQ(le::U32(second - 20, 4), 0u);
}

}  // namespace
