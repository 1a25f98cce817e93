// Handing long stories over in pieces, and cutting headers and footers to
// one block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hostblock/host_block.h"
#include "import/textstore/text_store.h"
#include "store_fixture.h"
#include "support/text_block_check.h"

namespace {

using storetest::CharRun;
using storetest::Look;
using storetest::ParaFormat;
using testsupport::CodeOf;

class SplitTest : public storetest::StoreTest {
 protected:
  SplitTest() { Reset(); }

  // An empty story with the fonts A (1) and B (2).
  void Reset() {
    store.Clear();
    blocks.clear();
    read.clear();
    Font("A");
    Font("B");
  }

  // A paragraph of `length` units, its paragraph end included, in one run
  // of `format`; `line_break` (1-based within the paragraph) becomes 11.
  void Paragraph(std::uint32_t length, const RUN_FORMAT& format = Look(1), std::uint32_t line_break = 0) {
    std::u16string text(length - 1, u'a');
    if (line_break != 0) text[line_break - 1] = kLineBreak;
    store.AppendText(text);
    store.AppendChar(kParagraphEnd);
    store.AppendCharRun(CharRun(format));
    store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat());
  }
  // Paragraphs of `each` units until the text holds `until` units.
  void Paragraphs(std::uint32_t until, std::uint32_t each = 100) {
    while (store.TextLength() + each <= until) Paragraph(each);
    if (store.TextLength() < until) Paragraph(until - store.TextLength());
  }
  // A table record of `rows` rows of cells of the given lengths (each one
  // paragraph), rows joined into one record when `joined`.
  void Table(std::uint32_t rows, const std::vector<std::uint32_t>& cells, bool joined = false) {
    TABLE_DESCRIPTOR table;
    table.rows = rows;
    table.columns = static_cast<std::uint32_t>(cells.size());
    table.joined = joined ? 1 : 0;
    ASSERT_NE(store.AddTable(table), 0u);
    const auto format = static_cast<std::uint16_t>(store.CellFormats().FindOrAdd(HOST_CELL_FORMAT::NewCell(1800)));
    for (std::uint32_t r = 0; r < rows; ++r) {
      for (const std::uint32_t length : cells) {
        const std::uint32_t start = store.TextLength() + 1;
        Paragraph(length);
        store.Cells().push_back({start, store.TextLength(), 0, 1000, format, 0, 0});
      }
    }
    store.Tables().back().cell_end = static_cast<std::uint32_t>(store.Cells().size());
  }
  void Close() {
    ASSERT_TRUE(store.CloseText());
    store.RemoveEmptyRuns();
    original = store.Text();
  }

  // Hands the story over and reads every block back; each must be
  // consistent on its own.
  int HandOver() {
    const int code = CodeOf([&] { store.HandOver(&blocks); });
    Read();
    return code;
  }
  void Read() {
    read.clear();
    for (const PARAGRAPH_RECORD& record : blocks) {
      CFHostBlock& b = read.emplace_back();
      b.Attach(record.block.Data(), record.block.Size());
      EXPECT_EQ(b.BlockSize(), record.block.Size());
      EXPECT_EQ(blockcheck::BlockFault(b), "");
    }
  }
  // T (the characters before the terminator) of each block.
  std::vector<std::uint32_t> Lengths() const {
    std::vector<std::uint32_t> out;
    for (const CFHostBlock& b : read) out.push_back(b.TextLength());
    return out;
  }
  std::u16string Joined() const {
    std::u16string out;
    for (const CFHostBlock& b : read) out += b.Text();
    return out;
  }
  // The original text without its terminator.
  std::u16string Content() const { return original.substr(0, original.size() - 1); }

  std::u16string original;
  std::vector<PARAGRAPH_RECORD> blocks;
  std::vector<CFHostBlock> read;
};

