/*
 * Builds runs, paragraphs, marks and tables in a text store and checks how the store merges,
 * splits, drops and renumbers them. Text is appended first and a run or paragraph is then closed
 * over it, so the order of the calls decides which characters it covers. Expected spans are pairs
 * of start and length, with positions counted from 1. Run formats refer to pooled font entries by
 * a 1-based index, which is why tests that remove a run or an entry also look at the indexes that
 * are left.
 */
#include "import/textstore/text_store.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace {

using storetest::CharRun;
using storetest::Look;
using storetest::ParaFormat;
using testsupport::CodeOf;
using SpanList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class TextStoreTest : public storetest::StoreTest {};

TEST_F(TextStoreTest, RunsWithEqualFormatBytesBecomeOne) {
  const std::uint16_t arial = Font("Arial");
  const std::uint16_t times = Font("Times New Roman");
  EXPECT_EQ(Font("Arial"), arial);  // interned

  store.AppendText(u"abc");
  // The return value tells two outcomes apart: 0 when a run was added, the grown length when the
  // last run was extended instead.
  EXPECT_EQ(store.AppendCharRun(CharRun(Look(arial))), 0u);
  store.AppendText(u"de");
  EXPECT_EQ(store.AppendCharRun(CharRun(Look(arial))), 5u);  // extended: its new length
  store.AppendText(u"fg");
  EXPECT_EQ(store.AppendCharRun(CharRun(Look(times))), 0u);
  // "abc" and "de" share Arial and make 3 + 2 = 5 characters from 1, so "fg" starts at 6.
  EXPECT_EQ(Spans(), (SpanList{{1, 5}, {6, 2}}));

  // A run closed without new text is empty and starts after the last run;
  // the next text goes to a run after it.
  store.AppendCharRun(CharRun(Look(arial, 3)));
  store.AppendText(u"h");
  store.AppendCharRun(CharRun(Look(times)));
  // The text before ends at 7, so the empty run and the "h" run both start at 8 and differ only in
  // length.
  EXPECT_EQ(Spans(), (SpanList{{1, 5}, {6, 2}, {8, 0}, {8, 1}}));
  EXPECT_EQ(store.CharacterRuns()[2].format.mark_id, 3);
}

TEST_F(TextStoreTest, ParagraphsInternTheirFormats) {
  Font("Arial");
  store.AppendText(u"one");
  EndParagraph(ParaFormat(0), 4);
  store.AppendText(u"two");
  EndParagraph(ParaFormat(200));
  store.AppendText(u"three");
  EndParagraph(ParaFormat(0));

  ASSERT_EQ(store.ParagraphRuns().size(), 3u);
  EXPECT_EQ(store.ParagraphFormats().Size(), 2u);
  const std::vector<PARAGRAPH_RUN>& p = store.ParagraphRuns();
  // The end is inclusive and counts the paragraph break: "one" with its break is 1 to 4, "two" 5
  // to 8 and "three" 9 to 14.
  EXPECT_EQ(p[0].start, 1u);
  EXPECT_EQ(p[0].end, 4u);
  EXPECT_EQ(p[0].para_style, 4);
  EXPECT_EQ(p[1].start, 5u);
  EXPECT_EQ(p[1].end, 8u);
  EXPECT_EQ(p[2].start, 9u);
  EXPECT_EQ(p[2].end, 14u);
  // The first and third paragraphs have equal formats and share entry 1, so three paragraphs need
  // only two entries.
  EXPECT_EQ((std::vector<std::uint32_t>{p[0].format, p[1].format, p[2].format}), (std::vector<std::uint32_t>{1, 2, 1}));
  EXPECT_EQ(store.ParagraphEnd(), 14u);
}

