// word/document.xml as the body loop writes it: paragraphs, runs, breaks,
// styles by name, section properties and their places.
#include <gtest/gtest.h>

#include "foundation/hostblock/char_format.h"
#include "support/export_fixtures.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::Count;
using testsupport::First;
using testsupport::RunText;
using testsupport::Select;
using testsupport::XmlNode;

// The smallest document these tests export: one text block and one page format with the fixture's
// default page. Tests that need other page sizes, several formats or several blocks build their
// own TestDocument.
TestDocument WithFormat(const TestBlock& block) {
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  return doc;
}

// Two paragraph styles, "Normal" and "Heading 1".
TestDocument Styled(const TestBlock& block) {
  // Paragraphs name these styles by number, counted from 1 in the order of the records, so 2 means
  // "Heading 1".
  TestDocument doc = WithFormat(block);
  CFByteBuffer records;
  AppendTestStyle(records, u"Normal");
  AppendTestStyle(records, u"Heading 1");
  // The record count is passed beside the bytes, so it has to match the number of AppendTestStyle
  // calls above.
  doc.SetStyles(2, records);
  return doc;
}

// The reference points into the parsed tree, so the caller keeps its root alive for as long as it
// uses the body.
const XmlNode& Body(const XmlNode& root) {
  const XmlNode* body = First(root, "w:body");
  EXPECT_TRUE(body);
  return *body;
}

TEST(Body, TheRootDeclaresItsNamespacesAndTheBodyEndsWithTheLastSection) {
  TestBlock block;
  block.Add(u"Only paragraph");
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "w:document");
  for (const char* ns : {"xmlns:w", "xmlns:r", "xmlns:wp", "xmlns:v", "xmlns:o", "xmlns:w10"})
    EXPECT_TRUE(root->HasAttr(ns)) << ns;
  // ChildNames lists the direct children in document order, so comparing the whole string also
  // catches extra or misplaced elements.
  EXPECT_EQ(root->ChildNames(), "w:body") << "no background without a colour";
  const XmlNode& body = Body(*root);
  EXPECT_EQ(body.ChildNames(), "w:p w:sectPr");
  const XmlNode* size = First(body, "w:sectPr/w:pgSz");
  ASSERT_TRUE(size);
  // Page measures are in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches, and the left
  // margin of 1800 is 1.25 inches.
  EXPECT_EQ(size->Attr("w:w"), "12240");
  EXPECT_EQ(size->Attr("w:h"), "15840");
  EXPECT_EQ(First(body, "w:sectPr/w:pgMar")->Attr("w:left"), "1800");
}

TEST(Body, WithoutPageFormatsTheLastSectionTakesTheDocumentsPage) {
  TestBlock block;
  block.Add(u"Text");
  // No AddPageFormat here: with no format to take, the section has only the page measures of the
  // document information header to go by.
  TestDocument doc;
  doc.AddBlock(block);
  // The header object is a view of the document's own bytes, so the setters below take effect in
  // the later Build.
  HOST_DOC_INFO<std::uint8_t> info = doc.Info().Header();
  // Top (567) and left (1134) differ on purpose of the checks below: a swap of the two margins
  // would show.
  info.SetPageWidth(11906), info.SetPageHeight(16838), info.SetLeftMargin(1134), info.SetTopMargin(567);
  info.SetRightMargin(1134), info.SetBottomMargin(567), info.SetBackground(0x00112233);
  const auto root = ExportedDocument(doc.Build());
  ASSERT_TRUE(root);
  // The stored colour has red in its lowest byte, while the markup wants red first: 0x00112233
  // holds red 33, green 22 and blue 11, which gives "332211".
  EXPECT_EQ(First(*root, "w:background")->Attr("w:color"), "332211");
  const XmlNode* margins = First(Body(*root), "w:sectPr/w:pgMar");
  ASSERT_TRUE(margins);
  EXPECT_EQ(First(Body(*root), "w:sectPr/w:pgSz")->Attr("w:w"), "11906");
  EXPECT_EQ(margins->Attr("w:top"), "567");
  EXPECT_EQ(margins->Attr("w:left"), "1134");
}

