/*
 * Makes cell formats, either from the parts a block carries or fresh for a new cell. Both ways
 * share one helper for the automatic side colours.
 */
#include "foundation/hostblock/table_records.h"

#include <cstring>

namespace {

void SetAutoSideColours(HOST_CELL_FORMAT& format) {
  for (CellSide side : {kSideLeft, kSideTop, kSideRight, kSideBottom}) format.SetBorderColour(side, kAutoLineColour);
}

}  // namespace

HOST_CELL_FORMAT HOST_CELL_FORMAT::FromBlock(const std::uint8_t* prefix, const std::uint8_t* tail) {
  HOST_CELL_FORMAT format;
  std::memcpy(format.RecordBytes(), prefix, kPrefixSize);
  if (tail) {
    std::memcpy(format.RecordBytes() + kPrefixSize, tail, kTailSize);
  } else {
    // Zero is not the automatic colour, so the sides need setting.
    SetAutoSideColours(format);
  }
  return format;
}

HOST_CELL_FORMAT HOST_CELL_FORMAT::NewCell(unsigned host_version) {
  HOST_CELL_FORMAT format;
  format.SetShading(kAutoBackground);
  SetAutoSideColours(format);
  // Version 1600 gives 0x5, version 1599 gives 0x1.
  format.SetRowFlags(host_version >= 1600 ? kRowMayBreak | kRowNotHeader : kRowMayBreak);
  return format;
}
