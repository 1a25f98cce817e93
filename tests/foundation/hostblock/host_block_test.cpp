/*
 * Attaches CFHostBlock to text blocks made by the fixtures and compares what its accessors return
 * with what went in. Attach checks the whole block first; the accessors then hand out views into
 * the caller's bytes, so those must outlive the block. Further tests damage one count, size or
 * terminator at a time and expect code 9, or 1 where a required table is empty. The helpers locate
 * such fields by adding up record sizes or by subtracting pointers from an attached block.
 */
#include "foundation/hostblock/host_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/hostblock/empty_text_block.h"
#include "platform/codepage.h"
#include "support/host_block_fixtures.h"

namespace {

using fixtures::AttachCode;
using fixtures::Bytes;
using fixtures::CodeOf;

Bytes Hex(const char* text) {
  Bytes out;
  int nibbles = 0;
  unsigned value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == ' ') continue;
    // Setting bit 0x20 turns an upper-case letter into lower case, so "EC" gives 14 * 16 + 12 =
    // 236. Input must be hex digits and spaces only, in pairs; an odd last digit is dropped.
    value = value * 16 + static_cast<unsigned>(*c <= '9' ? *c - '0' : (*c | 0x20) - 'a' + 10);
    if (++nibbles == 2) out.push_back(static_cast<std::uint8_t>(value)), nibbles = 0, value = 0;
  }
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The parentheses matter: with braces this would be a list of two bytes, n and 0.
Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

Bytes RecordBytes(const std::uint8_t* p, std::size_t n) { return Bytes(p, p + n); }

TEST(EmptyTextBlock, IsReproducedByteForByte) {
  const Bytes expected =
      Hex("00000200 0000 EC000000 0100 0100 0100 0100 0000 0000 0000 0000 0100") +
      Hex("0100 0100 0000 0000 00000040 0000 00 00 00000050") +
      Hex("38FF 0000 0000 0000 9001 00 00 00 00 00 00 02 12 417269616C") + Zeros(27) + Hex("0100 0100 0100") +
      Zeros(12) + Hex("6400") + Zeros(6) +
      Hex("016E04 01DC08 014A0D 01B811 012616 01941A 01021F 017023 01DE27 014C2C 01BA30 012835 019639 01043E") +
      Zeros(16) + Hex("4100 7200 6900 6100 6C00") + Zeros(54);
  ASSERT_EQ(expected.size(), 246u);
  EXPECT_EQ(Bytes(kEmptyTextBlock.begin(), kEmptyTextBlock.end()), expected);

  // The same block from the builder.
  CFTextBlockBuilder b = fixtures::MinimalBlock(u"");
  // The builder must arrive at the same bytes as the constant, so a change to either shows up
  // here.
  EXPECT_EQ(b.Build(), expected);
}

TEST(EmptyTextBlock, AttachesAsOneEmptyParagraph) {
  CFHostBlock block;
  block.Attach(kEmptyTextBlock.data(), kEmptyTextBlock.size());
  EXPECT_EQ(block.BlockSize(), 246u);
  // The area size leaves out the 10 bytes up to and including its own word: 4 at the start, 2 for
  // the text terminator and 4 for the size, and 246 - 10 = 236.
  EXPECT_EQ(block.TableAreaSize(), 236u);
  EXPECT_EQ(block.CharSize(), 2u);
  EXPECT_TRUE(block.Text().empty());
  EXPECT_EQ(block.Font(0).Format().Face(), "Arial");
  EXPECT_EQ(block.Font(0).Extension().WideFace(), u"Arial");
  // Tab stops count from 0 and lie 1134 apart, so number 13 is the fourteenth.
  EXPECT_EQ(block.ParaFormat(0).TabPosition(13), 1134 * 14);
  // A paragraph's end counts the terminator, so empty text ends at 1.
  EXPECT_EQ(block.Paragraph(0).End(), 1);
  EXPECT_EQ(block.NextBlock(), kEmptyTextBlock.data() + 246);
}

