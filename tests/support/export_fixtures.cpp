/*
 * Builds host text blocks and documents in memory, runs the export on them and gives back the
 * written parts for tests to inspect. TestBlock and TestDocument collect their content first, and
 * their const Build methods then lay it out through a fresh builder on each call. Fonts, formats
 * and text positions are numbered from one, while paragraph indexes start at zero. Paragraphs must
 * be in place before AddSections or Span, which measure the text as it stands at that moment.
 * Export carries bytes through global memory, and ExportedDocument goes on from its result to a
 * parsed tree.
 */
#include "support/export_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/mark_entry.h"
#include "foundation/hostblock/table_records.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/byte_array.h"
#include "platform/global_memory.h"
#include "support/host_block_fixtures.h"
#include "support/schema_check.h"

namespace exportfx {
namespace {

using W = std::uint8_t;

// The format object writes straight into the zeroed bytes that are returned. Tab stops lie at even
// steps of 1134: the first at 1134, the second at 2268.
Bytes DefaultParaFormat() {
  Bytes bytes(HOST_PARA_FORMAT<W>::kSize);
  HOST_PARA_FORMAT<W> format(bytes.data());
  format.SetLineSpacing(100);
  for (unsigned k = 0; k < kTabStopCount; ++k)
    format.SetTabStop(k, kTabLeft, static_cast<std::uint16_t>(1134 * (k + 1)));
  return bytes;
}

}  // namespace

// Font 1 and paragraph format 1 exist from the start, so the first AddFont or AddParaFormat
// returns 2.
TestBlock::TestBlock() {
  fonts_.push_back(fixtures::Font("Arial", -200));
  formats_.push_back(DefaultParaFormat());
}

// Empty text makes a paragraph without runs, not one with an empty run; Build decides whether such
// a paragraph needs a run of its own.
TestParagraph& TestBlock::Add(std::u16string text, std::uint16_t style) {
  std::vector<TestRun> runs;
  if (!text.empty()) runs.push_back(TestRun{std::move(text)});
  return AddRuns(std::move(runs), style);
}

// New paragraphs take paragraph format 1, the constructor's default. The returned reference lets
// the caller change that before Build.
TestParagraph& TestBlock::AddRuns(std::vector<TestRun> runs, std::uint16_t style) {
  paragraphs_.push_back(TestParagraph{std::move(runs), 1, style});
  return paragraphs_.back();
}

// The size after the insertion is the one-based number of the new font, as used by a run's font
// field.
std::uint16_t TestBlock::AddFont(const FONT_ENTRY& font) {
  fonts_.push_back(font);
  return static_cast<std::uint16_t>(fonts_.size());
}

std::uint16_t TestBlock::AddParaFormat(const std::uint8_t (&bytes)[62]) {
  formats_.emplace_back(bytes, bytes + 62);
  return static_cast<std::uint16_t>(formats_.size());
}

// Gives access to the stored bytes, so values set through it end up in the built block. Number 0
// becomes a huge index, which at() rejects with an exception.
HOST_PARA_FORMAT<std::uint8_t> TestBlock::ParaFormat(std::uint16_t number) {
  return HOST_PARA_FORMAT<W>(formats_.at(number - 1).data());
}

// Creates descriptors on demand: asking for number 3 first also makes 1 and 2, all marked
// kListNone. A single call is enough to make Build write a descriptor for every paragraph format.
HOST_LIST_DESCRIPTOR<std::uint8_t> TestBlock::ListDescriptor(std::uint16_t number) {
  if (list_descriptors_.size() < number) {
    Bytes none(HOST_LIST_DESCRIPTOR<W>::kSize);
    HOST_LIST_DESCRIPTOR<W>(none.data()).SetKind(kListNone);
    list_descriptors_.resize(number, none);
  }
  return HOST_LIST_DESCRIPTOR<W>(list_descriptors_.at(number - 1).data());
}

void TestBlock::AddSectionBreak(std::uint16_t page_format, std::uint16_t first, std::uint16_t last) {
  breaks_.push_back({page_format, first, last});
}

// Each section runs up to the paragraph before the next start, so the starts must be in ascending
// order. With five paragraphs and starts at 0 and 2, the sections cover paragraphs 0 to 1 and 2 to
// 4.
void TestBlock::AddSections(const std::vector<std::pair<std::size_t, std::uint16_t>>& starts) {
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t last = i + 1 < starts.size() ? starts[i + 1].first - 1 : paragraphs_.size() - 1;
    AddSectionBreak(starts[i].second, Span(starts[i].first).first, Span(last).second);
  }
}