TEST_F(TextStoreTest, CloseTextEndsOnATerminatorParagraphWithoutBordersOrList) {
  Font("Arial");
  store.AppendText(u"text");
  PARAGRAPH_FORMAT bordered = ParaFormat(100);
  bordered.Format().SetBorderFlags(kBorderTop | kBorderSingle);
  bordered.Format().SetBorderWidth(20);
  bordered.Format().SetBorderSpacing(40);
  bordered.List().SetKind(kListDecimal);
  bordered.List().SetLevel(2);
  EndParagraph(bordered, 7);

  ASSERT_TRUE(store.CloseText());
  EXPECT_EQ(store.Text(), std::u16string(u"text\n") + u'\0');
  ASSERT_EQ(store.ParagraphRuns().size(), 2u);
  const PARAGRAPH_RUN& last = store.ParagraphRuns()[1];
  // "text" and its break fill 1 to 5, so the terminator is a paragraph of one character at 6.
  EXPECT_EQ(last.start, 6u);
  EXPECT_EQ(last.end, 6u);
  EXPECT_EQ(last.para_style, 7);  // the extension is kept
  const PARAGRAPH_FORMAT& f = store.ParagraphFormats().At(last.format);
  // Starting from a copy of the bordered format makes the comparison prove that everything besides
  // borders and list is carried over unchanged.
  PARAGRAPH_FORMAT expected = bordered;
  expected.Format().SetBorderFlags(0);
  expected.Format().SetBorderWidth(0);
  expected.Format().SetBorderSpacing(0);
  expected.List() = HOST_LIST_DESCRIPTOR<std::uint8_t>(expected.RecordBytes() + 62);
  // The list descriptor is laid over the record from offset 62, so clearing these bytes also drops
  // the level 2 set above. The kind is written afterwards, so that the clearing cannot overwrite
  // it.
  std::memset(expected.RecordBytes() + 62, 0, 32);
  expected.List().SetKind(kListNone);
  EXPECT_EQ(f, expected);
  // The terminator lies in no run.
  EXPECT_EQ(Spans(), (SpanList{{1, 5}}));
}

TEST_F(TextStoreTest, CloseTextWithoutParagraphsFailsButTerminates) {
  store.AppendText(u"x");
  // Only the paragraph part fails: the null character is still appended, and no paragraph run is
  // made up for it.
  EXPECT_FALSE(store.CloseText());
  EXPECT_EQ(store.Text(), std::u16string(u"x") + u'\0');
  EXPECT_TRUE(store.ParagraphRuns().empty());
}

// Runs given as {length, mark}; each gets its own font unless `shared`.
struct EmptyRunCase {
  const char* name;
  // A mark of 0 means that the run carries none.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> runs;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> expected;
  // Compared in sequence, so the ids stand in the order in which the marks are first added.
  std::vector<std::uint16_t> marks_kept;  // ids whose entries survive
};

