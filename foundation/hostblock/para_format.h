// The paragraph format record of a text block (HOST_PARA_FORMAT, 62 bytes,
// table 4) and its extension, the list descriptor (HOST_LIST_DESCRIPTOR, 32
// bytes, section 0x4). The same 62 + 32 bytes stand in every style record.
#pragma once

#include <cstdint>

#include "foundation/hostblock/host_record.h"

// Paragraph flags.
constexpr std::uint16_t kParaKeepLines = 0x0001;
constexpr std::uint16_t kParaExactSpacing = 0x0002;
constexpr std::uint16_t kParaKeepNext = 0x0008;
constexpr std::uint16_t kParaPageBreakBefore = 0x0010;
constexpr std::uint16_t kParaWidowControl = 0x0020;
constexpr std::uint16_t kParaAlignMask = 0xC000;
constexpr std::uint16_t kParaAlignLeft = 0x0000;
constexpr std::uint16_t kParaAlignRight = 0x4000;
constexpr std::uint16_t kParaAlignCentre = 0x8000;
constexpr std::uint16_t kParaAlignJustify = 0xC000;

// Line spacing: bit 15 set, bits 0..14 are twips; clear, a percentage.
constexpr std::uint16_t kLineSpacingTwips = 0x8000;

// Paragraph border flags.
constexpr std::uint16_t kBorderLeft = 0x01;
constexpr std::uint16_t kBorderRight = 0x02;
constexpr std::uint16_t kBorderTop = 0x04;
constexpr std::uint16_t kBorderBottom = 0x08;
constexpr std::uint16_t kBorderSingle = 0x20;
constexpr std::uint16_t kBorderDouble = 0x40;
constexpr std::uint16_t kBorderNoneBetween = 0x80;

// Tab stops: 14 slots of {byte kind, u16 position}.
constexpr unsigned kTabStopCount = 14;
constexpr std::uint8_t kTabLeft = 1;
constexpr std::uint8_t kTabRight = 2;
constexpr std::uint8_t kTabCentre = 3;
constexpr std::uint8_t kTabDecimal = 4;
constexpr std::uint8_t kTabRightMargin = 5;  // position 0, always the last stop
constexpr std::uint16_t kTabFree = 0x7FFF;   // position of a free slot

template <class Byte>
class HOST_PARA_FORMAT : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_PARA_FORMAT, 62)
  QM_HOST_FIELD(std::uint16_t, Flags, 0)
  QM_HOST_FIELD(std::int16_t, LeftIndent, 2)
  QM_HOST_FIELD(std::int16_t, RightIndent, 4)
  QM_HOST_FIELD(std::int16_t, FirstLineIndent, 6)
  QM_HOST_FIELD(std::uint16_t, SpaceBefore, 8)
  QM_HOST_FIELD(std::uint16_t, SpaceAfter, 10)
  QM_HOST_FIELD(std::uint16_t, LineSpacing, 12)
  QM_HOST_FIELD(std::uint16_t, BorderFlags, 14)
  QM_HOST_FIELD(std::uint16_t, BorderWidth, 16)
  QM_HOST_FIELD(std::uint16_t, BorderSpacing, 18)

  static constexpr std::size_t kTabStopsOffset = 20;
  std::uint8_t TabKind(unsigned slot) const { return le::U8(this->RecordBytes(), kTabStopsOffset + 3 * slot); }
  std::uint16_t TabPosition(unsigned slot) const {
    return le::U16(this->RecordBytes(), kTabStopsOffset + 3 * slot + 1);
  }
  void SetTabStop(unsigned slot, std::uint8_t kind, std::uint16_t position) {
    le::PutU8(this->RecordBytes(), kTabStopsOffset + 3 * slot, kind);
    le::PutU16(this->RecordBytes(), kTabStopsOffset + 3 * slot + 1, position);
  }

  // The number of tab stops in use: the table ends at the first free slot
  // (position 0x7FFF) unless its kind is 5, and after a slot of kind 5.
  unsigned TabStopsInUse() const {
    for (unsigned slot = 0; slot < kTabStopCount; ++slot) {
      if (TabKind(slot) == kTabRightMargin) return slot + 1;
      if (TabPosition(slot) == kTabFree) return slot;
    }
    return kTabStopCount;
  }
};

// List kinds.
constexpr std::uint16_t kListNone = 1;
constexpr std::uint16_t kListBullet = 2;
constexpr std::uint16_t kListDecimal = 3;
constexpr std::uint16_t kListLowerLetter = 4;
constexpr std::uint16_t kListUpperLetter = 5;
constexpr std::uint16_t kListUpperRoman = 6;
constexpr std::uint16_t kListLowerRoman = 7;

// List flags.
constexpr std::uint16_t kListRestart = 0x1;
constexpr std::uint16_t kListContinue = 0x2;
constexpr std::uint16_t kListSimpleNumber = 0x4;
constexpr std::uint16_t kListWithHigherLevels = 0x8;

constexpr std::uint8_t kDefaultBullet = 0xB7;

template <class Byte>
class HOST_LIST_DESCRIPTOR : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_LIST_DESCRIPTOR, 32)
  QM_HOST_FIELD(std::uint16_t, Kind, 0)
  QM_HOST_FIELD(std::uint16_t, Level, 2)  // 1..9
  QM_HOST_FIELD(std::uint8_t, Suffix, 4)  // 9 tab, 32 space, 1 nothing
  QM_HOST_FIELD(std::uint16_t, ListFlags, 5)
  QM_HOST_FIELD(std::uint16_t, Number, 7)
  QM_HOST_FIELD(std::uint16_t, CharBefore, 9)
  QM_HOST_FIELD(std::uint16_t, CharAfter, 11)
  QM_HOST_FIELD(std::uint8_t, Bullet, 13)         // in the Symbol font
  QM_HOST_FIELD(std::int16_t, BulletHeight, 14)   // twips, -1 the text's height
  QM_HOST_FIELD(std::uint16_t, PrefixString, 16)  // 1-based id into the container's strings
  QM_HOST_FIELD(std::uint16_t, SuffixString, 18)

  // Stores 32-bit pool ids; an id that does not fit in 16 bits becomes 0.
  void SetPrefixStringId(std::uint32_t id) { SetPrefixString(PoolIdToU16(id)); }
  void SetSuffixStringId(std::uint32_t id) { SetSuffixString(PoolIdToU16(id)); }
};
