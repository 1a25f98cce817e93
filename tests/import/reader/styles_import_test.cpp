// Styles through QM_Import: the host style records in the document
// information, the style numbers that paragraphs and runs carry, the style
// properties in their formats, and styles parts that a host must survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "import_run.h"

namespace {

using importfx::ImportDocument;

// Both constants end up inside XML by plain concatenation, so an edit to either must keep the
// string free of quotes, angle brackets and ampersands.
constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The content goes in between the root's tags without escaping or checking, which lets a test pass
// broken markup: "<w:style>" as content leaves an open element and so a part that is not
// well-formed. A literal ampersand or angle bracket in a style name must therefore be escaped by
// the caller.
std::string StylesXml(std::string_view content) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"" + std::string(kWordNs) + "\">" +
         std::string(content) + "</w:styles>";
}

docxfx::Bytes WithStyles(std::string_view body, std::string_view styles) {
  return docxfx::DocxWithPart(body, "styles", "styles.xml", StylesXml(styles));
}

// Both arguments are raw markup. The pPr element is written even when the properties are empty, so
// a paragraph without a style is one with an empty pPr here, not one without a pPr.
std::string Paragraph(std::string_view properties, std::string_view runs) {
  return "<w:p><w:pPr>" + std::string(properties) + "</w:pPr>" + std::string(runs) + "</w:p>";
}

// The text is not escaped either, so it has to stay free of markup characters. Text that differs
// from run to run lets RunAt tell the runs apart by a letter.
std::string TextRun(std::string_view text, std::string_view properties = "") {
  return "<w:r><w:rPr>" + std::string(properties) + "</w:rPr><w:t>" + std::string(text) + "</w:t></w:r>";
}

std::string PStyle(std::string_view id) { return "<w:pStyle w:val=\"" + std::string(id) + "\"/>"; }
std::string RStyle(std::string_view id) { return "<w:rStyle w:val=\"" + std::string(id) + "\"/>"; }

// The run of a text block that covers the first `c` of its text (run
// positions are 1-based).
std::uint32_t RunAt(const CFHostBlock& block, char16_t c) {
  // The search stops at the first match, so a letter that a test looks up should occur once in the
  // block's text.
  const std::size_t found = block.Text().find(c);
  // A fatal assertion needs a function that returns void, so this one cannot stop here. With no
  // match, npos + 1 wraps to 0, which lies before the 1-based start of a run, so the loop finds
  // nothing and the failure below is reported as well.
  EXPECT_NE(found, std::u16string_view::npos) << static_cast<char>(c);
  const std::size_t at = found + 1;
  for (std::uint32_t i = 0; i < block.Count(kRunTable); ++i) {
    const auto run = block.Run(i);
    // A run covers the half-open range from Start to Start + Length: with start 3 and length 2 it
    // holds positions 3 and 4, and position 5 belongs to the next run. The cast makes the sum in
    // the type of the position that it is compared with.
    if (run.Start() <= at && at < static_cast<std::size_t>(run.Start()) + run.Length()) return i;
  }
  ADD_FAILURE() << "no run at " << static_cast<char>(c);
  return 0;
}

// The sizes are in half-points: 22 is 11 points and 32 is 16 points, which the tests expect as
// heights of -220 and -320. The order of the styles matters, because the expected host numbers
// follow it. The words "Table Grid" with a space stand here once, which the test with the damaged
// part relies on when it searches the package for them.
const std::string kStyles =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
    "<w:latentStyles w:count=\"2\"><w:lsdException w:name=\"heading 1\" w:qFormat=\"1\"/></w:latentStyles>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/>"
    "<w:next w:val=\"Normal\"/><w:link w:val=\"Heading1Char\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
    "<w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/></w:style>"
    "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/>"
    "<w:basedOn w:val=\"DefaultParagraphFont\"/><w:rPr><w:b/></w:rPr></w:style>"
    "<w:style w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Heading1Char\"><w:name w:val=\"Heading 1 Char\"/>"
    "<w:link w:val=\"Heading1\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/>"
    "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr></w:style>";

