// Paragraph and run properties, written as differences from the paragraph
// style (or all of them without one).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/export_fixtures.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::Count;
using testsupport::First;
using testsupport::Select;
using testsupport::XmlNode;

// Exports one paragraph of format `format` and runs `runs` in a document
// whose only style is "Normal" (with the block's default paragraph format
// and font), or without styles; gives the w:p.
struct Exported {
  // Owns the parsed document. p points into this tree, so an Exported has to stay alive while p is
  // read. Moving the struct out of OneParagraph keeps p valid, because the unique_ptr hands over
  // the same heap node.
  std::unique_ptr<XmlNode> root;
  // Null when the export gave no tree or the tree has no paragraph directly in the body.
  const XmlNode* p = nullptr;
};
// Builds block and document from scratch for one case. The paragraph starts as a copy of the
// block's format 1 and `format` changes only the fields under test, so whatever else is written
// comes from the default format. `style_format` edits "Normal" in the same way, and `more_styles`
// appends records and returns how many it added.
Exported OneParagraph(const std::function<void(HOST_PARA_FORMAT<std::uint8_t>)>& format,
                      std::vector<TestRun> runs = {TestRun{u"Text"}}, bool styles = true,
                      const std::vector<FONT_ENTRY>& fonts = {},
                      const std::function<void(HOST_PARA_FORMAT<std::uint8_t>)>& style_format = nullptr,
                      const std::function<std::uint32_t(CFByteBuffer&)>& more_styles = nullptr) {
  TestBlock block;
  for (const FONT_ENTRY& font : fonts) block.AddFont(font);
  std::uint8_t bytes[62] = {};
  // The callback edits this copy, which then becomes a new format record. Record 1 itself stays as
  // it was.
  std::memcpy(bytes, block.ParaFormat(1).RecordBytes(), sizeof bytes);
  format(HOST_PARA_FORMAT<std::uint8_t>(bytes));
  const std::uint16_t number = block.AddParaFormat(bytes);
  // The paragraph names style 1, "Normal", or 0 when the document has no styles.
  block.AddRuns(std::move(runs), styles ? 1 : 0).format = number;
  block.SetExtensions(styles);
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  if (styles) {
    CFByteBuffer records;
    AppendTestStyle(records, u"Normal");
    // "Normal" is the only record so far, so it begins at the start of the buffer. This edit has
    // to come before further records are appended.
    if (style_format) style_format(HOST_STYLE_RECORD<std::uint8_t>(records.Data()).ParaFormat());
    // The count must match the records in the buffer, so the callback reports how many it added to
    // the one for "Normal".
    doc.SetStyles(1 + (more_styles ? more_styles(records) : 0), records);
  }
  Exported out;
  out.root = ExportedDocument(doc.Build());
  if (out.root) out.p = First(*out.root, "w:body/w:p");
  // A fatal ASSERT cannot be used in a function that returns a value, so a missing paragraph is
  // only recorded as a failure here.
  EXPECT_TRUE(out.p);
  return out;
}

// Leaves the copied default format alone, which makes the paragraph equal to "Normal".
void Same(HOST_PARA_FORMAT<std::uint8_t>) {}

TEST(Formatting, AParagraphLikeItsStyleWritesOnlyItsStyle) {
  const Exported e = OneParagraph(Same);
  // ChildNames joins the names of the children with spaces, so one comparison checks both which
  // elements are there and their order.
  EXPECT_EQ(First(*e.p, "w:pPr")->ChildNames(), "w:pStyle");
  EXPECT_EQ(First(*e.p, "w:r")->ChildNames(), "w:t") << "a run like its style has no w:rPr";
}

TEST(Formatting, LineSpacing) {
  struct Case {
    std::uint16_t line, flags;
    const char* value;
    const char* rule;
  };
  // With the top bit clear, the number is a percentage of single spacing and comes out in 240ths
  // of a line: 150 * 240 / 100 = 360, and 115 * 240 / 100 = 276. With 0x8000 set, the lower bits
  // are a height that is written unchanged, and kParaExactSpacing chooses "exact" over "atLeast".
  const Case cases[] = {{150, 0, "360", "auto"},
                        {0x8000 | 360, kParaExactSpacing, "360", "exact"},
                        {0x8000 | 300, 0, "300", "atLeast"},
                        {115, 0, "276", "auto"}};
  for (const Case& c : cases) {
    const Exported e = OneParagraph([&](HOST_PARA_FORMAT<std::uint8_t> f) {
      f.SetLineSpacing(c.line);
      f.SetFlags(c.flags);
    });
    const XmlNode* spacing = First(*e.p, "w:pPr/w:spacing");
    // Fatal, because the checks after it dereference the pointer.
    ASSERT_TRUE(spacing) << c.value;
    EXPECT_EQ(spacing->Attr("w:line"), c.value);
    EXPECT_EQ(spacing->Attr("w:lineRule"), c.rule);
    EXPECT_FALSE(spacing->HasAttr("w:before")) << "only what differs";
  }
}

