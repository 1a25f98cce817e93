/*
 * Builds host text blocks and a whole document in memory for tests, and attaches a block cursor to
 * arbitrary bytes to obtain the resulting code. The larger fixtures are made from the smaller: the
 * document holds the full block and minimal blocks, which in turn share the font, tab stop and
 * table helpers. Positions are 1-based, and a paragraph that closes the text ends one past the
 * last character, on the terminator. Runs, paragraphs, formats and their extension entries
 * correspond by order of addition, so reordering one list means reordering its partner.
 */
#include "support/host_block_fixtures.h"

#include <cstring>
#include <memory>

#include "foundation/hostblock/empty_text_block.h"
#include "foundation/hostblock/style_record.h"

namespace fixtures {
namespace {

using W = std::uint8_t;

Bytes Copy(const std::uint8_t* p, std::size_t n) { return Bytes(p, p + n); }

// Stop k lies at 1134 * (k + 1), so the first three are at 1134, 2268 and 3402.
void SetDefaultTabs(HOST_PARA_FORMAT<W> format) {
  for (unsigned k = 0; k < kTabStopCount; ++k)
    format.SetTabStop(k, kTabLeft, static_cast<std::uint16_t>(1134 * (k + 1)));
}

std::size_t TableSize(std::uint16_t rows, std::uint16_t columns) {
  return static_cast<std::size_t>(HOST_TABLE<W>::SizeFor(rows, columns));
}

// Fills a table record of rows x columns cells at `p`.
void FillTable(std::uint8_t* p, std::uint16_t rows, std::uint16_t columns) {
  // Rows and columns go in first because the loop bound comes from CellCount. Each cell covers
  // four text positions: cell 0 spans 1 to 4 and cell 1 spans 5 to 8. Left edges restart with each
  // row through i % columns. Cell formats alternate between 1 and 2, so a block that uses this
  // helper needs two cell formats.
  HOST_TABLE table(p);
  table.SetRows(rows);
  table.SetColumns(columns);
  for (std::uint32_t i = 0; i < table.CellCount(); ++i) {
    HOST_CELL cell = table.Cell(i);
    cell.SetTextStart(static_cast<std::uint16_t>(1 + 4 * i));
    cell.SetTextEnd(static_cast<std::uint16_t>(4 + 4 * i));
    cell.SetLeftEdge(static_cast<std::int32_t>(2000 * (i % columns)));
    cell.SetWidth(2000);
    cell.SetCellFormat(static_cast<std::uint16_t>(1 + i % 2));
    cell.SetMergeFlags(i == 1 ? kMergedLeft : 0);
  }
}

}  // namespace

// The face is stored twice, as 8-bit text in the format and as UTF-16 in the extension. Widening
// goes character by character, which is right for ASCII names.
FONT_ENTRY Font(const char* face, std::int16_t height) {
  FONT_ENTRY font;
  HOST_CHAR_FORMAT<W> format = font.Format();
  format.SetHeight(height);
  format.SetWeight(kWeightNormal);
  format.SetQuality(2);
  format.SetPitchAndFamily(0x12);
  format.SetFace(face);
  std::u16string wide;
  for (const char* c = face; *c; ++c) wide.push_back(static_cast<char16_t>(*c));
  font.Extension().SetWideFace(wide);
  return font;
}

// For the text "Header" the run starts at 1 with length 6 and the paragraph goes from 1 to 7, the
// terminator. Both numbers are cut to 16 bits, so the text has to stay below 65535 characters. The
// builder is returned unbuilt, which lets a caller add records before calling Build.
CFTextBlockBuilder MinimalBlock(const std::u16string& text) {
  CFTextBlockBuilder b;
  b.SetText(text);
  HOST_RUN run = b.Add<HOST_RUN>(kRunTable);
  run.SetCharFormat(1);
  run.SetStart(1);
  run.SetLength(static_cast<std::uint16_t>(text.size()));
  run.SetTextColour(kAutoLineColour);
  run.SetBackground(kAutoBackground);
  b.AddFont(Font("Arial", -200));
  HOST_PARAGRAPH paragraph = b.Add<HOST_PARAGRAPH>(kParagraphTable);
  paragraph.SetParaFormat(1);
  paragraph.SetStart(1);
  paragraph.SetEnd(static_cast<std::uint16_t>(text.size() + 1));
  HOST_PARA_FORMAT format = b.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  format.SetLineSpacing(100);
  SetDefaultTabs(format);
  return b;
}

// With a null `content` the expected values go to a local that is thrown away. Otherwise the
// caller's structure is reset first, so that using it again does not pile up entries. Each record
// is copied out after its last setter, which makes the copy match the bytes in the block; a setter
// added after the copy would break that.
Bytes FullBlock(FullBlockContent* content) {
  FullBlockContent local;
  FullBlockContent& c = content ? *content : local;
  c = FullBlockContent();
  CFTextBlockBuilder b;
  c.text = u"One\x01 two\nEnd";
  b.SetText(c.text);

  // The text has 12 characters, counting the object character at 4 and the line feed at 9. The
  // first run takes positions 1 to 4 and the second 5 to 12, leaving no gap between them.
  HOST_RUN r1 = b.Add<HOST_RUN>(kRunTable);
  r1.SetCharFormat(1), r1.SetStart(1), r1.SetLength(4), r1.SetTextColour(kAutoLineColour);
  r1.SetMarkId(1), r1.SetMarkKind(kMarkBookmark), r1.SetBackground(kAutoBackground);
  c.runs.push_back(Copy(r1.RecordBytes(), 20));
  HOST_RUN r2 = b.Add<HOST_RUN>(kRunTable);
  r2.SetCharFormat(2), r2.SetStart(5), r2.SetLength(8), r2.SetBaseline(20), r2.SetTextColour(0x0000FF);
  r2.SetMarkId(2), r2.SetMarkSubKind(1), r2.SetMarkKind(kMarkPageNumber), r2.SetBackground(0x00FFFF);
  c.runs.push_back(Copy(r2.RecordBytes(), 20));

  c.fonts = {Font("Arial", -200), Font("Times New Roman", -240)};
  // The second font is altered before the loop adds it, so the block and the expected list hold
  // the same bold, underlined font.
  c.fonts[1].Format().SetWeight(kWeightBold);
  c.fonts[1].Format().SetUnderline(kUnderlineSingle | kUnderlineWords);
  for (const FONT_ENTRY& f : c.fonts) b.AddFont(f);

  // The first paragraph includes its line feed at position 9; the second starts at 10 and ends on
  // the terminator at 13.
  HOST_PARAGRAPH p1 = b.Add<HOST_PARAGRAPH>(kParagraphTable);
  p1.SetParaFormat(1), p1.SetStart(1), p1.SetEnd(9);
  c.paragraphs.push_back(Copy(p1.RecordBytes(), 6));
  HOST_PARAGRAPH p2 = b.Add<HOST_PARAGRAPH>(kParagraphTable);
  p2.SetParaFormat(2), p2.SetStart(10), p2.SetEnd(13);
  c.paragraphs.push_back(Copy(p2.RecordBytes(), 6));

  HOST_PARA_FORMAT f1 = b.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  f1.SetLineSpacing(100);
  SetDefaultTabs(f1);
  c.para_formats.push_back(Copy(f1.RecordBytes(), 62));
  HOST_PARA_FORMAT f2 = b.Add<HOST_PARA_FORMAT>(kParaFormatTable);
  f2.SetFlags(kParaAlignCentre | kParaKeepNext | kParaExactSpacing), f2.SetLeftIndent(200), f2.SetFirstLineIndent(-200);
  f2.SetLineSpacing(0x812C), f2.SetBorderFlags(kBorderTop | kBorderSingle), f2.SetBorderWidth(15);
  f2.SetTabStop(0, kTabDecimal, 500);
  f2.SetTabStop(1, kTabRightMargin, 0);
  // Starts at 2, after the decimal and right-margin stops set above, and marks the remaining stops
  // as free.
  for (unsigned k = 2; k < kTabStopCount; ++k) f2.SetTabStop(k, kTabLeft, kTabFree);
  c.para_formats.push_back(Copy(f2.RecordBytes(), 62));

  // Tables 5 to 8.
  HOST_INLINE_OBJECT object(b.AddToTable(kObjectTable, 20 + 26));
  // The record is a 20-byte prefix and 26 bytes of data. Those 26 bytes are the picture header
  // alone, with no picture bytes after it, and both size fields have to agree with the space
  // reserved.
  object.SetKind(kObjectPicture), object.SetScaleX(100), object.SetScaleY(100), object.SetWidth(1440);
  object.SetHeight(720), object.SetDataSize(26);
  HOST_PICTURE_HEADER picture(object.Data());
  picture.SetMarker(HOST_PICTURE_HEADER<W>::kMarker), picture.SetDataSize(26), picture.SetScaleX(100);
  picture.SetType("png");
  FillTable(b.AddToTable(kTableTable, TableSize(1, 2)), 1, 2);
  HOST_CELL_FORMAT plain = HOST_CELL_FORMAT::NewCell(1800);
  HOST_CELL_FORMAT bordered = plain;
  bordered.SetBorderWidth(kSideBottom, 15), bordered.SetBorderColour(kSideBottom, 0x00FF00);
  bordered.SetDistance(kSideLeft, 93), bordered.SetVerticalAlignment(kCellCentre), bordered.SetRowHeight(400);
  c.cell_formats = {plain, bordered};
  // Only the leading part of each cell format goes into this table. The rest is added to the tail
  // section further down, in the same order, so that the two halves of a format share an index.
  for (const HOST_CELL_FORMAT& f : c.cell_formats) {
    std::memcpy(b.AddToTable(kCellFormatTable, HOST_CELL_FORMAT::kPrefixSize), f.RecordBytes(),
                HOST_CELL_FORMAT::kPrefixSize);
  }
  // One reservation holds both mark entries, hence the count of 2. The size is that of the entry
  // with the string "Mark1" plus 14 bytes for the second entry, which has no strings. Changing
  // either entry means changing this sum in both places. The ids 1 and 2 are those the two runs
  // carry.
  CFByteWriter marks(b.AddToTable(kMarkTable, static_cast<std::size_t>(MarkEntrySize({u"Mark1"})) + 14, 2),
                     static_cast<std::size_t>(MarkEntrySize({u"Mark1"})) + 14);
  WriteMarkEntry(marks, 1, kMarkBookmark, 0, {u"Mark1"});
  WriteMarkEntry(marks, 2, kMarkPageNumber, 0x00030001, {});
  marks.Finish();

  // Sections 0x1 (by AddFont), 0x2, 0x4, 0x8, 0x10.
  HOST_BLOCK_INFO info = b.AddEntry<HOST_BLOCK_INFO>(kSectionBlockInfo);
  info.SetCodePage(1252);
  c.block_info = Copy(info.RecordBytes(), 20);
  // One descriptor is added per paragraph format, in the same order, including a "no list" one for
  // the first format.
  HOST_LIST_DESCRIPTOR l1 = b.AddEntry<HOST_LIST_DESCRIPTOR>(kSectionParaFormatExtensions);
  l1.SetKind(kListNone);
  c.list_descriptors.push_back(Copy(l1.RecordBytes(), 32));
  HOST_LIST_DESCRIPTOR l2 = b.AddEntry<HOST_LIST_DESCRIPTOR>(kSectionParaFormatExtensions);
  l2.SetKind(kListDecimal), l2.SetLevel(1), l2.SetSuffix(9), l2.SetListFlags(kListRestart), l2.SetNumber(1);
  l2.SetBullet(kDefaultBullet), l2.SetBulletHeight(-1), l2.SetPrefixString(1), l2.SetSuffixString(2);
  c.list_descriptors.push_back(Copy(l2.RecordBytes(), 32));
  // One entry per run, in run order: style 0 for the first run and 2 for the second.
  for (std::uint16_t style : {0, 2}) {
    HOST_RUN_EXTENSION e = b.AddEntry<HOST_RUN_EXTENSION>(kSectionRunExtensions);
    e.SetCharStyle(style);
    c.run_extensions.push_back(Copy(e.RecordBytes(), 18));
  }
  for (std::uint16_t style : {1, 2}) {
    HOST_PARAGRAPH_EXTENSION e = b.AddEntry<HOST_PARAGRAPH_EXTENSION>(kSectionParagraphExtensions);
    e.SetParaStyle(style);
    c.paragraph_extensions.push_back(Copy(e.RecordBytes(), 18));
  }

  // Sections 0x20 to 0x800.
  FillTable(b.AddToSection(kSectionLevel2Tables, TableSize(1, 1), 1), 1, 1);
  const std::uint8_t storage[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  // The data size is computed first because it fixes the reservation, the record's size field and
  // the writer's limit alike.
  const auto ole_size = static_cast<std::uint32_t>(OleDataSize(sizeof storage));
  HOST_ANCHORED_OBJECT anchored(b.AddToSection(kSectionAnchoredObjects, 60 + ole_size, 1));
  anchored.SetKind(kObjectOle), anchored.SetWrapMode(kWrapAround), anchored.SetAnchorPosition(1), anchored.SetX(100);
  anchored.SetY(200), anchored.SetWidth(1440), anchored.SetHeight(1440), anchored.SetScaleX(100),
      anchored.SetScaleY(100);
  anchored.SetFlags(kObjectIsOle), anchored.SetWrapLeft(10), anchored.SetWrapBottom(40), anchored.SetNameId(1);
  anchored.SetZOrder(5), anchored.SetDataSize(ole_size);
  CFByteWriter ole(anchored.Data(), ole_size);
  WriteOleData(ole, 1, storage, 96, 96);
  ole.Finish();
  // The two breaks follow the paragraph bounds: positions 1 to 9 use page format 1 and 10 to 13
  // use page format 2. A document around this block therefore needs two page formats, as
  // FullDocument supplies.
  for (const std::uint16_t first : {1, 10}) {
    HOST_SECTION_BREAK br = b.AddEntry<HOST_SECTION_BREAK>(kSectionBreaks, 1);
    br.SetPageFormat(first == 1 ? 1 : 2), br.SetFirst(first), br.SetLast(first == 1 ? 9 : 13);
    c.section_breaks.push_back(Copy(br.RecordBytes(), 22));
  }
  c.strings = {u"first", u"second"};
  for (const std::u16string& s : c.strings) b.AddString(s);
  // A single entry, to go with the single in-text object added above.
  HOST_OBJECT_EXTENSION extension = b.AddEntry<HOST_OBJECT_EXTENSION>(kSectionObjectExtensions);
  extension.SetNameId(2), extension.SetTransparency(128);
  for (const HOST_CELL_FORMAT& f : c.cell_formats) {
    std::memcpy(b.AddToSection(kSectionCellFormatTails, HOST_CELL_FORMAT::kTailSize),
                f.RecordBytes() + HOST_CELL_FORMAT::kPrefixSize, HOST_CELL_FORMAT::kTailSize);
  }
  FillTable(b.AddToSection(kSectionLevel3Tables, TableSize(2, 1), 1), 2, 1);
  return b.Build();
}

Bytes FullDocument() {
  CFHostDocumentBuilder doc(1800);
  doc.AddTextBlock(FullBlock());
  doc.AddTextBlock(MinimalBlock(u"Second block").Build());
  // A 36-byte prefix with four zero data bytes. The same record serves the document's object list
  // and the first page format's default header.
  std::uint8_t object[36 + 4] = {};
  HOST_LIST_OBJECT listed(object);
  listed.SetKind(kObjectPicture), listed.SetWidth(1000), listed.SetHeight(500), listed.SetDataSize(4);
  doc.AddObject(object);

  HOST_DOC_INFO_RECORD& info = doc.DocInfo();
  HOST_DOC_INFO<W> header = info.Header();
  header.SetPageWidth(12240), header.SetPageHeight(15840), header.SetLeftMargin(1800), header.SetTopMargin(1440);
  header.SetRightMargin(1800), header.SetBottomMargin(1440), header.SetBackground(kNoPageBackground);
  SetDocInfoTitle(info, u"A title");
  SetDocInfoPath(info, u"C:\\doc.docx");
  CFByteBuffer styles;
  // Normal is filled in completely before Strong is appended, so its view is not used once the
  // buffer has grown.
  HOST_STYLE_RECORD normal = AppendStyleRecord(styles, u"Normal");
  normal.SetKind(kStyleParagraph), normal.SetBuiltInFlag(1), normal.SetTextColour(kAutoLineColour);
  normal.SetBackground(kAutoBackground);
  std::memcpy(normal.CharFormat().RecordBytes(), Font("Arial", -200).RecordBytes(), 130);
  normal.ParaFormat().SetLineSpacing(100);
  normal.ListDescriptor().SetKind(kListNone);
  HOST_STYLE_RECORD strong = AppendStyleRecord(styles, u"Strong");
  strong.SetKind(kStyleCharacter), strong.SetBasedOn(0), strong.SetStatedProperties(kStatesBold);
  strong.CharFormat().SetWeight(kWeightBold);
  // The count has to equal the number of style records appended to the buffer.
  SetDocInfoStyles(info, 2, styles);
  SetDocInfoStrings(info, {u"first", u"second"});

  CFPageFormatBuilder first;
  PAGE_FORMAT_HEADER<W> h = first.Header();
  h.SetPageWidth(12240), h.SetPageHeight(15840), h.SetLeftMargin(1800), h.SetTopMargin(1440);
  h.SetRightMargin(1800), h.SetBottomMargin(1440), h.SetSectionFlags(kPageNewPage | kPagePortrait);
  h.SetDistance(kDefaultHeader, 720);
  first.SetStory(kDefaultHeader, MinimalBlock(u"Header").Build());
  first.SetStory(kFirstFooter, kEmptyTextBlock);
  first.SetObjects(kDefaultHeader, 1, object);
  PAGE_COLUMN_BLOCK columns = first.Columns();
  columns.SetCount(2), columns.SetSeparator(kColumnSeparatorLine), columns.SetSpacing(720);
  // Two columns take two widths but only one spacing, the gap between them.
  first.SetColumnWidths({4000, 4000});
  first.SetColumnSpacings({720});
  PAGE_BORDER_BLOCK borders = first.Borders();
  for (unsigned side = 0; side < 4; ++side) {
    borders.SetWidth(side, 15), borders.SetSpacing(side, 24), borders.SetColour(side, kAutoLineColour);
  }
  borders.SetFlags(kPageBorderAroundHeader | kPageBorderAroundFooter);
  doc.AddPageFormat(first);
  // This format has no stories of its own and sets just a link value for the default header.
  CFPageFormatBuilder second;
  second.Header().SetLink(kDefaultHeader, 1);
  doc.AddPageFormat(second);
  return doc.Build();
}

int AttachCode(const Bytes& bytes, unsigned options) {
  // Empty input still allocates one byte, while the size handed to Attach stays 0. The copy is
  // declared outside the lambda, so it outlives the cursor that reads it.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size() ? bytes.size() : 1]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return CodeOf([&] {
    CFHostBlock block;
    block.Attach(copy.get(), bytes.size(), options);
  });
}

}  // namespace fixtures