// The four paragraphs pair known, absent, unknown and wrong-kind paragraph styles with runs that
// have a character style, none, or one without a host number. Each run has a letter of its own for
// RunAt.
TEST(StylesImport, ParagraphsAndRunsCarryTheirHostStyleNumbers) {
  const auto document = ImportDocument(WithStyles(
      Paragraph(PStyle("Heading1"), TextRun("A", RStyle("Strong")) + TextRun("B")) + Paragraph("", TextRun("C")) +
          Paragraph(PStyle("Missing"), TextRun("D") + TextRun("E", RStyle("DefaultParagraphFont"))) +
          Paragraph(PStyle("TableGrid"), TextRun("F", RStyle("Heading1Char"))),
      kStyles));
  // Normal 1, heading 1 2, Strong 3, Heading 1 Char 4: neither the table
  // style nor DefaultParagraphFont becomes a host style.
  const HOST_DOC_INFO_CONTENT& info = document->info;
  // Fatal, because the checks below index the records up to 3. The latent style entry adds no
  // record either, or there would be more than four.
  ASSERT_EQ(info.styles.size(), 4u);
  const std::vector<std::u16string> names = {u"Normal", u"heading 1", u"Strong", u"Heading 1 Char"};
  EXPECT_EQ(info.style_names, names);
  const std::uint16_t kinds[] = {kStyleParagraph, kStyleParagraph, kStyleCharacter, kStyleCharacter};
  const std::uint16_t based_on[] = {0, 1, 1, 0};  // Strong's base has no host number: the default's
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(info.styles[i].Kind(), kinds[i]) << i;
    EXPECT_EQ(info.styles[i].BasedOn(), based_on[i]) << i;
  }
  // The next style is stored as a host number too, so w:next naming Normal becomes 1.
  EXPECT_EQ(info.styles[1].NextStyle(), 1);
  EXPECT_NE(info.styles[1].ParaFormat().Flags(), info.styles[0].ParaFormat().Flags());  // centred
  // Half-points times ten give the height in twentieths of a point, stored negative: 32 becomes
  // -320. Normal states no size, so its -220 comes from the document defaults' 22.
  EXPECT_EQ(info.styles[1].CharFormat().Height(), -320);
  EXPECT_EQ(info.styles[0].CharFormat().Height(), -220);
  // The mask tells what a style states itself, not what it inherits. Strong states just bold and
  // Heading 1 Char just a size, so a property taken over from a base or the defaults would show up
  // here as an extra bit.
  EXPECT_EQ(info.styles[2].StatedProperties(), 0x4u);
  EXPECT_EQ(info.styles[3].StatedProperties(), 0x2u);

  const CFHostBlock& block = document->blocks.at(0);
  // Extensions are read by index below, so both sections must be there first.
  ASSERT_TRUE(block.HasSection(kSectionParagraphExtensions));
  ASSERT_TRUE(block.HasSection(kSectionRunExtensions));
  // An unknown pStyle, and a table style as paragraph style, leave the default.
  const std::uint16_t paragraph_styles[] = {2, 1, 1, 1};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(block.ParagraphExtension(i).ParaStyle(), paragraph_styles[i]) << i;
  // A run without a usable character style carries its paragraph's style number: B gets 2 from
  // heading 1, and E gets 1 because DefaultParagraphFont has no number. F keeps 4 although its
  // paragraph's style was refused, so the two numbers are resolved separately.
  const std::pair<char16_t, std::uint16_t> run_styles[] = {{u'A', 3}, {u'B', 2}, {u'C', 1},
                                                           {u'D', 1}, {u'E', 1}, {u'F', 4}};
  for (const auto& [c, style] : run_styles) {
    EXPECT_EQ(block.RunExtension(RunAt(block, c)).CharStyle(), style) << static_cast<char>(c);
  }
  // The styles' properties reach the text: heading 1's size, Strong's bold.
  const auto format = [&](char16_t c) { return block.CharFormat(block.Run(RunAt(block, c)).CharFormat() - 1u); };
  // Run A needs both sources at once: the weight comes from Strong and the height from heading 1.
  // Run B shares the paragraph but not the character style, so its weight of 400 shows that bold
  // did not spread to it. Format numbers in runs and paragraphs are 1-based, hence the subtraction
  // before each lookup.
  EXPECT_EQ(format(u'A').Weight(), 700);
  EXPECT_EQ(format(u'A').Height(), -320);
  EXPECT_EQ(format(u'B').Weight(), 400);
  EXPECT_EQ(format(u'C').Height(), -220);
  EXPECT_EQ(block.ParaFormat(block.Paragraph(0).ParaFormat() - 1u).Flags(),
            info.styles[1].ParaFormat().Flags());
}

// The sections themselves must be absent; extensions filled with a default number would not pass.
TEST(StylesImport, WithoutStylesPartThereAreNoStylesOrStyleNumbers) {
  const auto document = ImportDocument(importfx::Hello());
  EXPECT_TRUE(document->info.styles.empty());
  const CFHostBlock& block = document->blocks.at(0);
  EXPECT_FALSE(block.HasSection(kSectionRunExtensions));
  EXPECT_FALSE(block.HasSection(kSectionParagraphExtensions));
}