TEST(Formatting, IndentsAlignmentAndToggles) {
  const Exported e = OneParagraph([](HOST_PARA_FORMAT<std::uint8_t> f) {
    f.SetLeftIndent(720);
    // A negative first-line indent is written as w:hanging with its sign dropped. The positive 200
    // further down becomes w:firstLine.
    f.SetFirstLineIndent(-360);
    // Three of these flags account for w:keepNext, w:pageBreakBefore and w:jc in the expected
    // list. The bit 0x0100 adds no element.
    f.SetFlags(kParaAlignCentre | kParaKeepNext | kParaPageBreakBefore | 0x0100);
  });
  const XmlNode* ppr = First(*e.p, "w:pPr");
  // The order is the one the WordprocessingML schema prescribes for the children of w:pPr, not the
  // order in which the fields were set.
  EXPECT_EQ(ppr->ChildNames(), "w:pStyle w:keepNext w:pageBreakBefore w:ind w:jc");
  // A toggle element without w:val means on.
  EXPECT_TRUE(First(*ppr, "w:keepNext")->attributes.empty());
  EXPECT_EQ(First(*ppr, "w:ind")->Attr("w:left"), "720");
  EXPECT_EQ(First(*ppr, "w:ind")->Attr("w:hanging"), "360");
  EXPECT_FALSE(First(*ppr, "w:ind")->HasAttr("w:right"));
  EXPECT_EQ(First(*ppr, "w:jc")->Attr("w:val"), "center");

  const Exported justified = OneParagraph([](HOST_PARA_FORMAT<std::uint8_t> f) {
    // The default format has widow control off, so setting the flag is a difference from "Normal"
    // and the element is written as "on".
    f.SetFlags(kParaAlignJustify | kParaWidowControl);
    f.SetFirstLineIndent(200);
  });
  const XmlNode* j = First(*justified.p, "w:pPr");
  EXPECT_EQ(First(*j, "w:widowControl")->Attr("w:val"), "on");
  EXPECT_EQ(First(*j, "w:ind")->Attr("w:firstLine"), "200");
  EXPECT_EQ(First(*j, "w:jc")->Attr("w:val"), "both");
}

TEST(Formatting, BordersAndTabStops) {
  const Exported e = OneParagraph([](HOST_PARA_FORMAT<std::uint8_t> f) {
    f.SetBorderFlags(kBorderTop | kBorderBottom);
    // The width is in twips and w:sz in eighths of a point: 15 / 20 * 8 = 6. The spacing of 24
    // twips is 1.2 points, and w:space holds whole points, hence 1.
    f.SetBorderWidth(15);
    f.SetBorderSpacing(24);
    f.SetTabStop(0, kTabDecimal, 500);
    f.SetTabStop(1, kTabRightMargin, 0);
    // Marks the remaining slots as unused. Without this the default stops copied with the format
    // would still stand in them.
    for (unsigned k = 2; k < kTabStopCount; ++k) f.SetTabStop(k, kTabLeft, kTabFree);
  });
  const XmlNode* borders = First(*e.p, "w:pPr/w:pBdr");
  ASSERT_TRUE(borders);
  // Once the borders differ from the style, the sides without a flag are written too, as "none",
  // so that nothing is inherited for them. w:between is drawn here although only the top and
  // bottom flags are set.
  EXPECT_EQ(borders->ChildNames(), "w:top w:left w:bottom w:right w:between");
  EXPECT_EQ(First(*borders, "w:top")->Attr("w:val"), "single");
  EXPECT_EQ(First(*borders, "w:top")->Attr("w:sz"), "6");
  EXPECT_EQ(First(*borders, "w:top")->Attr("w:space"), "1");
  EXPECT_EQ(First(*borders, "w:left")->Attr("w:val"), "none");
  EXPECT_EQ(First(*borders, "w:between")->Attr("w:val"), "single");
  const std::vector<const XmlNode*> tabs = Select(*e.p, "w:pPr/w:tabs/w:tab");
  // The default stops stand at multiples of 1134, so neither 500 nor 8640 falls on one of them and
  // all fourteen have to be cleared. The paragraph's own stops come first and the clears after
  // them, so the list as a whole is not sorted by position.
  ASSERT_EQ(tabs.size(), 16u) << "two stops of its own and the style's fourteen cleared";
  EXPECT_EQ(tabs[0]->Attr("w:val"), "decimal");
  EXPECT_EQ(tabs[0]->Attr("w:pos"), "500");
  EXPECT_EQ(tabs[1]->Attr("w:val"), "right");
  EXPECT_EQ(tabs[1]->Attr("w:pos"), "8640") << "the right edge of the text: 12240 - 1800 - 1800";
  EXPECT_EQ(tabs[2]->Attr("w:val"), "clear");
  EXPECT_EQ(tabs[2]->Attr("w:pos"), "1134");
}