TEST_F(SplitTest, AStoryOf30000IsOneBlockAndOneMoreIsCut) {
  Paragraphs(29999);
  Close();
  ASSERT_EQ(HandOver(), 0);
  EXPECT_EQ(Lengths(), std::vector<std::uint32_t>{29999});

  Reset();
  Paragraphs(30000);
  Close();
  ASSERT_EQ(HandOver(), 0);
  // The first paragraph end at or after 20000.
  EXPECT_EQ(Lengths(), (std::vector<std::uint32_t>{20000, 10000}));
  EXPECT_EQ(Joined(), Content());
  EXPECT_EQ(store.TextLength(), 0u);  // the store is cleared
}

// A story of more than a million units (whose blocks share large blocks of
// memory) is cut as a shorter one is: every block whole and consistent, the
// text complete, the formats each block's own.
TEST_F(SplitTest, AVeryLongStoryIsCutIntoWholeBlocks) {
  while (store.TextLength() < 1100000) Paragraph(1000, Look(store.TextLength() % 3000 == 0 ? 2 : 1));
  Close();
  ASSERT_EQ(HandOver(), 0);
  ASSERT_EQ(read.size(), 55u);
  for (std::size_t i = 0; i + 1 < read.size(); ++i) EXPECT_EQ(read[i].TextLength(), 20000u) << i;
  EXPECT_EQ(Joined(), Content());
  for (const CFHostBlock& b : read) {
    EXPECT_GE(b.Count(kCharFormatTable), 1u);
    EXPECT_LE(b.Count(kCharFormatTable), 2u);
  }
  const std::vector<PARAGRAPH_RECORD> kept = blocks;  // shares the blocks
  blocks.clear();
  blocks = kept;
  Read();
  EXPECT_EQ(Joined(), Content());
}

TEST_F(SplitTest, ShortParagraphsAreCutAtTheFirstEndAfter20000OutsideAMark) {
  Paragraphs(19900);
  Paragraph(100, Look(2, 77));  // ends at 20000 inside the mark
  Paragraph(100, Look(2, 77));  // ends at 20100 inside it
  AddMark(77, u"link");
  Paragraphs(50000);
  Close();
  ASSERT_EQ(HandOver(), 0);
  EXPECT_EQ(Lengths(), (std::vector<std::uint32_t>{20200, 29800}));
  EXPECT_EQ(Joined(), Content());
  // The mark and its entry went with the first block, renumbered from 1.
  ASSERT_EQ(read[0].Count(kMarkTable), 1u);
  EXPECT_EQ((*read[0].Marks().begin()).Id(), 1);
  EXPECT_EQ(read[0].Run(1).MarkId(), 1);
  EXPECT_EQ(read[1].Count(kMarkTable), 0u);
  // Each block has its own formats, numbered in the order of use.
  EXPECT_EQ(read[0].Count(kCharFormatTable), 2u);
  EXPECT_EQ(read[1].Count(kCharFormatTable), 1u);
  EXPECT_EQ(read[1].Font(0), fixtures::Font("A", -200));
}

TEST_F(SplitTest, ATableAt15001CutsBeforeIt) {
  Paragraphs(15000);
  Table(1, {10, 10});
  Paragraphs(50000);
  Close();
  ASSERT_EQ(HandOver(), 0);
  // The paragraphs before the table; then the table itself (its end is the
  // last boundary below 10000, the next one lies beyond 20000); then the
  // paragraphs after it.
  ASSERT_EQ(Lengths(), (std::vector<std::uint32_t>{15000, 20, 20000, 14980}));
  EXPECT_EQ(Joined(), Content());
  EXPECT_TRUE(read[0].Level3Tables().empty());
  ASSERT_EQ(read[1].Level3Tables().size(), 1u);
  const HOST_TABLE<const std::uint8_t> t = *read[1].Level3Tables().begin();
  EXPECT_EQ(t.Cell(0).TextStart(), 1);
  EXPECT_EQ(t.Cell(0).TextEnd(), 10);
  EXPECT_EQ(t.Cell(1).TextStart(), 11);
  EXPECT_EQ(t.Cell(1).TextEnd(), 20);
  EXPECT_EQ(t.Cell(1).CellFormat(), 1);
  EXPECT_EQ(read[1].Count(kCellFormatTable), 1u);
  EXPECT_TRUE(read[2].Level3Tables().empty());
  EXPECT_TRUE(read[3].Level3Tables().empty());
}