// Body bears the name Normal but is not marked as the default, so it does not serve as one. The
// style made in its place follows it as number 2 and is called Normal1, since names must stay
// distinct, and the paragraph that names no style carries that number.
TEST(StylesImport, AStylesPartWithoutDefaultGetsASyntheticNormal) {
  const auto document = ImportDocument(
      WithStyles(Paragraph("", TextRun("x")), "<w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Normal\"/>"
                                          "</w:style>"));
  const std::vector<std::u16string> names = {u"Normal", u"Normal1"};
  EXPECT_EQ(document->info.style_names, names);
  EXPECT_EQ(document->blocks.at(0).ParagraphExtension(0).ParaStyle(), 2);
}

TEST(StylesImport, HostileStylesParts) {
  std::string deep;
  // Each style is based on the one defined after it, so no base is known yet when its style is
  // read, and the last one names s3000, which does not exist. A resolver that recursed once per
  // link would go 3000 calls deep.
  for (int i = 0; i < 3000; ++i) {
    deep += "<w:style w:styleId=\"s" + std::to_string(i) + "\"><w:basedOn w:val=\"s" + std::to_string(i + 1) +
            "\"/></w:style>";
  }
  // 6000 styles in one chain, each with a property: the chain's lists,
  // reduced, stay as short as the properties; each clearing one more tab
  // stop position, they grow with the chain.
  std::string long_chain;
  std::string heavy;
  for (int i = 0; i < 6000; ++i) {
    // This chain runs the other way: a base precedes its style, and s0 names the absent "s-1".
    const std::string style = "<w:style w:styleId=\"s" + std::to_string(i) + "\"><w:basedOn w:val=\"s" +
                              std::to_string(i - 1) + "\"/>";
    long_chain += style + "<w:rPr><w:b/></w:rPr></w:style>";
    // The positions run from 1 to 6000 without a repeat, so no entry replaces another. Style s0
    // would hold one cleared stop and s5999 all 6000; written out for the whole chain that is 6000
    // * 6001 / 2 = 18,003,000 entries. Repeated bold, by contrast, reduces to a single one.
    heavy += style + "<w:pPr><w:tabs><w:tab w:val=\"clear\" w:pos=\"" + std::to_string(i + 1) +
             "\"/></w:tabs></w:pPr></w:style>";
  }
  struct Case {
    const char* what;
    std::string styles;
    int code;
  };
  // Code 0 stands for an import that goes through. The heavy chain must end with 3 and broken XML
  // with 2, so the two failures stay distinguishable to a caller.
  const Case cases[] = {
      {"cycle", "<w:style w:styleId=\"a\"><w:basedOn w:val=\"b\"/></w:style>"
                "<w:style w:styleId=\"b\"><w:basedOn w:val=\"a\"/></w:style>",
       0},
      {"deep chain", deep, 0},
      {"unknown kinds", "<w:style w:type=\"x\" w:styleId=\"a\"><w:tblStylePr w:type=\"y\"><w:rPr><w:b/></w:rPr>"
                        "</w:tblStylePr></w:style><w:styles/>",
       0},
      {"long chain", long_chain, 0},
      {"chain too heavy to inherit", heavy, 3},
      {"not well-formed", "<w:style>", 2},
  };
  for (const Case& c : cases) {
    // Import is used here instead of ImportDocument because the failing cases are judged by their
    // code.
    const importfx::ImportResult result = importfx::Import(WithStyles(Paragraph("", TextRun("x")), c.styles));
    EXPECT_EQ(result.code, c.code) << c.what;
    // Output and code must agree: a failed import hands out no block, not a partial one.
    if (c.code == 0) {
      EXPECT_FALSE(result.block.empty()) << c.what;
    } else {
      EXPECT_TRUE(result.block.empty()) << c.what;
    }
  }
}

// Damage at the package level costs the document its styles but not its text, unlike a styles part
// that unpacks and is then not well-formed, which fails the import with code 2.
TEST(StylesImport, AStylesPartThatCannotBeTakenIsSkipped) {
  const std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipTypes) + "styles\" Target=\"styles.xml\"/>"
      "</Relationships>";
  // The parts must be stored, not compressed, for the style name to be found as plain bytes in the
  // package.
  docxfx::Bytes package = docxfx::StoredZipOf(docxfx::MinimalParts(
      docxfx::DocumentXml(Paragraph("", TextRun("x"))),
      {{"word/_rels/document.xml.rels", relationships}, {"word/styles.xml", StylesXml(kStyles)}}));
  // One byte of the stored styles changed: its checksum no longer matches.
  const std::string_view marker = "Table Grid";
  const auto at = std::search(package.begin(), package.end(), marker.begin(), marker.end());
  // Fatal, since the next statement writes through the iterator. Changing T to t keeps the length
  // and leaves the XML well-formed, so the checksum is all that is wrong.
  ASSERT_NE(at, package.end());
  *at = 't';
  // The result has to match that of a package without a styles part: no records and no extension
  // section, with the paragraph's text intact.
  const auto document = ImportDocument(package);
  EXPECT_TRUE(document->info.styles.empty());
  EXPECT_EQ(document->Text(), u"x\n");
  EXPECT_FALSE(document->blocks.at(0).HasSection(kSectionParagraphExtensions));
}