// Two stops: a centre stop and a right stop written at the right edge of
// the text (8640 in the test page), as a right-margin stop or as a plain
// right stop there.
void CentreAndRight(HOST_PARA_FORMAT<std::uint8_t> f, bool right_margin_stop) {
  // Identical on both sides of the comparison, so the centre stop should never appear in the
  // output.
  f.SetTabStop(0, kTabCentre, 4320);
  if (right_margin_stop) {
    f.SetTabStop(1, kTabRightMargin, 0);
  } else {
    f.SetTabStop(1, kTabRight, 8640);
  }
  for (unsigned k = 2; k < kTabStopCount; ++k) f.SetTabStop(k, kTabLeft, kTabFree);
}

// A right-margin stop and a right stop at the right edge are one stop: a
// paragraph that has either against a style that has the other writes no
// tab at all, never a stop and the clear of the same place; a paragraph
// without it clears the style's at the edge.
TEST(Formatting, RightMarginStopIsTheRightStopAtTheEdge) {
  // Both directions are tried: a margin stop against a plain one in the style, and the reverse.
  for (const bool paragraph_margin_stop : {true, false}) {
    const Exported e = OneParagraph([&](HOST_PARA_FORMAT<std::uint8_t> f) { CentreAndRight(f, paragraph_margin_stop); },
                                    {TestRun{u"Text"}}, true, {},
                                    [&](HOST_PARA_FORMAT<std::uint8_t> f) { CentreAndRight(f, !paragraph_margin_stop); });
    EXPECT_EQ(Count(*e.p, "w:pPr/w:tabs"), 0u) << paragraph_margin_stop;
  }
  const Exported without = OneParagraph(
      [](HOST_PARA_FORMAT<std::uint8_t> f) {
        CentreAndRight(f, false);
        // Frees the slot that CentreAndRight has just filled, leaving the centre stop alone.
        f.SetTabStop(1, kTabLeft, kTabFree);
      },
      {TestRun{u"Text"}}, true, {}, [](HOST_PARA_FORMAT<std::uint8_t> f) { CentreAndRight(f, true); });
  const std::vector<const XmlNode*> tabs = Select(*without.p, "w:pPr/w:tabs/w:tab");
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0]->Attr("w:val"), "clear");
  // The style's stop was stored with position 0 as a margin stop. The clear has to name the place
  // it resolves to, or it would match no stop.
  EXPECT_EQ(tabs[0]->Attr("w:pos"), "8640");
}

TEST(Formatting, RunPropertiesAgainstTheStyle) {
  // A height of -240 stands for 240 twips, which is 12 points or 24 of the half-points that w:sz
  // counts.
  FONT_ENTRY font = fixtures::Font("Courier New", -240);
  font.Format().SetWeight(kWeightBold);
  font.Format().SetUnderline(kUnderlineSingle | kUnderlineWords);
  font.Format().SetStrikeOut(1);
  // The second field is the font number. 1 is the block's default font and 2 the one added for
  // this test.
  TestRun run{u"Text", 2};
  run.colour = 0x000080FF;  // red FF, green 80, blue 00
  // Red is the low byte here as well: red 00, green FF, blue FF, hence the fill 00FFFF.
  run.background = 0x00FFFF00;
  // 60 twips are 3 points, which w:position gives as 6 half-points.
  run.baseline = 60;
  const Exported e = OneParagraph(Same, {run}, true, {font});
  const XmlNode* rpr = First(*e.p, "w:r/w:rPr");
  ASSERT_TRUE(rpr);
  // Schema order again. There is no w:i because the run is as upright as its style.
  EXPECT_EQ(rpr->ChildNames(), "w:rFonts w:b w:strike w:color w:position w:sz w:u w:shd");
  EXPECT_EQ(First(*rpr, "w:rFonts")->Attr("w:hAnsi"), "Courier New");
  EXPECT_EQ(First(*rpr, "w:b")->Attr("w:val"), "on");
  EXPECT_EQ(First(*rpr, "w:color")->Attr("w:val"), "FF8000");
  EXPECT_EQ(First(*rpr, "w:position")->Attr("w:val"), "6");
  EXPECT_EQ(First(*rpr, "w:sz")->Attr("w:val"), "24");
  EXPECT_EQ(First(*rpr, "w:u")->Attr("w:val"), "words");
  EXPECT_EQ(First(*rpr, "w:shd")->Attr("w:fill"), "00FFFF");
  // The paragraph mark takes the format of the run that covers it.
  EXPECT_EQ(First(*e.p, "w:pPr/w:rPr")->ChildNames(), rpr->ChildNames());
}