void TestBlock::AddMark(std::uint16_t id, std::uint8_t kind, std::uint32_t value,
                        const std::vector<std::u16string_view>& data) {
  Mark mark{id, kind, value, {}, {}, false};
  for (std::u16string_view s : data) mark.data.emplace_back(s);
  marks_.push_back(std::move(mark));
}

// The bytes go behind the entry header unchanged, so the data may have a form that WriteMarkEntry
// would not produce.
void TestBlock::AddRawMark(std::uint16_t id, std::uint8_t kind, std::uint32_t value, Bytes data) {
  Mark mark{id, kind, value, {}, std::move(data), true};
  marks_.push_back(std::move(mark));
}

// Paragraph marks stand between paragraphs, and after the last one only when the block is
// continued: "ab" and "c" give "ab\nc", or "ab\nc\n" if continued. Build counts positions by the
// same rule, so the two must change together.
std::u16string TestBlock::Text() const {
  std::u16string text;
  for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
    for (const TestRun& run : paragraphs_[i].runs) text += run.text;
    if (i + 1 < paragraphs_.size() || continued_) text.push_back(u'\n');
  }
  return text;
}

// The second value is the position just after the paragraph's characters, where its mark stands if
// it has one. For "ab" and "c" the spans are 1 to 3 and 4 to 5. The loop has no end test of its
// own; an index past the last paragraph ends in the exception from at().
std::pair<std::uint16_t, std::uint16_t> TestBlock::Span(std::size_t index) const {
  std::uint32_t position = 1;
  for (std::size_t i = 0;; ++i) {
    std::uint32_t length = 0;
    for (const TestRun& run : paragraphs_.at(i).runs) length += static_cast<std::uint32_t>(run.text.size());
    if (i == index) return {static_cast<std::uint16_t>(position), static_cast<std::uint16_t>(position + length)};
    position += length + 1;
  }
}

