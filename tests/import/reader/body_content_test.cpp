// The content of the main story: paragraphs, runs and every character code
// they append, symbols, wrappers, tracked changes, fields' results, and the
// runs and paragraphs of the text block that carries them.
#include <gtest/gtest.h>

#include <string>

#include "import_run.h"

namespace {

using importfx::ImportCall;
using importfx::ImportDocument;

// Imports small documents built from markup strings and compares the resulting text block with
// exact expectations. P, R and T build paragraph, run and text markup, docxfx::Docx makes a
// package of it, and ImportDocument returns the document whose blocks are examined. Tests that
// care only about text go through TextOf, which puts the same version in both fields of the call;
// the others keep the document alive while they hold a reference to its block. Text positions in
// the block count from 1, table indices from 0, and the format numbers stored in runs and
// paragraphs from 1, hence the "- 1u" before each lookup.
std::u16string TextOf(std::string_view body, std::uint16_t version = 1800) {
  ImportCall call;
  call.slot_version = version;
  call.params_version = version;
  return ImportDocument(docxfx::Docx(body), call)->Text();
}

// None of these helpers escapes its argument. That lets tests nest them and pass character
// references such as "&#13;", but a literal "<" or "&" has to be written as an entity.
std::string P(std::string_view runs) { return "<w:p>" + std::string(runs) + "</w:p>"; }
std::string R(std::string_view content) { return "<w:r>" + std::string(content) + "</w:r>"; }
// The xml:space attribute keeps blanks at the ends of the text significant.
std::string T(std::string_view text) { return "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t>"; }

TEST(BodyContent, ParagraphEndsAndTheStoryEnd) {
  // A last paragraph with text ends with 10, and the story's terminator
  // paragraph follows; an empty last paragraph ends the story itself.
  const auto with_text = ImportDocument(docxfx::Docx(P(R(T("One"))) + "<w:p/>" + P(R(T("Three")))));
  ASSERT_EQ(with_text->blocks.size(), 1u);
  const CFHostBlock& block = with_text->blocks[0];
  EXPECT_EQ(block.Text(), u"One\n\nThree\n");
  ASSERT_EQ(block.Count(kParagraphTable), 4u);
  // Spans include both ends and the paragraph mark. "One" and its mark take 1 to 4, the empty
  // paragraph is the single mark at 5, "Three" and its mark take 6 to 11, and the terminator sits
  // at 12, one past the 11 characters of text.
  const std::pair<int, int> spans[] = {{1, 4}, {5, 5}, {6, 11}, {12, 12}};
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(block.Paragraph(i).Start(), spans[i].first) << i;
    EXPECT_EQ(block.Paragraph(i).End(), spans[i].second) << i;
  }
  // One character run covers the text; the terminator lies in none.
  ASSERT_EQ(block.Count(kRunTable), 1u);
  EXPECT_EQ(block.Run(0).Start(), 1);
  EXPECT_EQ(block.Run(0).Length(), 11);

  const auto empty_last = ImportDocument(docxfx::Docx(P(R(T("One"))) + "<w:p/>"));
  EXPECT_EQ(empty_last->blocks[0].Text(), u"One\n");
  // The empty paragraph serves as the terminator, so there are two paragraphs and not three, and
  // no second line feed.
  EXPECT_EQ(empty_last->blocks[0].Count(kParagraphTable), 2u);
}

TEST(BodyContent, EmptyBodyIsOneEmptyParagraph) {
  const auto document = ImportDocument(docxfx::Docx(""));
  const CFHostBlock& block = document->blocks.at(0);
  // Even without text the tables are not empty: one paragraph, one run of length 0 and one
  // character format remain, so lookups of entry 0 still work.
  EXPECT_EQ(block.TextLength(), 0u);
  EXPECT_EQ(block.Count(kParagraphTable), 1u);
  EXPECT_EQ(block.Paragraph(0).Start(), 1);
  EXPECT_EQ(block.Paragraph(0).End(), 1);
  ASSERT_EQ(block.Count(kRunTable), 1u);
  EXPECT_EQ(block.Run(0).Length(), 0);
  EXPECT_EQ(block.Count(kCharFormatTable), 1u);
}