TEST_F(SplitTest, ALongParagraphIsCutAtALineBreakBetween40001And60000) {
  Paragraph(70000, Look(1), 45001);
  Close();
  ASSERT_EQ(HandOver(), 0);
  EXPECT_EQ(Lengths(), (std::vector<std::uint32_t>{45001, 24999}));
  // The break became the first block's paragraph end.
  std::u16string expected = Content();
  expected[45000] = kParagraphEnd;
  EXPECT_EQ(Joined(), expected);
  ASSERT_EQ(read[0].Count(kParagraphTable), 2u);
  EXPECT_EQ(read[0].Paragraph(0).End(), 45001);
  EXPECT_EQ(read[1].Paragraph(0).Start(), 1);
  EXPECT_EQ(read[1].Paragraph(0).End(), 24999);
}

TEST_F(SplitTest, WithoutALineBreakThereTheCutIsAt60000WithAParagraphEndAdded) {
  owner.ranges = {{1, 1, 30000}, {2, 30001, 70000}};
  Paragraph(70000, Look(1), 30001);  // a line break outside the window is not taken
  Close();
  ASSERT_EQ(HandOver(), 0);
  EXPECT_EQ(Lengths(), (std::vector<std::uint32_t>{60001, 10000}));
  EXPECT_EQ(read[0].Text(), Content().substr(0, 60000) + u'\n');
  EXPECT_EQ(read[1].Text(), Content().substr(60000));
  // The piece's last run took the added paragraph end.
  ASSERT_EQ(read[0].Count(kRunTable), 1u);
  EXPECT_EQ(read[0].Run(0).Length(), 60001);
  // The second section grew by the added character, so that it still ends
  // on the story's last character.
  ASSERT_EQ(read[0].SectionBreakCount(), 2u);
  EXPECT_EQ(read[0].SectionBreak(1).First(), 30001);
  EXPECT_EQ(read[0].SectionBreak(1).Last(), 60002);
  ASSERT_EQ(read[1].SectionBreakCount(), 1u);
  EXPECT_EQ(read[1].SectionBreak(0).First(), 1);
  EXPECT_EQ(read[1].SectionBreak(0).Last(), 10001);
}

TEST_F(SplitTest, AMarkAcrossACutHasAnEntryInBothBlocks) {
  store.AppendText(std::u16string(59000, u'a'));
  store.AppendCharRun(CharRun(Look(1)));
  AddMark(90000, u"across");  // an id of a late story, beyond 16 bits
  store.AppendText(std::u16string(2000, u'b'));
  store.AppendCharRun(CharRun(Look(1, 90000)));
  Paragraph(9000);
  Close();
  ASSERT_EQ(HandOver(), 0);
  ASSERT_EQ(Lengths(), (std::vector<std::uint32_t>{60001, 10000}));
  for (const CFHostBlock& b : read) {
    ASSERT_EQ(b.Count(kMarkTable), 1u);
    EXPECT_EQ((*b.Marks().begin()).Id(), 1);
    EXPECT_EQ(ReadMarkStrings(*b.Marks().begin()), std::vector<std::u16string>{u"across"});
  }
  EXPECT_EQ(read[0].Run(1).MarkId(), 1);
  EXPECT_EQ(read[1].Run(0).MarkId(), 1);
  EXPECT_EQ(read[1].Run(0).Length(), 1000);
}