TEST(HostBlock, FullBlockAttachesBackWithEveryFieldEqual) {
  fixtures::FullBlockContent c;
  const Bytes bytes = fixtures::FullBlock(&c);
  CFHostBlock block;
  block.Attach(bytes.data(), bytes.size(), CFHostBlock::kCollectStrings);
  EXPECT_EQ(block.BlockSize(), bytes.size());
  // Twelve bits are set, so this block exercises twelve section flags together.
  EXPECT_EQ(block.SectionFlags(), 0xFFF);
  EXPECT_EQ(block.Text(), c.text);
  for (std::uint32_t i = 0; i < 2; ++i) {
    // Records are compared as raw bytes, so a difference in a field without an accessor check
    // would show as well.
    EXPECT_EQ(RecordBytes(block.Run(i).RecordBytes(), 20), c.runs[i]);
    EXPECT_EQ(RecordBytes(block.RunExtension(i).RecordBytes(), 18), c.run_extensions[i]);
    EXPECT_EQ(block.Font(i), c.fonts[i]);
    EXPECT_EQ(RecordBytes(block.Paragraph(i).RecordBytes(), 6), c.paragraphs[i]);
    EXPECT_EQ(RecordBytes(block.ParagraphExtension(i).RecordBytes(), 18), c.paragraph_extensions[i]);
    EXPECT_EQ(RecordBytes(block.ParaFormat(i).RecordBytes(), 62), c.para_formats[i]);
    EXPECT_EQ(RecordBytes(block.ListDescriptor(i).RecordBytes(), 32), c.list_descriptors[i]);
    EXPECT_EQ(block.CellFormat(i), c.cell_formats[i]);
    EXPECT_EQ(RecordBytes(block.SectionBreak(i).RecordBytes(), 22), c.section_breaks[i]);
  }
  EXPECT_EQ(RecordBytes(block.BlockInfo().RecordBytes(), 20), c.block_info);
  EXPECT_EQ(block.Strings(), c.strings);
  EXPECT_EQ(block.StringCount(), 2u);

  // A few typed fields, read back through the views.
  EXPECT_EQ(block.Run(1).Baseline(), 20);
  EXPECT_EQ(block.Run(1).MarkKind(), kMarkPageNumber);
  EXPECT_EQ(block.Font(1).Format().Weight(), kWeightBold);
  // The two formats differ in their tab count, 2 against 14, so the count must come from each
  // record.
  EXPECT_EQ(block.ParaFormat(1).TabStopsInUse(), 2u);
  EXPECT_EQ(block.ParaFormat(0).TabStopsInUse(), 14u);
  EXPECT_EQ(block.ListDescriptor(1).SuffixString(), 2);

  ASSERT_EQ(block.Objects().size(), 1u);
  const HOST_INLINE_OBJECT object = *block.Objects().begin();
  EXPECT_EQ(object.Kind(), kObjectPicture);
  EXPECT_EQ(HOST_PICTURE_HEADER(object.Data()).Marker(), 220);
  EXPECT_EQ(block.ObjectExtension(0).NameId(), 2);
  EXPECT_EQ(block.ObjectExtension(0).Transparency(), 128);

  ASSERT_EQ(block.Tables().size(), 1u);
  const HOST_TABLE table = *block.Tables().begin();
  EXPECT_EQ(table.CellCount(), 2u);
  EXPECT_EQ(table.Cell(1).LeftEdge(), 2000);
  EXPECT_EQ(table.Cell(1).MergeFlags(), kMergedLeft);
  EXPECT_EQ(block.Level2Tables().size(), 1u);
  ASSERT_EQ(block.Level3Tables().size(), 1u);
  EXPECT_EQ((*block.Level3Tables().begin()).Rows(), 2);

  std::vector<std::vector<std::u16string>> marks;
  for (const MARK_ENTRY mark : block.Marks()) marks.push_back(ReadMarkStrings(mark));
  // The second mark carries no strings and must give an empty list rather than be skipped.
  EXPECT_EQ(marks, (std::vector<std::vector<std::u16string>>{{u"Mark1"}, {}}));

  ASSERT_EQ(block.AnchoredObjects().size(), 1u);
  const HOST_ANCHORED_OBJECT anchored = *block.AnchoredObjects().begin();
  EXPECT_EQ(anchored.Kind(), kObjectOle);
  EXPECT_EQ(anchored.ZOrder(), 5);
  // OleStorageOf takes the object's data and returns the part that holds the storage bytes.
  const std::span<const std::uint8_t> storage = OleStorageOf({anchored.Data(), anchored.DataSize()});
  EXPECT_EQ(std::string(storage.begin(), storage.end()), "ABCDEFGH");
}

TEST(HostBlock, CopySharesTheTextAndCopiesTheStrings) {
  const Bytes bytes = fixtures::FullBlock();
  // Declared after `bytes`, into which it points once assigned, and outside the scope of `block`,
  // so it is read only after the original is gone.
  CFHostBlock copy;
  {
    CFHostBlock block;
    block.Attach(bytes.data(), bytes.size(), CFHostBlock::kCollectStrings);
    copy = block;
  }
  EXPECT_EQ(copy.Text(), u"One\x01 two\nEnd");
  EXPECT_EQ(copy.Strings().size(), 2u);
  EXPECT_EQ(copy.Run(1).Start(), 5);
}

