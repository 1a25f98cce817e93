// QM_Import: the import's entry point.
#include "foundation/entry/error.h"
#include "foundation/entry/exports.h"
#include "foundation/entry/frame.h"

namespace {

// Stands in for the import filter object until the import is built: every
// call fails as an internal failure.
class PendingImport {
 public:
  void Run() { ThrowFilterError(FILTER_INTERNAL); }
};

}  // namespace

std::uint16_t QM_Import(HGLOBAL, HANDLE, void*, void*, void*, void*) { return RunFilterFrame<PendingImport>(); }
