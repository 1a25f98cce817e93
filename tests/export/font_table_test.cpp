// The export font list as the font-table part writes it: the three default
// fonts, the fonts of each block's character formats, each face once.
#include <gtest/gtest.h>

#include "export_inspector.h"
#include "foundation/hostblock/char_format.h"
#include "support/export_fixtures.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::Select;
using testsupport::XmlNode;

// Height -200 and the remaining fields come from the fixture; the two bytes that a w:font entry
// shows as charset, family and pitch are then overwritten.
FONT_ENTRY FontWith(const char* face, std::uint8_t charset, std::uint8_t pitch_and_family) {
  FONT_ENTRY font = fixtures::Font(face, -200);
  font.Format().SetCharSet(charset);
  font.Format().SetPitchAndFamily(pitch_and_family);
  return font;
}

Bytes WithPage(const TestBlock& block) {
  TestDocument document;
  document.AddBlock(block);
  document.AddPageFormat();
  return document.Build();
}

// Checks the relationship and the content type as well as the part itself, since a package reader
// finds the part through them. The checks are EXPECT because ASSERT needs a void function, so a
// caller must test the returned root before using it.
std::unique_ptr<XmlNode> ExportedFontTable(const TestBlock& block) {
  const ExportResult result = Export(WithPage(block));
  EXPECT_EQ(result.code, 0);
  bool found = false;
  const std::string xml = Entry(result.package, "word/fontTable.xml", &found);
  EXPECT_TRUE(found);
  EXPECT_NE(Entry(result.package, "word/_rels/document.xml.rels").find("Target=\"fontTable.xml\""), std::string::npos);
  EXPECT_NE(Entry(result.package, "[Content_Types].xml").find("wordprocessingml.fontTable+xml"), std::string::npos);
  return testsupport::ParseXmlTree(xml);
}

TEST(FontTableExport, TheDefaultFontsComeFirstAndEachFaceOnce) {
  TestBlock block;  // its one font is Arial with the ANSI character set
  // AddFont gives the number that a run names its font by; number 1 is the block's own Arial. The
  // set 204 is CC in hexadecimal, which is how w:charset writes it.
  const std::uint16_t courier = block.AddFont(FontWith("Courier New", 204, 0x31));
  const std::uint16_t symbol = block.AddFont(FontWith("SYMBOL", 0, 0x12));
  // Differs from the block's first font in the case of its face and in its character set. Faces
  // are matched without regard to case, so this adds no entry of its own.
  const std::uint16_t arial = block.AddFont(FontWith("arial", 2, 0x12));
  block.AddRuns({TestRun{u"a", 1}, TestRun{u"b", courier}, TestRun{u"c", symbol}, TestRun{u"d", arial}});
  const std::unique_ptr<XmlNode> root = ExportedFontTable(block);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "w:fonts");
  const struct {
    const char* name;
    const char* charset;
    const char* family;
    const char* pitch;
  } expected[] = {
      // Arial met with the ANSI set and then the symbol set takes the symbol
      // set; Symbol keeps its set when met with the ANSI one.
      {"Arial", "02", "swiss", "variable"},
      {"Times New Roman", "00", "roman", "variable"},
      {"Symbol", "02", "roman", "variable"},
      {"Courier New", "CC", "modern", "fixed"},
  };
  const std::vector<const XmlNode*> fonts = Select(*root, "w:font");
  // Three defaults and four block fonts make seven, but Arial twice and Symbol once are met again,
  // which leaves four. The count must hold before the loop indexes `expected`.
  ASSERT_EQ(fonts.size(), std::size(expected));
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    EXPECT_EQ(fonts[i]->Attr("w:name"), expected[i].name) << i;
    EXPECT_EQ(fonts[i]->ChildNames(), "w:charset w:family w:pitch") << i;
    EXPECT_EQ(Select(*fonts[i], "w:charset")[0]->Attr("w:val"), expected[i].charset) << i;
    EXPECT_EQ(Select(*fonts[i], "w:family")[0]->Attr("w:val"), expected[i].family) << i;
    EXPECT_EQ(Select(*fonts[i], "w:pitch")[0]->Attr("w:val"), expected[i].pitch) << i;
  }
}

