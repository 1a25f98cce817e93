/*
 * Fills a text store with small stories, writes each as a host block and reads the block back to
 * compare its tables, sections and strings with what went in. The fixture keeps the filed blocks
 * and one reader; Write attaches the reader to the newest block, and WriteCode returns just the
 * result code for stories that must fail. Positions count from 1 and include paragraph ends, with
 * a terminator after the last one. A story is filled, normally closed with CloseText, and then
 * written. A successful write empties the store, so values to compare are copied beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/hostblock/empty_text_block.h"
#include "foundation/hostblock/host_block.h"
#include "import/textstore/text_store.h"
#include "store_fixture.h"

namespace {

using storetest::CharRun;
using storetest::Look;
using storetest::ParaFormat;
using testsupport::CodeOf;

using Bytes = std::vector<std::uint8_t>;

Bytes BlockBytes(const PARAGRAPH_RECORD& record) {
  return Bytes(record.block.Data(), record.block.Data() + record.block.Size());
}

// The paragraph format of the built-in empty block: single spacing and a tab
// stop every 1134 twips.
PARAGRAPH_FORMAT DefaultTabsFormat() {
  PARAGRAPH_FORMAT f;
  f.Format().SetLineSpacing(100);
  // Stop 0 lands at 1134 and stop 1 at 2268. The product is narrowed to 16 bits, which is enough
  // for 57 stops (64638); a 58th would wrap.
  for (unsigned k = 0; k < kTabStopCount; ++k)
    f.Format().SetTabStop(k, kTabLeft, static_cast<std::uint16_t>(1134 * (k + 1)));
  return f;
}

// The helpers do not empty blocks, so it gathers what a test writes, while block is a single
// reader that each Write attaches anew. A reference returned by an earlier Write therefore shows
// the newest block.
class BlockWriterTest : public storetest::StoreTest {
 protected:
  // Writes the store as one block and attaches a cursor to it.
  const CFHostBlock& Write(bool final = true) {
    store.WriteHostBlock(&blocks, final);
    const CFByteBuffer& b = blocks.back().block;
    block.Attach(b.Data(), b.Size(), CFHostBlock::kCollectStrings);
    EXPECT_EQ(block.BlockSize(), b.Size());
    return block;
  }
  // Gives 0 when the write goes through and the filter's code when it fails. No reader is
  // attached, so it also works where no block is filed.
  int WriteCode(bool final = true) {
    return CodeOf([&] { store.WriteHostBlock(&blocks, final); });
  }

  // Two paragraphs, "Hello" and "World", the second in a bookmark with a
  // character style and a numbered list format with a prefix and a suffix
  // string; a one-row table of two cells over the second paragraph; two
  // sections.
  void FillStory() {
    // String ids count from 1 in the order of adding: "x" is 1 and "Item " is 2.
    owner.names.Add(u"x");
    owner.names.Add(u"Item ");
    owner.block_flags |= kSectionParaFormatExtensions;
    // Both ends are inclusive. "Hello" and its paragraph end take 1 to 6, "World" and its end take
    // 7 to 12, and CloseText later puts the terminator at 13.
    owner.ranges = {{1, 1, 6}, {2, 7, 12}};
    const std::uint16_t arial = Font("Arial");
    const std::uint16_t times = Font("Times New Roman", -240);
    Text(u"Hello", Look(arial));
    EndParagraph(ParaFormat(0), 2);
    world = Look(times, 1);
    world.char_style = 3;
    world.baseline = -60;
    world.text_colour = 0x112233;
    world.background = 0x00FF00;
    // Entry and run meet through the id: Look(times, 1) gave the run mark 1, and without that no
    // text would refer to this entry.
    AddMark(1, u"Intro");
    Text(u"World", world);
    PARAGRAPH_FORMAT listed = ParaFormat(360);
    listed.List().SetKind(kListDecimal);
    listed.List().SetLevel(1);
    // The prefix names the second string and the suffix the first, so a writer that numbers
    // strings in order of use has to turn 2 and 1 into 1 and 2.
    listed.List().SetPrefixStringId(2);
    listed.List().SetSuffixStringId(1);
    EndParagraph(listed, 5);
    // A fatal assertion leaves only this helper, not the test that called it, so after a failure
    // here the test goes on with a half-filled store.
    ASSERT_TRUE(store.CloseText());

    HOST_CELL_FORMAT shaded = HOST_CELL_FORMAT::NewCell(1800);
    shaded.SetShading(0x000080);
    shaded.SetBorderColour(kSideTop, 0x0000FF);
    // Pool numbers start at 1, so plain becomes 1 and dark 2. They differ because FindOrAdd
    // returns the same number only for equal records.
    const std::uint16_t plain =
        static_cast<std::uint16_t>(store.CellFormats().FindOrAdd(HOST_CELL_FORMAT::NewCell(1800)));
    const std::uint16_t dark = static_cast<std::uint16_t>(store.CellFormats().FindOrAdd(shaded));
    TABLE_DESCRIPTOR table;
    table.rows = 1;
    table.columns = 2;
    // The table has to be added before its cells: AddTable takes the number of cells already in
    // the store as the table's first cell.
    ASSERT_EQ(store.AddTable(table), 1u);
    store.Cells().push_back({7, 9, 0, 1500, plain, 0, 0});
    store.Cells().push_back({10, 12, 1500, 2500, dark, kMergedLeft, 0});
    store.Anchors().push_back({0, 1, 8, 3, 0});
  }

  std::vector<PARAGRAPH_RECORD> blocks;
  CFHostBlock block;
  RUN_FORMAT world;
};

TEST_F(BlockWriterTest, AnEmptyStoryIsTheBuiltInEmptyBlock) {
  owner.block_flags = kSectionCharFormatExtensions;
  Font("Arial");
  store.AppendCharRun(CharRun(Look(1)));  // the forced flush at the start of an empty story
  // CloseText copies the last paragraph and returns false when there is none, so the terminator
  // and its paragraph are added by hand here.
  store.AppendChar(kStoryEnd);
  store.EndParagraph(PARAGRAPH_RUN{}, DefaultTabsFormat());
  store.WriteHostBlock(&blocks, true);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(BlockBytes(blocks[0]), Bytes(kEmptyTextBlock.begin(), kEmptyTextBlock.end()));
}

TEST_F(BlockWriterTest, OneEmptyParagraph) {
  Font("Arial");
  EndParagraph(DefaultTabsFormat(), 1);
  ASSERT_TRUE(store.CloseText());
  const CFHostBlock& b = Write();
  EXPECT_EQ(le::U32(blocks[0].block.Data(), 0), 0x20001u);
  EXPECT_EQ(b.Text(), u"\n");
  EXPECT_EQ(b.SectionFlags(), kBlockFlagsAtStart);  // a story without sections: no section breaks
  EXPECT_EQ(b.Count(kRunTable), 1u);
  // The one run covers just the paragraph end at 1. The terminator at 2 has a paragraph of its own
  // but lies in no run.
  EXPECT_EQ(b.Run(0).Start(), 1);
  EXPECT_EQ(b.Run(0).Length(), 1);
  EXPECT_EQ(b.Count(kCharFormatTable), 1u);
  EXPECT_EQ(b.Count(kParagraphTable), 2u);
  EXPECT_EQ(b.Paragraph(0).End(), 1);
  EXPECT_EQ(b.Paragraph(1).Start(), 2);
  EXPECT_EQ(b.Paragraph(1).End(), 2);
  EXPECT_EQ(b.ParagraphExtension(0).ParaStyle(), 1);
  // The terminator's paragraph takes over the style of the last paragraph, hence 1 again.
  EXPECT_EQ(b.ParagraphExtension(1).ParaStyle(), 1);
  EXPECT_EQ(b.Count(kMarkTable), 0u);
  // The store is cleared and the block filed.
  EXPECT_EQ(store.TextLength(), 0u);
  EXPECT_TRUE(store.CharacterFormats().Empty());
  EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(BlockWriterTest, EveryTableAndSectionOfANewHost) {
  FillStory();
  // The pools are copied now because a successful write clears the store; read after Write, they
  // would be empty.
  const std::vector<HOST_CELL_FORMAT> cell_formats = store.CellFormats().Records();
  const std::vector<FONT_ENTRY> fonts = store.CharacterFormats().Records();
  const std::vector<PARAGRAPH_FORMAT> para_formats = store.ParagraphFormats().Records();
  const CFHostBlock& b = Write();

  EXPECT_EQ(b.TextLength(), 12u);
  EXPECT_EQ(b.Text(), u"Hello\nWorld\n");
  EXPECT_EQ(b.SectionFlags(), 0x1 | 0x4 | 0x8 | 0x10 | 0x80 | 0x100 | 0x400 | 0x800);

  // Runs with their extensions.
  ASSERT_EQ(b.Count(kRunTable), 2u);
  // Format numbers are one higher than the reader's index, so format 1 is Font(0). The length of 6
  // counts five letters and the paragraph end.
  EXPECT_EQ(b.Run(0).CharFormat(), 1);
  EXPECT_EQ(b.Run(0).Start(), 1);
  EXPECT_EQ(b.Run(0).Length(), 6);
  EXPECT_EQ(b.Run(0).TextColour(), kRunAutoTextColour);
  EXPECT_EQ(b.Run(0).Background(), kRunNoBackground);
  EXPECT_EQ(b.Run(0).MarkId(), 0);
  EXPECT_EQ(b.RunExtension(0).CharStyle(), 0);
  const HOST_RUN<const std::uint8_t> r = b.Run(1);
  EXPECT_EQ(r.CharFormat(), 2);
  EXPECT_EQ(r.Start(), 7);
  EXPECT_EQ(r.Length(), 6);
  EXPECT_EQ(r.Baseline(), -60);
  EXPECT_EQ(r.TextColour(), 0x112233u);
  EXPECT_EQ(r.MarkId(), 1);
  EXPECT_EQ(r.MarkSubKind(), 0);
  EXPECT_EQ(r.MarkKind(), kMarkBookmark);
  EXPECT_EQ(r.Background(), 0x00FF00u);
  EXPECT_EQ(b.RunExtension(1).CharStyle(), 3);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const std::uint8_t* ext = b.RunExtension(i).RecordBytes();
    EXPECT_EQ(Bytes(ext + 2, ext + 18), Bytes(16, 0));
  }

  // Character formats with their extensions.
  ASSERT_EQ(b.Count(kCharFormatTable), 2u);
  EXPECT_EQ(b.Font(0), fonts[0]);
  EXPECT_EQ(b.Font(1), fonts[1]);

  // Paragraphs: the two and the terminator's.
  ASSERT_EQ(b.Count(kParagraphTable), 3u);
  // Each row is format, start, end and style. The terminator at 13 has a third format because
  // CloseText copies the listed one without its list but keeps the indent of 360, so it equals
  // neither format 1 nor format 2.
  const std::uint16_t expected[3][4] = {{1, 1, 6, 2}, {2, 7, 12, 5}, {3, 13, 13, 5}};
  for (std::uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(b.Paragraph(i).ParaFormat(), expected[i][0]);
    EXPECT_EQ(b.Paragraph(i).Start(), expected[i][1]);
    EXPECT_EQ(b.Paragraph(i).End(), expected[i][2]);
    EXPECT_EQ(b.ParagraphExtension(i).ParaStyle(), expected[i][3]);
  }

  // Paragraph formats; the list strings moved to the block's string list.
  ASSERT_EQ(b.Count(kParaFormatTable), 3u);
  for (std::uint32_t i = 0; i < 3; ++i) {
    // Only the first 62 bytes can match the store's record: the list descriptor starts there, and
    // the writer changes its string ids.
    EXPECT_EQ(std::memcmp(b.ParaFormat(i).RecordBytes(), para_formats[i].RecordBytes(), 62), 0);
  }
  EXPECT_EQ(b.ListDescriptor(1).Kind(), kListDecimal);
  // Prefix id 2 and suffix id 1 of the owner's list have become 1 and 2, the places of "Item " and
  // "x" in the block's own list.
  EXPECT_EQ(b.ListDescriptor(1).PrefixString(), 1);
  EXPECT_EQ(b.ListDescriptor(1).SuffixString(), 2);
  EXPECT_EQ(b.ListDescriptor(2).Kind(), kListNone);
  EXPECT_EQ(b.Strings(), (std::vector<std::u16string>{u"Item ", u"x"}));

  // Tables in the level-3 section, with the cell formats' prefixes in table 7
  // and their remainders in section 0x400.
  EXPECT_EQ(b.Count(kTableTable), 0u);
  EXPECT_TRUE(b.Tables().empty());
  ASSERT_EQ(b.Level3Tables().size(), 1u);
  const HOST_TABLE<const std::uint8_t> t = *b.Level3Tables().begin();
  EXPECT_EQ(t.Rows(), 1);
  EXPECT_EQ(t.Columns(), 2);
  EXPECT_EQ(Bytes(t.RecordBytes() + 4, t.RecordBytes() + 12), Bytes(8, 0));
  EXPECT_EQ(t.Cell(0).TextStart(), 7);
  EXPECT_EQ(t.Cell(0).TextEnd(), 9);
  EXPECT_EQ(t.Cell(0).LeftEdge(), 0);
  EXPECT_EQ(t.Cell(0).Width(), 1500);
  EXPECT_EQ(t.Cell(0).CellFormat(), 1);
  EXPECT_EQ(t.Cell(1).TextStart(), 10);
  EXPECT_EQ(t.Cell(1).TextEnd(), 12);
  EXPECT_EQ(t.Cell(1).LeftEdge(), 1500);
  EXPECT_EQ(t.Cell(1).Width(), 2500);
  EXPECT_EQ(t.Cell(1).CellFormat(), 2);
  EXPECT_EQ(t.Cell(1).MergeFlags(), kMergedLeft);
  ASSERT_EQ(b.Count(kCellFormatTable), 2u);
  EXPECT_EQ(b.CellFormat(0), cell_formats[0]);
  EXPECT_EQ(b.CellFormat(1), cell_formats[1]);

  // The bookmark.
  ASSERT_EQ(b.Count(kMarkTable), 1u);
  const MARK_ENTRY<const std::uint8_t> mark = *b.Marks().begin();
  EXPECT_EQ(mark.Id(), 1);
  EXPECT_EQ(mark.Kind(), kMarkBookmark);
  EXPECT_EQ(ReadMarkStrings(mark), std::vector<std::u16string>{u"Intro"});

  // Two sections, the second reaching the terminator.
  ASSERT_EQ(b.SectionBreakCount(), 2u);
  EXPECT_EQ(b.SectionBreak(0).PageFormat(), 1);
  EXPECT_EQ(b.SectionBreak(0).First(), 1);
  EXPECT_EQ(b.SectionBreak(0).Last(), 6);
  EXPECT_EQ(b.SectionBreak(1).PageFormat(), 2);
  EXPECT_EQ(b.SectionBreak(1).First(), 7);
  // The range ended at 12, but this block is final, so its last section is stretched to the
  // terminator at 13.
  EXPECT_EQ(b.SectionBreak(1).Last(), 13);
  const std::uint8_t* rest = b.SectionBreak(1).RecordBytes() + 6;
  EXPECT_EQ(Bytes(rest, rest + 16), Bytes(16, 0));
  EXPECT_TRUE(owner.ranges.empty());  // both consumed

  // The anchors went with the block.
  ASSERT_EQ(blocks[0].anchors.size(), 1u);
  EXPECT_EQ(blocks[0].anchors[0].shape, 3);
  EXPECT_TRUE(store.Anchors().empty());
}

// The story is the same as for a new host, and only the owner's feature bits differ. The expected
// flags lose 0x100, 0x400 and 0x800, the tables move to kTableTable, and the cell formats keep
// their prefixes alone.
TEST_F(BlockWriterTest, AnOldHostGetsTablesInTableSixAndNoStringsOrTails) {
  owner.features = 0x3F;
  FillStory();
  const CFHostBlock& b = Write();
  EXPECT_EQ(b.SectionFlags(), 0x1 | 0x4 | 0x8 | 0x10 | 0x80);
  ASSERT_EQ(b.Count(kTableTable), 1u);
  EXPECT_EQ((*b.Tables().begin()).Cell(1).TextStart(), 10);
  EXPECT_EQ(b.Count(kCellFormatTable), 2u);
  // Two cell formats of 28 bytes each.
  EXPECT_EQ(b.CellFormatPrefixes().size(), 56u);
  EXPECT_EQ(b.StringCount(), 0u);
  // Without list strings the descriptors are written as they are.
  EXPECT_EQ(b.ListDescriptor(1).PrefixString(), 2);
}

TEST_F(BlockWriterTest, TablesWithoutCellFormatsWriteNeitherPrefixesNorTails) {
  Font("A");
  Text(u"ab", Look(1));
  EndParagraph();
  store.CloseText();
  TABLE_DESCRIPTOR table;
  table.rows = 1;
  table.columns = 1;
  store.AddTable(table);
  // The cell spans 1 to 3, "ab" and its paragraph end, and its format number 0 refers to no pool
  // entry.
  store.Cells().push_back({1, 3, 0, 1000, 0, 0, 0});
  const CFHostBlock& b = Write();
  EXPECT_EQ(b.Count(kCellFormatTable), 0u);
  EXPECT_TRUE(b.CellFormatPrefixes().empty());
  EXPECT_EQ(b.Level3Tables().size(), 1u);
  // A table takes 12 bytes and each cell 18, so one table of one cell makes 30.
  EXPECT_EQ(b.Level3Tables().bytes(), 12u + 18u);
}

// Section ranges as {section, first, last}.
struct RangeCase {
  const char* name;
  bool final;
  std::vector<SECTION_RANGE> ranges;
  std::vector<std::array<std::uint16_t, 3>> breaks;
  std::vector<SECTION_RANGE> after;
};

// What outlives the block is moved back by T = 12, not by L = 13, because the terminator's
// position is the next block's first character. A section at 1 to 20 is written as 1 to 13 and
// goes on as 1 to 8; one starting at 31 waits at 19. A section that starts at 13 is written as 13
// to 13 and begins the next block at 1, and the one before it then stops at 12.
TEST_F(BlockWriterTest, SectionRangesAreConsumedAndRebased) {
  // Text "Hello\nWorld\n" and the terminator: L = 13, T = 12.
  const RangeCase cases[] = {
      {"last section ends on the last paragraph", true, {{1, 1, 6}, {2, 7, 12}}, {{1, 1, 6}, {2, 7, 13}}, {}},
      {"the next block begins a section",
       false,
       {{1, 1, 6}, {2, 7, 12}, {3, 13, 0}},
       {{1, 1, 6}, {2, 7, 12}, {3, 13, 13}},
       {{3, 1, 0}}},
      {"an open section goes on", false, {{1, 1, 6}, {2, 7, 0}}, {{1, 1, 6}, {2, 7, 13}}, {{2, 1, 0}}},
      {"a section that ends in a later block", false, {{4, 1, 20}}, {{4, 1, 13}}, {{4, 1, 8}}},
      {"later sections are rebased",
       false,
       {{1, 1, 6}, {2, 7, 30}, {3, 31, 0}},
       {{1, 1, 6}, {2, 7, 13}},
       {{2, 1, 18}, {3, 19, 0}}},
      {"the next block begins a section and later ones follow",
       false,
       {{1, 1, 12}, {2, 13, 30}, {3, 31, 0}},
       {{1, 1, 12}, {2, 13, 13}},
       {{2, 1, 18}, {3, 19, 0}}},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    Font("A");
    Text(u"Hello", Look(1));
    EndParagraph();
    Text(u"World", Look(1));
    EndParagraph();
    store.CloseText();
    owner.ranges = c.ranges;
    const CFHostBlock& b = Write(c.final);
    // A fatal check, since the loop below would otherwise read breaks that the block does not
    // have.
    ASSERT_EQ(b.SectionBreakCount(), c.breaks.size());
    for (std::uint32_t i = 0; i < c.breaks.size(); ++i) {
      EXPECT_EQ(b.SectionBreak(i).PageFormat(), c.breaks[i][0]);
      EXPECT_EQ(b.SectionBreak(i).First(), c.breaks[i][1]);
      EXPECT_EQ(b.SectionBreak(i).Last(), c.breaks[i][2]);
    }
    EXPECT_EQ(owner.ranges, c.after);
  }
}

// The failures share one code, so a story that broke two rules at once would not show which of
// them the writer caught. Each story is therefore valid but for a single value.
TEST_F(BlockWriterTest, ValuesBeyondSixteenBitsFailInsteadOfWrapping) {
  const auto story = [&](std::size_t characters) {
    store.Clear();
    blocks.clear();
    owner.ranges.clear();
    Font("A");
    Text(std::u16string(characters, u'a'), Look(1));
    EndParagraph();
    store.CloseText();
  };
  // T + 2 positions: the terminator paragraph ends at L.
  story(65533);
  // 65533 letters and the paragraph end make T = 65534, and the terminator at L = 65535 is the
  // last position that fits. One letter more puts it at 65536.
  EXPECT_EQ(WriteCode(), 0);
  story(65534);
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  story(10);
  owner.ranges = {{70000, 1, 0}};
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  story(10);
  TABLE_DESCRIPTOR table;
  table.rows = 1;
  table.columns = 1;
  store.AddTable(table);
  store.Cells().push_back({70000, 70001, 0, 100, 0, 0, 0});
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  story(10);
  // One column is left from above, so 70000 rows need 70000 cells. The resize supplies them, which
  // leaves the row count as the value that does not fit.
  table.rows = 70000;
  store.AddTable(table);
  store.Cells().resize(70000);
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  // More runs than a block can count.
  story(10);
  // Marks 1 and 2 alternate because a run with the same format bytes as the one before would
  // extend it, and the count would stay at one.
  for (std::uint32_t i = 0; i < 70000; ++i)
    store.AppendCharRun(CharRun(Look(1, static_cast<std::uint16_t>(1 + i % 2))));
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);
  // The story helper empties blocks before each write, so this speaks for the last failure only.
  EXPECT_TRUE(blocks.empty());
}

TEST_F(BlockWriterTest, InconsistentStoresFail) {
  const auto story = [&] {
    store.Clear();
    Font("A");
    Text(u"abc", Look(1));
    EndParagraph();
  };
  story();
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);  // the text is not closed
  store.CloseText();
  // The write that failed must have left the text in place: the same store, now closed, can be
  // written.
  EXPECT_EQ(WriteCode(), 0);

  story();
  store.CloseText();
  TABLE_DESCRIPTOR table;
  table.rows = 2;
  table.columns = 2;
  store.AddTable(table);
  // Two rows of two columns need four cells.
  store.Cells().resize(3);  // one cell short
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  story();
  store.AppendText(u"d");
  store.AppendCharRun(CharRun(Look(2)));  // a format the pool does not hold
  store.CloseText();
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  story();
  store.CloseText();
  store.Pictures().emplace_back();  // objects are not written yet
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);

  store.Clear();
  store.AppendChar(kStoryEnd);
  EXPECT_EQ(WriteCode(), FILTER_INTERNAL);  // no runs, formats or paragraphs
  // This story helper does not empty blocks, so the one block is that of the single successful
  // write above.
  EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(BlockWriterTest, HandOverWritesTheStoryAsOneFinalBlock) {
  owner.ranges = {{1, 1, 3}};
  Font("A");
  Text(u"ab", Look(1));
  EndParagraph();
  store.CloseText();
  store.HandOver(&blocks);
  ASSERT_EQ(blocks.size(), 1u);
  block.Attach(blocks[0].block.Data(), blocks[0].block.Size());
  ASSERT_EQ(block.SectionBreakCount(), 1u);
  EXPECT_EQ(block.SectionBreak(0).Last(), 4);  // the final block's section reaches L
}

}  // namespace
