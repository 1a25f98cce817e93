// The global-memory functions exported for hosts.
#include "foundation/entry/exports.h"
#include "platform/global_memory.h"

// C linkage and visibility come from the declarations in exports.h; a definition with other
// parameters would be a separate overload without them.
HGLOBAL QMGlobalAlloc(unsigned flags, std::size_t bytes) { return platform::GlobalAlloc(flags, bytes); }
void* QMGlobalLock(HGLOBAL handle) { return platform::GlobalLock(handle); }
// Reduces the platform's result to exactly 1 or 0.
int QMGlobalUnlock(HGLOBAL handle) { return platform::GlobalUnlock(handle) ? 1 : 0; }
std::size_t QMGlobalSize(HGLOBAL handle) { return platform::GlobalSize(handle); }
unsigned QMGlobalFlags(HGLOBAL handle) { return platform::GlobalFlags(handle); }
HGLOBAL QMGlobalFree(HGLOBAL handle) { return platform::GlobalFree(handle); }
