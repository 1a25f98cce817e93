// The global-memory functions exported for hosts.
#include "foundation/entry/exports.h"
#include "platform/global_memory.h"

// Flags and results pass through these exports unconverted, so the host's QM_ constants must equal
// the platform's; a difference has to stop the build.
static_assert(QM_GMEM_MOVEABLE == GMEM_MOVEABLE && QM_GMEM_ZEROINIT == GMEM_ZEROINIT &&
              QM_GMEM_INVALID_HANDLE == GMEM_INVALID_HANDLE);

HGLOBAL QMGlobalAlloc(unsigned flags, std::size_t bytes) { return platform::GlobalAlloc(flags, bytes); }
void* QMGlobalLock(HGLOBAL handle) { return platform::GlobalLock(handle); }
// The host sees exactly 1 or 0, as the platform's result is reduced to its truth value.
int QMGlobalUnlock(HGLOBAL handle) { return platform::GlobalUnlock(handle) ? 1 : 0; }
std::size_t QMGlobalSize(HGLOBAL handle) { return platform::GlobalSize(handle); }
unsigned QMGlobalFlags(HGLOBAL handle) { return platform::GlobalFlags(handle); }
HGLOBAL QMGlobalFree(HGLOBAL handle) { return platform::GlobalFree(handle); }
