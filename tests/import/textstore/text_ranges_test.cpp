// Deleting and moving ranges of text already in the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/textstore/text_store.h"
#include "store_fixture.h"

namespace {

using storetest::CharRun;
using storetest::Look;
using storetest::ParaFormat;
using testsupport::CodeOf;

// {start, length, mark id} of a run.
struct Span {
  std::uint32_t start;
  std::uint32_t length;
  std::uint32_t mark;
  // Filled from the run's format index. It takes part in the comparison, so runs alike in place
  // and mark still differ when their formats do.
  std::uint32_t format;
  friend bool operator==(const Span&, const Span&) = default;
};

// Positions in these tests count from 1 and ranges include both ends, so a first paragraph "abc"
// with its paragraph end is {1, 4}.
class RangesTest : public storetest::StoreTest {
 protected:
  RangesTest() {
    a = Font("A");
    b = Font("B");
  }

  // A paragraph of `text` and its paragraph end, in one run of `format`.
  void Paragraph(std::u16string_view text, const RUN_FORMAT& format, std::int16_t indent = 0) {
    store.AppendText(text);
    store.AppendChar(kParagraphEnd);
    // Appended after the paragraph end so that the run covers it too: 58 letters give a run of 59.
    store.AppendCharRun(CharRun(format));
    store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat(indent));
    // Keeps the flush position at the end of the finished text, so a test can see whether a
    // deletion brings it down as well.
    store.SetFlushPosition(store.TextLength());
  }
  std::vector<Span> Runs() const {
    std::vector<Span> out;
    for (const CHARACTER_RUN& r : store.CharacterRuns())
      out.push_back({r.start, r.length, r.format.mark_id, r.format.index});
    return out;
  }
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Paragraphs() const {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const PARAGRAPH_RUN& p : store.ParagraphRuns()) out.emplace_back(p.start, p.end);
    return out;
  }
  // The width serves only as a label by which a test recognises the picture after its position has
  // changed.
  void Picture(std::int32_t position, std::int32_t width) {
    PICTURE_RECORD& p = store.Pictures().emplace_back();
    p.text_position = position;
    p.width = width;
  }
  // Gives {width, position} in the order the store holds the pictures, so a comparison also checks
  // that order.
  std::vector<std::pair<std::int32_t, std::int32_t>> PicturePlaces() const {
    std::vector<std::pair<std::int32_t, std::int32_t>> out;
    for (const PICTURE_RECORD& p : store.Pictures()) out.emplace_back(p.width, p.text_position);
    return out;
  }

  std::uint16_t a = 0;
  std::uint16_t b = 0;
};

using Places = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The text is "abc" at 1 to 4, the empty paragraph at 5 and "de" at 6 to 8. Deleting 5 drops the
// anchor there and moves the one at 7 to 6.
TEST_F(RangesTest, DeletingAnEmptyParagraphTakesItsRunAndOneCharacter) {
  Paragraph(u"abc", Look(a));
  Paragraph(u"", Look(a));
  Paragraph(u"de", Look(a), 300);
  store.Anchors().push_back({0, 1, 5, 1, 0});
  store.Anchors().push_back({0, 1, 7, 2, 0});
  store.DeleteRange(5, 5);
  EXPECT_EQ(store.Text(), u"abc\nde\n");
  EXPECT_EQ(Paragraphs(), (Places{{1, 4}, {5, 7}}));
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 7, 0, a}}));
  EXPECT_EQ(store.ParagraphEnd(), 7u);
  EXPECT_EQ(store.FlushPosition(), 7u);
  ASSERT_EQ(store.Anchors().size(), 1u);
  EXPECT_EQ(store.Anchors()[0].shape, 2);
  EXPECT_EQ(store.Anchors()[0].text_position, 6);
  // Indents 0 and 300 are both still in use: the deleted paragraph shared its format with the
  // first one.
  EXPECT_EQ(store.ParagraphFormats().Size(), 2u);
}

