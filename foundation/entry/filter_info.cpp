/*
 * Describes the filter to the host in a record whose first four bytes carry, on entry, the size
 * the host has room for. The answer is built in full locally and only the agreed number of bytes
 * is copied out.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_memory.h"
#include "foundation/util/le_bytes.h"

namespace {

constexpr std::size_t kFilterInfoSize = QM_FILTERINFO_SIZE;

// The record as the filter fills it; its size field is set per call.
void BuildFilterInfo(std::uint8_t (&image)[kFilterInfoSize], std::uint32_t size) {
  std::memset(image, 0, sizeof image);
  le::PutU32(image, QM_FILTERINFO_RECORD_SIZE, size);
  le::PutU32(image, QM_FILTERINFO_LOWEST_VERSION, QM_HOST_VERSION_MIN);
  le::PutU32(image, QM_FILTERINFO_HIGHEST_VERSION, QM_HOST_VERSION_MAX);
  le::PutU32(image, 12, 1);
  le::PutU16(image, 16, 4);
  le::PutU16(image, 18, 0);
  le::PutU16(image, 20, 31);
  le::PutU16(image, 22, 161);
  le::PutU16(image, 24, 300);
}

}  // namespace

void GetFilterInfo(void* info) {
  if (IsBadReadRange(info, 4)) return;
  std::uint32_t size = le::U32(info, 0);
  // A larger record is filled only up to the known size, and the size field then says so.
  if (size > kFilterInfoSize - 1) size = kFilterInfoSize;
  if (size < 4) return;
  if (IsBadWriteRange(info, size)) return;
  std::uint8_t image[kFilterInfoSize];
  BuildFilterInfo(image, size);
  // A host that announces 20 bytes gets the fields up to offset 18 and nothing behind them is
  // touched.
  std::memcpy(info, image, size);
}
