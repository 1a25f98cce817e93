// The character format record of a text block (HOST_CHAR_FORMAT, 50 bytes,
// table 2), its 80-byte extension (section 0x1) and FONT_ENTRY, the 130 bytes
// of both together that the font lists and the text store keep by value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/hostblock/host_record.h"

// Underline bits.
constexpr std::uint8_t kUnderlineSingle = 0x1;
constexpr std::uint8_t kUnderlineDouble = 0x2;
constexpr std::uint8_t kUnderlineWords = 0x4;
constexpr std::uint8_t kUnderlineWave = 0x8;

constexpr std::int16_t kWeightNormal = 400;
constexpr std::int16_t kWeightBold = 700;

// Both face fields hold at most 31 characters and a NUL.
constexpr std::size_t kFaceCapacity = 32;

// Reads a NUL-terminated, NUL-padded face of at most kFaceCapacity units.
std::string_view ReadAnsiFace(const std::uint8_t* field);
std::u16string ReadWideFace(const std::uint8_t* field);
// Writes a face, cut to 31 units, NUL-padded to the whole field.
void WriteAnsiFace(std::uint8_t* field, std::string_view face);
void WriteWideFace(std::uint8_t* field, std::u16string_view face);

template <class Byte>
class HOST_CHAR_FORMAT : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_CHAR_FORMAT, 50)
  QM_HOST_FIELD(std::int16_t, Height, 0)  // -(half points x 10): 12 pt is -240
  QM_HOST_FIELD(std::int16_t, Width, 2)
  QM_HOST_FIELD(std::int16_t, Escapement, 4)
  QM_HOST_FIELD(std::int16_t, Orientation, 6)
  QM_HOST_FIELD(std::int16_t, Weight, 8)  // 700 bold, 400 normal
  QM_HOST_FIELD(std::uint8_t, Italic, 10)
  QM_HOST_FIELD(std::uint8_t, Underline, 11)
  QM_HOST_FIELD(std::uint8_t, StrikeOut, 12)
  QM_HOST_FIELD(std::uint8_t, CharSet, 13)
  QM_HOST_FIELD(std::uint8_t, OutPrecision, 14)
  QM_HOST_FIELD(std::uint8_t, ClipPrecision, 15)
  QM_HOST_FIELD(std::uint8_t, Quality, 16)
  QM_HOST_FIELD(std::uint8_t, PitchAndFamily, 17)
  static constexpr std::size_t kFaceOffset = 18;  // char[32] in the ANSI code page
  std::string_view Face() const { return ReadAnsiFace(this->RecordBytes() + kFaceOffset); }
  void SetFace(std::string_view face) { WriteAnsiFace(this->RecordBytes() + kFaceOffset, face); }
};

template <class Byte>
class HOST_CHAR_FORMAT_EXTENSION : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_CHAR_FORMAT_EXTENSION, 80)
  static constexpr std::size_t kWideFaceOffset = 16;  // u16[32]; bytes 0..15 reserved
  std::u16string WideFace() const { return ReadWideFace(this->RecordBytes() + kWideFaceOffset); }
  void SetWideFace(std::u16string_view face) { WriteWideFace(this->RecordBytes() + kWideFaceOffset, face); }
};

// The 130-byte font description: a HOST_CHAR_FORMAT (bytes 0..49) and its
// extension (bytes 50..129). Pools intern entries by comparing all bytes.
class FONT_ENTRY : public HostBytes<130> {
 public:
  static constexpr std::size_t kExtensionOffset = 50;

  HOST_CHAR_FORMAT<std::uint8_t> Format() { return HOST_CHAR_FORMAT(RecordBytes()); }
  HOST_CHAR_FORMAT<const std::uint8_t> Format() const { return HOST_CHAR_FORMAT(RecordBytes()); }
  HOST_CHAR_FORMAT_EXTENSION<std::uint8_t> Extension() {
    return HOST_CHAR_FORMAT_EXTENSION(RecordBytes() + kExtensionOffset);
  }
  HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t> Extension() const {
    return HOST_CHAR_FORMAT_EXTENSION(RecordBytes() + kExtensionOffset);
  }

  // From a block's record and its extension (null: the block has none, the
  // extension stays zero).
  static FONT_ENTRY FromBlock(const std::uint8_t* format, const std::uint8_t* extension);
};
