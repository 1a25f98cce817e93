#include "import/textstore/table_nesting.h"

void CFTableNesting::ShiftPositions(std::uint32_t, std::uint32_t) {
  if (!top_) return;
  // The open tables' positions are shifted by the table model (CTbl), which
  // the table import adds here; until then no table is ever open.
}
