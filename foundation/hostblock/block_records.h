// The framing records of a host document block: its header, the header of a
// text block's record tables, runs, paragraphs, the block information and
// section breaks, with the flags of the optional sections.
//
// A host document block holds, in order: HOST_BLOCK_HEADER; the main story's
// text blocks; the object list (when the header counts objects); u32 0, the
// u32 size D of the HOST_DOC_INFO that follows and its D bytes; u16 number of
// page-format records and the records.
//
// A text block holds: u32 text word (low half the length L, high half 2 for
// UTF-16 text); L + 1 characters with the terminator; HOST_TABLE_HEADER; the
// eight record tables; the optional sections present by section flag.
#pragma once

#include <cstdint>

#include "foundation/hostblock/host_record.h"
#include "include/qmdocx.h"

// Version range of host document blocks.
constexpr std::uint16_t kHostVersionMin = QM_HOST_VERSION_MIN;
constexpr std::uint16_t kHostVersionMax = QM_HOST_VERSION_MAX;

// High half of the text word for UTF-16 text.
constexpr std::uint32_t kHostTextUtf16 = 2;

// The eight record tables of a text block, in order.
enum HostTable : unsigned {
  kRunTable = 0,     // T1: HOST_RUN
  kCharFormatTable,  // T2: HOST_CHAR_FORMAT
  kParagraphTable,   // T3: HOST_PARAGRAPH
  kParaFormatTable,  // T4: HOST_PARA_FORMAT
  kObjectTable,      // T5: in-text object records
  kTableTable,       // T6: HOST_TABLE records
  kCellFormatTable,  // T7: first 28 bytes of each HOST_CELL_FORMAT
  kMarkTable,        // T8: MARK_ENTRY records
  kHostTableCount
};

// Section flags of HOST_TABLE_HEADER: the optional sections, in the order in
// which they follow the record tables.
enum HostSection : std::uint16_t {
  kSectionCharFormatExtensions = 0x1,  // N2 x 80 bytes
  kSectionBlockInfo = 0x2,             // HOST_BLOCK_INFO
  kSectionParaFormatExtensions = 0x4,  // N4 x 32 bytes (HOST_LIST_DESCRIPTOR)
  kSectionRunExtensions = 0x8,         // N1 x 18 bytes
  kSectionParagraphExtensions = 0x10,  // N3 x 18 bytes
  kSectionLevel2Tables = 0x20,         // u16 count, HOST_TABLE records
  kSectionAnchoredObjects = 0x40,      // u16 count, anchored-object records
  kSectionBreaks = 0x80,               // u16 count, HOST_SECTION_BREAK
  kSectionStrings = 0x100,             // u16 count, NUL-terminated UTF-16 strings
  kSectionObjectExtensions = 0x200,    // N5 x 42 bytes (only when N5 is not 0)
  kSectionCellFormatTails = 0x400,     // N7 x 52 bytes (only when N7 is not 0)
  kSectionLevel3Tables = 0x800,        // u16 count, HOST_TABLE records
};
constexpr unsigned kHostSectionCount = 12;

// HOST_BLOCK_HEADER (14 bytes): the start of a host document block.
template <class Byte>
class HOST_BLOCK_HEADER : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_BLOCK_HEADER, 14)
  QM_HOST_FIELD(std::uint16_t, Version, 0)
  QM_HOST_FIELD(std::uint16_t, TextBlockCount, 2)    // text blocks of the main story
  QM_HOST_FIELD(std::uint32_t, FirstBlockOffset, 4)  // from the start of the block
  QM_HOST_FIELD(std::uint16_t, ObjectCount, 8)       // records in the object list
  QM_HOST_FIELD(std::uint32_t, ObjectListOffset, 10)
};

// HOST_TABLE_HEADER (22 bytes): follows a text block's text.
template <class Byte>
class HOST_TABLE_HEADER : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_TABLE_HEADER, 22)
  QM_HOST_FIELD(std::uint32_t, Size, 0)  // bytes of the block after this word
  std::uint16_t Count(unsigned table) const { return le::U16(this->RecordBytes(), 4 + 2 * table); }
  void SetCount(unsigned table, std::uint16_t n) { le::PutU16(this->RecordBytes(), 4 + 2 * table, n); }
  QM_HOST_FIELD(std::uint16_t, SectionFlags, 20)
};

// HOST_RUN (20 bytes): a character run.
template <class Byte>
class HOST_RUN : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_RUN, 20)
  QM_HOST_FIELD(std::uint16_t, CharFormat, 0)  // 1-based index into T2
  QM_HOST_FIELD(std::uint16_t, Start, 2)
  QM_HOST_FIELD(std::uint16_t, Length, 4)      // 0 for a run that only carries a mark
  QM_HOST_FIELD(std::int16_t, Baseline, 6)     // twips, positive raises
  QM_HOST_FIELD(std::uint32_t, TextColour, 8)  // 0x40000000 automatic
  QM_HOST_FIELD(std::uint16_t, MarkId, 12)     // 0 none
  QM_HOST_FIELD(std::uint8_t, MarkSubKind, 14)
  QM_HOST_FIELD(std::uint8_t, MarkKind, 15)     // 0 none
  QM_HOST_FIELD(std::uint32_t, Background, 16)  // 0x50000000 none
};

// Extension of a HOST_RUN (18 bytes; section 0x8).
template <class Byte>
class HOST_RUN_EXTENSION : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_RUN_EXTENSION, 18)
  QM_HOST_FIELD(std::uint16_t, CharStyle, 0)  // 1-based host style, 0 none
};

// HOST_PARAGRAPH (6 bytes).
template <class Byte>
class HOST_PARAGRAPH : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_PARAGRAPH, 6)
  QM_HOST_FIELD(std::uint16_t, ParaFormat, 0)  // 1-based index into T4
  QM_HOST_FIELD(std::uint16_t, Start, 2)
  QM_HOST_FIELD(std::uint16_t, End, 4)  // position of the paragraph's end character
};

// Extension of a HOST_PARAGRAPH (18 bytes; section 0x10).
template <class Byte>
class HOST_PARAGRAPH_EXTENSION : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_PARAGRAPH_EXTENSION, 18)
  QM_HOST_FIELD(std::uint16_t, ParaStyle, 0)  // 1-based host style
};

// HOST_BLOCK_INFO (20 bytes; section 0x2).
template <class Byte>
class HOST_BLOCK_INFO : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_BLOCK_INFO, 20)
  QM_HOST_FIELD(std::uint32_t, CodePage, 16)  // of 8-bit text; 0 the system's ANSI code page
};

// HOST_SECTION_BREAK (22 bytes; section 0x80).
template <class Byte>
class HOST_SECTION_BREAK : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_SECTION_BREAK, 22)
  QM_HOST_FIELD(std::uint16_t, PageFormat, 0)  // 1-based page-format record
  QM_HOST_FIELD(std::uint16_t, First, 2)
  QM_HOST_FIELD(std::uint16_t, Last, 4)
};
