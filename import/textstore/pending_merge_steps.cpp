// The vertical merges of the table model in the form the main road needs
// meanwhile; replaced by their full form when that unit lands, the callers
// staying as they are.
#include "import/textstore/table_model.h"

// Vertical merges: the rows are left as they are, and a cell that continues
// a merge stays an ordinary (empty) cell.
void CTbl::JoinVerticalMerges() {}
void CTbl::NestVerticalMerges() {}
