// The frame that QM_Import and QM_Export run inside: it builds the filter
// object, runs it and turns every exception into the 16-bit result code.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "foundation/entry/error.h"
#include "foundation/entry/heap.h"
#include "platform/com.h"

// Initialises COM for the calling thread; true when an uninitialise is owed.
// The filter uses no COM object on either system (its services are built
// directly), so nothing is ever owed.
bool ComInitialize();
void ComUninitialize();
void UninitializeComIfNeeded(bool owed);

// Structured exceptions are not caught on either system (Linux has none):
// processor faults are kept unreachable by checking every outside offset and
// reading host memory only through bounded reads. The translator slots of
// the frame stay, empty.
struct SeTranslator {};
SeTranslator InstallSeTranslator();
void RestoreSeTranslator(SeTranslator saved);

// Maps the exception in flight to a result code; call only inside a catch.
int ResultOfCurrentException();

// Runs a filter object of type T built from `args`: T must have Run().
template <class T, class... Args>
std::uint16_t RunFilterFrame(Args&&... args) {
  int result = FILTER_OK;
  const SeTranslator saved = InstallSeTranslator();
  const bool owed = ComInitialize();
  try {
    if (!HeapExists()) ThrowFilterError(FILTER_INTERNAL);
    std::shared_ptr<T> filter = MakeFilterObject<T>(std::forward<Args>(args)...);
    filter->Run();
  } catch (...) {
    result = ResultOfCurrentException();
  }
  UninitializeComIfNeeded(owed);
  RestoreSeTranslator(saved);
  return static_cast<std::uint16_t>(result);
}