TEST_F(SplitTest, TableEndsMustFitABlockWithItsTerminator) {
  // A table's end is one boundary: at 65534 it is cut, at 65535 (the
  // terminator would need 65536) or 70000 it fails.
  const struct {
    std::uint32_t end;
    int code;
  } cases[] = {{65534, 0}, {65535, FILTER_INTERNAL}, {70000, FILTER_INTERNAL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Reset();
    Table(1, {32767, c.end - 32767}, true);
    Paragraphs(store.TextLength() + 10000);
    Close();
    EXPECT_EQ(HandOver(), c.code);
    if (c.code == 0) {
      EXPECT_EQ(Lengths(), (std::vector<std::uint32_t>{65534, 10000}));
    }
  }
}

TEST_F(SplitTest, AnchorsGoWithTheirBlock) {
  Paragraphs(40000);
  store.Anchors().push_back({0, 1, 150, 1, 0});
  store.Anchors().push_back({0, 1, 25000, 2, 0});
  Close();
  ASSERT_EQ(HandOver(), 0);
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[0].anchors.size(), 1u);
  EXPECT_EQ(blocks[0].anchors[0].text_position, 150);
  ASSERT_EQ(blocks[1].anchors.size(), 1u);
  EXPECT_EQ(blocks[1].anchors[0].shape, 2);
  EXPECT_EQ(blocks[1].anchors[0].text_position, 5000);
}

TEST_F(SplitTest, MarkIdsAreRenumberedAndAStoryOfTooManyKeepsTheMarksThatFit) {
  // A few marks with ids of a late story: renumbered from 1.
  for (std::uint32_t id : {70001u, 70005u}) {
    store.AppendText(u"x");
    store.AppendCharRun(CharRun(Look(1)));
    AddMark(id);
    store.AppendText(u"y");
    store.AppendCharRun(CharRun(Look(1, id)));
  }
  Paragraph(10);
  Close();
  ASSERT_EQ(HandOver(), 0);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].Run(1).MarkId(), 1);
  EXPECT_EQ(read[0].Run(3).MarkId(), 2);

  // More marks than 16 bits number: the text stays whole, and marks go
  // until the rest fit, bookmarks first, then links to places, then links
  // to targets, each kind from the end of the story.
  struct Case {
    std::uint32_t made[3];  // bookmarks, links to places, links to targets, taking turns
    std::uint32_t kept[3];
  };
  const std::uint8_t kinds[3] = {kMarkBookmark, kMarkLocalLink, kMarkHyperlink};
  for (const Case& c : {Case{{33000, 33000, 0}, {32535, 33000, 0}}, Case{{200, 200, 65600}, {0, 0, 65535}}}) {
    Reset();
    std::uint32_t left[3] = {c.made[0], c.made[1], c.made[2]};
    std::uint32_t id = 0;
    // The first ids that each kind keeps.
    std::vector<std::uint32_t> last_kept(3, 0);
    for (bool more = true; more;) {
      more = false;
      for (int k = 0; k < 3; ++k) {
        if (left[k] == 0) continue;
        more = true;
        --left[k];
        store.AppendText(u"x");
        store.AppendCharRun(CharRun(Look(1)));
        AddMark(++id, u"m", kinds[k]);
        store.AppendText(u"y");
        store.AppendCharRun(CharRun(Look(1, id, kinds[k])));
        if (id % 50 == 0) Paragraph(1);
      }
    }
    Paragraph(1);
    Close();
    ASSERT_EQ(HandOver(), 0) << c.made[0] << " " << c.made[1] << " " << c.made[2];
    EXPECT_EQ(Joined(), Content());
    std::uint32_t kept[3] = {};
    std::uint32_t highest = 0;
    for (const CFHostBlock& block : read) {
      for (const auto entry : block.Marks()) {
        for (int k = 0; k < 3; ++k) kept[k] += entry.Kind() == kinds[k] ? 1 : 0;
        highest = std::max<std::uint32_t>(highest, entry.Id());
      }
      // A run that lost its mark joined its neighbours of the same format.
      for (std::uint32_t r = 1; r < block.Count(kRunTable); ++r) {
        EXPECT_FALSE(block.Run(r - 1).MarkId() == 0 && block.Run(r).MarkId() == 0) << r;
      }
    }
    EXPECT_EQ(highest, 65535u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(kept[k], c.kept[k]) << k << ": " << c.made[0] << " " << c.made[1];
  }
}

