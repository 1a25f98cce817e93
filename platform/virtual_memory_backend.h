// Between the portable part of virtual_memory.h (virtual_memory.cpp) and the
// system's backend (virtual_memory_linux.cpp, virtual_memory_win32.cpp).
#pragma once

#include <cstddef>

#include "platform/virtual_memory.h"

namespace platform {

// Given by the backend: the query that asks the system.
VirtualMemoryQuery& SystemVirtualMemoryQuery();

// Given to the backend: copies the bytes at `source` region by region as the
// query in use reports them, as far as they are readable; `copy` copies one
// readable stretch and returns how many bytes it copied (fewer end the read).
// Returns the number of bytes copied.
std::size_t CopyReadableRegions(const void* source, void* target, std::size_t bytes,
                                std::size_t (*copy)(const void* source, void* target, std::size_t bytes));

}  // namespace platform
