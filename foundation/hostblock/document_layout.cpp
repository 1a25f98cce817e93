/*
 * Splits a host document block into views of its parts. The header gives the offsets of the first
 * text block and of the object list; everything after them is read in sequence from where the
 * reader then stands.
 */
#include "foundation/hostblock/document_layout.h"

#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/record_list.h"

void ReadHostDocument(CFByteReader& in, HOST_DOCUMENT_LAYOUT* out) {
  using Header = HOST_BLOCK_HEADER<const std::uint8_t>;
  *out = HOST_DOCUMENT_LAYOUT();
  if (in.Remaining() <= Header::kSize) ThrowFilterError(FILTER_BAD_DOCUMENT);
  const Header header(in.Take(Header::kSize));
  out->header = header;
  if (header.Version() < kHostVersionMin || header.Version() > kHostVersionMax) ThrowFilterError(FILTER_BAD_VERSION);
  if (header.TextBlockCount() == 0 || header.FirstBlockOffset() < Header::kSize) ThrowFilterError(FILTER_BAD_DOCUMENT);

  in.Seek(header.FirstBlockOffset());
  CFHostBlock cursor;
  for (unsigned i = 0; i < header.TextBlockCount(); ++i) {
    const std::uint8_t* start = in.Here();
    cursor.Attach(in);
    out->text_blocks.emplace_back(start, cursor.BlockSize());
  }
  // Without objects the list offset is ignored and the reader stays behind the last text block, so
  // the document information is read from there; with objects it is read right after the last
  // object record.
  if (header.ObjectCount() != 0) {
    in.Seek(header.ObjectListOffset());
    for (unsigned i = 0; i < header.ObjectCount(); ++i) {
      const std::uint8_t* start = in.Here();
      const std::uint64_t bytes = WalkRecords<HOST_LIST_OBJECT>(in, 1);
      out->objects.emplace_back(start, static_cast<std::size_t>(bytes));
    }
  }
  ReadDocInfo(in, header.Version(), &out->doc_info);
  out->doc_info_read = true;
  out->page_format_count = in.U16();
  ParsePageFormatRecords(in, out->page_format_count, &out->page_formats);
}