Bytes TestBlock::Build() const {
  CFTextBlockBuilder b;
  const std::u16string text = Text();
  b.SetText(text);
  // Fonts and formats are written in the order they were added, which keeps the numbers handed out
  // by the Add methods valid.
  for (const FONT_ENTRY& font : fonts_) b.AddFont(font);
  for (const Bytes& format : formats_) std::memcpy(b.AddToTable(kParaFormatTable, format.size()), format.data(), format.size());
  // Without any descriptor the section is left out. Otherwise it gets one entry for each paragraph
  // format, filled up with kListNone; descriptors numbered beyond the last format are not written.
  if (!list_descriptors_.empty()) {
    Bytes none(HOST_LIST_DESCRIPTOR<W>::kSize);
    HOST_LIST_DESCRIPTOR<W>(none.data()).SetKind(kListNone);
    for (std::size_t k = 0; k < formats_.size(); ++k) {
      const Bytes& descriptor = k < list_descriptors_.size() ? list_descriptors_[k] : none;
      std::memcpy(b.AddToSection(kSectionParaFormatExtensions, descriptor.size()), descriptor.data(), descriptor.size());
    }
  }

  std::uint32_t position = 1;
  std::uint32_t run_count = 0;
  // The length is passed separately because a run may also cover the paragraph mark, which is not
  // in its text. Each run adds its extension entry in the same step, which keeps the two lists
  // parallel.
  auto add_run = [&](const TestRun& test_run, std::uint32_t length) {
    HOST_RUN run = b.Add<HOST_RUN>(kRunTable);
    run.SetCharFormat(test_run.font);
    run.SetStart(static_cast<std::uint16_t>(position));
    run.SetLength(static_cast<std::uint16_t>(length));
    run.SetBaseline(test_run.baseline);
    run.SetTextColour(test_run.colour);
    run.SetMarkId(test_run.mark_id);
    run.SetMarkKind(test_run.mark_kind);
    run.SetBackground(test_run.background);
    if (extensions_) b.AddEntry<HOST_RUN_EXTENSION>(kSectionRunExtensions).SetCharStyle(test_run.char_style);
    position += length;
    ++run_count;
  };
  for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
    const TestParagraph& p = paragraphs_[i];
    // True exactly when Text puts a newline after this paragraph.
    const bool has_mark = i + 1 < paragraphs_.size() || continued_;
    const std::uint32_t start = position;
    if (p.runs.empty()) {
      // An empty paragraph with a mark gets a default run of length 1 to cover it. Without a mark
      // it gets none, unless the block has no run yet: a lone empty paragraph then yields one run
      // of length 0.
      if (has_mark || run_count == 0) add_run(TestRun{}, has_mark ? 1 : 0);
    } else {
      for (std::size_t r = 0; r < p.runs.size(); ++r) {
        const bool last = r + 1 == p.runs.size();
        // The last run takes in the mark, so runs "ab" and "c" before a mark have the lengths 2
        // and 2.
        add_run(p.runs[r], static_cast<std::uint32_t>(p.runs[r].text.size()) + (last && has_mark ? 1 : 0));
      }
    }
    HOST_PARAGRAPH paragraph = b.Add<HOST_PARAGRAPH>(kParagraphTable);
    paragraph.SetParaFormat(p.format);
    paragraph.SetStart(static_cast<std::uint16_t>(start));
    // Both cases give the position after the last character, as Span does. For "ab" and "c", the
    // first paragraph ends at 4 - 1 = 3 and the second at 4 + 1 = 5.
    const std::uint32_t end = has_mark ? position - 1 : static_cast<std::uint32_t>(text.size()) + 1;
    paragraph.SetEnd(static_cast<std::uint16_t>(end));
    if (extensions_) b.AddEntry<HOST_PARAGRAPH_EXTENSION>(kSectionParagraphExtensions).SetParaStyle(p.style);
  }
  // A continued block ends with an open, empty paragraph behind the last mark: for "ab\nc\n" it
  // starts and ends at 6. It gets no run, but does get an extension entry so that those stay
  // parallel to the paragraphs.
  if (continued_) {
    HOST_PARAGRAPH open = b.Add<HOST_PARAGRAPH>(kParagraphTable);
    open.SetParaFormat(1);
    open.SetStart(static_cast<std::uint16_t>(text.size() + 1));
    open.SetEnd(static_cast<std::uint16_t>(text.size() + 1));
    if (extensions_) b.AddEntry<HOST_PARAGRAPH_EXTENSION>(kSectionParagraphExtensions);
  }
  for (const Break& br : breaks_) {
    HOST_SECTION_BREAK record = b.AddEntry<HOST_SECTION_BREAK>(kSectionBreaks, 1);
    record.SetPageFormat(br.page_format);
    record.SetFirst(br.first);
    record.SetLast(br.last);
  }
  // The table is reserved in one piece, so a first pass adds up the entry sizes and a second
  // writes them. Both passes must treat raw and ordinary marks alike, or the reserved size no
  // longer fits what is written.
  if (!marks_.empty()) {
    std::uint64_t bytes = 0;
    for (const Mark& m : marks_) {
      std::vector<std::u16string_view> views(m.data.begin(), m.data.end());
      bytes += m.is_raw ? MARK_ENTRY<std::uint8_t>::kSize + m.raw.size() : MarkEntrySize(views);
    }
    CFByteWriter out(b.AddToTable(kMarkTable, static_cast<std::size_t>(bytes), static_cast<std::uint32_t>(marks_.size())),
                     static_cast<std::size_t>(bytes));
    for (const Mark& m : marks_) {
      if (m.is_raw) {
        MARK_ENTRY<std::uint8_t> entry(out.Take(MARK_ENTRY<std::uint8_t>::kSize));
        entry.SetId(m.id);
        entry.SetKind(m.kind);
        le::PutU8(entry.RecordBytes(), 3, 0);
        le::PutU16(entry.RecordBytes(), 4, 0);
        entry.SetValue(m.value);
        entry.SetDataLength(static_cast<std::uint32_t>(m.raw.size()));
        if (!m.raw.empty()) std::memcpy(out.Take(m.raw.size()), m.raw.data(), m.raw.size());
        continue;
      }
      std::vector<std::u16string_view> views(m.data.begin(), m.data.end());
      WriteMarkEntry(out, m.id, m.kind, m.value, views);
    }
    out.Finish();
  }
  for (const std::u16string& string : strings_) b.AddString(string);
  for (const Table& table : tables_) {
    const std::size_t bytes = HOST_TABLE<W>::kSize + HOST_CELL<W>::kSize * table.cells.size();
    // Group 1 goes to the main table list and group 2 to the second level; any other value lands
    // in the third.
    std::uint8_t* record = table.group == 1   ? b.AddToTable(kTableTable, bytes)
                           : table.group == 2 ? b.AddToSection(kSectionLevel2Tables, bytes, 1)
                                              : b.AddToSection(kSectionLevel3Tables, bytes, 1);
    HOST_TABLE<W> header(record);
    // Rows and columns are written as given and are not checked against the number of cells that
    // follow the header.
    header.SetRows(table.rows);
    header.SetColumns(table.columns);
    for (std::size_t k = 0; k < table.cells.size(); ++k) {
      const TestCell& c = table.cells[k];
      HOST_CELL<W> cell(record + HOST_TABLE<W>::kSize + HOST_CELL<W>::kSize * k);
      cell.SetTextStart(c.start);
      cell.SetTextEnd(c.end);
      cell.SetLeftEdge(c.left);
      cell.SetWidth(c.width);
      cell.SetCellFormat(c.format);
      cell.SetMergeFlags(c.flags);
    }
  }
  // A cell format is split in two: its prefix goes into the table and its tail into a section of
  // its own, which is written only when cell_format_tails_ is set.
  for (const HOST_CELL_FORMAT& format : cell_formats_) {
    std::memcpy(b.AddToTable(kCellFormatTable, HOST_CELL_FORMAT::kPrefixSize), format.RecordBytes(),
                HOST_CELL_FORMAT::kPrefixSize);
    if (cell_format_tails_)
      std::memcpy(b.AddToSection(kSectionCellFormatTails, HOST_CELL_FORMAT::kTailSize),
                  format.RecordBytes() + HOST_CELL_FORMAT::kPrefixSize, HOST_CELL_FORMAT::kTailSize);
  }
  for (const Bytes& record : inline_objects_)
    std::memcpy(b.AddToTable(kObjectTable, record.size()), record.data(), record.size());
  if (!object_extensions_.empty()) {
    for (const Bytes& entry : object_extensions_)
      std::memcpy(b.AddToSection(kSectionObjectExtensions, entry.size()), entry.data(), entry.size());
  }
  for (const Bytes& record : anchored_)
    std::memcpy(b.AddToSection(kSectionAnchoredObjects, record.size(), 1), record.data(), record.size());
  return b.Build();
}