TEST(Body, AParagraphMarkAloneGivesAParagraphWithoutRuns) {
  TestBlock block;
  // The second argument is the style number. Empty text still adds a paragraph, made of its mark
  // alone.
  block.Add(u"", 2);
  block.Add(u"After");
  block.SetExtensions(true);
  const auto root = ExportedDocument(Styled(block).Build());
  ASSERT_TRUE(root);
  const XmlNode* p = First(Body(*root), "w:p[1]");
  ASSERT_TRUE(p);
  // A lone w:pPr means that no empty w:r was written for the missing text.
  EXPECT_EQ(p->ChildNames(), "w:pPr");
  EXPECT_EQ(First(*p, "w:pPr/w:pStyle")->Attr("w:val"), "Heading 1");
  EXPECT_EQ(First(*p, "w:pPr")->ChildNames(), "w:pStyle") << "a paragraph like its style writes nothing else";
}

TEST(Body, ParagraphStylesByName) {
  TestBlock block;
  block.Add(u"Heading", 2);
  block.Add(u"No style", 0);
  // Only styles 1 and 2 exist. Number 9 lies past the table and ends up with "Normal", just as 0
  // does.
  block.Add(u"Unknown style", 9);
  block.SetExtensions(true);
  const auto root = ExportedDocument(Styled(block).Build());
  ASSERT_TRUE(root);
  const std::vector<const XmlNode*> styles = Select(Body(*root), "w:p/w:pPr/w:pStyle");
  // Three entries for three paragraphs: one without a usable style still names "Normal" instead of
  // leaving out w:pStyle.
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_EQ(styles[0]->Attr("w:val"), "Heading 1");
  EXPECT_EQ(styles[1]->Attr("w:val"), "Normal");
  EXPECT_EQ(styles[2]->Attr("w:val"), "Normal");
}

TEST(Body, ADocumentWithoutStylesKeepsItsTextAndFormats) {
  TestBlock block;
  // The height of -240 is 240 twips, or 12 points. w:sz counts half points, so the run below is
  // expected to have 24.
  FONT_ENTRY bold = fixtures::Font("Times New Roman", -240);
  bold.Format().SetWeight(kWeightBold);
  // AddFont gives back the index by which a TestRun picks its font; a run without one takes the
  // fixture's default.
  const std::uint16_t strong = block.AddFont(bold);
  block.Add(u"First");
  block.AddRuns({TestRun{u"plain "}, TestRun{u"bold", strong}});
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  const XmlNode& body = Body(*root);
  EXPECT_EQ(Count(body, "w:p"), 2u);
  // The leading // searches at any depth, so a w:pStyle anywhere under the body would be counted.
  EXPECT_EQ(Count(body, "//w:pStyle"), 0u);
  EXPECT_EQ(RunText(*First(body, "w:p[1]")), "First");
  const XmlNode* second = First(body, "w:p[2]");
  ASSERT_EQ(Count(*second, "w:r"), 2u);
  EXPECT_EQ(RunText(*First(*second, "w:r[2]")), "bold");
  EXPECT_EQ(First(*second, "w:r[2]/w:rPr/w:b")->Attr("w:val"), "on");
  EXPECT_EQ(First(*second, "w:r[2]/w:rPr/w:sz")->Attr("w:val"), "24");
  EXPECT_EQ(First(*second, "w:r[2]/w:rPr/w:rFonts")->Attr("w:ascii"), "Times New Roman");
  // Bold is written as an explicit "off" in the plain run, not left out, and its size of 20 half
  // points comes from the default font.
  EXPECT_EQ(First(*second, "w:r[1]/w:rPr/w:b")->Attr("w:val"), "off");
  EXPECT_EQ(First(*second, "w:r[1]/w:rPr/w:sz")->Attr("w:val"), "20");
}