TEST_F(TextStoreTest, RemoveEmptyRunsKeepsOneOfEachPairAndTheMarksThatLive) {
  // In these cases an empty run goes only beside another empty run, and only if it has no mark or
  // its mark is also on the run before or after. Marks 4 and 5 at one position therefore keep both
  // their runs, while an unmarked third run next to them goes.
  const EmptyRunCase cases[] = {
      {"three empty runs without marks", {{2, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 0}}, {{2, 0}, {0, 0}, {1, 0}}, {}},
      {"an empty run between text stays", {{2, 0}, {0, 1}, {3, 0}}, {{2, 0}, {0, 1}, {3, 0}}, {1}},
      {"only the second carries a mark", {{2, 0}, {0, 0}, {0, 5}, {1, 0}}, {{2, 0}, {0, 5}, {1, 0}}, {5}},
      {"two marks at one position both stay", {{2, 0}, {0, 4}, {0, 5}, {1, 0}}, {{2, 0}, {0, 4}, {0, 5}, {1, 0}}, {4, 5}},
      {"of three, the unmarked one goes", {{2, 0}, {0, 4}, {0, 5}, {0, 0}, {1, 0}}, {{2, 0}, {0, 4}, {0, 5}, {1, 0}}, {4, 5}},
      {"a mark carried by the run before stays", {{2, 0}, {0, 5}, {0, 5}, {1, 0}}, {{2, 0}, {0, 5}, {1, 0}}, {5}},
      {"a mark carried by the run after stays", {{0, 6}, {0, 5}, {1, 5}}, {{0, 6}, {1, 5}}, {6, 5}},
      {"an empty last run stays", {{2, 0}, {0, 0}}, {{2, 0}, {0, 0}}, {}},
  };
  for (const EmptyRunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one store, so the runs, fonts and marks of the case before must be gone
    // first.
    store.Clear();
    // Holds the index of the previous font, which varies the next one: -100 gives entry 1, -101
    // entry 2, -102 entry 3. Distinct fonts also keep AppendCharRun from extending the last run
    // where the case wants a new one.
    std::uint16_t font = 0;
    std::vector<std::uint16_t> marks;
    for (auto [length, mark] : c.runs) {
      store.AppendText(std::u16string(length, u'x'));
      // Each run its own font, so that removing it must drop the font.
      font = Font("Face", static_cast<std::int16_t>(-100 - font));
      store.AppendCharRun(CharRun(Look(font, mark)));
      // Two runs may carry the same mark, which still gets a single entry.
      if (mark && std::find(marks.begin(), marks.end(), mark) == marks.end()) {
        marks.push_back(mark);
        AddMark(mark);
      }
    }
    store.RemoveEmptyRuns();

    std::vector<std::pair<std::uint32_t, std::uint16_t>> got;
    std::uint32_t start = 1;
    for (const CHARACTER_RUN& r : store.CharacterRuns()) {
      got.emplace_back(r.length, r.format.mark_id);
      EXPECT_EQ(r.start, start);  // still consecutive
      start += r.length;
    }
    EXPECT_EQ(got, c.expected);
    // Removed runs took their fonts with them; the rest are renumbered.
    EXPECT_EQ(store.CharacterFormats().Size(), c.expected.size());
    // In the first case five fonts shrink to three, so the last run must change its index from 5
    // to 3.
    for (std::size_t i = 0; i < store.CharacterRuns().size(); ++i)
      EXPECT_EQ(store.CharacterRuns()[i].format.index, i + 1);
    std::vector<std::uint16_t> kept;
    for (MARK_ENTRY<const std::uint8_t> e : store.SecondMarks().Entries()) kept.push_back(e.Id());
    EXPECT_EQ(kept, c.marks_kept);
    EXPECT_EQ(store.SecondMarks().Count(), c.marks_kept.size());
  }
}

TEST_F(TextStoreTest, JoinMarkedRunsMergesTheLastTwoRunsOfOneMark) {
  const std::uint16_t a = Font("A");
  const std::uint16_t b = Font("B");
  Text(u"ab", Look(a));
  Text(u"cd", Look(a, 7));
  Text(u"ef", Look(b, 7));
  store.JoinMarkedRuns();
  // "cd" and "ef" both carry mark 7 and become one run of 4 characters, which takes the look of
  // the later run, font B.
  EXPECT_EQ(Spans(), (SpanList{{1, 2}, {3, 4}}));
  EXPECT_EQ(store.CharacterRuns()[1].format, Look(b, 7));
  // Font A is still used by the first run.
  EXPECT_EQ(store.CharacterFormats().Size(), 2u);

  // Different marks, or none: nothing.
  Text(u"g", Look(a, 8));
  store.JoinMarkedRuns();
  EXPECT_EQ(store.CharacterRuns().size(), 3u);
}

TEST_F(TextStoreTest, JoinMarkedRunsDropsTheFontOfTheRemovedRun) {
  const std::uint16_t a = Font("A");
  const std::uint16_t b = Font("B");
  Text(u"ab", Look(a, 2));
  Text(u"c", Look(b, 2));
  store.JoinMarkedRuns();
  ASSERT_EQ(store.CharacterRuns().size(), 1u);
  // Only the removed run used font A, so its entry goes as well and B moves from index 2 to 1. The
  // remaining run has to follow that move.
  EXPECT_EQ(store.CharacterFormats().Size(), 1u);
  EXPECT_EQ(store.CharacterRuns()[0].format.index, 1);  // B, renumbered
  EXPECT_EQ(store.CharacterFormats().At(1), fixtures::Font("B", -200));
}

