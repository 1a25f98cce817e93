// Run and paragraph properties as the host sees them: the character format,
// colours and vertical offset of a run from its w:rPr, and the host
// paragraph format (alignment, indents, spacing, borders, tab stops) from
// w:pPr.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_run.h"

namespace {

using importfx::ImportDocument;

std::string T(std::string_view text) { return "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t>"; }

// The first block of a document whose body is one paragraph.
struct OneParagraph {
  explicit OneParagraph(const std::string& paragraph) : document(ImportDocument(docxfx::Docx(paragraph))) {}
  const CFHostBlock& Block() const { return document->blocks.at(0); }
  HOST_PARA_FORMAT<const std::uint8_t> Format() const {
    return Block().ParaFormat(Block().Paragraph(0).ParaFormat() - 1u);
  }
  std::unique_ptr<importfx::ImportedDocument> document;
};

// A paragraph of one run "a" with these run properties.
OneParagraph RunWith(std::string_view rpr) {
  return OneParagraph("<w:p><w:r><w:rPr>" + std::string(rpr) + "</w:rPr>" + T("a") + "</w:r></w:p>");
}

// A paragraph with these paragraph properties and one run "a".
OneParagraph ParagraphWith(std::string_view ppr) {
  return OneParagraph("<w:p><w:pPr>" + std::string(ppr) + "</w:pPr><w:r>" + T("a") + "</w:r></w:p>");
}

struct CharCase {
  const char* rpr;
  int weight;
  int italic;
  int height;
  int underline;
  int strike;
};

TEST(RunProperties, CharacterFormat) {
  const CharCase cases[] = {
      {"", 400, 0, -200, 0, 0},
      {"<w:b/>", 700, 0, -200, 0, 0},
      {"<w:b w:val=\"maybe\"/>", 700, 0, -200, 0, 0},  // any other word is on
      {"<w:b/><w:b w:val=\"off\"/>", 400, 0, -200, 0, 0},
      {"<w:i w:val=\"true\"/>", 400, 1, -200, 0, 0},
      {"<w:sz w:val=\"28\"/>", 400, 0, -280, 0, 0},
      {"<w:sz w:val=\"28\"/><w:sz/>", 400, 0, -280, 0, 0},  // no w:val keeps the size
      // Complex script: its own bold, italic and size.
      {"<w:cs/><w:bCs/><w:iCs/><w:szCs w:val=\"30\"/><w:sz w:val=\"10\"/>", 700, 1, -300, 0, 0},
      {"<w:cs/><w:b/><w:i/>", 400, 0, -200, 0, 0},
      {"<w:u w:val=\"double\"/>", 400, 0, -200, 2, 0},
      {"<w:u w:val=\"thick\"/>", 400, 0, -200, 1, 0},
      {"<w:u w:val=\"words\"/>", 400, 0, -200, 5, 0},
      {"<w:u w:val=\"wave\"/>", 400, 0, -200, 0, 0},
      {"<w:u w:val=\"sparkly\"/>", 400, 0, -200, 1, 0},  // unrecognised: single
      {"<w:strike/>", 400, 0, -200, 0, 1},
      {"<w:dstrike w:val=\"1\"/>", 400, 0, -200, 0, 1},
      {"<w:strike/><w:strike w:val=\"false\"/>", 400, 0, -200, 0, 0},
      // A negative size is none: the size stays.
      {"<w:sz w:val=\"28\"/><w:sz w:val=\"-40\"/>", 400, 0, -280, 0, 0},
      {"<w:cs/><w:szCs w:val=\"-2147483648\"/>", 400, 0, -200, 0, 0},
      {"<w:sz w:val=\"99999999999\"/>", 400, 0, -32768, 0, 0},
  };
  for (const CharCase& c : cases) {
    const OneParagraph p = RunWith(c.rpr);
    const HOST_CHAR_FORMAT<const std::uint8_t> font = p.Block().CharFormat(p.Block().Run(0).CharFormat() - 1u);
    EXPECT_EQ(font.Weight(), c.weight) << c.rpr;
    EXPECT_EQ(font.Italic(), c.italic) << c.rpr;
    EXPECT_EQ(font.Height(), c.height) << c.rpr;
    EXPECT_EQ(font.Underline(), c.underline) << c.rpr;
    EXPECT_EQ(font.StrikeOut(), c.strike) << c.rpr;
  }
}

struct RunCase {
  const char* rpr;
  std::uint32_t text_colour;
  std::uint32_t background;
  int baseline;
};

TEST(RunProperties, ColoursAndVerticalOffset) {
  const RunCase cases[] = {
      {"<w:color w:val=\"FF8000\"/>", 0x0080FF, 0x50000000, 0},
      {"<w:color w:val=\"FF8000\"/><w:color w:val=\"auto\"/>", 0x40000000, 0x50000000, 0},
      {"<w:color w:val=\"FF8000\"/><w:color w:val=\"nonsense\"/>", 0x0080FF, 0x50000000, 0},
      {"<w:highlight w:val=\"yellow\"/>", 0x40000000, 0x00FFFF, 0},
      {"<w:highlight w:val=\"yellow\"/><w:highlight w:val=\"none\"/>", 0x40000000, 0x50000000, 0},
      // Automatic text on a dark background turns white; on mid grey it stays.
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"000080\"/>", 0xFFFFFF, 0x800000, 0},
      {"<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"808080\"/>", 0x40000000, 0x808080, 0},
      {"<w:color w:val=\"FF0000\"/><w:shd w:val=\"clear\" w:fill=\"000080\"/>", 0x0000FF, 0x800000, 0},
      // The highlight wins over the shading.
      {"<w:shd w:val=\"clear\" w:fill=\"000080\"/><w:highlight w:val=\"yellow\"/>", 0x40000000, 0x00FFFF, 0},
      {"<w:sz w:val=\"24\"/><w:position w:val=\"6\"/><w:vertAlign w:val=\"superscript\"/>", 0x40000000, 0x50000000,
       120},
      {"<w:vertAlign w:val=\"subscript\"/>", 0x40000000, 0x50000000, -50},
      {"<w:vertAlign w:val=\"subscript\"/><w:vertAlign w:val=\"sideways\"/>", 0x40000000, 0x50000000, 0},
      {"<w:position w:val=\"200\"/>", 0x40000000, 0x50000000, 960},
      {"<w:position w:val=\"-99999999999\"/>", 0x40000000, 0x50000000, -960},
      {"<w:position w:val=\"7\"/><w:position/>", 0x40000000, 0x50000000, 0},
  };
  for (const RunCase& c : cases) {
    const OneParagraph p = RunWith(c.rpr);
    const HOST_RUN<const std::uint8_t> run = p.Block().Run(0);
    EXPECT_EQ(run.TextColour(), c.text_colour) << c.rpr;
    EXPECT_EQ(run.Background(), c.background) << c.rpr;
    EXPECT_EQ(run.Baseline(), c.baseline) << c.rpr;
  }
}