TEST(Body, TabsStayInTheTextOfTheirRun) {
  TestBlock block;
  block.Add(u"a\tb");
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  const XmlNode* p = First(Body(*root), "w:p");
  // One run with one w:t shows that the tab neither splits the text nor turns into an element of
  // its own.
  ASSERT_EQ(Count(*p, "w:r"), 1u);
  ASSERT_EQ(Count(*p, "w:r/w:t"), 1u);
  const XmlNode* t = First(*p, "w:r/w:t");
  EXPECT_EQ(t->text, "a\tb");
  // Without xml:space="preserve" a reader may trim or collapse white space in the text, the tab
  // included.
  EXPECT_EQ(t->Attr("xml:space"), "preserve");
}

TEST(Body, BreaksGoIntoTheRunOfTheTextBeforeThem) {
  TestBlock block;
  // Form feed is a page break, 0x0B a line break and 0x0E a column break. Each closes the run it
  // lands in, so the text gives "one" with page, "two" with textWrapping, "three" with column, and
  // a fourth run for the second 0x0E.
  block.Add(u"one\ftwo\x0Bthree\x0E\x0E");
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  const std::vector<const XmlNode*> runs = Select(Body(*root), "w:p/w:r");
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0]->ChildNames(), "w:rPr w:t w:br");
  EXPECT_EQ(First(*runs[0], "w:t")->text, "one");
  EXPECT_EQ(First(*runs[0], "w:br")->Attr("w:type"), "page");
  EXPECT_EQ(First(*runs[1], "w:t")->text, "two");
  EXPECT_EQ(First(*runs[1], "w:br")->Attr("w:type"), "textWrapping");
  EXPECT_EQ(First(*runs[2], "w:br")->Attr("w:type"), "column");
  // A break without text before it has a run of its own.
  EXPECT_EQ(runs[3]->ChildNames(), "w:rPr w:br");
  EXPECT_EQ(First(*runs[3], "w:br")->Attr("w:type"), "column");
}

TEST(Body, SoftHyphensAndOtherControlCharacters) {
  TestBlock block;
  // The literal is cut after some escapes because a hex escape takes every hex digit that follows:
  // "\x1Eb" would be one character, not 0x1E and the letter b. The same goes for 0x1F before c and
  // 0x07 before e.
  block.Add(u"a\x1E" u"b\x1F" u"c\r\nd\x02\x07" u"e");
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  const XmlNode& p = *First(Body(*root), "w:p");
  // Both 0x1E and 0x1F come out as w:softHyphen, and neither adds a character to the text that
  // RunText collects.
  EXPECT_EQ(Count(p, "w:r/w:softHyphen"), 2u);
  EXPECT_EQ(RunText(p), "abcde") << "13, 10 and other control characters are dropped";
}

TEST(Body, RunsSwitchFormatsAtTheirBoundaries) {
  TestBlock block;
  FONT_ENTRY italic = fixtures::Font("Arial", -200);
  italic.Format().SetItalic(1);
  const std::uint16_t font = block.AddFont(italic);
  // The spaces sit at the outer edges of the plain runs, so a boundary that is off by one would
  // move a space into "two" or lose it.
  block.AddRuns({TestRun{u"one "}, TestRun{u"two", font}, TestRun{u" three"}});
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  const std::vector<const XmlNode*> runs = Select(Body(*root), "w:p/w:r");
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(RunText(*runs[0]), "one ");
  EXPECT_EQ(RunText(*runs[1]), "two");
  EXPECT_EQ(First(*runs[1], "w:rPr/w:i")->Attr("w:val"), "on");
  EXPECT_EQ(RunText(*runs[2]), " three");
}

TEST(Body, AStoryOverSeveralBlocksWritesEachParagraphOnce) {
  TestDocument doc;
  TestBlock first;
  first.Add(u"One");
  first.Add(u"Two");
  // The flag on the first block makes the second one part of the same story; the second stays
  // unmarked because the story ends there.
  first.SetContinued(true);
  TestBlock second;
  second.Add(u"Three");
  doc.AddBlock(first);
  doc.AddBlock(second);
  doc.AddPageFormat();
  const auto root = ExportedDocument(doc.Build());
  ASSERT_TRUE(root);
  const XmlNode& body = Body(*root);
  // The seam between the blocks adds neither an empty paragraph nor a section: three paragraphs
  // and the one closing w:sectPr.
  EXPECT_EQ(body.ChildNames(), "w:p w:p w:p w:sectPr");
  EXPECT_EQ(RunText(*First(body, "w:p[3]")), "Three");
}

