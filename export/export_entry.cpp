// QM_Export: the export's entry point.
#include "export/export_filter.h"
#include "foundation/entry/exports.h"
#include "foundation/entry/frame.h"

// Passes the call to RunFilterFrame for CFExport, whose constructor takes the same five arguments
// in order.
std::uint16_t QM_Export(HGLOBAL document, HANDLE file, HGLOBAL* result, void* params, std::uint32_t* size) {
  return RunFilterFrame<CFExport>(document, file, result, params, size);
}