TEST(RunProperties, FontsCapsAndTheParagraphMark) {
  {
    const OneParagraph p = RunWith("<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>");
    EXPECT_EQ(p.Block().CharFormatExtension(p.Block().Run(0).CharFormat() - 1u).WideFace(), u"Arial");
  }
  {
    // Faces that the font table lacks are added once; naming one again,
    // also after another face was added, takes the same entry.
    const auto run = [](std::string_view face, std::string_view text) {
      return "<w:r><w:rPr><w:rFonts w:ascii=\"" + std::string(face) + "\" w:hAnsi=\"" + std::string(face) +
             "\"/></w:rPr>" + T(text) + "</w:r>";
    };
    const OneParagraph p("<w:p>" + run("Alpha", "a") + run("Beta", "b") + run("Alpha", "c") + "</w:p>");
    const CFHostBlock& block = p.Block();
    ASSERT_GE(block.Count(kRunTable), 3u);  // the paragraph mark may have a run of its own
    EXPECT_EQ(block.Run(0).CharFormat(), block.Run(2).CharFormat());
    EXPECT_NE(block.Run(0).CharFormat(), block.Run(1).CharFormat());
    EXPECT_EQ(block.CharFormatExtension(block.Run(0).CharFormat() - 1u).WideFace(), u"Alpha");
    EXPECT_EQ(block.CharFormatExtension(block.Run(1).CharFormat() - 1u).WideFace(), u"Beta");
  }
  {
    // Caps upper-case the run's text; the next run starts again from the
    // paragraph's run properties.
    const OneParagraph p("<w:p><w:r><w:rPr><w:caps/></w:rPr>" + T("ab") + "</w:r><w:r>" + T("cd") + "</w:r></w:p>");
    EXPECT_EQ(p.document->Text(), u"ABcd\n");
  }
  {
    // The paragraph mark's own bold stays with the mark: the run is not bold.
    const OneParagraph p("<w:p><w:pPr><w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr></w:pPr><w:r>" + T("a") +
                         "</w:r></w:p>");
    const HOST_CHAR_FORMAT<const std::uint8_t> font = p.Block().CharFormat(p.Block().Run(0).CharFormat() - 1u);
    EXPECT_EQ(font.Weight(), 400);
    EXPECT_EQ(font.Height(), -200);
  }
  {
    // Paragraph shading is the background of runs without their own.
    const OneParagraph p("<w:p><w:pPr><w:shd w:val=\"clear\" w:fill=\"FFFF00\"/></w:pPr><w:r>" + T("a") +
                         "</w:r><w:r><w:rPr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/></w:rPr>" + T("b") +
                         "</w:r></w:p>");
    EXPECT_EQ(p.Block().Run(0).Background(), 0x00FFFFu);
    EXPECT_EQ(p.Block().Run(1).Background(), 0x00FF00u);
  }
}