void TestBlock::AddTable(unsigned group, std::uint16_t rows, std::uint16_t columns, std::vector<TestCell> cells) {
  tables_.push_back(Table{group, rows, columns, std::move(cells)});
}

std::uint16_t TestBlock::AddCellFormat(const HOST_CELL_FORMAT& format) {
  cell_formats_.push_back(format);
  return static_cast<std::uint16_t>(cell_formats_.size());
}

// An object without an extension leaves no placeholder, so the positions in the two lists agree
// only as long as every earlier object had one.
void TestBlock::AddInlineObject(Bytes record, Bytes extension) {
  inline_objects_.push_back(std::move(record));
  if (!extension.empty()) object_extensions_.push_back(std::move(extension));
}

// Gives the style the same font and paragraph format that a new TestBlock holds as number 1,
// copied in place into the record just appended to the caller's buffer.
void AppendTestStyle(CFByteBuffer& records, std::u16string_view name, std::uint16_t kind) {
  HOST_STYLE_RECORD style = AppendStyleRecord(records, name);
  style.SetKind(kind);
  style.SetTextColour(kAutoLineColour);
  style.SetBackground(kAutoBackground);
  std::memcpy(style.CharFormat().RecordBytes(), fixtures::Font("Arial", -200).RecordBytes(), 130);
  const Bytes format = DefaultParaFormat();
  std::memcpy(style.ParaFormat().RecordBytes(), format.data(), format.size());
  style.ListDescriptor().SetKind(kListNone);
}

// The flags always say portrait, whatever the width and height, so a landscape page needs its
// flags set by the caller.
CFPageFormatBuilder PageFormat(std::uint32_t width, std::uint32_t height, std::int16_t left, std::int16_t top,
                               std::int16_t right, std::int16_t bottom) {
  CFPageFormatBuilder format;
  PAGE_FORMAT_HEADER<W> h = format.Header();
  h.SetPageWidth(width);
  h.SetPageHeight(height);
  h.SetLeftMargin(left);
  h.SetTopMargin(top);
  h.SetRightMargin(right);
  h.SetBottomMargin(bottom);
  h.SetSectionFlags(kPageNewPage | kPagePortrait);
  return format;
}

// Makes one paragraph and one section for each format. Two formats give "Section 1" at 1 to 10 and
// "Section 2" at 11 to 20. The number is a single character, a digit for up to nine formats.
TestBlock SectionsBlock(const std::vector<std::uint16_t>& formats) {
  TestBlock block;
  std::vector<std::pair<std::size_t, std::uint16_t>> starts;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    std::u16string name = u"Section ";
    name.push_back(static_cast<char16_t>(u'1' + i));
    block.Add(name);
    starts.emplace_back(i, formats[i]);
  }
  block.AddSections(starts);
  return block;
}

