// The framing of a whole host document block as a reader finds it: the
// header, the main story's text blocks, the object list, the document
// information and the page-format records.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/page_format.h"
#include "foundation/util/byte_cursor.h"

struct HOST_DOCUMENT_LAYOUT {
  HOST_BLOCK_HEADER<const std::uint8_t> header;
  std::vector<std::span<const std::uint8_t>> text_blocks;  // each exactly its bytes
  std::vector<std::span<const std::uint8_t>> objects;      // object-list records
  HOST_DOC_INFO_CONTENT doc_info;
  bool doc_info_read = false;  // the whole record was read
  std::uint16_t page_format_count = 0;
  std::vector<PAGE_FORMAT> page_formats;
};

// Reads the host document block that fills the reader's area. CFError 1
// for a block of 14 bytes or less, no text block or a first block before
// byte 14; 10 for a version outside 1400..1800; the codes of the text
// blocks, the document information and the page formats otherwise. What
// was read before a failure stays in `out`, and the reader stands where
// reading stopped.
void ReadHostDocument(CFByteReader& in, HOST_DOCUMENT_LAYOUT* out);
