/*
 * Interns a cell format through the pool's own find-or-add lookup.
 */
#include "foundation/hostblock/cell_format_pool.h"

std::uint32_t FindOrAddCellFormat(CellFormatPool& pool, const HOST_CELL_FORMAT& format) {
  return pool.FindOrAdd(format);
}