CFPageFormatBuilder PageFormatWithStories(const char16_t* header, const char16_t* footer,
                                          const char16_t* first_header, const char16_t* first_footer) {
  CFPageFormatBuilder format = PageFormat();
  const std::pair<PageStory, const char16_t*> stories[] = {
      {kDefaultHeader, header}, {kDefaultFooter, footer}, {kFirstHeader, first_header}, {kFirstFooter, first_footer}};
  for (const auto& [story, text] : stories) {
    // A null pointer leaves the story unset, whereas an empty string still sets one, built from
    // empty text.
    if (text) format.SetStory(story, fixtures::MinimalBlock(text).Build());
  }
  return format;
}

TestDocument::TestDocument(std::uint16_t version) : version_(version) {
  HOST_DOC_INFO<W> h = info_.Header();
  h.SetLeftMargin(-1), h.SetTopMargin(-1), h.SetRightMargin(-1), h.SetBottomMargin(-1);
  h.SetBackground(kNoPageBackground);
}

// The reference is to the stored builder, so stories or flags set through it before Build are
// included.
CFPageFormatBuilder& TestDocument::AddPageFormat(CFPageFormatBuilder format) {
  formats_.push_back(std::move(format));
  return formats_.back();
}

// Blocks are held as finished bytes, so changing a TestBlock after it was built has no effect
// here.
Bytes TestDocument::Build() const {
  CFHostDocumentBuilder doc(version_);
  for (const Bytes& block : blocks_) doc.AddTextBlock(block);
  for (const Bytes& record : objects_) doc.AddObject(record);
  doc.DocInfo() = info_;
  for (const CFPageFormatBuilder& format : formats_) doc.AddPageFormat(format);
  return doc.Build();
}

// The caller owns the handle and must free it. Moveable memory has to be locked to get a pointer,
// and a failed allocation comes back as null.
HGLOBAL ToGlobal(const Bytes& bytes) {
  HGLOBAL handle = platform::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (handle && !bytes.empty()) {
    std::memcpy(platform::GlobalLock(handle), bytes.data(), bytes.size());
    platform::GlobalUnlock(handle);
  }
  return handle;
}

ExportResult Export(const Bytes& document, void* params) {
  ExportResult result;
  HGLOBAL input = ToGlobal(document);
  HGLOBAL package = nullptr;
  result.code = QM_Export(input, INVALID_HANDLE_VALUE, &package, params, &result.size);
  platform::GlobalFree(input);
  // A package is copied and freed whatever the result code, so a failing export that still returns
  // one does not leak it. Its length comes from GlobalSize, while result.size keeps what the
  // export reported.
  if (package) {
    const auto* bytes = static_cast<const std::uint8_t*>(platform::GlobalLock(package));
    result.package.assign(bytes, bytes + platform::GlobalSize(package));
    platform::GlobalUnlock(package);
    platform::GlobalFree(package);
  }
  // Every package that the tests have the export write passes the strict
  // check of its markup.
  if (result.code == 0) {
    const std::vector<std::string> problems = testsupport::PackageSchemaProblems(result.package);
    EXPECT_TRUE(problems.empty()) << testsupport::JoinProblems(problems);
  }
  return result;
}

// A missing part, an unreadable one and an empty one all return an empty string; only `found`
// tells the empty part from the others. It is cleared first so that each early return leaves it
// false, and it may be null.
std::string Entry(const Bytes& package, std::string_view name, bool* found) {
  if (found) *found = false;
  ZipPackage zip;
  if (!zip.Open(package.data(), package.size())) return {};
  Part part;
  if (!zip.FindPart(name, &part)) return {};
  ByteArray data;
  if (part.GetData(&data) != PART_OK) return {};
  if (found) *found = true;
  return std::string(reinterpret_cast<const char*>(data.Data()), data.Size());
}

// The checks record failures without stopping, since the fatal gtest assertions need a void
// function. The caller may therefore get a null tree and must test it before use.
std::unique_ptr<testsupport::XmlNode> ExportedDocument(const Bytes& document, void* params) {
  const ExportResult result = Export(document, params);
  EXPECT_EQ(result.code, 0);
  bool found = false;
  const std::string xml = Entry(result.package, "word/document.xml", &found);
  EXPECT_TRUE(found);
  auto tree = testsupport::ParseXmlTree(xml);
  EXPECT_TRUE(tree) << xml;
  return tree;
}

}  // namespace exportfx