// Two sections: "One" and an empty paragraph in format 1, "Two" in format 2.
TestDocument TwoSections(bool empty_end) {
  TestBlock block;
  block.Add(u"One");
  if (empty_end) block.Add(u"");
  block.Add(u"Two");
  // Each pair is the index of a section's first paragraph, from 0, and its page format, from 1.
  // The empty paragraph pushes "Two" from index 1 to 2, and the start of its section with it.
  block.AddSections({{0, 1}, {empty_end ? 2u : 1u, 2}});
  TestDocument doc;
  doc.AddBlock(block);
  // The two formats have width and height exchanged, so w:w alone tells which one a section was
  // written with.
  doc.AddPageFormat(PageFormat(12240, 15840));
  doc.AddPageFormat(PageFormat(15840, 12240));
  return doc;
}

TEST(Body, ASectionEndsInItsLastParagraph) {
  const auto root = ExportedDocument(TwoSections(false).Build());
  ASSERT_TRUE(root);
  const XmlNode& body = Body(*root);
  // Only the last section puts its w:sectPr directly in the body; an earlier one goes into the
  // w:pPr of its final paragraph.
  EXPECT_EQ(body.ChildNames(), "w:p w:p w:sectPr");
  const XmlNode* ppr = First(body, "w:p[1]/w:pPr");
  ASSERT_TRUE(ppr);
  // One w:rPr for the paragraph mark, before w:sectPr.
  EXPECT_EQ(Count(*ppr, "w:rPr"), 1u);
  EXPECT_EQ(ppr->children.back()->name, "w:sectPr");
  // The schema fixes the order at the end of w:pPr: w:rPr comes next to last and w:sectPr last.
  EXPECT_EQ(ppr->children[ppr->children.size() - 2]->name, "w:rPr");
  EXPECT_EQ(First(*ppr, "w:sectPr/w:pgSz")->Attr("w:w"), "12240");
  EXPECT_EQ(First(body, "w:sectPr/w:pgSz")->Attr("w:w"), "15840");
}

TEST(Body, ASectionEndingInAnEmptyParagraphGetsAParagraphForItsProperties) {
  const auto root = ExportedDocument(TwoSections(true).Build());
  ASSERT_TRUE(root);
  const XmlNode& body = Body(*root);
  // Three paragraphs go in and four come out: "One", the empty one, the added carrier of the
  // section properties, and "Two".
  EXPECT_EQ(body.ChildNames(), "w:p w:p w:p w:p w:sectPr");
  EXPECT_EQ(First(body, "w:p[2]")->ChildNames(), "w:pPr");
  EXPECT_EQ(Count(*First(body, "w:p[2]"), "w:pPr/w:sectPr"), 0u);
  const XmlNode* carrier = First(body, "w:p[3]/w:pPr");
  ASSERT_TRUE(carrier);
  // The carrier matches no paragraph of the source, so it names no style.
  EXPECT_EQ(Count(*carrier, "w:pStyle"), 0u);
  EXPECT_EQ(Count(*carrier, "w:rPr"), 1u) << "the mark's size and run properties in one w:rPr";
  EXPECT_EQ(First(*carrier, "w:rPr/w:sz")->Attr("w:val"), "20");
  EXPECT_EQ(carrier->children.back()->name, "w:sectPr");
  EXPECT_EQ(RunText(*First(body, "w:p[4]")), "Two");
}

TEST(Body, APendingLastRunIsNoEmptyParagraph) {
  // The section's last paragraph holds text that is still to be written
  // when its end is reached: it keeps its text and carries the section.
  TestBlock block;
  block.AddRuns({TestRun{u"Whole"}});
  block.Add(u"Next");
  // Both sections use format 1, so the break has to come from the section records and not from a
  // change of page format.
  block.AddSections({{0, 1}, {1, 1}});
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  const auto root = ExportedDocument(doc.Build());
  ASSERT_TRUE(root);
  const XmlNode& body = Body(*root);
  EXPECT_EQ(body.ChildNames(), "w:p w:p w:sectPr");
  EXPECT_EQ(RunText(*First(body, "w:p[1]")), "Whole");
  EXPECT_EQ(Count(body, "w:p[1]/w:pPr/w:sectPr"), 1u);
}

