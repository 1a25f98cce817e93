// Host document blocks for the export's tests, built from paragraphs and
// runs, and the export of such a block through QM_Export with the parts of
// the resulting package read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/hostblock/char_format.h"
#include "foundation/hostblock/document_builder.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/hostblock/style_record.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/hostblock/text_block_builder.h"
#include "support/xml_tree.h"
#include "platform/win_types.h"

namespace exportfx {

using Bytes = std::vector<std::uint8_t>;

// A run of a test paragraph: its text and the 1-based font (character
// format) of its block, with an optional mark and colours.
struct TestRun {
  std::u16string text;
  std::uint16_t font = 1;
  std::uint16_t mark_id = 0;
  std::uint8_t mark_kind = 0;
  std::uint16_t char_style = 0;
  std::uint32_t colour = 0x40000000;
  std::uint32_t background = 0x50000000;
  std::int16_t baseline = 0;
};

struct TestParagraph {
  std::vector<TestRun> runs;  // the last one also covers the paragraph's end
  std::uint16_t format = 1;   // 1-based paragraph format
  std::uint16_t style = 0;    // 1-based host style, 0 none
};

// A cell of a test table, as its HOST_CELL record holds it.
struct TestCell {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  std::int32_t left = 0;
  std::int32_t width = 0;
  std::uint16_t format = 1;  // 1-based cell format
  std::uint16_t flags = 0;   // merge flags
};

// One text block of a story. Paragraphs are separated by character 10; the
// last one ends on the terminator, or, for a block that the story
// continues after, an empty paragraph record at the terminator is added
// (the next block goes on with it).
class TestBlock {
 public:
  // One font (Arial 10 pt) and one paragraph format (single spacing, the
  // default tab stops every 1134 twips).
  TestBlock();

  TestParagraph& Add(std::u16string text, std::uint16_t style = 0);
  TestParagraph& AddRuns(std::vector<TestRun> runs, std::uint16_t style = 0);
  // The 1-based number of a new font or paragraph format.
  std::uint16_t AddFont(const FONT_ENTRY& font);
  std::uint16_t AddParaFormat(const std::uint8_t (&bytes)[62]);
  HOST_PARA_FORMAT<std::uint8_t> ParaFormat(std::uint16_t number);
  // The list descriptor of paragraph format `number`; the first call makes
  // the block carry a descriptor (kind "no list" by default) for every format.
  HOST_LIST_DESCRIPTOR<std::uint8_t> ListDescriptor(std::uint16_t number);
  void AddSectionBreak(std::uint16_t page_format, std::uint16_t first, std::uint16_t last);
  // Section breaks that follow the paragraphs: `formats[i]` for the
  // paragraphs from `starts[i]` (0-based) to the next start.
  void AddSections(const std::vector<std::pair<std::size_t, std::uint16_t>>& starts);
  void SetContinued(bool continued) { continued_ = continued; }
  // Paragraph and run extensions (styles) are written.
  void SetExtensions(bool extensions) { extensions_ = extensions; }
  void AddMark(std::uint16_t id, std::uint8_t kind, std::uint32_t value, const std::vector<std::u16string_view>& data);
  // A mark whose data are exactly `data` (any length, odd ones included).
  void AddRawMark(std::uint16_t id, std::uint8_t kind, std::uint32_t value, Bytes data);
  // A string of the block's string list.
  void AddString(std::u16string s) { strings_.push_back(std::move(s)); }
  // Object records: an in-text record (20-byte prefix and data) with its
  // 42-byte extension entry when `extension` is not empty, and an anchored
  // record (60-byte prefix and data). The text's object characters are the
  // caller's.
  void AddInlineObject(Bytes record, Bytes extension = {});
  void AddAnchoredObject(Bytes record) { anchored_.push_back(std::move(record)); }
  // A table record of the group for nesting level `group` (1: record table
  // 6, 2: section 0x20, 3: section 0x800) with `cells` row by row; a cell
  // list whose size is not rows x columns is written as given.
  void AddTable(unsigned group, std::uint16_t rows, std::uint16_t columns, std::vector<TestCell> cells);
  // A cell format; returns its 1-based number. With tails, section 0x400
  // carries bytes 28..79 of every cell format.
  std::uint16_t AddCellFormat(const HOST_CELL_FORMAT& format);
  void SetCellFormatTails(bool tails) { cell_format_tails_ = tails; }

