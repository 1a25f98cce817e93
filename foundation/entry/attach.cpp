// Process attach and detach of the library.
#include "foundation/entry/attach.h"

#include "foundation/entry/heap.h"

namespace {
bool g_nt_platform = false;
}  // namespace

bool ProcessAttach() {
  if (!EnsureHeap(1)) return false;
  // Wide-character upper-casing is always there, so the platform counts as NT.
  g_nt_platform = true;
  return true;
}

void ProcessDetach() { DestroyHeap(); }

bool IsNtPlatform() { return g_nt_platform; }

namespace {
// Load and unload of the library. A heap that cannot be had leaves the
// library loaded, and every call then fails with 9.
__attribute__((constructor)) void OnLoad() { ProcessAttach(); }
__attribute__((destructor)) void OnUnload() { ProcessDetach(); }
}  // namespace
