// String resources compiled into the library.
#pragma once

#include <cstddef>

namespace platform {

constexpr unsigned kFilterNameResource = 101;

// Copies string resource `id` into `buffer` (at most `size` - 1 characters and
// a terminator); returns the number of characters copied, 0 when the resource
// does not exist or the buffer is empty.
int LoadStringA(unsigned id, char* buffer, int size);

}  // namespace platform