// The second paragraph fills 4 to 7. The empty run has no length but starts at 4, so it goes with
// the range, and mark 3 with it.
TEST_F(RangesTest, DeletedRunsTakeTheirMarksAndFormats) {
  Paragraph(u"ab", Look(a));
  store.AppendCharRun(CharRun(Look(b, 3)));  // a bookmark's empty run at 4
  AddMark(3, u"bm");
  store.AppendText(u"cd");
  store.AppendCharRun(CharRun(Look(b, 4)));  // a mark over two runs
  store.AppendText(u"e");
  store.AppendCharRun(CharRun(Look(a, 4)));
  AddMark(4, u"link");
  store.AppendChar(kParagraphEnd);
  store.AppendCharRun(CharRun(Look(a, 4)));
  store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat());
  Paragraph(u"fg", Look(a));
  // Deleting the second paragraph: both marks go; the runs before and after
  // it agree and become one.
  store.DeleteRange(4, 7);
  EXPECT_EQ(store.Text(), u"ab\nfg\n");
  // Three units before the range and three after it make one run of 6. Its format is 1 because
  // only the first font's format remains in the pool.
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 6, 0, 1}}));
  EXPECT_EQ(store.SecondMarks().Count(), 0u);
  EXPECT_EQ(store.CharacterFormats().Size(), 1u);
  EXPECT_EQ(Paragraphs(), (Places{{1, 3}, {4, 6}}));
}

// Mark 6 covers "cd", its paragraph end and then "ef" at 7 and 8. Deleting 4 to 6 leaves "ef" at 4
// still carrying the mark, so the entry must stay.
TEST_F(RangesTest, AMarkCarriedOnAfterTheRangeKeepsItsEntry) {
  Paragraph(u"ab", Look(a));
  store.AppendText(u"cd");
  store.AppendCharRun(CharRun(Look(b, 6)));
  store.AppendChar(kParagraphEnd);
  store.AppendCharRun(CharRun(Look(a, 6)));
  store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat());
  store.AppendText(u"ef");
  store.AppendCharRun(CharRun(Look(b, 6)));
  store.AppendChar(kParagraphEnd);
  store.AppendCharRun(CharRun(Look(b)));
  store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat());
  AddMark(6);
  store.SetFlushPosition(store.TextLength());
  store.DeleteRange(4, 6);
  EXPECT_EQ(store.Text(), u"ab\nef\n");
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 3, 0, a}, {4, 2, 6, b}, {6, 1, 0, b}}));
  EXPECT_EQ(store.SecondMarks().Count(), 1u);
}

// All nine units share one format, and removing 4 to 6 leaves a run of 6. The picture at 5 goes
// with its text; the one at 8 moves back by three to 5.
TEST_F(RangesTest, ARangeInsideOneRunShortensIt) {
  Paragraph(u"ab", Look(a));
  Paragraph(u"cd", Look(a));
  Paragraph(u"ef", Look(a));
  Picture(5, 1);
  Picture(8, 2);
  store.DeleteRange(4, 6);
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 6, 0, a}}));
  EXPECT_EQ(PicturePlaces(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 5}}));
}

TEST_F(RangesTest, TextAfterTheLastParagraphIsDeletedAlone) {
  // What is added after a nested table ends a cell: one character, not yet
  // in a paragraph or a run.
  Paragraph(u"ab", Look(a));
  store.AppendChar(kParagraphEnd);
  store.DeleteRange(4, 4);
  EXPECT_EQ(store.Text(), u"ab\n");
  EXPECT_EQ(Paragraphs(), (Places{{1, 3}}));
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 3, 0, a}}));
  // The flush position was 3 before the loose character was added, so deleting that character
  // leaves it there.
  EXPECT_EQ(store.FlushPosition(), 3u);
}

TEST_F(RangesTest, ARangeThatDoesNotFollowParagraphsFails) {
  Paragraph(u"abc", Look(a));
  Paragraph(u"de", Look(a));
  EXPECT_EQ(CodeOf([&] { store.DeleteRange(2, 4); }), FILTER_INTERNAL);  // starts inside one
  EXPECT_EQ(CodeOf([&] { store.DeleteRange(1, 5); }), FILTER_INTERNAL);  // ends inside the next
  EXPECT_EQ(CodeOf([&] { store.DeleteRange(5, 9); }), FILTER_INTERNAL);  // beyond the text
  EXPECT_EQ(CodeOf([&] { store.DeleteRange(0, 1); }), FILTER_INTERNAL);
  // An end one before the start counts as empty and is accepted, even though 3 lies inside a
  // paragraph.
  EXPECT_EQ(CodeOf([&] { store.DeleteRange(3, 2); }), 0);  // empty: nothing
  // The refused calls must also leave the text as it was.
  EXPECT_EQ(store.Text(), u"abc\nde\n");
}

