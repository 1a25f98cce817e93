// File handles: the system's file handle on Windows; on Linux a HANDLE
// carries a POSIX descriptor. All positions and sizes are 64-bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

namespace platform {

#if !defined(_WIN32)
inline HANDLE HandleFromDescriptor(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }
inline int DescriptorFromHandle(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}
#endif

// A handle that names no file at all: INVALID_HANDLE_VALUE and null on
// Windows, anything outside the range of descriptors on Linux.
bool IsInvalidFileHandle(HANDLE handle);

// Reads up to `bytes` bytes at the current position; the count read goes to
// `read`. False on an error (0 read at the end of the file is success).
bool ReadFile(HANDLE file, void* buffer, std::size_t bytes, std::size_t* read);

// Writes all `bytes` bytes at the current position, looping over partial
// writes and interruptions; the count written goes to `written`. False on an
// error.
bool WriteFile(HANDLE file, const void* buffer, std::size_t bytes, std::size_t* written);

// The current position; false on an error, or for a handle that has none
// (a pipe, for example).
bool GetFilePosition(HANDLE file, std::uint64_t* position);

// Moves to an absolute position.
bool SetFilePosition(HANDLE file, std::uint64_t position);

// The file's size in bytes.
bool GetFileSize(HANDLE file, std::uint64_t* size);

// Cuts the file at its current position.
bool SetEndOfFile(HANDLE file);

}  // namespace platform