// A package with a styles part and a numbering part.
docxfx::Bytes WithStylesAndNumbering(std::string_view body, std::string_view styles, std::string_view numbering) {
  // Targets are relative to the folder of the main document, so styles.xml here is the part stored
  // as word/styles.xml below. The names in the two places have to change together.
  const std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"" + std::string(kRelationshipTypes) + "styles\" Target=\"styles.xml\"/>"
      "<Relationship Id=\"rId2\" Type=\"" + std::string(kRelationshipTypes) + "numbering\" Target=\"numbering.xml\"/>"
      "</Relationships>";
  const std::string numbering_xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:numbering xmlns:w=\"" +
                                    std::string(kWordNs) + "\">" + std::string(numbering) + "</w:numbering>";
  return docxfx::ZipOf(docxfx::MinimalParts(docxfx::DocumentXml(body),
                                            {{"word/_rels/document.xml.rels", relationships},
                                             {"word/styles.xml", StylesXml(styles)},
                                             {"word/numbering.xml", numbering_xml}}));
}

// The paragraph itself has no numPr, so the list can come from its style alone. The numPr in the
// style gives no level, which means level 0 in the markup and level 1 in the host's record.
TEST(StylesImport, ANumberedParagraphStyleKeepsItsListInItsRecord) {
  const auto document = ImportDocument(WithStylesAndNumbering(
      Paragraph(PStyle("Step"), TextRun("x")),
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Step\"><w:name w:val=\"Step\"/><w:basedOn w:val=\"Normal\"/>"
      "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>",
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
      "<w:lvlText w:val=\"Step %1:\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"));
  const HOST_DOC_INFO_CONTENT& info = document->info;
  ASSERT_EQ(info.styles.size(), 2u);
  EXPECT_EQ(info.styles[0].ListDescriptor().Kind(), kListNone);
  const auto list = info.styles[1].ListDescriptor();
  EXPECT_EQ(list.Kind(), kListDecimal);
  EXPECT_EQ(list.Level(), 1);
  // The prefix's string is in the document's string list.
  ASSERT_NE(list.PrefixString(), 0);
  // String numbers are 1-based and 0 means none, so the highest valid number equals the size. Both
  // bounds are checked before the lookup subtracts one. The prefix is the part of "Step %1:"
  // before the number, with its trailing space kept.
  ASSERT_LE(list.PrefixString(), info.strings.size());
  EXPECT_EQ(info.strings[list.PrefixString() - 1u], u"Step ");
}

}  // namespace