// The story of the moving tests: paragraphs of 59, 40, 5 and 6 units.
class ExtractTest : public RangesTest {
 protected:
  // The paragraphs lie at 1 to 59, 60 to 99, 100 to 104 and 105 to 110. The indents 100 and 200
  // tell the second and third apart after a move.
  void Story(const RUN_FORMAT& cell) {
    Paragraph(std::u16string(58, u'p'), Look(a));
    Paragraph(std::u16string(39, u'q'), Look(a), 100);
    Paragraph(u"cell", cell, 200);
    Paragraph(u"after", Look(a));
  }
};

TEST_F(ExtractTest, ACellsTextMovesBackWithItsParagraphsRunsAndPictures) {
  Story(Look(b, 5));
  AddMark(5);
  Picture(70, 1);
  Picture(102, 2);
  Picture(108, 3);
  // The five units at 100 to 104 go to 60, and what stood at 60 to 99 shifts up by five. Text from
  // 105 on keeps its place, as does the total length.
  store.ExtractRange(100, 104, 60);
  EXPECT_EQ(store.Text(), std::u16string(58, u'p') + u"\ncell\n" + std::u16string(39, u'q') + u"\nafter\n");
  EXPECT_EQ(Paragraphs(), (Places{{1, 59}, {60, 64}, {65, 104}, {105, 110}}));
  EXPECT_EQ(store.ParagraphFormats().At(store.ParagraphRuns()[1].format).Format().LeftIndent(), 200);
  // The 40 units that shifted now touch the 6 of the last paragraph in the same format, so they
  // join into one run of 46.
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 59, 0, a}, {60, 5, 5, b}, {65, 46, 0, a}}));
  // The picture at 102 moves back by 40 to 62 and the one at 70 moves up to 75, so their order in
  // the list changes too.
  EXPECT_EQ(PicturePlaces(), (std::vector<std::pair<std::int32_t, std::int32_t>>{{2, 62}, {1, 75}, {3, 108}}));
  EXPECT_EQ(store.SecondMarks().Count(), 1u);
  EXPECT_EQ(store.TextLength(), 110u);
  EXPECT_EQ(store.ParagraphEnd(), 110u);
}

TEST_F(ExtractTest, RunsOfTheSameFormatAsAroundTheTargetMerge) {
  Story(Look(a));
  store.AppendCharRun(CharRun(Look(b)));  // a second run, so that runs are moved at all
  store.ExtractRange(100, 104, 60);
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 110, 0, a}, {111, 0, 0, b}}));
}

// Mark 3 runs from 90 to 102, across the start of the moved range at 100. Moving only its tail
// would leave the mark in two separate places.
TEST_F(ExtractTest, ADividedRunLeavesItsMarkWithItsStart) {
  Paragraph(std::u16string(58, u'p'), Look(a));
  store.AppendText(std::u16string(30, u'q'));
  store.AppendCharRun(CharRun(Look(a)));
  store.AppendText(std::u16string(9, u'm'));
  store.AppendChar(kParagraphEnd);
  store.AppendCharRun(CharRun(Look(b, 3)));
  store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat());
  store.AppendText(u"cel");  // the mark goes on into the moved paragraph
  store.AppendCharRun(CharRun(Look(b, 3)));
  store.AppendText(u"l");
  store.AppendChar(kParagraphEnd);
  store.AppendCharRun(CharRun(Look(a)));
  store.EndParagraph(PARAGRAPH_RUN{}, ParaFormat());
  AddMark(3);
  store.ExtractRange(100, 104, 60);
  // The moved "cel" loses the mark, while the ten units that began it keep it at 95. The moved "l"
  // and its paragraph end join the 30 units after them, giving 32.
  EXPECT_EQ(Runs(), (std::vector<Span>{{1, 59, 0, a}, {60, 3, 0, b}, {63, 32, 0, a}, {95, 10, 3, b}}));
  EXPECT_EQ(store.SecondMarks().Count(), 1u);
}

TEST_F(ExtractTest, ATargetInsideAParagraphFails) {
  Story(Look(b));
  EXPECT_EQ(CodeOf([&] { store.ExtractRange(100, 104, 61); }), FILTER_INTERNAL);
  EXPECT_EQ(CodeOf([&] { store.ExtractRange(100, 104, 101); }), FILTER_INTERNAL);  // a target after the range
  // A target equal to the start of the range is accepted, as the text is already there.
  EXPECT_EQ(CodeOf([&] { store.ExtractRange(100, 104, 100); }), 0);                // already in place
}

}  // namespace
