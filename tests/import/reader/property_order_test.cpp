// Paragraph and run properties in any order: a paragraph's style (w:pStyle)
// and a run's character style (w:rStyle) are the base of the properties
// beside them wherever they stand among them, as writers that do not follow
// the schema's order (pandoc puts w:numPr before w:pStyle) expect.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "import_run.h"

namespace {

using importfx::ImportDocument;

// Imports small documents with the style element first and then last among its siblings, and
// compares what the importer wrote. Paragraph and InTable build the markup, Package adds fixed
// styles and numbering, and SeenOf imports the result and copies out the raw records of the first
// paragraph as a Seen. Equality alone would also hold if both orders lost the style, so single
// values are checked too, against numbers that follow from Body, Loud and the list level.
constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The cases override these styles in part: Body's w:ind has left, right and hanging, and where a
// case states left alone the other two must still come from Body. Listed brings a list at w:ilvl 1
// for the case that changes only the level.
const std::string kStyles =
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "<w:rPr><w:sz w:val=\"22\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:pPr><w:keepNext/><w:jc w:val=\"right\"/><w:ind w:left=\"720\" w:right=\"200\" w:hanging=\"300\"/>"
    "<w:spacing w:before=\"100\" w:after=\"300\" w:line=\"360\" w:lineRule=\"auto\"/>"
    "<w:pBdr><w:top w:val=\"single\" w:sz=\"8\"/></w:pBdr><w:shd w:val=\"clear\" w:fill=\"00FF00\"/>"
    "<w:tabs><w:tab w:val=\"left\" w:pos=\"1000\"/><w:tab w:val=\"center\" w:pos=\"3000\"/></w:tabs></w:pPr>"
    "<w:rPr><w:i/><w:sz w:val=\"32\"/><w:color w:val=\"0000FF\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Listed\"><w:name w:val=\"Listed\"/>"
    "<w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Loud\"><w:name w:val=\"Loud\"/>"
    "<w:rPr><w:b/><w:sz w:val=\"40\"/><w:u w:val=\"single\"/><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/>"
    "</w:rPr></w:style>";

const std::string kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\">"
    "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
    "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
    "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%2)\"/>"
    "<w:pPr><w:ind w:left=\"1440\" w:hanging=\"360\"/></w:pPr></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";

docxfx::Bytes Package(std::string_view body) {
  const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  return docxfx::DocxWithParts(
      body, {{"styles", "styles.xml", open + "<w:styles xmlns:w=\"" + std::string(kWordNs) + "\">" + kStyles + "</w:styles>"},
             {"numbering", "numbering.xml",
              open + "<w:numbering xmlns:w=\"" + std::string(kWordNs) + "\">" + kNumbering + "</w:numbering>"}});
}

// The order inside ppr and rpr reaches the importer as the caller wrote it, which is what the
// tests vary.
std::string Paragraph(std::string_view ppr, std::string_view rpr = "") {
  return "<w:p><w:pPr>" + std::string(ppr) + "</w:pPr><w:r><w:rPr>" + std::string(rpr) +
         "</w:rPr><w:t>a</w:t></w:r></w:p>";
}

std::string InTable(const std::string& paragraph) {
  return "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" + paragraph +
         "</w:tc></w:tr></w:tbl>";
}

// What the host sees of the first paragraph of a body: its format and list
// descriptor, and the character formats and colours of its first run and of
// the run that holds its end.
struct Seen {
  std::vector<std::uint8_t> paragraph;
  // Stays empty when the block has no section of paragraph format extensions.
  std::vector<std::uint8_t> list;
  std::vector<std::uint8_t> run;
  std::vector<std::uint8_t> mark;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Seen;
// a failed EXPECT_EQ then prints the records as numbers.
void PrintTo(const Seen& seen, std::ostream* out) {
  const auto bytes = [out](const char* name, const std::vector<std::uint8_t>& v) {
    *out << name << ':';
    for (const std::uint8_t b : v) *out << ' ' << static_cast<int>(b);
    *out << '\n';
  };
  bytes("paragraph", seen.paragraph);
  bytes("list", seen.list);
  bytes("run", seen.run);
  bytes("mark", seen.mark);
}

// Scans for the run that covers the position, then joins its font record and three values kept in
// the run itself into one vector, so that one comparison covers them all.
std::vector<std::uint8_t> RunSeen(const CFHostBlock& block, std::uint32_t position) {
  for (std::uint32_t i = 0; i < block.Count(kRunTable); ++i) {
    const HOST_RUN<const std::uint8_t> run = block.Run(i);
    // The end is exclusive: a run with start 0 and length 2 covers positions 0 and 1, not 2.
    if (run.Start() > position || position >= static_cast<std::uint32_t>(run.Start()) + run.Length()) continue;
    // Format numbers count from one and the tables from zero, so 1 names Font(0).
    const FONT_ENTRY font = block.Font(run.CharFormat() - 1u);
    std::vector<std::uint8_t> seen(font.RecordBytes(), font.RecordBytes() + FONT_ENTRY::kSize);
    for (const std::uint32_t value : {run.TextColour(), run.Background(), static_cast<std::uint32_t>(run.Baseline())}) {
      for (int shift = 0; shift < 32; shift += 8) seen.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return seen;
  }
  // ADD_FAILURE does not stop the test. Two missed lookups would compare equal as empty vectors,
  // but the test is already marked as failed.
  ADD_FAILURE() << "no run at " << position;
  return {};
}

// The extra paragraph goes after the body, so Paragraph(0) is still the tested one. The records
// are copied because block refers into the local document.
Seen SeenOf(const std::string& body) {
  const auto document = ImportDocument(Package(body + "<w:p><w:r><w:t>x</w:t></w:r></w:p>"));
  const CFHostBlock& block = document->blocks.at(0);
  const HOST_PARAGRAPH<const std::uint8_t> paragraph = block.Paragraph(0);
  const HOST_PARA_FORMAT<const std::uint8_t> format = block.ParaFormat(paragraph.ParaFormat() - 1u);
  Seen seen;
  seen.paragraph.assign(format.RecordBytes(), format.RecordBytes() + HOST_PARA_FORMAT<const std::uint8_t>::kSize);
  // A list descriptor shares the index of its paragraph format.
  if (block.HasSection(kSectionParaFormatExtensions)) {
    const auto list = block.ListDescriptor(paragraph.ParaFormat() - 1u);
    seen.list.assign(list.RecordBytes(), list.RecordBytes() + HOST_LIST_DESCRIPTOR<const std::uint8_t>::kSize);
  }
  seen.run = RunSeen(block, paragraph.Start());
  seen.mark = RunSeen(block, paragraph.End());
  return seen;
}

TEST(PropertyOrder, ALateParagraphStyleIsTheBaseOfWhatCameBefore) {
  const std::string style = "<w:pStyle w:val=\"Body\"/>";
  const std::string listed = "<w:pStyle w:val=\"Listed\"/>";
  struct Case {
    const char* name;
    std::string style;
    std::string children;
  };
  // Each entry tries another kind of merging. Values equal to the default style's must still win:
  // taking a left alignment for nothing stated would let Body's right through. A w:numPr with only
  // w:ilvl needs its w:numId from Listed. The clear tab at 1000 has nothing to remove until Body's
  // stops at 1000 and 3000 are known, so it has to take effect after the style arrives.
  const Case cases[] = {
      {"alignment, indents and spacing", style,
       "<w:jc w:val=\"center\"/><w:ind w:left=\"1440\"/><w:spacing w:before=\"600\" w:lineRule=\"exact\"/>"},
      {"values equal to the default style's", style,
       "<w:jc w:val=\"left\"/><w:ind w:right=\"0\" w:firstLine=\"0\"/><w:keepNext w:val=\"0\"/>"},
      {"numbering", style, "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"},
      {"the level of the style's numbering", listed, "<w:numPr><w:ilvl w:val=\"0\"/></w:numPr>"},
      {"tab stops cleared and added", style,
       "<w:tabs><w:tab w:val=\"clear\" w:pos=\"1000\"/><w:tab w:val=\"right\" w:pos=\"5000\"/></w:tabs>"},
      {"borders, shading and frame", style,
       "<w:pBdr><w:bottom w:val=\"double\" w:sz=\"4\"/></w:pBdr><w:shd w:val=\"clear\" w:fill=\"FF0000\"/>"
       "<w:framePr w:xAlign=\"center\"/>"},
      {"autospacing", style, "<w:spacing w:beforeAutospacing=\"1\"/>"},
      {"the mark's run properties", style, "<w:rPr><w:b/><w:color w:val=\"FF0000\"/></w:rPr>"},
      {"the mark's character style", style, "<w:rPr><w:rStyle w:val=\"Loud\"/><w:sz w:val=\"18\"/></w:rPr>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run of its own in the paragraph shows the paragraph's run properties.
    const std::string rpr = "<w:strike/>";
    const Seen first = SeenOf(Paragraph(c.style + c.children, rpr));
    EXPECT_EQ(SeenOf(Paragraph(c.children + c.style, rpr)), first) << "style last";
    // Table imports are compared with each other and not with first, as the same paragraph need
    // not give the same records inside a cell.
    EXPECT_EQ(SeenOf(InTable(Paragraph(c.children + c.style, rpr))), SeenOf(InTable(Paragraph(c.style + c.children, rpr))))
        << "in a table";
  }
}

TEST(PropertyOrder, WhatALateStyleGivesAndWhatItLeaves) {
  // The schema's order is only one of many: pandoc writes every tight list
  // item this way.
  {
    const auto document = ImportDocument(
        Package(Paragraph("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:pStyle w:val=\"Body\"/>")));
    const CFHostBlock& block = document->blocks.at(0);
    const std::uint32_t format = block.Paragraph(0).ParaFormat() - 1u;
    // Fatal on failure, since the descriptor reads below need the section.
    ASSERT_TRUE(block.HasSection(kSectionParaFormatExtensions));
    EXPECT_EQ(block.ListDescriptor(format).Kind(), kListDecimal);
    // Level() counts from one, so w:ilvl 0 reads as 1.
    EXPECT_EQ(block.ListDescriptor(format).Level(), 1);
    EXPECT_EQ(block.ParaFormat(format).LeftIndent(), 720);  // the level's, over the style's
    EXPECT_EQ(block.ParaFormat(format).Flags() & kParaAlignMask, kParaAlignRight);  // the style's
  }
  {
    const auto document = ImportDocument(Package(Paragraph(
        "<w:jc w:val=\"center\"/><w:ind w:left=\"1440\"/><w:spacing w:before=\"600\"/><w:pStyle w:val=\"Body\"/>")));
    const CFHostBlock& block = document->blocks.at(0);
    const HOST_PARA_FORMAT<const std::uint8_t> format = block.ParaFormat(block.Paragraph(0).ParaFormat() - 1u);
    EXPECT_EQ(format.Flags() & kParaAlignMask, kParaAlignCentre);
    EXPECT_EQ(format.LeftIndent(), 1440);
    // Attributes of w:ind merge one by one: the paragraph states only left, so right 200 and
    // hanging 300, read as a first line of -300, are still Body's.
    EXPECT_EQ(format.RightIndent(), 200);
    EXPECT_EQ(format.FirstLineIndent(), -300);
    EXPECT_EQ(format.SpaceBefore(), 600);
    EXPECT_EQ(format.SpaceAfter(), 300);
    // With the auto rule w:line counts 240ths of a line: 360 / 240 is 1.5, held as 150.
    EXPECT_EQ(format.LineSpacing(), 150);
    const FONT_ENTRY font = block.Font(block.Run(0).CharFormat() - 1u);
    // w:sz counts half-points: 32 is 16 points or 320 twentieths, stored negative.
    EXPECT_EQ(font.Format().Height(), -320);  // the style's run size
  }
}

TEST(PropertyOrder, ALateCharacterStyleIsTheBaseOfWhatCameBefore) {
  const std::string loud = "<w:rStyle w:val=\"Loud\"/>";
  // The first entry contradicts what Loud sets. In the second, w:rFonts names hAnsi alone, so the
  // ascii font has to come from Loud. The third states properties that Loud does not mention.
  const char* const children[] = {
      "<w:b w:val=\"0\"/><w:sz w:val=\"28\"/>",
      "<w:rFonts w:hAnsi=\"Courier New\"/><w:u w:val=\"double\"/><w:color w:val=\"00FF00\"/>",
      "<w:i/><w:shd w:val=\"clear\" w:fill=\"000080\"/><w:vertAlign w:val=\"superscript\"/>",
  };
  for (const char* child : children) {
    SCOPED_TRACE(child);
    EXPECT_EQ(SeenOf(Paragraph("", child + loud)).run, SeenOf(Paragraph("", loud + child)).run);
  }
  // The style's properties that nothing states stay.
  const auto document = ImportDocument(Package(Paragraph("", "<w:sz w:val=\"28\"/>" + loud)));
  const FONT_ENTRY entry = document->blocks.at(0).Font(document->blocks.at(0).Run(0).CharFormat() - 1u);
  const HOST_CHAR_FORMAT<const std::uint8_t> font = entry.Format();
  // The stated 28 half-points win over Loud's 40 and give -280; the bold weight 700 and the single
  // underline are Loud's.
  EXPECT_EQ(font.Height(), -280);
  EXPECT_EQ(font.Weight(), 700);
  EXPECT_EQ(font.Underline(), 1);
}

}  // namespace
