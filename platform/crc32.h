// CRC-32 of zip entries (the reflected polynomial 0xEDB88320 with zlib's
// conventions: Crc32(0, data) is the entry's CRC, and Crc32(crc, more)
// continues a CRC over bytes that follow). Same results as zlib's crc32_z;
// on processors with carry-less multiplication long inputs are folded 64
// bytes at a time, several times faster than the table-driven loop.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace platform