TEST(HostBlock, AbsentSectionsPointWhereTheyWouldStandWithOption2) {
  const Bytes bytes = fixtures::MinimalBlock(u"abc").Build();
  CFHostBlock block;
  block.Attach(bytes.data(), bytes.size());
  // Without the option an absent section has a null pointer.
  EXPECT_EQ(block.Section(kSectionBreaks), nullptr);
  block.Attach(bytes.data(), bytes.size(), CFHostBlock::kPlaceAbsentSections);
  // Every section after the character-format extensions is absent: they all
  // stand at the end of the block.
  EXPECT_EQ(block.Section(kSectionBreaks), bytes.data() + bytes.size());
  EXPECT_EQ(block.Section(kSectionBlockInfo), bytes.data() + bytes.size());
  EXPECT_EQ(block.SectionBreakCount(), 0u);
  EXPECT_TRUE(block.Level2Tables().empty());
  // A placed section has a non-null pointer but still no records, so callers must test the count
  // or the record and not the pointer.
  EXPECT_FALSE(block.SectionBreak(0));
}

TEST(HostBlock, FlagsOfObjectExtensionsAndCellTailsTakeNoBytesWithoutRecords) {
  CFTextBlockBuilder b = fixtures::MinimalBlock(u"x");
  // Sets the section flags without adding an object or a cell format. If the reader took bytes for
  // them, it would miss the string list that follows.
  b.EnableSection(kSectionObjectExtensions);
  b.EnableSection(kSectionCellFormatTails);
  b.AddString(u"after");
  const Bytes bytes = b.Build();
  CFHostBlock block;
  block.Attach(bytes.data(), bytes.size(), CFHostBlock::kCollectStrings);
  EXPECT_EQ(block.Strings(), std::vector<std::u16string>{u"after"});
  EXPECT_EQ(block.BlockSize(), bytes.size());
}

TEST(HostBlock, AttachWithoutABlockTakesTheNextOne) {
  Bytes two = fixtures::MinimalBlock(u"first").Build();
  const Bytes second = fixtures::MinimalBlock(u"second").Build();
  two.insert(two.end(), second.begin(), second.end());
  CFHostBlock block;
  block.Attach(two.data(), two.size());
  // A null block means the one right behind the last attached block, within the size given at
  // first.
  block.Attach(nullptr, 0);
  EXPECT_EQ(block.Text(), u"second");
  // Past the last block there is nothing left.
  EXPECT_EQ(CodeOf([&] { block.Attach(nullptr, 0); }), 9);
}

TEST(HostBlock, UnalignedUtf16TextIsCopied) {
  const Bytes bytes = fixtures::MinimalBlock(u"odd").Build();
  // The array starts at an even address, so adding 1 puts the 16-bit text at an odd one, where it
  // cannot be viewed as char16_t in place.
  std::unique_ptr<std::uint8_t[]> area(new std::uint8_t[bytes.size() + 1]);
  std::memcpy(area.get() + 1, bytes.data(), bytes.size());
  CFHostBlock block;
  block.Attach(area.get() + 1, bytes.size());
  EXPECT_EQ(block.Text(), u"odd");
}

// An 8-bit block over `text` whose last paragraph ends at `last_end`.
Bytes EightBitBlock(const std::string& text, std::uint16_t last_end, int code_page) {
  CFTextBlockBuilder b = fixtures::MinimalBlock(u"");
  b.SetText8(text);
  // -1 leaves the block information out altogether, which differs from storing code page 0.
  if (code_page >= 0) b.AddEntry<HOST_BLOCK_INFO>(kSectionBlockInfo).SetCodePage(static_cast<std::uint32_t>(code_page));
  Bytes bytes = b.Build();
  // The paragraph record follows the header, the run and the format.
  le::PutU16(bytes.data(), 4 + text.size() + 1 + 22 + 20 + 50 + 4, last_end);
  return bytes;
}