TEST(FontTableExport, FamilyAndPitchWords) {
  // The high four bits choose the family and the low two the pitch: 0x22 is family 2, swiss, and
  // pitch 2, variable. Pitch 3 reads as default (0x43), and families 6 and 15 read as auto (0x60,
  // 0xF2).
  const struct {
    std::uint8_t pitch_and_family;
    const char* family;
    const char* pitch;
  } cases[] = {{0x00, "auto", "default"}, {0x10, "roman", "default"},     {0x22, "swiss", "variable"},
               {0x31, "modern", "fixed"}, {0x43, "script", "default"},    {0x50, "decorative", "default"},
               {0x60, "auto", "default"}, {0xF2, "auto", "variable"}};
  for (const auto& c : cases) {
    TestBlock block;
    block.AddRuns({TestRun{u"x", block.AddFont(FontWith("Face", 0, c.pitch_and_family))}});
    const std::unique_ptr<XmlNode> root = ExportedFontTable(block);
    ASSERT_TRUE(root);
    const std::vector<const XmlNode*> fonts = Select(*root, "w:font");
    // "Face" matches none of the three default fonts, so it is the fourth entry, at index 3.
    ASSERT_EQ(fonts.size(), 4u);
    EXPECT_EQ(Select(*fonts[3], "w:family")[0]->Attr("w:val"), c.family) << int{c.pitch_and_family};
    EXPECT_EQ(Select(*fonts[3], "w:pitch")[0]->Attr("w:val"), c.pitch) << int{c.pitch_and_family};
  }
}

TEST(FontTableExport, HostFontsTakeTheWideFaceOrTheAnsiOne) {
  TestBlock block;
  block.Add(u"x");
  ExportUnderTest e(WithPage(block));
  e->BeginExport();
  // A reference, so fonts added below show up in it. BeginExport has already put in the three
  // default fonts, which is why the first added font gets number 4.
  const std::vector<FONT_ENTRY>& fonts = Inspect::Fonts(*e);

  FONT_ENTRY wide = FontWith("Ignored", 162, 0x22);
  wide.Extension().SetWideFace(u"Wide Face");
  // The result is a 1-based font number: 4 stands for fonts[3].
  EXPECT_EQ(e->AddHostFont(std::as_const(wide).Format(), std::as_const(wide).Extension()), 4u);
  EXPECT_EQ(fonts[3].Extension().WideFace(), u"Wide Face");
  EXPECT_EQ(fonts[3].Format().CharSet(), 162);
  EXPECT_EQ(fonts[3].Format().PitchAndFamily(), 0x22);
  // The 8-bit face is dropped when a wide face is there, so "Ignored" appears nowhere in the
  // stored entry.
  EXPECT_EQ(fonts[3].Format().Face(), "");

  // Without an extension, the 8-bit face in the system's code page.
  FONT_ENTRY ansi = FontWith("Caf\xE9", 0, 0);
  // A default-constructed extension stands for a format that comes without one. The byte E9 then
  // becomes U+00E9 in the stored wide face.
  EXPECT_EQ(e->AddHostFont(std::as_const(ansi).Format(), HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t>()), 5u);
  EXPECT_EQ(fonts[4].Extension().WideFace(), u"Caf\u00E9");

  // A format without a face has no font.
  FONT_ENTRY none;
  // Numbers start at 1, so 0 can mean "no font". The list must not grow either, as the size check
  // at the end shows.
  EXPECT_EQ(e->AddHostFont(std::as_const(none).Format(), std::as_const(none).Extension()), 0u);
  EXPECT_EQ(e->AddHostFont(std::as_const(none).Format(), HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t>()), 0u);
  EXPECT_EQ(fonts.size(), 5u);
}

}  // namespace
}  // namespace exportfx