// A run in a character style names it; what the style states is written
// where the run differs from the style, the rest where it differs from the
// paragraph style. Style 2 states bold, style 3 a raised position.
TEST(Formatting, RunsNameTheirCharacterStyle) {
  // Appends styles 2 and 3 behind "Normal". Each record is reached through its offset, and its
  // view is made after the append, because an append may move the buffer. `strong` must therefore
  // not be used once "Raised" has been added.
  const auto character_styles = [](CFByteBuffer& records) {
    std::uint32_t at = records.Size();
    AppendTestStyle(records, u"Strong", kStyleCharacter);
    HOST_STYLE_RECORD<std::uint8_t> strong(records.Data() + at);
    // Names the properties the style speaks for. Those left out of the mask fall back to a
    // comparison with the paragraph style.
    strong.SetStatedProperties(kStatesBold);
    strong.CharFormat().SetWeight(kWeightBold);
    at = records.Size();
    AppendTestStyle(records, u"Raised", kStyleCharacter);
    HOST_STYLE_RECORD<std::uint8_t> raised(records.Data() + at);
    raised.SetStatedProperties(kStatesVerticalPosition);
    raised.SetVerticalOffset(60);
    return 2u;
  };
  // Face and size have to match the default font, otherwise w:rFonts or w:sz would join the
  // expected children.
  FONT_ENTRY bold = fixtures::Font("Arial", -200);
  bold.Format().SetWeight(kWeightBold);
  struct Case {
    TestRun run;
    const char* children;  // of the run's w:rPr, "" for none
  };
  // "plain in Strong" uses font 1, which is not bold while the style is, so w:b is written as
  // "off". A run whose character style is 1 counts as being in "Normal": it names no style, and
  // its bold is a difference from the paragraph. "level in Raised" has baseline 0 against the
  // style's 60 and so writes a position of 0.
  const Case cases[] = {
      {{u"bold in Strong", 2, 0, 0, 2}, "w:rStyle"},
      {{u"plain in Strong", 1, 0, 0, 2}, "w:rStyle w:b"},
      {{u"bold in the paragraph style", 2, 0, 0, 1}, "w:b"},
      {{u"raised in Raised", 1, 0, 0, 3, 0x40000000, 0x50000000, 60}, "w:rStyle"},
      {{u"level in Raised", 1, 0, 0, 3}, "w:rStyle w:position"},
  };
  for (const Case& c : cases) {
    const Exported e = OneParagraph(Same, {c.run}, true, {bold}, nullptr, character_styles);
    const XmlNode* rpr = First(*e.p, "w:r/w:rPr");
    EXPECT_EQ(rpr ? rpr->ChildNames() : "", c.children) << testing::PrintToString(c.run.text);
    if (rpr && First(*rpr, "w:rStyle")) {
      EXPECT_EQ(First(*rpr, "w:rStyle")->Attr("w:val"), c.run.char_style == 2 ? "Strong" : "Raised");
    }
    if (rpr && First(*rpr, "w:b")) EXPECT_EQ(First(*rpr, "w:b")->Attr("w:val"), c.run.font == 2 ? "on" : "off");
    // The only case that writes a position is the level run in the raised style.
    if (rpr && First(*rpr, "w:position")) EXPECT_EQ(First(*rpr, "w:position")->Attr("w:val"), "0");
    EXPECT_FALSE(First(*e.p, "w:pPr/w:rPr/w:rStyle")) << "the paragraph mark names no character style";
  }
}

TEST(Formatting, WithoutAStyleEveryPropertyIsWritten) {
  const Exported e = OneParagraph(Same, {TestRun{u"Text"}}, false);
  // With no base to compare against, even values equal to the defaults are written, including the
  // fourteen default tab stops and the properties of the paragraph mark.
  EXPECT_EQ(First(*e.p, "w:pPr")->ChildNames(), "w:widowControl w:tabs w:spacing w:ind w:jc w:rPr");
  EXPECT_EQ(First(*e.p, "w:pPr/w:widowControl")->Attr("w:val"), "off") << "a missing one is on";
  EXPECT_EQ(First(*e.p, "w:r/w:rPr")->ChildNames(), "w:rFonts w:b w:i w:strike w:color w:sz w:shd")
      << "an underline of 0 is written only against a base";
  // The index in the path counts from one, so this is the last default stop: 14 * 1134 = 15876.
  EXPECT_EQ(First(*e.p, "w:pPr/w:tabs/w:tab[14]")->Attr("w:pos"), "15876");
}

}  // namespace
}  // namespace exportfx