struct ParaCase {
  const char* ppr;
  std::uint16_t flags;
  int left;
  int right;
  int first;
  std::uint16_t before;
  std::uint16_t after;
  std::uint16_t line;
};

TEST(ParagraphProperties, FlagsIndentsAndSpacing) {
  constexpr std::uint16_t w = kParaWidowControl;
  const ParaCase cases[] = {
      {"", w, 0, 0, 0, 0, 0, 100},
      {"<w:keepLines/><w:keepNext/><w:pageBreakBefore/><w:widowControl w:val=\"0\"/>",
       kParaKeepLines | kParaKeepNext | kParaPageBreakBefore, 0, 0, 0, 0, 0, 100},
      {"<w:jc w:val=\"center\"/>", w | kParaAlignCentre, 0, 0, 0, 0, 0, 100},
      {"<w:jc w:val=\"both\"/>", w | kParaAlignJustify, 0, 0, 0, 0, 0, 100},
      {"<w:jc w:val=\"right\"/>", w | kParaAlignRight, 0, 0, 0, 0, 0, 100},
      {"<w:jc w:val=\"right\"/><w:jc w:val=\"start\"/>", w, 0, 0, 0, 0, 0, 100},
      {"<w:ind w:left=\"720\" w:right=\"360\" w:firstLine=\"240\"/>", w, 720, 360, 240, 0, 0, 100},
      // The later of w:hanging and w:firstLine wins; negative indents become 0.
      {"<w:ind w:left=\"1440\" w:firstLine=\"240\" w:hanging=\"360\"/>", w, 1440, 0, -360, 0, 0, 100},
      {"<w:ind w:left=\"-500\" w:right=\"-20\"/>", w, 0, 0, 0, 0, 0, 100},
      // A hanging first line never starts before the page edge.
      {"<w:ind w:left=\"200\" w:hanging=\"500\"/>", w, 200, 0, -200, 0, 0, 100},
      {"<w:spacing w:before=\"240\" w:after=\"120\" w:line=\"360\" w:lineRule=\"auto\"/>", w, 0, 0, 0, 240, 120, 150},
      {"<w:spacing w:line=\"300\" w:lineRule=\"exact\"/>", w | kParaExactSpacing, 0, 0, 0, 0, 0, 300 | 0x8000},
      {"<w:spacing w:line=\"300\" w:lineRule=\"atLeast\"/>", w, 0, 0, 0, 0, 0, 300 | 0x8000},
      {"<w:spacing w:line=\"0\" w:lineRule=\"atLeast\"/>", w, 0, 0, 0, 0, 0, 100},
      {"<w:spacing w:line=\"-280\"/>", w | kParaExactSpacing, 0, 0, 0, 0, 0, 280 | 0x8000},
      {"<w:spacing w:line=\"480\" w:lineRule=\"sometimes\"/>", w, 0, 0, 0, 0, 0, 200},
      // Autospacing leaves the space at 0.
      {"<w:spacing w:before=\"240\" w:beforeAutospacing=\"1\" w:after=\"100\" w:afterAutospacing=\"off\"/>", w, 0, 0,
       0, 0, 100, 100},
      // Values beyond the host's fields saturate, and keep their sign.
      {"<w:ind w:left=\"40000\" w:right=\"99999999999\" w:hanging=\"50000\"/>", w, 32767, 32767, -32767, 0, 0, 100},
      {"<w:ind w:left=\"1000\" w:hanging=\"3000000000\"/>", w, 1000, 0, -1000, 0, 0, 100},
      {"<w:ind w:firstLine=\"4294967295\"/>", w, 0, 0, 32767, 0, 0, 100},
      {"<w:ind w:left=\"500\" w:hanging=\"-2147483648\"/>", w, 500, 0, 32767, 0, 0, 100},
      {"<w:spacing w:before=\"-100\" w:after=\"3000000000\"/>", w, 0, 0, 0, 0, 65535, 100},
      {"<w:spacing w:line=\"40000\" w:lineRule=\"exact\"/>", w | kParaExactSpacing, 0, 0, 0, 0, 0, 0xFFFF},
      {"<w:spacing w:line=\"40000\" w:lineRule=\"atLeast\"/>", w, 0, 0, 0, 0, 0, 0xFFFF},
      {"<w:spacing w:line=\"-99999\"/>", w | kParaExactSpacing, 0, 0, 0, 0, 0, 0xFFFF},
      {"<w:spacing w:line=\"99999999\"/>", w, 0, 0, 0, 0, 0, 0x7FFF},
  };
  for (const ParaCase& c : cases) {
    const OneParagraph p = ParagraphWith(c.ppr);
    const HOST_PARA_FORMAT<const std::uint8_t> f = p.Format();
    EXPECT_EQ(f.Flags(), c.flags) << c.ppr;
    EXPECT_EQ(f.LeftIndent(), c.left) << c.ppr;
    EXPECT_EQ(f.RightIndent(), c.right) << c.ppr;
    EXPECT_EQ(f.FirstLineIndent(), c.first) << c.ppr;
    EXPECT_EQ(f.SpaceBefore(), c.before) << c.ppr;
    EXPECT_EQ(f.SpaceAfter(), c.after) << c.ppr;
    EXPECT_EQ(f.LineSpacing(), c.line) << c.ppr;
  }
}