namespace {

// The expected values follow from these: 24 half-points become a height of -240, and the space
// after stays 200 twips.
const std::string kDefaults =
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\"/><w:sz w:val=\"24\"/>"
    "</w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"200\"/></w:pPr></w:pPrDefault>"
    "</w:docDefaults>";

// The face, height and space after of a paragraph format and its font.
struct Look {
  // The face is an owned string, so a Look can outlive the record or block that it was read from.
  std::u16string face;
  int height;
  int after;
  bool operator==(const Look&) const = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Look. Without it a failed comparison would print the raw bytes of the struct. The face goes
// through PrintToString because a u16string has no stream operator for a narrow stream.
void PrintTo(const Look& look, std::ostream* out) {
  *out << testing::PrintToString(look.face) << ' ' << look.height << ' ' << look.after;
}

// A style record holds its formats itself, while the overload for a block has to follow numbers
// into the block's tables. Giving both the same result type lets one expected value serve for a
// style and for the text set in it.
Look LookOf(const HOST_STYLE_RECORD<const std::uint8_t>& style) {
  return {std::u16string(style.CharFormatExtension().WideFace()), style.CharFormat().Height(),
          style.ParaFormat().SpaceAfter()};
}

// This looks at the first run and the first paragraph, so it describes a block whose text has a
// single look.
Look LookOf(const CFHostBlock& block) {
  const FONT_ENTRY font = block.Font(block.Run(0).CharFormat() - 1u);
  return {std::u16string(font.Extension().WideFace()), font.Format().Height(),
          block.ParaFormat(block.Paragraph(0).ParaFormat() - 1u).SpaceAfter()};
}

// The document defaults apply wherever they stand in the part, also to the
// Normal style that the import makes when the part has no default
// paragraph style.
TEST(StylesImport, DocumentDefaultsWhereverTheyStand) {
  // Normal states no properties, so whatever look it has comes from the document defaults. Big
  // adds a size and nothing else, and must keep the defaults' face and spacing.
  const std::string normal =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>";
  const std::string big = "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/>"
                          "<w:basedOn w:val=\"Normal\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr></w:style>";
  const std::string strong = "<w:style w:type=\"character\" w:styleId=\"Strong\"><w:name w:val=\"Strong\"/>"
                             "<w:rPr><w:b/></w:rPr></w:style>";
  const Look normal_look{u"Arial", -240, 200};
  struct Case {
    const char* name;
    std::string styles;
    std::string body;
    Look paragraph;
  };
  const Case cases[] = {
      {"defaults first", kDefaults + normal + big, Paragraph("", TextRun("x")), normal_look},
      {"defaults last", normal + big + kDefaults, Paragraph("", TextRun("x")), normal_look},
      {"a style on them", normal + big + kDefaults, Paragraph(PStyle("Big"), TextRun("x")), {u"Arial", -320, 200}},
      {"no default paragraph style", strong + kDefaults, Paragraph("", TextRun("x")), normal_look},
  };
  // Every case checks both ends: the format that the text got and the record of Normal. In the
  // last case the part defines just a character style, so the record found is the one that the
  // import made.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = ImportDocument(WithStyles(c.body, c.styles));
    EXPECT_EQ(LookOf(document->blocks.at(0)), c.paragraph);
    const HOST_DOC_INFO_CONTENT& info = document->info;
    // Names and records run in parallel, so the position of the name is the index of the record.
    const auto found = std::find(info.style_names.begin(), info.style_names.end(), u"Normal");
    ASSERT_NE(found, info.style_names.end());
    EXPECT_EQ(LookOf(info.styles[static_cast<std::size_t>(found - info.style_names.begin())]), normal_look);
  }
}

// What only a paragraph has (a style, a section, its mark's run properties)
// means nothing in the paragraph defaults and changes nothing in the body.
TEST(StylesImport, ParagraphDefaultsHoldOnlyParagraphProperties) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"Big\"><w:name w:val=\"Big\"/><w:rPr><w:sz w:val=\"32\"/></w:rPr>"
      "</w:style>";
  // The section properties in the first paragraph end a section there, and the ones at the end of
  // the body describe the second, so the right count is two.
  const std::string body = "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"10000\" w:h=\"15840\"/></w:sectPr></w:pPr>" +
                           TextRun("one") + "</w:p>" + Paragraph("", TextRun("two")) + "<w:sectPr/>";
  const auto plain = ImportDocument(WithStyles(
      body, styles + "<w:docDefaults><w:pPrDefault><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:pPrDefault>"
                     "</w:docDefaults>"));
  // The defaults differ from the plain ones by a style, a section and two mark properties. Each
  // would leave a trace if it were applied: a larger size, another section break, or hidden or
  // bold text.
  const auto odd = ImportDocument(WithStyles(
      body, styles + "<w:docDefaults><w:pPrDefault><w:pPr><w:pStyle w:val=\"Big\"/><w:sectPr/>"
                     "<w:rPr><w:vanish/><w:b/></w:rPr><w:jc w:val=\"center\"/></w:pPr></w:pPrDefault></w:docDefaults>"));
  EXPECT_EQ(odd->Text(), u"one\ntwo\n");
  // Comparing the whole output catches a trace in places that the single checks do not look at.
  EXPECT_EQ(odd->bytes, plain->bytes);
  const CFHostBlock& block = odd->blocks.at(0);
  ASSERT_EQ(block.SectionBreakCount(), 2u);
  // Positions are 1-based and count the paragraph end, so "one" and its end fill 1 to 4 and the
  // first section ends at 4.
  EXPECT_EQ(block.SectionBreak(0).Last(), 4u);
  // The alignment stands after the ignored elements and must still count. Without this check, an
  // import that dropped the paragraph defaults altogether in both documents would pass the
  // comparison.
  EXPECT_EQ(block.ParaFormat(block.Paragraph(0).ParaFormat() - 1u).Flags() & kParaAlignMask, kParaAlignCentre);
}

}  // namespace