TEST_F(TextStoreTest, AutoTextInADarkCellBecomesWhite) {
  const std::uint16_t a = Font("A");
  RUN_FORMAT red = Look(a);
  red.text_colour = 0x0000FF;
  Text(u"0123456789", Look(a));  // 1..10
  Text(u"abc", red);             // 11..13
  Text(u"xyz", Look(a, 4));      // 14..16

  // A range that cuts the first run in its middle.
  store.SetAutoTextWhite(3, 6);
  // Both ends of the range are inclusive: the run 1 to 10 splits into 1 to 2, the white 3 to 6,
  // and 7 to 10.
  EXPECT_EQ(Spans(), (SpanList{{1, 2}, {3, 4}, {7, 4}, {11, 3}, {14, 3}}));
  EXPECT_EQ(store.CharacterRuns()[1].format.text_colour, kRunWhiteText);
  EXPECT_EQ(store.CharacterRuns()[2].format.text_colour, kRunAutoTextColour);

  // A range over the rest: the white parts join, the explicit colour stays.
  store.SetAutoTextWhite(5, 16);
  // 5 and 6 are white already; 7 to 10 turn white and join them, giving 8 characters from 3. The
  // last run turns white too but stays apart, because the explicitly coloured run lies between.
  EXPECT_EQ(Spans(), (SpanList{{1, 2}, {3, 8}, {11, 3}, {14, 3}}));
  EXPECT_EQ(store.CharacterRuns()[2].format.text_colour, 0x0000FFu);
  EXPECT_EQ(store.CharacterRuns()[3].format.text_colour, kRunWhiteText);

  // A background keeps the text automatic.
  store.Clear();
  // Clear emptied the font pool, so the font has to be added again and gets index 1, which the
  // next line relies on.
  Font("A");
  RUN_FORMAT shaded = Look(1);
  shaded.background = 0x000080;
  Text(u"abc", shaded);
  store.SetAutoTextWhite(1, 3);
  EXPECT_EQ(store.CharacterRuns()[0].format.text_colour, kRunAutoTextColour);
}

TEST_F(TextStoreTest, WhiteTextMergesWithAWhiteNeighbour) {
  const std::uint16_t a = Font("A");
  RUN_FORMAT white = Look(a);
  white.text_colour = kRunWhiteText;
  Text(u"abc", white);    // 1..3
  Text(u"def", Look(a));  // 4..6
  Text(u"ghi", white);    // 7..9
  store.SetAutoTextWhite(4, 6);
  // Once white, the middle run equals both neighbours, so joining has to look backwards and
  // forwards: three runs of 3 become one of 9.
  EXPECT_EQ(Spans(), (SpanList{{1, 9}}));
}

