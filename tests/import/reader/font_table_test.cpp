// The font table of an import: the font-table part, the default font, the
// faces that symbols name, and the character set that each character of a
// run is given.
#include <gtest/gtest.h>

#include <string>

#include "import_run.h"
#include "platform/fonts.h"
#include "platform/unicode.h"

namespace {

using importfx::ImportDocument;

constexpr const char* kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string P(std::string_view runs) { return "<w:p>" + std::string(runs) + "</w:p>"; }
std::string R(std::string_view content) { return "<w:r>" + std::string(content) + "</w:r>"; }
std::string T(std::string_view text) { return "<w:t xml:space=\"preserve\">" + std::string(text) + "</w:t>"; }
std::string Sym(std::string_view font) { return "<w:sym w:font=\"" + std::string(font) + "\" w:char=\"F041\"/>"; }

// A package whose main document holds `body` and whose font-table part holds
// `fonts` in its w:fonts.
docxfx::Bytes WithFontTable(std::string_view body, std::string_view fonts) {
  return docxfx::DocxWithPart(body, "fontTable", "fontTable.xml",
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:fonts xmlns:w=\"" +
                                  std::string(kWordNamespace) + "\">" + std::string(fonts) + "</w:fonts>");
}

// The text of each character run of the first text block with the
// character set of its format.
std::vector<std::pair<std::u16string, int>> RunCharsets(const importfx::ImportedDocument& document) {
  const CFHostBlock& block = document.blocks.at(0);
  std::vector<std::pair<std::u16string, int>> runs;
  for (std::uint32_t i = 0; i < block.Count(kRunTable); ++i) {
    const auto run = block.Run(i);
    const std::u16string text(block.Text().substr(run.Start() - 1u, static_cast<std::size_t>(run.Length())));
    runs.emplace_back(text, block.Font(run.CharFormat() - 1u).Format().CharSet());
  }
  return runs;
}

TEST(FontTable, WithoutAFontTableTheDefaultFontIsTimesNewRoman) {
  const auto document = ImportDocument(docxfx::Docx(P(R(T("Hello")))));
  const CFHostBlock& block = document->blocks.at(0);
  const FONT_ENTRY font = block.Font(block.Run(0).CharFormat() - 1u);
  EXPECT_EQ(font.Extension().WideFace(), u"Times New Roman");
  EXPECT_EQ(font.Format().PitchAndFamily(), 0x12);
  EXPECT_EQ(font.Format().CharSet(), 0);
  EXPECT_EQ(font.Format().Quality(), 2);
  EXPECT_EQ(font.Format().Face(), "");  // the ANSI face stays empty
}

TEST(FontTable, SymbolsTakeTheNormalisedEntriesOfTheTable) {
  const struct {
    const char* fonts;  // of the font table
    const char* symbol_font;
    const char16_t* face;
    int charset;
    int pitch_and_family;
  } cases[] = {
      {"<w:font w:name=\"Wingdings 2\"><w:charset w:val=\"00\"/></w:font>", "Wingdings 2", u"Wingdings 2", 2, 0x02},
      {"<w:font w:name=\"Wingdings-Regular\"/>", "Wingdings-Regular", u"Wingdings", 2, 0x02},
      // The table's entry, with its family and pitch, is the one found.
      {"<w:font w:name=\"Arial CE\"><w:family w:val=\"swiss\"/><w:pitch w:val=\"variable\"/></w:font>", "Arial CE",
       u"Arial", 238, 0x22},
      {"<w:font w:name=\"Arial Western\"><w:charset w:val=\"CC\"/></w:font>", "Arial Western", u"Arial", 204, 0},
      {"<w:font w:name=\"MS Mincho Western\"/>", "MS Mincho", u"MS Mincho", 128, 0},
      // Of the entries with the face: the symbol one or the one of the
      // normalised character set at once, else the last ANSI one, else the
      // first.
      {"<w:font w:name=\"Mark\"><w:charset w:val=\"A1\"/><w:family w:val=\"script\"/></w:font>"
       "<w:font w:name=\"Mark\"><w:charset w:val=\"02\"/><w:family w:val=\"modern\"/></w:font>",
       "Mark", u"Mark", 2, 0x30},
      {"<w:font w:name=\"Mark\"><w:charset w:val=\"A1\"/><w:family w:val=\"script\"/></w:font>"
       "<w:font w:name=\"Mark\"><w:charset w:val=\"00\"/><w:family w:val=\"roman\"/></w:font>"
       "<w:font w:name=\"Mark\"><w:charset w:val=\"00\"/><w:family w:val=\"decorative\"/></w:font>",
       "Mark CE", u"Mark", 0, 0x50},
      {"<w:font w:name=\"Mark\"><w:charset w:val=\"A1\"/><w:family w:val=\"script\"/></w:font>"
       "<w:font w:name=\"Mark\"><w:charset w:val=\"A2\"/><w:family w:val=\"roman\"/></w:font>",
       "Mark", u"Mark", 161, 0x40},
      // Malformed and unknown values leave the fields as they were.
      {"<w:font w:name=\"Mark\"><w:charset w:val=\"A\"/><w:family w:val=\"fancy\"/><w:pitch w:val=\"fixed\"/>"
       "<w:pitch w:val=\"odd\"/><w:family w:val=\"auto\"/></w:font>",
       "Mark", u"Mark", 0, 0x01},
      // A face of 32 characters or more is kept, and found, as its first 31.
      {"<w:font w:name=\"Abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ\"><w:family w:val=\"swiss\"/></w:font>",
       "Abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ", u"Abcdefghijklmnopqrstuvwxyz ABCD", 0, 0x20},
      {"<w:font w:name=\"Abcdefghijklmnopqrstuvwxyz ABCDE\"><w:family w:val=\"swiss\"/></w:font>",
       "Abcdefghijklmnopqrstuvwxyz ABCDEF", u"Abcdefghijklmnopqrstuvwxyz ABCD", 0, 0x20},
      // A font without a name adds nothing: the symbol's face is added then.
      {"<w:font><w:charset w:val=\"02\"/></w:font><w:font w:name=\"\"><w:family w:val=\"swiss\"/></w:font>", "Mark",
       u"Mark", 0, 0},
  };
  for (const auto& c : cases) {
    const auto document = ImportDocument(WithFontTable(P(R(T("a") + Sym(c.symbol_font))), c.fonts));
    const CFHostBlock& block = document->blocks.at(0);
    ASSERT_GE(block.Count(kRunTable), 2u) << c.fonts;
    const FONT_ENTRY font = block.Font(block.Run(1).CharFormat() - 1u);
    EXPECT_EQ(font.Extension().WideFace(), c.face) << c.fonts;
    EXPECT_EQ(font.Format().CharSet(), c.charset) << c.fonts;
    EXPECT_EQ(font.Format().PitchAndFamily(), c.pitch_and_family) << c.fonts;
  }
}

// A long face that runs and symbols both name is one entry.
TEST(FontTable, ALongFaceIsOneEntryWhoeverNamesIt) {
  const std::string face = "Abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ";
  const auto document = ImportDocument(docxfx::Docx(P("<w:r><w:rPr><w:rFonts w:ascii=\"" + face + "\" w:hAnsi=\"" +
                                                      face + "\"/></w:rPr>" + T("a") + "</w:r>" + R(Sym(face)))));
  const CFHostBlock& block = document->blocks.at(0);
  EXPECT_EQ(block.Text(), u"aA\n");
  EXPECT_EQ(block.Run(0).Length(), 2u);  // the symbol shares the run's format
  EXPECT_EQ(block.Font(block.Run(0).CharFormat() - 1u).Extension().WideFace(), u"Abcdefghijklmnopqrstuvwxyz ABCD");
}

TEST(FontTable, CharactersTakeTheCodePageOfTheirScript) {
  // Times New Roman is installed with the bits of the Western, Central
  // European, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic and
  // Vietnamese code pages. A run changes where the character set does;
  // characters below 160 keep the previous one.
  const auto document = ImportDocument(docxfx::Docx(P(R(T("ab\xD0\xB4\xD0\xB5 cd\xC3\xA9\xE2\x82\xAC"
                                                          "\xCE\xA9\xC4\x85\xD7\x90\xD8\xA7\xE0\xB8\x81")))));
  const std::vector<std::pair<std::u16string, int>> expected = {
      {u"ab", 0},        {u"\u0434\u0435 cd", 204}, {u"\u00E9\u20AC", 0}, {u"\u03A9", 161},
      {u"\u0105", 238},  {u"\u05D0", 177},          {u"\u0627", 178},     {u"\u0E01\n", 0},
  };
  EXPECT_EQ(RunCharsets(*document), expected);

  // Long plain stretches end where their first other character is, at any
  // place among eight.
  for (std::size_t plain = 7; plain <= 26; ++plain) {
    const std::string text = std::string(plain, 'x') + "\xD0\xB4" + std::string(plain, 'y') + "\xC4\x85";
    const std::vector<std::pair<std::u16string, int>> split = {
        {std::u16string(plain, u'x'), 0}, {u"\u0434" + std::u16string(plain, u'y'), 204}, {u"\u0105\n", 238}};
    EXPECT_EQ(RunCharsets(*ImportDocument(docxfx::Docx(P(R(T(text)))))), split) << plain;
  }
}

TEST(FontTable, TheTablesSignatureIsUsedAndAnUnknownOneIsProbed) {
  // The table's own signature for the default face, without the Cyrillic
  // bit: no character set of its own for Cyrillic.
  const std::string body = P(R(T("a\xD0\xB4")));
  const std::vector<std::pair<std::u16string, int>> one_run = {{u"a\u0434\n", 0}};
  const char* western_only =
      "<w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"/>"
      "<w:sig w:usb0=\"E0002EFF\" w:usb1=\"C000785B\" w:usb2=\"00000009\" w:usb3=\"00000000\" "
      "w:csb0=\"00000001\" w:csb1=\"00000000\"/></w:font>";
  EXPECT_EQ(RunCharsets(*ImportDocument(WithFontTable(body, western_only))), one_run);

  // A signature with no Unicode bits is not known: the face is probed.
  const std::vector<std::pair<std::u16string, int>> split = {{u"a", 0}, {u"\u0434\n", 204}};
  const char* no_usb =
      "<w:font w:name=\"Times New Roman\"><w:sig w:usb0=\"00000000\" w:csb0=\"00000001\"/></w:font>";
  EXPECT_EQ(RunCharsets(*ImportDocument(WithFontTable(body, no_usb))), split);

  // Without installed fonts there is no signature: every character takes
  // the ANSI code page.
  class NoFonts final : public platform::InstalledFonts {
   public:
    bool HasScreen() const override { return false; }
    bool Realize(const platform::FontRequest&, platform::RealizedFont*) const override { return false; }
  } none;
  platform::SetInstalledFonts(&none);
  const auto document = ImportDocument(docxfx::Docx(body));
  platform::SetInstalledFonts(nullptr);
  EXPECT_EQ(RunCharsets(*document), one_run);
}

TEST(FontTable, AMalformedFontTableFailsTheImport) {
  const docxfx::Bytes package = WithFontTable(P(R(T("a"))), "<w:font w:name=\"A\">");
  EXPECT_EQ(importfx::Import(package).code, 2);
}

}  // namespace