struct BorderCase {
  const char* borders;
  std::uint16_t flags;
  std::uint16_t width;
  std::uint16_t spacing;
};

TEST(ParagraphProperties, Borders) {
  const BorderCase cases[] = {
      {"<w:top w:val=\"single\" w:sz=\"4\" w:space=\"1\"/>", kBorderTop | kBorderSingle | kBorderNoneBetween, 10, 20},
      // The first drawn side (top, left, bottom, right) gives style and width.
      {"<w:bottom w:val=\"double\" w:sz=\"6\"/><w:left w:val=\"thick\" w:sz=\"12\" w:space=\"4\"/>",
       kBorderLeft | kBorderBottom | kBorderSingle | kBorderNoneBetween, 60, 80},
      {"<w:right w:val=\"triple\" w:sz=\"8\"/><w:between w:val=\"single\"/>", kBorderRight | kBorderDouble, 20, 0},
      {"<w:top w:val=\"nil\"/><w:left w:val=\"none\" w:sz=\"8\"/>", 0, 0, 0},
  };
  for (const BorderCase& c : cases) {
    const OneParagraph p = ParagraphWith(std::string("<w:pBdr>") + c.borders + "</w:pBdr>");
    const HOST_PARA_FORMAT<const std::uint8_t> f = p.Format();
    EXPECT_EQ(f.BorderFlags(), c.flags) << c.borders;
    EXPECT_EQ(f.BorderWidth(), c.width) << c.borders;
    EXPECT_EQ(f.BorderSpacing(), c.spacing) << c.borders;
  }
}

