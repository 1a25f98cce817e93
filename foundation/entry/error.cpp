/*
 * Throws the filter's result codes as CFError; ThrowForHResult lets certain platform results
 * override the caller's code.
 */
#include "foundation/entry/error.h"

void ThrowFilterError(int code) { throw CFError{code}; }

void ThrowForHResult(HRESULT hr, int code) {
  if (hr == STG_E_INSUFFICIENTMEMORY || hr == E_OUTOFMEMORY) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  if (hr == STG_E_FILEALREADYEXISTS) ThrowFilterError(FILTER_BAD_DOCUMENT);
  ThrowFilterError(code);
}
