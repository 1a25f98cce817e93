#include "foundation/hostblock/intern_pool.h"

#include <gtest/gtest.h>

#include "foundation/hostblock/table_records.h"
#include "support/error_code.h"

namespace {

HOST_CELL_FORMAT Numbered(std::uint32_t n) {
  HOST_CELL_FORMAT f;
  f.SetShading(n);
  f.SetBorderColour(kSideBottom, n * 7);
  return f;
}

TEST(InternPool, EqualRecordsShareAnIndexThroughGrowthAndRemoval) {
  CFInternPool<HOST_CELL_FORMAT> pool;
  constexpr std::uint32_t kCount = 3000;
  for (std::uint32_t n = 0; n < kCount; ++n) EXPECT_EQ(pool.FindOrAdd(Numbered(n)), n + 1);
  for (std::uint32_t n = 0; n < kCount; ++n) EXPECT_EQ(pool.FindOrAdd(Numbered(n)), n + 1);
  EXPECT_EQ(pool.Size(), kCount);
  EXPECT_EQ(pool.Find(Numbered(kCount)), 0u);

  // Every second record goes; the rest are renumbered and still found.
  pool.RemoveUnless([](std::uint32_t index) { return index % 2 == 0; });
  ASSERT_EQ(pool.Size(), kCount / 2);
  for (std::uint32_t n = 0; n < kCount; ++n) EXPECT_EQ(pool.Find(Numbered(n)), n % 2 == 1 ? (n + 1) / 2 : 0u);
  EXPECT_EQ(pool.At(1), Numbered(1));
  EXPECT_EQ(testsupport::CodeOf([&] { pool.At(0); }), FILTER_INTERNAL);
  EXPECT_EQ(testsupport::CodeOf([&] { pool.At(kCount); }), FILTER_INTERNAL);

  pool.Clear();
  EXPECT_TRUE(pool.Empty());
  EXPECT_EQ(pool.Find(Numbered(1)), 0u);
  EXPECT_EQ(pool.FindOrAdd(Numbered(5)), 1u);
}

}  // namespace