struct Slot {
  int kind;
  int position;
};

// The 14 tab slots of a paragraph with these properties.
std::vector<Slot> TabSlots(std::string_view ppr) {
  const OneParagraph p = ParagraphWith(ppr);
  const HOST_PARA_FORMAT<const std::uint8_t> f = p.Format();
  std::vector<Slot> slots;
  for (unsigned slot = 0; slot < kTabStopCount; ++slot) slots.push_back({f.TabKind(slot), f.TabPosition(slot)});
  return slots;
}

// `explicit_slots`, then default stops every 720 from `next` while below
// 0x7FFF, then free slots.
std::vector<Slot> Expected(std::vector<Slot> explicit_slots, int next) {
  std::vector<Slot> slots = std::move(explicit_slots);
  for (int position = next; slots.size() < kTabStopCount; position += 720)
    slots.push_back({1, next == 0 || position >= 0x7FFF ? 0x7FFF : position});
  return slots;
}

void ExpectSlots(std::string_view ppr, const std::vector<Slot>& expected) {
  const std::vector<Slot> slots = TabSlots(ppr);
  for (unsigned i = 0; i < kTabStopCount; ++i) {
    EXPECT_EQ(slots[i].kind, expected[i].kind) << ppr << " slot " << i;
    EXPECT_EQ(slots[i].position, expected[i].position) << ppr << " slot " << i;
  }
}

TEST(ParagraphProperties, TabStops) {
  // No stops: the default table.
  ExpectSlots("", Expected({}, 720));
  // Kinds and position order; default stops go on after the last one.
  ExpectSlots("<w:tabs><w:tab w:val=\"decimal\" w:pos=\"3000\"/><w:tab w:val=\"center\" w:pos=\"1000\"/>"
              "<w:tab w:val=\"num\" w:pos=\"2000\"/><w:tab w:val=\"right\" w:pos=\"5000\"/></w:tabs>",
              Expected({{3, 1000}, {1, 2000}, {4, 3000}, {2, 5000}}, 5040));
  // Bar, clear and unknown kinds and positions below 1 are no stops; the
  // later of two stops at one position wins.
  ExpectSlots("<w:tabs><w:tab w:val=\"bar\" w:pos=\"500\"/><w:tab w:val=\"left\" w:pos=\"1000\"/>"
              "<w:tab w:val=\"clear\" w:pos=\"1000\"/><w:tab w:val=\"zigzag\" w:pos=\"1500\"/>"
              "<w:tab w:val=\"left\" w:pos=\"0\"/><w:tab w:val=\"left\" w:pos=\"2000\"/>"
              "<w:tab w:val=\"center\" w:pos=\"2000\"/></w:tabs>",
              Expected({{3, 2000}}, 2160));
  // The hanging indent gets a stop, then default stops from 720.
  ExpectSlots("<w:ind w:left=\"360\" w:hanging=\"360\"/>", Expected({{1, 360}}, 720));
  ExpectSlots("<w:ind w:left=\"1000\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"500\"/>"
              "<w:tab w:val=\"left\" w:pos=\"3000\"/></w:tabs>",
              Expected({{1, 500}, {1, 1000}, {1, 3000}}, 3600));
  // A right stop at the right edge (page 12240 - margins 2880 - right
  // indent, within 4 twips) becomes the right-margin stop, which ends the
  // table.
  ExpectSlots("<w:tabs><w:tab w:val=\"left\" w:pos=\"100\"/><w:tab w:val=\"right\" w:pos=\"9358\"/></w:tabs>",
              Expected({{1, 100}, {5, 0}}, 0));
  ExpectSlots("<w:ind w:right=\"640\"/><w:tabs><w:tab w:val=\"right\" w:pos=\"8724\"/></w:tabs>",
              Expected({{5, 0}}, 0));
  ExpectSlots("<w:tabs><w:tab w:val=\"right\" w:pos=\"9350\"/></w:tabs>", Expected({{2, 9350}}, 10080));
}