TEST_F(TextStoreTest, DroppingAndCompactingFormatsRenumberTheRuns) {
  const std::uint16_t a = Font("A");
  const std::uint16_t b = Font("B");
  const std::uint16_t c = Font("C");
  const std::uint16_t d = Font("D");
  Text(u"x", Look(b));
  Text(u"y", Look(d));
  store.DropFontEntry(b);  // in use: nothing
  EXPECT_EQ(store.CharacterFormats().Size(), 4u);
  store.DropFontEntry(a);
  EXPECT_EQ(store.CharacterFormats().Size(), 3u);
  // Removing entry 1 shifts the entries behind it down by one: B goes from 2 to 1 and D from 4 to
  // 3. C stays at 2 although no run uses it.
  EXPECT_EQ(store.CharacterRuns()[0].format.index, 1);
  EXPECT_EQ(store.CharacterRuns()[1].format.index, 3);
  store.CompactFontEntries();  // C goes
  EXPECT_EQ(store.CharacterFormats().Size(), 2u);
  EXPECT_EQ(store.CharacterRuns()[1].format.index, 2);
  EXPECT_EQ(store.CharacterFormats().At(2), fixtures::Font("D", -200));
  // The index still finds the entries after the removals.
  EXPECT_EQ(Font("D"), 2);
  // C was dropped, so asking for it adds a new entry behind the two that are left.
  EXPECT_EQ(Font("C"), 3);
  (void)c;
  // Three entries exist here, so 9 is out of range. That is an error, unlike an entry in use,
  // which is quietly kept.
  EXPECT_EQ(CodeOf([&] { store.DropFontEntry(9); }), FILTER_INTERNAL);

  store.AppendText(u"p");
  EndParagraph(ParaFormat(1));
  store.AppendText(u"q");
  EndParagraph(ParaFormat(2));
  store.DropParagraphFormat(1);  // in use
  EXPECT_EQ(store.ParagraphFormats().Size(), 2u);
  // Each of the two formats has a paragraph, so compacting finds nothing to remove.
  store.CompactParagraphFormats();
  EXPECT_EQ(store.ParagraphFormats().Size(), 2u);
}

TEST_F(TextStoreTest, TablesTakeTheirFirstCell) {
  TABLE_DESCRIPTOR t;
  t.rows = 1;
  t.columns = 0;
  // A table without columns is not stored and returns 0; stored tables return their number counted
  // from 1.
  EXPECT_EQ(store.AddTable(t), 0u);
  EXPECT_TRUE(store.Tables().empty());
  t.columns = 2;
  EXPECT_EQ(store.AddTable(t), 1u);
  store.Cells().resize(2);
  // This value must be ignored: the store sets first_cell to the number of cells already present,
  // 2 after the resize.
  t.first_cell = 77;
  EXPECT_EQ(store.AddTable(t), 2u);
  EXPECT_EQ(store.Tables()[0].first_cell, 0u);
  EXPECT_EQ(store.Tables()[1].first_cell, 2u);
}

TEST_F(TextStoreTest, ClearEmptiesAllButTheLastTableEnd) {
  Font("A");
  Text(u"abc", Look(1));
  EndParagraph();
  AddMark(1);
  store.Anchors().push_back(ANCHOR_ENTRY{});
  store.Pictures().emplace_back();
  TABLE_DESCRIPTOR t;
  t.columns = 1;
  store.AddTable(t);
  store.CellFormats().FindOrAdd(HOST_CELL_FORMAT::NewCell(1800));
  store.SetLastTableEnd(12);
  store.SetFlushPosition(4);

  store.Clear();
  EXPECT_EQ(store.TextLength(), 0u);
  EXPECT_TRUE(store.CharacterRuns().empty());
  EXPECT_TRUE(store.ParagraphRuns().empty());
  EXPECT_TRUE(store.CharacterFormats().Empty());
  EXPECT_TRUE(store.ParagraphFormats().Empty());
  EXPECT_TRUE(store.Tables().empty());
  EXPECT_TRUE(store.CellFormats().Empty());
  EXPECT_TRUE(store.Pictures().empty());
  EXPECT_TRUE(store.Anchors().empty());
  EXPECT_EQ(store.SecondMarks().Count(), 0u);
  EXPECT_EQ(store.SecondMarks().Bytes(), 0u);
  EXPECT_EQ(store.ParagraphEnd(), 0u);
  EXPECT_EQ(store.FlushPosition(), 0u);
  // The one position that survives: the flush position goes back to 0, but the last table end
  // keeps its 12.
  EXPECT_EQ(store.LastTableEnd(), 12u);
  // Clearing must leave the nesting object tied to this store and its owner.
  EXPECT_EQ(store.TableNesting().Store(), &store);
  EXPECT_EQ(store.TableNesting().Owner(), &owner);
  // Pools still intern after a clear.
  EXPECT_EQ(Font("B"), 1);
  EXPECT_EQ(Font("B"), 1);
}

}  // namespace