TEST(BodyContent, CharacterCodesOfTheRunContent) {
  const std::string run = R(T("a") + "<w:tab/>" + T("b") + "<w:br/>" + T("c") + "<w:br w:type=\"textWrapping\"/>" +
                            "<w:br w:type=\"page\"/><w:br w:type=\"column\"/><w:br w:type=\"other\"/><w:cr/>" +
                            "<w:softHyphen/><w:noBreakHyphen/>");
  // Breaks with no type or "textWrapping" give \v, a page break \f and a column break \x0E. The
  // break of type "other" and the w:cr after it give one \v between them. In the literal, \x1F
  // ends only because "-" is no hex digit; a letter from a to f there would be taken into the
  // escape.
  EXPECT_EQ(TextOf(P(run)), u"a\tb\vc\v\f\x0E\v\x1F-\n");
  // Column breaks need a host that has them (feature 0x80, from 1500).
  EXPECT_EQ(TextOf(P(run), 1500), u"a\tb\vc\v\f\x0E\v\x1F-\n");
  // Together with the call above this pins the limit from both sides: at 1499 the column break
  // vanishes without a substitute, and the other breaks stay as they were.
  EXPECT_EQ(TextOf(P(run), 1499), u"a\tb\vc\v\f\v\x1F-\n");
}

TEST(BodyContent, ControlCharactersOfTheTextAreDropped) {
  // Only the raw line feed goes; the carriage return and the tab stay, and the final \n is the
  // paragraph mark. The carriage return has to be a character reference, because an XML parser
  // turns a literal one into a line feed.
  EXPECT_EQ(TextOf(P(R(T("a\nb&#13;c&#9;d")))), u"ab\rc\td\n");
}

TEST(BodyContent, Symbols) {
  // A private-use symbol code shows the Windows-1252 character of its low
  // byte; other codes stay as they are.
  const auto document = ImportDocument(docxfx::Docx(
      P(R(T("x") + "<w:sym w:font=\"Wingdings\" w:char=\"F0A7\"/>" + T("y") +
          "<w:sym w:font=\"Arial\" w:char=\"0041\"/><w:sym w:font=\"Symbol\" w:char=\"F080\"/>"
          "<w:sym w:char=\"F0A7\"/><w:sym w:font=\"Wingdings\" w:char=\"A7\"/>"
          "<w:sym w:font=\"Wingdings\" w:char=\"0000\"/>"))));
  const CFHostBlock& block = document->blocks.at(0);
  // F0A7 has the low byte A7, which is U+00A7; F080 has 80, which Windows-1252 maps to the euro
  // sign U+20AC; 0041 stays "A". The last three symbols add nothing: one has no font, one a
  // two-digit code, one the code zero.
  EXPECT_EQ(block.Text(), u"x\u00A7yA\u20AC\n");
  // Each symbol carries its font; the text around it, and the paragraph
  // mark, the run's.
  const char16_t* faces[] = {u"Times New Roman", u"Wingdings", u"Times New Roman",
                             u"Arial",           u"Symbol",    u"Times New Roman"};
  // Six characters with no two neighbours in the same font make six runs of length 1, the last of
  // them for the paragraph mark.
  ASSERT_EQ(block.Count(kRunTable), 6u);
  for (std::uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(block.Font(block.Run(i).CharFormat() - 1u).Extension().WideFace(), faces[i]) << i;
    EXPECT_EQ(block.Run(i).Start(), i + 1) << i;
    EXPECT_EQ(block.Run(i).Length(), 1) << i;
  }
}