TEST(ParagraphProperties, StopsTheSlotsCannotHold) {
  // A stop at or beyond the free mark has no slot, nor do the stops after
  // it; the default stops end below it too.
  ExpectSlots("<w:tabs><w:tab w:val=\"left\" w:pos=\"32000\"/><w:tab w:val=\"left\" w:pos=\"32767\"/>"
              "<w:tab w:val=\"left\" w:pos=\"40000\"/></w:tabs>",
              Expected({{1, 32000}, {1, 32400}}, 0));
  // An indent beyond the slots (saturated at 32767) has no stop of its own
  // and no default stops after it.
  ExpectSlots("<w:ind w:left=\"40000\" w:hanging=\"360\"/>", Expected({}, 0));
  // Many stops in reverse order: the lowest fill the slots.
  std::string tabs = "<w:tabs>";
  std::vector<Slot> expected;
  for (int i = 20000; i >= 1; --i) tabs += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i) + "\"/>";
  for (int i = 1; i <= 14; ++i) expected.push_back({1, i});
  ExpectSlots(tabs + "</w:tabs>", expected);
}

// A negative default tab width makes no default stops, as 0 does.
TEST(ParagraphProperties, ANegativeDefaultTabWidthMakesNoStops) {
  const auto settings = [](std::string_view width) {
    return "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:defaultTabStop "
           "w:val=\"" + std::string(width) + "\"/></w:settings>";
  };
  for (const char* width : {"-720", "0"}) {
    SCOPED_TRACE(width);
    const auto document = ImportDocument(docxfx::DocxWithPart(
        "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"1000\"/></w:tabs></w:pPr><w:r>" + T("a") +
            "</w:r></w:p><w:p><w:r>" + T("b") + "</w:r></w:p>",
        "settings", "settings.xml", settings(width)));
    const CFHostBlock& block = document->blocks.at(0);
    for (std::uint32_t paragraph = 0; paragraph < 2; ++paragraph) {
      const HOST_PARA_FORMAT<const std::uint8_t> f = block.ParaFormat(block.Paragraph(paragraph).ParaFormat() - 1u);
      for (unsigned slot = 0; slot < kTabStopCount; ++slot) {
        const Slot want = paragraph == 0 && slot == 0 ? Slot{1, 1000} : Slot{1, 0x7FFF};
        EXPECT_EQ(f.TabKind(slot), want.kind) << paragraph << " slot " << slot;
        EXPECT_EQ(f.TabPosition(slot), want.position) << paragraph << " slot " << slot;
      }
    }
  }
}

TEST(ParagraphProperties, AFifteenthStopIsDropped) {
  std::string tabs = "<w:tabs>";
  std::vector<Slot> expected;
  for (int i = 1; i <= 15; ++i) {
    tabs += "<w:tab w:val=\"left\" w:pos=\"" + std::to_string(i * 100) + "\"/>";
    if (i <= 14) expected.push_back({1, i * 100});
  }
  ExpectSlots(tabs + "</w:tabs>", expected);
}

}  // namespace