  // First and last (end) position of paragraph `index`.
  std::pair<std::uint16_t, std::uint16_t> Span(std::size_t index) const;
  std::u16string Text() const;
  Bytes Build() const;

 private:
  std::vector<TestParagraph> paragraphs_;
  std::vector<FONT_ENTRY> fonts_;
  std::vector<std::vector<std::uint8_t>> formats_;
  std::vector<Bytes> list_descriptors_;  // by paragraph format; empty: no section
  struct Break {
    std::uint16_t page_format, first, last;
  };
  std::vector<Break> breaks_;
  struct Mark {
    std::uint16_t id;
    std::uint8_t kind;
    std::uint32_t value;
    std::vector<std::u16string> data;
    Bytes raw;  // AddRawMark: the data as they are
    bool is_raw = false;
  };
  std::vector<Mark> marks_;
  std::vector<std::u16string> strings_;
  std::vector<Bytes> inline_objects_, object_extensions_, anchored_;
  struct Table {
    unsigned group;
    std::uint16_t rows, columns;
    std::vector<TestCell> cells;
  };
  std::vector<Table> tables_;
  std::vector<HOST_CELL_FORMAT> cell_formats_;
  bool cell_format_tails_ = false;
  bool continued_ = false;
  bool extensions_ = false;
};

// A paragraph style record named `name` with a plain Arial 10 pt format.
void AppendTestStyle(CFByteBuffer& records, std::u16string_view name, std::uint16_t kind = kStyleParagraph);

// A page format with a page size and margins.
CFPageFormatBuilder PageFormat(std::uint32_t width = 12240, std::uint32_t height = 15840, std::int16_t left = 1800,
                               std::int16_t top = 1440, std::int16_t right = 1800, std::int16_t bottom = 1440);

// Sections and their header and footer texts: a main text of one
// paragraph per section ("Section 1", ...), the i-th in page format
// formats[i]; a page format whose stories (those not null) are one
// paragraph of the given text each.
TestBlock SectionsBlock(const std::vector<std::uint16_t>& formats);
CFPageFormatBuilder PageFormatWithStories(const char16_t* header, const char16_t* footer,
                                          const char16_t* first_header = nullptr,
                                          const char16_t* first_footer = nullptr);

// A whole document.
class TestDocument {
 public:
  // The document information gives no page values (size 0, margins -1)
  // and no background.
  explicit TestDocument(std::uint16_t version = 1800);

  void AddBlock(const TestBlock& block) { blocks_.push_back(block.Build()); }
  void AddBlockBytes(Bytes block) { blocks_.push_back(std::move(block)); }
  CFPageFormatBuilder& AddPageFormat(CFPageFormatBuilder format = PageFormat());
  HOST_DOC_INFO_RECORD& Info() { return info_; }
  void SetStyles(std::uint32_t count, const CFByteBuffer& records) { SetDocInfoStyles(info_, count, records); }
  // A record of the document's object list (36-byte prefix and data).
  void AddObject(Bytes record) { objects_.push_back(std::move(record)); }

  Bytes Build() const;

 private:
  std::uint16_t version_;
  std::vector<Bytes> blocks_;
  std::vector<CFPageFormatBuilder> formats_;
  std::vector<Bytes> objects_;
  HOST_DOC_INFO_RECORD info_;
};

// A global block holding `bytes` (the caller frees it).
HGLOBAL ToGlobal(const Bytes& bytes);

struct ExportResult {
  int code = -1;
  std::uint32_t size = 0;
  Bytes package;
};

// QM_Export of `document` with the package returned in a global block.
ExportResult Export(const Bytes& document, void* params = nullptr);

// The uncompressed content of an entry of `package` ("word/document.xml");
// `found` says whether it is there.
std::string Entry(const Bytes& package, std::string_view name, bool* found = nullptr);

// word/document.xml of an export that must succeed, parsed.
std::unique_ptr<testsupport::XmlNode> ExportedDocument(const Bytes& document, void* params = nullptr);

}  // namespace exportfx
