/*
 * A linear search finds an equal format; adding 1 to its position makes the index 1-based, so 0 is
 * never returned.
 */
#include "foundation/hostblock/cell_format_pool.h"

#include <algorithm>

std::uint32_t FindOrAddCellFormat(std::vector<HOST_CELL_FORMAT>& pool, const HOST_CELL_FORMAT& format) {
  const auto found = std::find(pool.begin(), pool.end(), format);
  if (found != pool.end()) return static_cast<std::uint32_t>(found - pool.begin()) + 1;
  pool.push_back(format);
  return static_cast<std::uint32_t>(pool.size());
}