// A story may use more paragraph, character and cell formats than a block
// numbers: its blocks each carry the formats of their own text, and every
// paragraph, run and cell keeps its own.
TEST_F(SplitTest, PoolsOfMoreThan65535FormatsAreCutWithTheBlocks) {
  constexpr std::uint32_t kCount = 66000;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    TABLE_DESCRIPTOR table;
    table.rows = 1;
    table.columns = 1;
    ASSERT_NE(store.AddTable(table), 0u);
    HOST_CELL_FORMAT cell = HOST_CELL_FORMAT::NewCell(1800);
    cell.SetShading(i);
    const std::uint32_t cell_format = store.CellFormats().FindOrAdd(cell);
    const std::uint32_t start = store.TextLength() + 1;
    store.AppendText(u"a");
    store.AppendChar(kParagraphEnd);
    store.AppendCharRun(CharRun(Look(Font(("F" + std::to_string(i)).c_str()))));
    PARAGRAPH_FORMAT format = ParaFormat(static_cast<std::int16_t>(i & 0x7FFF));
    format.Format().SetRightIndent(static_cast<std::int16_t>(i >> 15));
    store.EndParagraph(PARAGRAPH_RUN{}, format);
    store.Cells().push_back({start, store.TextLength(), 0, 1000, cell_format, 0, 0});
    store.Tables().back().cell_end = static_cast<std::uint32_t>(store.Cells().size());
  }
  Paragraph(1);
  Close();
  ASSERT_EQ(HandOver(), 0);
  EXPECT_EQ(Joined(), Content());
  ASSERT_GT(read.size(), 1u);
  std::uint32_t paragraph = 0;
  std::uint32_t cells = 0;
  for (const CFHostBlock& block : read) {
    EXPECT_LE(block.Count(kParaFormatTable), block.Count(kParagraphTable));
    EXPECT_LE(block.Count(kCharFormatTable), block.Count(kRunTable));
    for (std::uint32_t p = 0; p + 1 < block.Count(kParagraphTable) && paragraph < kCount; ++p, ++paragraph) {
      const auto format = block.ParaFormat(block.Paragraph(p).ParaFormat() - 1u);
      ASSERT_EQ(format.LeftIndent() + 0x8000 * format.RightIndent(), static_cast<std::int32_t>(paragraph)) << p;
    }
    for (const auto record : block.Level3Tables()) {
      ASSERT_EQ(record.CellCount(), 1u);
      EXPECT_EQ(block.CellFormat(record.Cell(0).CellFormat() - 1u).Shading(), cells++);
    }
  }
  EXPECT_EQ(paragraph, kCount);
  EXPECT_EQ(cells, kCount);
}

// ---- Headers and footers ------------------------------------------------------

