#include "import/textstore/table_model.h"
void CTbl::NestVerticalMerges() {}