TEST(BodyContent, WrappersAreUnwrapped) {
  const std::string body =
      "<w:sdt><w:sdtPr>" + R(T("no")) + "</w:sdtPr><w:sdtEndPr/><w:sdtContent>" +
      P("<w:customXml><w:customXmlPr>" + R(T("no")) + "</w:customXmlPr><w:smartTag><w:smartTagPr>" + R(T("no")) +
        "</w:smartTagPr>" + R(T("a")) + "</w:smartTag></w:customXml><w:sdt><w:sdtPr/><w:sdtContent>" + R(T("b")) +
        "</w:sdtContent></w:sdt>") +
      "</w:sdtContent></w:sdt><w:customXml><w:customXmlPr/>" + P(R(T("c"))) + "</w:customXml>";
  // Wrappers are opened both around paragraphs and inside them, at any depth used here. The runs
  // placed in the property elements must not leak out, so no "no" appears.
  EXPECT_EQ(TextOf(body), u"ab\nc\n");
}

TEST(BodyContent, TrackedChangesAreAccepted) {
  // Inserted and moved-to text is kept, deleted and moved-from text dropped.
  const std::string body = P("<w:ins w:id=\"1\">" + R(T("in")) + "</w:ins><w:del w:id=\"2\">" +
                             R("<w:delText>out</w:delText>") + "</w:del><w:moveTo w:id=\"3\">" + R(T("to")) +
                             "</w:moveTo><w:moveFrom w:id=\"4\">" + R(T("from")) + "</w:moveFrom>" +
                             "<w:ins w:id=\"5\"><w:smartTag>" + R(T("!")) + "</w:smartTag></w:ins>") +
                           "<w:ins w:id=\"6\">" + P(R(T("block"))) + "</w:ins>" + "<w:del w:id=\"7\">" +
                           P(R(T("gone"))) + "</w:del>";
  // "in", "to" and "!" join to "into!". The deleted block takes its paragraph mark with it, so no
  // empty line follows "block".
  EXPECT_EQ(TextOf(body), u"into!\nblock\n");
}

TEST(BodyContent, RangeAndOtherMarkupIsPassedOver) {
  const std::string body = P("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + R(T("a")) +
                             "<w:bookmarkEnd w:id=\"0\"/><w:proofErr w:type=\"spellStart\"/>"
                             "<w:commentRangeStart w:id=\"1\"/><w:permStart w:id=\"2\">" +
                             R(T("perm")) + "</w:permStart>" + R(T("b")) + "<w:unknown>" + R(T("no")) +
                             "</w:unknown><x:r xmlns:x=\"urn:unknown\">" + R(T("no")) + "</x:r>");
  // An element that is passed over takes its content with it, as "perm" and both "no" runs show.
  // The x:r element has the local name of a run but another namespace, so the name alone is not
  // enough.
  EXPECT_EQ(TextOf(body), u"ab\n");
}

TEST(BodyContent, MarkupCompatibilityTakesTheFallback) {
  const std::string body =
      P("<mc:AlternateContent><mc:Choice Requires=\"w14\">" + R(T("new")) + "</mc:Choice><mc:Fallback>" +
        R(T("old")) + "</mc:Fallback></mc:AlternateContent>");
  // Just one branch may be read; taking both would give "newold".
  EXPECT_EQ(TextOf(body), u"old\n");
}

TEST(BodyContent, FieldResultsAreTextAndInstructionsAreDropped) {
  const std::string body =
      P(R("<w:fldChar w:fldCharType=\"begin\"/>") + R("<w:instrText>PAGE \\* MERGEFORMAT</w:instrText>") +
        R(T("hidden")) + R("<w:fldChar w:fldCharType=\"separate\"/>") + R(T("7")) +
        R("<w:fldChar w:fldCharType=\"end\"/>") + "<w:fldSimple w:instr=\"DATE\">" + R(T("today")) +
        "</w:fldSimple><w:hyperlink w:anchor=\"x\">" + R(T("link")) + "</w:hyperlink>" +
        R("<w:fldChar w:fldCharType=\"end\"/>") + R(T("!")));
  // "hidden" lies before the separator and so counts as part of the instruction, while "7" after
  // it is the result. The second "end" closes no open field and must not disturb the "!" that
  // follows.
  EXPECT_EQ(TextOf(body), u"7todaylink!\n");
}

