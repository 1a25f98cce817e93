/*
 * Size overflows and failed platform results all end in ThrowFilterError, so a code travels as a
 * CFError up to the frame.
 */
#include "foundation/entry/error.h"

void ThrowFilterError(int code) { throw CFError{code}; }

// 0xFFFFFFFF still passes; 0x100000000, which would wrap to 0, throws.
std::uint32_t CheckedSize32(std::uint64_t bytes) {
  if (bytes > 0xFFFFFFFFu) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  return static_cast<std::uint32_t>(bytes);
}

void ThrowForHResult(HRESULT hr, int code) {
  if (hr == STG_E_INSUFFICIENTMEMORY || hr == E_OUTOFMEMORY) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  if (hr == STG_E_FILEALREADYEXISTS) ThrowFilterError(FILTER_BAD_DOCUMENT);
  ThrowFilterError(code);
}
