// QM_Export: the export's entry point.
#include "foundation/entry/error.h"
#include "foundation/entry/exports.h"
#include "foundation/entry/frame.h"

namespace {

// Stands in for the export filter object until the export is built: every
// call fails as an internal failure.
class PendingExport {
 public:
  void Run() { ThrowFilterError(FILTER_INTERNAL); }
};

}  // namespace

std::uint16_t QM_Export(HGLOBAL, HANDLE, HGLOBAL*, void*, std::uint32_t*) { return RunFilterFrame<PendingExport>(); }