// A story of two text blocks (the first goes on in the second) in a
// document of two page formats, 10000 and 20000 twips wide.
TestDocument TwoBlocks(TestBlock first, const TestBlock& second) {
  // The block is taken by value, so setting the flag leaves the caller's copy as it was.
  first.SetContinued(true);
  TestDocument doc;
  doc.AddBlock(first);
  doc.AddBlock(second);
  doc.AddPageFormat(PageFormat(10000, 15840));
  doc.AddPageFormat(PageFormat(20000, 15840));
  return doc;
}

TEST(Body, TheLastSectionOfAMultiBlockStoryEndsTheBody) {
  TestBlock first;
  first.Add(u"A");
  first.AddSections({{0, 1}});
  TestBlock second;
  second.Add(u"B");
  second.Add(u"C");
  // The second block opens in format 1, as the first block ended, so "A" and "B" form one section
  // across the seam. Its properties land in paragraph 2, those of "C" at the end of the body.
  second.AddSections({{0, 1}, {1, 2}});
  const auto root = ExportedDocument(TwoBlocks(first, second).Build());
  ASSERT_TRUE(root);
  const XmlNode& body = Body(*root);
  EXPECT_EQ(body.ChildNames(), "w:p w:p w:p w:sectPr");
  EXPECT_EQ(Count(body, "w:p/w:pPr/w:sectPr"), 1u);
  EXPECT_EQ(First(body, "w:p[2]/w:pPr/w:sectPr/w:pgSz")->Attr("w:w"), "10000");
  EXPECT_EQ(First(body, "w:sectPr/w:pgSz")->Attr("w:w"), "20000");
}

// A section that ends with its text block, where the next block starts in
// another page format, keeps its properties whether its record ends with
// the block's last paragraph or reaches the block's closing position (as a
// host may write it).
TEST(Body, ASectionEndingWithItsBlockKeepsItsProperties) {
  // With 2 the record stops with paragraph "A", with 3 it reaches the closing position. Both have
  // to give the same body, with no paragraph added for the second.
  for (const std::uint16_t last : {2, 3}) {
    TestBlock first;
    first.Add(u"A");
    first.AddSectionBreak(1, 1, last);
    TestBlock second;
    second.Add(u"B");
    // This block starts in format 2, so here the seam is a section end and "A" has to carry the
    // 10000 wide page.
    second.AddSections({{0, 2}});
    const auto root = ExportedDocument(TwoBlocks(first, second).Build());
    ASSERT_TRUE(root);
    const XmlNode& body = Body(*root);
    EXPECT_EQ(body.ChildNames(), "w:p w:p w:sectPr") << last;
    const XmlNode* ended = First(body, "w:p[1]/w:pPr/w:sectPr/w:pgSz");
    ASSERT_TRUE(ended) << last;
    EXPECT_EQ(ended->Attr("w:w"), "10000");
    EXPECT_EQ(RunText(*First(body, "w:p[1]")), "A");
    EXPECT_EQ(First(body, "w:sectPr/w:pgSz")->Attr("w:w"), "20000");
  }
}

TEST(Body, MarksAndFieldRunsKeepTheirText) {
  TestBlock block;
  TestRun link{u"link text"};
  // The run's id and kind are both 1, like the first two arguments of AddMark below.
  link.mark_id = 1;
  link.mark_kind = 1;
  block.AddRuns({TestRun{u"See "}, link, TestRun{u"."}});
  block.AddMark(1, 1, 0, {u"http://example.com/"});
  const auto root = ExportedDocument(WithFormat(block).Build());
  ASSERT_TRUE(root);
  // The comparison covers the whole body, so the mark's address must not show up among the text of
  // the runs.
  EXPECT_EQ(RunText(Body(*root)), "See link text.");
}

}  // namespace
}  // namespace exportfx