TEST(HostBlock, EightBitTextIsWidenedWithItsCodePage) {
  // `last_end` is the number of widened characters plus 1 for the terminator, as in 2 + 1 = 3 for
  // the code page 932 text. The first case breaks this with an end of 1 for three characters and
  // still attaches, because it has no block information.
  struct Case {
    std::string text;
    std::uint16_t last_end;
    int code_page;  // -1: no block information
    std::u16string expected;
    std::uint32_t used;
  } cases[] = {
      {"\x80\x81"
       "a",
       1, -1, u"\u20AC\u0081a", 1252},  // the fixed table, no length check
      {"\x80", 2, 0, u"\u20AC", 1252},  // 0 means the system's code page
      {"\xC0\xC1", 3, 1251, u"\u0410\u0411", 1251},
      {"\x82\xA0"
       "b",
       3, 932, u"\u3042b", 932},   // two characters from three bytes
      {"x", 2, 4242, u"x", 1252},  // unknown code page: the system's
  };
  for (const Case& c : cases) {
    const Bytes bytes = EightBitBlock(c.text, c.last_end, c.code_page);
    CFHostBlock block;
    block.Attach(bytes.data(), bytes.size());
    // The size describes the stored text, so it stays 1 although Text() returns 16-bit units.
    EXPECT_EQ(block.CharSize(), 1u);
    EXPECT_EQ(block.Text(), c.expected) << c.code_page;
    EXPECT_EQ(block.Text8(), c.text);
    // Reports the code page that was used and not the one stored: both 0 and 4242 come back as
    // 1252.
    EXPECT_EQ(block.CodePage(), c.used);
  }
}

TEST(HostBlock, EightBitTextThatDoesNotMatchItsParagraphsGivesNine) {
  // Three bytes of code page 932 make two characters, so the last paragraph
  // must end at 3.
  EXPECT_EQ(AttachCode(EightBitBlock("\x82\xA0"
                                     "b",
                                     4, 932)),
            9);
  // The same bytes with the right paragraph end attach, so only that end causes the 9 above.
  EXPECT_EQ(AttachCode(EightBitBlock("\x82\xA0"
                                     "b",
                                     3, 932)),
            0);
}

TEST(HostBlock, EmptyRequiredTablesGiveOne) {
  for (unsigned table = 0; table < 4; ++table) {
    Bytes bytes = fixtures::MinimalBlock(u"").Build();
    // With empty text the four required counts start at 10, after 4 leading bytes, a 2-byte
    // terminator and the 4-byte size word.
    le::PutU16(bytes.data(), 10 + 2 * table, 0);
    EXPECT_EQ(AttachCode(bytes), 1) << table;
  }
}

TEST(HostBlock, EveryTruncationGivesNine) {
  const Bytes full = fixtures::FullBlock();
  // Stops one byte short of the full block, which would attach.
  for (std::size_t n = 0; n < full.size(); ++n) {
    EXPECT_EQ(AttachCode(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n))), 9) << n;
  }
}

// The offset of the u16 count of a counted section in FullBlock, found by
// attaching it.
std::size_t SectionOffset(const Bytes& bytes, HostSection section) {
  CFHostBlock block;
  block.Attach(bytes.data(), bytes.size());
  // The section must be present in the block, since an absent one has a null pointer and gives no
  // offset.
  return static_cast<std::size_t>(block.Section(section) - bytes.data());
}

// A block of the four required records without any section, to which a
// test adds what must come last.
CFTextBlockBuilder BareBlock() {
  CFTextBlockBuilder b;
  b.SetText(u"x");
  // Runs number their formats from 1, so 1 names the first record, which CharFormat reads at index
  // 0.
  b.Add<HOST_RUN>(kRunTable).SetCharFormat(1);
  b.Add<HOST_CHAR_FORMAT>(kCharFormatTable).SetHeight(-200);
  // One character and its terminator.
  b.Add<HOST_PARAGRAPH>(kParagraphTable).SetEnd(2);
  b.Add<HOST_PARA_FORMAT>(kParaFormatTable).SetLineSpacing(100);
  return b;
}

Bytes Inflated(Bytes bytes, std::size_t at) {
  // The count is 16 bits wide, so a stored 65535 would wrap to 0 instead of growing.
  le::PutU16(bytes.data(), at, static_cast<std::uint16_t>(le::U16(bytes.data(), at) + 1));
  return bytes;
}

