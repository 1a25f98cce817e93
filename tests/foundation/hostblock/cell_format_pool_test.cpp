#include "foundation/hostblock/cell_format_pool.h"

#include <gtest/gtest.h>

namespace {

TEST(CellFormatPool, InternsByAllEightyBytes) {
  CellFormatPool pool;
  HOST_CELL_FORMAT a = HOST_CELL_FORMAT::NewCell(1600);
  HOST_CELL_FORMAT b = a;
  b.SetBorderColour(kSideBottom, 0x00FF0000);  // differs only in bytes 44..47
  EXPECT_EQ(FindOrAddCellFormat(pool, a), 1u);
  EXPECT_EQ(FindOrAddCellFormat(pool, b), 2u);
  EXPECT_EQ(FindOrAddCellFormat(pool, a), 1u);
  EXPECT_EQ(FindOrAddCellFormat(pool, b), 2u);
  ASSERT_EQ(pool.Size(), 2u);
  EXPECT_EQ(pool[1].BorderColour(kSideBottom), 0x00FF0000u);
}

}  // namespace