TEST(BodyContent, ParagraphInsideAFieldInstructionIsDropped) {
  // A paragraph whose text all lies in a field's instruction loses its mark.
  const std::string body = P(R(T("a")) + R("<w:fldChar w:fldCharType=\"begin\"/>")) +
                           P(R("<w:instrText>QUOTE x</w:instrText>")) +
                           P(R("<w:fldChar w:fldCharType=\"separate\"/>") + R(T("b")) +
                             R("<w:fldChar w:fldCharType=\"end\"/>"));
  // The open field carries over from one paragraph to the next. The first paragraph keeps its mark
  // because of "a"; the second has only instruction text, so the result is not "a\n\nb\n".
  EXPECT_EQ(TextOf(body), u"a\nb\n");
}

TEST(BodyContent, SecondBodyAndElementsOutsideTheBodyAreIgnored) {
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  // The document part is written out in full here, because the test needs content outside the body
  // and a second body.
  const auto package = docxfx::ZipOf(docxfx::MinimalParts(
      "<w:document " + ns + "><w:p><w:r><w:t>before</w:t></w:r></w:p><w:body>" + P(R(T("one"))) +
      "</w:body><w:body>" + P(R(T("two"))) + "</w:body></w:document>"));
  EXPECT_EQ(ImportDocument(package)->Text(), u"one\n");
}

TEST(BodyContent, ParagraphFormatAndBlockSections) {
  const auto document = ImportDocument(docxfx::Docx(P(R(T("a")))));
  const CFHostBlock& block = document->blocks.at(0);
  // Character format extensions and the section breaks; no style numbers.
  EXPECT_EQ(block.SectionFlags(), kSectionCharFormatExtensions | kSectionBreaks);
  // The source sets no formatting at all, so the values checked from here on are the defaults.
  const HOST_PARA_FORMAT<const std::uint8_t> format = block.ParaFormat(block.Paragraph(0).ParaFormat() - 1u);
  EXPECT_EQ(format.Flags(), kParaWidowControl);
  EXPECT_EQ(format.LineSpacing(), 100);
  EXPECT_EQ(format.LeftIndent(), 0);
  EXPECT_EQ(format.BorderFlags(), 0);
  for (unsigned slot = 0; slot < kTabStopCount; ++slot) {
    EXPECT_EQ(format.TabKind(slot), kTabLeft);
    // Unset tab stops are filled in at equal steps: slot 0 at 720, slot 1 at 1440, slot 2 at 2160.
    EXPECT_EQ(format.TabPosition(slot), 720 * (slot + 1));
  }
  const HOST_CHAR_FORMAT<const std::uint8_t> font = block.CharFormat(block.Run(0).CharFormat() - 1u);
  EXPECT_EQ(font.Height(), -200);
  EXPECT_EQ(font.Weight(), 400);
  EXPECT_EQ(font.PitchAndFamily(), 0x12);
  EXPECT_EQ(block.CharFormatExtension(0).WideFace(), u"Times New Roman");
  EXPECT_EQ(block.Run(0).TextColour(), 0x40000000u);
  EXPECT_EQ(block.Run(0).Background(), 0x50000000u);
  ASSERT_EQ(block.SectionBreakCount(), 1u);
  EXPECT_EQ(block.SectionBreak(0).PageFormat(), 1);
  EXPECT_EQ(block.SectionBreak(0).First(), 1);
  // The text "a\n" takes positions 1 and 2; the section also covers the terminator paragraph at 3.
  EXPECT_EQ(block.SectionBreak(0).Last(), 3);
}

}  // namespace
