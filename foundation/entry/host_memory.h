// Checks of host pointers, the compound-file test and the screen resolution.
#pragma once

#include <cstddef>
#include <cstdint>

// True when some of the `bytes` bytes at `pointer` cannot be read. 0 bytes
// are never bad; a null pointer with bytes is.
bool IsBadReadRange(const void* pointer, std::size_t bytes);

// True when some of the bytes cannot be written.
bool IsBadWriteRange(const void* pointer, std::size_t bytes);

// The import's test of a host record that it reads and fills.
inline bool IsBadWriteRecord(const void* pointer, std::size_t bytes) { return IsBadWriteRange(pointer, bytes); }

// Bytes from `pointer` to the end of the readable region that holds it; 0
// when its page is not readable.
std::size_t ReadableBytesAt(const void* pointer);

// True for more than 512 bytes that begin with the OLE compound-file
// signature.
bool IsCompoundFile(const std::uint8_t* bytes, std::size_t size);

// The screen's logical pixels per inch, 96 by default.
void GetScreenDpi(int* horizontal, int* vertical);
