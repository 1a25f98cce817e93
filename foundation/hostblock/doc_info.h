// HOST_DOC_INFO, the document information record of a host document block:
// a 48-byte header, then the title, the document path (NUL-terminated
// UTF-16, their byte counts in the header), the style records and the
// document's string list.
//
// In the block the record is item 4: u32 reserved (0), u32 size D, then D
// bytes of HOST_DOC_INFO; the page-format count follows at its start + D.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/hostblock/host_record.h"
#include "foundation/hostblock/style_record.h"
#include "foundation/util/byte_buffer.h"
#include "foundation/util/byte_cursor.h"
#include "platform/win_types.h"

constexpr std::uint32_t kNoPageBackground = 0x80000000;

template <class Byte>
class HOST_DOC_INFO : public HostRecordView<Byte> {
 public:
  QM_HOST_RECORD(HOST_DOC_INFO, 48)
  QM_HOST_FIELD(std::uint16_t, HeaderSize, 0)  // 48; the data start there
  QM_HOST_FIELD(std::uint32_t, PageWidth, 4)
  QM_HOST_FIELD(std::uint32_t, PageHeight, 8)
  QM_HOST_FIELD(std::int16_t, LeftMargin, 12)
  QM_HOST_FIELD(std::int16_t, TopMargin, 14)
  QM_HOST_FIELD(std::int16_t, RightMargin, 16)
  QM_HOST_FIELD(std::int16_t, BottomMargin, 18)
  QM_HOST_FIELD(std::uint32_t, Background, 20)  // 0x80000000 none
  QM_HOST_FIELD(std::uint16_t, TitleBytes, 28)  // 2 x length + 2, 0 no title
  QM_HOST_FIELD(std::uint16_t, PathBytes, 30)
  QM_HOST_FIELD(std::uint16_t, StyleCount, 32)
  QM_HOST_FIELD(std::uint16_t, FrameStrokeWeight, 34)  // only in a text frame's block
  QM_HOST_FIELD(std::uint16_t, StringCount, 36)        // read from block version 1500
  QM_HOST_FIELD(std::uint32_t, StringBytes, 38)        // read from block version 1500
};

// The builder record of HOST_DOC_INFO that the import fills and writes.
struct HOST_DOC_INFO_RECORD {
  HostBytes<48> header;
  // 48 + title bytes + path bytes + style bytes + string bytes; 0 writes
  // only the size word.
  std::uint32_t total_size = 0;
  std::u16string path;
  std::u16string title;
  CFByteBuffer styles;   // its used size is the style bytes
  CFByteBuffer strings;  // its used size is the string bytes

  // A record with header size 48 and a total of 48; everything else 0.
  HOST_DOC_INFO_RECORD();

  HOST_DOC_INFO<std::uint8_t> Header() { return HOST_DOC_INFO(header.RecordBytes()); }
  HOST_DOC_INFO<const std::uint8_t> Header() const { return HOST_DOC_INFO(header.RecordBytes()); }
};

// Replace the title or the path; the byte count and the total follow. A
// string is cut to 32766 units (the most its 16-bit byte count can hold).
void SetDocInfoTitle(HOST_DOC_INFO_RECORD& info, std::u16string_view title);
void SetDocInfoPath(HOST_DOC_INFO_RECORD& info, std::u16string_view path);

// Drops the previous style records; with `count` and bytes, shares `records`
// and counts them. More than 65535 styles: CFError 9.
void SetDocInfoStyles(HOST_DOC_INFO_RECORD& info, std::uint32_t count, const CFByteBuffer& records);

// Packs `strings` with their terminators into a new list that replaces the
// previous one; `size` pre-sizes the buffer (0: the exact sum). Only the
// first 65535 strings are kept, the most that 16-bit ids can name.
void SetDocInfoStrings(HOST_DOC_INFO_RECORD& info, const std::vector<std::u16string>& strings, std::uint32_t size = 0);

// Gives `info` the style records and the string list of `from`, shared
// rather than copied, with their counts: a text frame's embedded block
// carries those of the main document.
void ShareDocInfoLists(HOST_DOC_INFO_RECORD& info, const HOST_DOC_INFO_RECORD& from);

// Writes the u32 total size and, when it is not 0, the header, the title and
// the path with their terminators, the style records and the string list.
// A total that does not match the parts: CFError 9.
void WriteDocInfo(const HOST_DOC_INFO_RECORD& info, CFByteWriter& out);

// A new moveable zero-filled global block with the title and its terminator
// for a non-empty title, handed over to the caller; null for an empty one.
// Any failure gives false and frees the block.
bool DocInfoTitleToGlobal(const HOST_DOC_INFO_RECORD& info, HGLOBAL* out);

// What a reader finds in item 4 of a host document block.
struct HOST_DOC_INFO_CONTENT {
  std::uint32_t size = 0;                    // D
  HOST_DOC_INFO<const std::uint8_t> header;  // null when D is 0
  bool usable = false;                       // D >= 48, H >= 48, H + title + path <= D
  std::u16string title;
  std::u16string path;
  std::vector<HOST_STYLE_RECORD<const std::uint8_t>> styles;
  std::vector<std::u16string> style_names;
  std::vector<std::u16string> strings;  // from block version 1500
};

// Reads item 4 at the reader's position and leaves the reader after it,
// where the page-format count stands. An unusable record is not parsed
// further. Within a usable one the title, path, style records and strings
// must lie within the D bytes and strings must end with a NUL: CFError 9
// otherwise; on failure the reader stands where reading stopped.
void ReadDocInfo(CFByteReader& in, unsigned host_version, HOST_DOC_INFO_CONTENT* out);