TEST_F(SplitTest, AHeaderOf70000IsCutAfterItsLastParagraphThatFits) {
  Paragraph(100, Look(1, 5000));  // a mark of a late story
  AddMark(5000, u"kept");
  Paragraphs(65000);
  Table(1, {300, 300});  // reaches beyond: removed whole
  Paragraphs(66000);
  Paragraph(100, Look(1, 6000));
  AddMark(6000, u"gone");
  Paragraphs(70000);
  store.Anchors().push_back({0, 1, 64000, 1, 0});
  store.Anchors().push_back({0, 1, 65500, 2, 0});
  Close();
  EXPECT_EQ(store.TruncateStory(65535), 2u);
  EXPECT_EQ(store.FindFault(), "");
  EXPECT_EQ(store.TextLength(), 65001u);
  EXPECT_TRUE(store.Tables().empty());
  EXPECT_TRUE(store.Cells().empty());
  EXPECT_TRUE(store.CellFormats().Empty());
  ASSERT_EQ(store.SecondMarks().Count(), 1u);
  EXPECT_EQ(store.SecondMarks().IdAt(0), 1u);
  EXPECT_EQ(store.CharacterRuns()[0].format.mark_id, 1u);
  ASSERT_EQ(store.Anchors().size(), 1u);
  EXPECT_EQ(store.Anchors()[0].shape, 1);

  store.WriteHostBlock(&blocks, true);
  Read();
  EXPECT_EQ(Lengths(), std::vector<std::uint32_t>{65000});
  EXPECT_EQ(Joined(), Content().substr(0, 65000));
}

TEST_F(SplitTest, AHeaderKeepsTheTerminatorWithinSixteenBits) {
  // A paragraph that ends at 65534 fits; one that ends at 65535 leaves no
  // room for the terminator and goes.
  const struct {
    std::uint32_t second;
    std::uint32_t kept;
  } cases[] = {{65434, 65534}, {65435, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    Reset();
    Paragraph(100);
    Paragraph(c.second);
    Paragraph(100);
    Close();
    store.TruncateStory(65535);
    EXPECT_EQ(store.FindFault(), "");
    EXPECT_EQ(store.TextLength(), c.kept + 1);
    EXPECT_EQ(CodeOf([&] { store.WriteHostBlock(&blocks, true); }), 0);
  }
}

TEST_F(SplitTest, AHeaderWhoseFirstParagraphDoesNotFitBecomesOneEmptyParagraph) {
  PARAGRAPH_FORMAT listed = ParaFormat(200);
  listed.List().SetKind(kListDecimal);
  store.AppendText(std::u16string(70000, u'a'));
  store.AppendCharRun(CharRun(Look(2)));
  AddMark(3);
  store.AppendChar(kParagraphEnd);
  store.AppendCharRun(CharRun(Look(1, 3)));
  store.EndParagraph(PARAGRAPH_RUN{}, listed);
  Close();
  EXPECT_EQ(store.TruncateStory(65535), 1u);
  EXPECT_EQ(store.FindFault(), "");
  EXPECT_EQ(store.Text(), std::u16string(1, kStoryEnd));
  ASSERT_EQ(store.ParagraphRuns().size(), 1u);
  EXPECT_EQ(store.ParagraphRuns()[0].end, 1u);
  ASSERT_EQ(store.ParagraphFormats().Size(), 1u);
  EXPECT_EQ(store.ParagraphFormats().At(1).List().Kind(), kListNone);
  EXPECT_EQ(store.ParagraphFormats().At(1).Format().LeftIndent(), 200);
  ASSERT_EQ(store.CharacterRuns().size(), 1u);
  EXPECT_EQ(store.CharacterRuns()[0].length, 0u);
  EXPECT_EQ(store.CharacterRuns()[0].format.mark_id, 0u);
  EXPECT_EQ(store.SecondMarks().Count(), 0u);
  EXPECT_EQ(store.CharacterFormats().Size(), 1u);
  EXPECT_EQ(CodeOf([&] { store.WriteHostBlock(&blocks, true); }), 0);
}

TEST_F(SplitTest, AHeaderThatFitsOnlyRenumbersItsMarks) {
  Paragraph(10, Look(1, 70000));
  AddMark(70000);
  Close();
  const std::u16string text(store.Text());
  EXPECT_EQ(store.TruncateStory(65535), 2u);
  EXPECT_EQ(store.Text(), text);
  EXPECT_EQ(store.CharacterRuns()[0].format.mark_id, 1u);
  EXPECT_EQ(store.SecondMarks().IdAt(0), 1u);
}

}  // namespace
