// Host blocks built for the tests: a small text block and one that uses
// every optional section, and a whole document around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/document_builder.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/hostblock/text_block_builder.h"
#include "support/error_code.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// A font: `face` at `height`.
FONT_ENTRY Font(const char* face, std::int16_t height);

// One run, one font, one paragraph (ending on the terminator) and one
// paragraph format over `text`.
CFTextBlockBuilder MinimalBlock(const std::u16string& text);

// What FullBlock put in each place, for comparison.
struct FullBlockContent {
  std::u16string text;
  std::vector<Bytes> runs, run_extensions, paragraphs, paragraph_extensions, para_formats, list_descriptors;
  std::vector<FONT_ENTRY> fonts;
  std::vector<HOST_CELL_FORMAT> cell_formats;
  std::vector<Bytes> section_breaks;
  std::vector<std::u16string> strings;
  Bytes block_info;
};

// A UTF-16 block that uses all eight record tables and all twelve optional
// sections.
Bytes FullBlock(FullBlockContent* content = nullptr);

// A document: header, two text blocks (the full one and a minimal one), an
// object list of one record, document information with a title, a path, two
// styles and two strings, and two page formats with stories, columns and
// borders.
Bytes FullDocument();

using testsupport::CodeOf;

// Attaches a cursor to an exact copy of `bytes` (so that a read past the
// end is caught by the sanitizers); returns the code.
int AttachCode(const Bytes& bytes, unsigned options = CFHostBlock::kCollectStrings);

}  // namespace fixtures
