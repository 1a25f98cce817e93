// The filter's one exception type and its result codes.
#pragma once

#include "platform/win_types.h"

// Result codes returned to the host in the low 16 bits.
enum FILTER_ERROR : int {
  FILTER_OK = 0,
  FILTER_BAD_DOCUMENT = 1,     // the input is no usable document
  FILTER_MALFORMED = 2,        // malformed content
  FILTER_OUT_OF_MEMORY = 3,    // out of memory
  FILTER_READ_FAILED = 4,      // read failure, no input, entry not extractable
  FILTER_WRITE_FAILED = 5,     // output or write failure
  FILTER_INTERNAL = 9,         // internal failure or inconsistent data
  FILTER_BAD_VERSION = 10,     // unsupported host version
};

// Thrown by value only through ThrowFilterError, caught by reference.
struct CFError {
  int code;
};

// Throws CFError with `code`. The only place that creates a CFError.
[[noreturn]] void ThrowFilterError(int code);

// After a failed platform call: 3 for the two out-of-memory results, 1 for
// STG_E_FILEALREADYEXISTS, otherwise `code`.
[[noreturn]] void ThrowForHResult(HRESULT hr, int code);
