// QM_Import: the import's entry point.
#include "foundation/entry/exports.h"
#include "foundation/entry/frame.h"
#include "import/reader/import_filter.h"

// Forwards its six arguments unchanged to RunFilterFrame for CFImport, whose start-up tries input
// first, then file, then memory.
std::uint16_t QM_Import(HGLOBAL input, HANDLE file, void* memory, void* result_slot, void* params, void* reserved) {
  return RunFilterFrame<CFImport>(input, file, memory, result_slot, params, reserved);
}
