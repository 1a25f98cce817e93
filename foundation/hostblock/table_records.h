// Table records of a text block: HOST_TABLE (a 12-byte header and rows x
// columns HOST_CELL of 18 bytes) and HOST_CELL_FORMAT, the 80-byte format of
// a cell. A block carries bytes 0..27 of each format in table 7 and bytes
// 28..79 in section 0x400 (only for hosts that take border colours).
#pragma once

#include <cstdint>

#include "foundation/hostblock/host_record.h"

// Merge flags of a cell.
constexpr std::uint16_t kMergedLeft = 0x1;   // merged into the cell on its left
constexpr std::uint16_t kMergedAbove = 0x2;  // merged into the cell above
constexpr std::uint16_t kMergesRight = 0x4;  // first cell of a horizontal merge

template <class Byte>
class HOST_CELL : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_CELL, 18)
  QM_HOST_FIELD(std::uint16_t, TextStart, 0)
  QM_HOST_FIELD(std::uint16_t, TextEnd, 2)  // the cell's closing paragraph end included
  QM_HOST_FIELD(std::int32_t, LeftEdge, 4)
  QM_HOST_FIELD(std::int32_t, Width, 8)
  QM_HOST_FIELD(std::uint16_t, CellFormat, 12)  // 1-based index into the cell formats
  QM_HOST_FIELD(std::uint16_t, MergeFlags, 14)
  QM_HOST_FIELD(std::uint16_t, Reserved, 16)
};

template <class Byte>
class HOST_TABLE : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_TABLE, 12)
  QM_HOST_FIELD(std::uint16_t, Rows, 0)
  QM_HOST_FIELD(std::uint16_t, Columns, 2)

  // Bytes of a record with that many cells.
  static constexpr std::uint64_t SizeFor(std::uint32_t rows, std::uint32_t columns) {
    return kSize + static_cast<std::uint64_t>(HOST_CELL<Byte>::kSize) * rows * columns;
  }
  std::uint64_t RecordSize() const { return SizeFor(Rows(), Columns()); }
  std::uint32_t CellCount() const { return static_cast<std::uint32_t>(Rows()) * Columns(); }
  // The cell `index` (row by row, left to right; below CellCount()).
  HOST_CELL<Byte> Cell(std::uint32_t index) const {
    return HOST_CELL<Byte>(this->RecordBytes() + kSize + static_cast<std::size_t>(HOST_CELL<Byte>::kSize) * index);
  }
};

// Row flags of a cell format.
constexpr std::uint8_t kRowMayBreak = 0x1;
constexpr std::uint8_t kRowNoBreak = 0x2;
constexpr std::uint8_t kRowNotHeader = 0x4;
constexpr std::uint8_t kRowHeader = 0x8;

// Vertical alignment.
constexpr std::uint8_t kCellTop = 0;
constexpr std::uint8_t kCellCentre = 1;
constexpr std::uint8_t kCellBottom = 2;

// Sides in the order of the record's fields.
enum CellSide : unsigned { kSideLeft = 0, kSideTop, kSideRight, kSideBottom };

constexpr std::uint32_t kAutoLineColour = 0x40000000;
constexpr std::uint32_t kAutoBackground = 0x50000000;

class HOST_CELL_FORMAT : public HostBytes<80> {
 public:
  static constexpr std::uint32_t kPrefixSize = 28;  // in table 7
  static constexpr std::uint32_t kTailSize = 52;    // in section 0x400

  std::uint16_t BorderWidth(CellSide side) const { return le::U16(RecordBytes(), 2 * side); }
  void SetBorderWidth(CellSide side, std::uint16_t v) { le::PutU16(RecordBytes(), 2 * side, v); }
  std::int16_t Distance(CellSide side) const { return le::I16(RecordBytes(), 8 + 2 * side); }
  void SetDistance(CellSide side, std::int16_t v) { le::PutI16(RecordBytes(), 8 + 2 * side, v); }
  QM_HOST_FIELD(std::uint32_t, Shading, 16)  // 0x50000000 automatic background
  QM_HOST_FIELD(std::uint8_t, VerticalAlignment, 20)
  QM_HOST_FIELD(std::uint8_t, RowFlags, 21)
  QM_HOST_FIELD(std::int16_t, RowHeight, 22)  // minimum, 0 automatic
  std::uint32_t BorderColour(CellSide side) const { return le::U32(RecordBytes(), 32 + 4 * side); }
  void SetBorderColour(CellSide side, std::uint32_t v) { le::PutU32(RecordBytes(), 32 + 4 * side, v); }

  // From a block's 28-byte prefix and 52-byte tail; without a tail, bytes
  // 28..79 are zero with the four side colours automatic.
  static HOST_CELL_FORMAT FromBlock(const std::uint8_t* prefix, const std::uint8_t* tail);

  // The format a new cell starts from: all zero but the automatic shading
  // and side colours, and row flags 0x1 (with 0x4 from host version 1600).
  static HOST_CELL_FORMAT NewCell(unsigned host_version);
};