TEST(HostBlock, InflatedCountsAndSizesGiveNine) {
  const Bytes full = fixtures::FullBlock();
  CFHostBlock block;
  block.Attach(full.data(), full.size());
  // `block` stays attached to the undamaged bytes, so offsets taken from it hold for each altered
  // copy.
  const std::size_t header = static_cast<std::size_t>(block.TableHeader().RecordBytes() - full.data());
  // Each count one too large. A list whose records carry their own sizes
  // (marks, strings) may happen to fit what follows it when read one record
  // further; where it is the last thing in the block, it cannot.
  for (unsigned table = 0; table < kHostTableCount; ++table) {
    if (table == kMarkTable) continue;
    // The table counts follow the 4-byte size word, 2 bytes each, in table order.
    EXPECT_EQ(AttachCode(Inflated(full, header + 4 + 2 * table)), 9) << "table " << table;
  }
  for (HostSection section : {kSectionLevel2Tables, kSectionAnchoredObjects, kSectionBreaks, kSectionLevel3Tables}) {
    // A counted section starts with its count, so the section's own offset is the place to change.
    EXPECT_EQ(AttachCode(Inflated(full, SectionOffset(full, section))), 9) << "section " << section;
  }
  CFTextBlockBuilder marks = BareBlock();
  CFByteWriter out(marks.AddToTable(kMarkTable, 26), 26);
  WriteMarkEntry(out, 1, kMarkBookmark, 0, {u"Mark1"});
  const Bytes with_marks = marks.Build();
  EXPECT_EQ(AttachCode(with_marks), 0);
  EXPECT_EQ(AttachCode(Inflated(with_marks, 6 + 4 + 2 * kMarkTable)), 9);
  CFTextBlockBuilder strings = BareBlock();
  strings.AddString(u"only");
  const Bytes with_strings = strings.Build();
  // "only" and its terminator take 10 bytes at the end, and the 2-byte string count stands before
  // them, 12 from the end.
  EXPECT_EQ(AttachCode(Inflated(with_strings, with_strings.size() - 12)), 9);

  // The size word past the end, and too small for what the block holds.
  for (const int delta : {1, -1, 1000000}) {
    // One byte more or less is enough to fail: the size has to match the contents exactly or stay
    // within the buffer.
    Bytes bytes = full;
    le::PutU32(bytes.data(), header,
               static_cast<std::uint32_t>(static_cast<int>(le::U32(bytes.data(), header)) + delta));
    EXPECT_EQ(AttachCode(bytes), 9) << delta;
  }
  // A text length one too large, and a record whose size runs past the end.
  EXPECT_EQ(AttachCode(Inflated(full, 0)), 9);
  Bytes mark = full;
  const std::size_t mark_at = static_cast<std::size_t>(block.Marks().data() - full.data());
  // Added to an offset in 32 bits, a size this large would wrap round to a small number and seem
  // to fit.
  le::PutU32(mark.data(), mark_at + 10, 0xFFFFFFF0u);
  EXPECT_EQ(AttachCode(mark), 9);
}

TEST(HostBlock, AStringWithoutTerminatorGivesNine) {
  // The string list is the last thing but the object extensions, cell
  // tails and level-3 tables; a block that ends in an unterminated string:
  CFTextBlockBuilder b = fixtures::MinimalBlock(u"x");
  b.AddString(u"abc");
  Bytes bytes = b.Build();
  // The string list ends this block, so its last two bytes are the terminator; overwriting them
  // leaves "abcd" running to the end.
  le::PutU16(bytes.data(), bytes.size() - 2, u'd');
  // Without collecting, the strings are still walked and checked, so the code is the same.
  EXPECT_EQ(AttachCode(bytes, 0), 9);
  EXPECT_EQ(AttachCode(bytes, CFHostBlock::kCollectStrings), 9);
}

TEST(HostBlock, FailureReportsWhereReadingStopped) {
  const Bytes full = fixtures::FullBlock();
  Bytes bytes = full;
  const std::size_t at = SectionOffset(full, kSectionBreaks);
  le::PutU16(bytes.data(), at, 500);
  CFHostBlock block;
  EXPECT_EQ(CodeOf([&] { block.Attach(bytes.data(), bytes.size()); }), 9);
  // The 2-byte count of 500 was read, and the records it promises do not fit, so reading stops
  // right behind it.
  EXPECT_EQ(block.FailedAt(), at + 2);
  EXPECT_FALSE(block.Attached());

  CFByteReader in(bytes.data(), bytes.size());
  EXPECT_EQ(CodeOf([&] { block.Attach(in); }), 9);
  // With a reader passed in, its own position marks the same place.
  EXPECT_EQ(in.Offset(), at + 2);
}

TEST(HostBlock, IndexesOutsideTheirTablesGiveNine) {
  CFHostBlock block;
  block.Attach(kEmptyTextBlock.data(), kEmptyTextBlock.size());
  EXPECT_EQ(CodeOf([&] { block.Run(1); }), 9);
  // A run's format number 0 does not name a record either.
  EXPECT_EQ(CodeOf([&] { block.CharFormat(std::uint32_t{0} - 1); }), 9);
  // The empty block has no cell formats, so even index 0 is outside.
  EXPECT_EQ(CodeOf([&] { block.CellFormat(0); }), 9);
}

}  // namespace
