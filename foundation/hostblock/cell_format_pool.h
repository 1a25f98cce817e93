// Interning of table-cell formats: equal 80-byte formats share one index.
#pragma once

#include <cstdint>

#include "foundation/hostblock/intern_pool.h"
#include "foundation/hostblock/table_records.h"

// A table's cell formats, each distinct 80-byte value once, found through
// the pool's hash index.
using CellFormatPool = CFInternPool<HOST_CELL_FORMAT>;

// The 1-based index of the format in `pool` equal to `format` byte for byte;
// otherwise `format` is appended and the new count is returned.
std::uint32_t FindOrAddCellFormat(CellFormatPool& pool, const HOST_CELL_FORMAT& format);
