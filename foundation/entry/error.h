// The filter's one exception type and its result codes.
#pragma once

#include <cstdint>

#include "include/qmdocx.h"
#include "platform/win_types.h"

// Result codes returned to the host in the low 16 bits; the public header
// says what each means to the host.
enum FILTER_ERROR : int {
  FILTER_OK = QM_SUCCESS,
  FILTER_BAD_DOCUMENT = QM_ERROR_NOT_A_DOCUMENT,  // the input is no usable document
  FILTER_MALFORMED = QM_ERROR_MALFORMED,          // malformed content
  FILTER_OUT_OF_MEMORY = QM_ERROR_OUT_OF_MEMORY,  // out of memory
  FILTER_READ_FAILED = QM_ERROR_READ,             // read failure, no input, entry not extractable
  FILTER_WRITE_FAILED = QM_ERROR_WRITE,           // output or write failure
  FILTER_INTERNAL = QM_ERROR_INTERNAL,            // internal failure or inconsistent data
  FILTER_BAD_VERSION = QM_ERROR_HOST_VERSION,     // unsupported host version
};

// Thrown by value only through ThrowFilterError, caught by reference.
struct CFError {
  int code;
};

// Throws CFError with `code`. The only place that creates a CFError.
[[noreturn]] void ThrowFilterError(int code);

// A byte count for a 32-bit size field of a host record or block: more
// cannot be held (CFError 3, as when memory runs out), never wrapped.
std::uint32_t CheckedSize32(std::uint64_t bytes);

// After a failed platform call: 3 for the two out-of-memory results, 1 for
// STG_E_FILEALREADYEXISTS, otherwise `code`.
[[noreturn]] void ThrowForHResult(HRESULT hr, int code);
