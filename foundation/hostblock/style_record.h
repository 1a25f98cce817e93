// Host style records: the variable-size records of the document's paragraph
// and character styles inside HOST_DOC_INFO. A record is 274 bytes followed
// by the style's name; style number n is the n-th record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/util/byte_cursor.h"

constexpr std::uint16_t kStyleParagraph = 1;
constexpr std::uint16_t kStyleCharacter = 2;

// Stated properties of a character style.
constexpr std::uint32_t kStatesFonts = 0x1;
constexpr std::uint32_t kStatesSize = 0x2;
constexpr std::uint32_t kStatesBold = 0x4;
constexpr std::uint32_t kStatesItalic = 0x8;
constexpr std::uint32_t kStatesUnderline = 0x10;
constexpr std::uint32_t kStatesStrike = 0x20;
constexpr std::uint32_t kStatesVerticalPosition = 0x40;
constexpr std::uint32_t kStatesColour = 0x80;
constexpr std::uint32_t kStatesBackground = 0x100;

template <class Byte>
class HOST_STYLE_RECORD : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_STYLE_RECORD, 274)
  QM_HOST_FIELD(std::uint32_t, Size, 0)  // 274 + name bytes
  QM_HOST_FIELD(std::uint16_t, Kind, 4)
  QM_HOST_FIELD(std::uint16_t, BuiltInFlag, 6)
  QM_HOST_FIELD(std::uint16_t, BasedOn, 8)  // host style number, 0 none
  static constexpr std::size_t kCharFormatOffset = 10;
  static constexpr std::size_t kCharFormatExtensionOffset = 60;
  QM_HOST_FIELD(std::int16_t, VerticalOffset, 140)
  QM_HOST_FIELD(std::uint32_t, TextColour, 142)
  QM_HOST_FIELD(std::uint32_t, Background, 146)
  static constexpr std::size_t kParaFormatOffset = 150;
  static constexpr std::size_t kListDescriptorOffset = 212;
  QM_HOST_FIELD(std::uint16_t, NextStyle, 244)
  QM_HOST_FIELD(std::uint16_t, NameBytes, 246)  // 2 x length + 2
  QM_HOST_FIELD(std::uint32_t, StatedProperties, 248)
  QM_HOST_FIELD(std::uint16_t, BuiltInNumber, 256)
  static constexpr std::size_t kNameOffset = 274;

  HOST_CHAR_FORMAT<Byte> CharFormat() const { return HOST_CHAR_FORMAT(this->RecordBytes() + kCharFormatOffset); }
  HOST_CHAR_FORMAT_EXTENSION<Byte> CharFormatExtension() const {
    return HOST_CHAR_FORMAT_EXTENSION(this->RecordBytes() + kCharFormatExtensionOffset);
  }
  HOST_PARA_FORMAT<Byte> ParaFormat() const { return HOST_PARA_FORMAT(this->RecordBytes() + kParaFormatOffset); }
  HOST_LIST_DESCRIPTOR<Byte> ListDescriptor() const {
    return HOST_LIST_DESCRIPTOR(this->RecordBytes() + kListDescriptorOffset);
  }
  // The 130 bytes of the style's character format as one FONT_ENTRY.
  FONT_ENTRY Font() const {
    return FONT_ENTRY::FromBlock(this->RecordBytes() + kCharFormatOffset,
                                 this->RecordBytes() + kCharFormatExtensionOffset);
  }
};

// Reads the style record at the reader's position and moves past it:
// CFError 9 when the record does not fit, when its size is below 274 + its
// name bytes or when the name has no terminator within the record (the
// reader then stays at the record's start). Returns the record; its name
// goes to `name` when that is given.
HOST_STYLE_RECORD<const std::uint8_t> ReadStyleRecord(CFByteReader& in, std::u16string* name);

// Appends a zeroed style record named `name` to `records` with its size and
// name bytes set, and returns a writable view of it (valid until the buffer
// changes again). The name is cut so that its bytes fit the 16-bit field.
HOST_STYLE_RECORD<std::uint8_t> AppendStyleRecord(CFByteBuffer& records, std::u16string_view name);
