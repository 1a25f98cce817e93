// Interning of table-cell formats: equal 80-byte formats share one index.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/hostblock/table_records.h"

// The 1-based index of the first format in `pool` equal to `format` byte for
// byte; otherwise `format` is appended and the new count is returned.
std::uint32_t FindOrAddCellFormat(std::vector<HOST_CELL_FORMAT>& pool, const HOST_CELL_FORMAT& format);
