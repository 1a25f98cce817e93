// The styles part: document defaults, every host style with its id, base,
// next style and formats written against its base, and the rejection of
// style records the export cannot write.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "export/export_inspector.h"
#include "foundation/vocabulary/package_names.h"
#include "foundation/hostblock/document_layout.h"
#include "support/export_fixtures.h"
#include "support/filter_calls.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::First;
using testsupport::Select;
using testsupport::XmlNode;
using Style = HOST_STYLE_RECORD<std::uint8_t>;

// One style of a test document: its name and kind, and changes made to the
// plain Arial 10 pt record (the record stays writable only inside `edit`).
struct TestStyle {
  std::u16string name;
  std::uint16_t kind = kStyleParagraph;
  // Style is passed by value but works on the record's bytes in place, so changes made to the copy
  // reach the document. A null function leaves the record as it was appended.
  std::function<void(Style)> edit = nullptr;
};

// A document of one paragraph in style 1 with `styles`, built.
Bytes DocumentWithStyles(const std::vector<TestStyle>& styles, std::uint16_t paragraph_style = 1) {
  CFByteBuffer records;
  for (const TestStyle& test_style : styles) {
    // Kept as an offset, not a pointer, because the append may move the buffer. The address is
    // worked out from Data() afterwards.
    const std::uint32_t at = records.Size();
    AppendTestStyle(records, test_style.name, test_style.kind);
    if (test_style.edit) test_style.edit(Style(records.Data() + at));
  }
  TestBlock block;
  block.Add(u"Text", paragraph_style);
  block.SetExtensions(true);
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  // The record count is handed over next to the raw bytes, so it must match the number of records
  // appended above.
  doc.SetStyles(static_cast<std::uint32_t>(styles.size()), records);
  return doc.Build();
}

struct ExportedStyles {
  ExportResult result;
  // Callers assert that this is not null before they use StyleNo, which dereferences it.
  std::unique_ptr<XmlNode> styles;    // word/styles.xml, null when absent
  std::unique_ptr<XmlNode> document;  // word/document.xml

  // The w:style of host style `number` (1-based).
  const XmlNode& StyleNo(std::size_t number) const {
    // Host style n is expected to be the nth w:style in the part, so the host order must survive
    // the export. If there are too few, the expectation reports it and at() throws instead of
    // reading past the end.
    const std::vector<const XmlNode*> all = Select(*styles, "w:style");
    EXPECT_GE(all.size(), number);
    return *all.at(number - 1);
  }
};

ExportedStyles ExportStyles(const Bytes& document) {
  ExportedStyles out;
  out.result = Export(document);
  EXPECT_EQ(out.result.code, 0);
  bool found = false;
  // Whether the part exists is taken from `found`, so a missing part leaves `styles` null and a
  // test can tell it from an empty one.
  const std::string xml = Entry(out.result.package, "word/styles.xml", &found);
  if (found) out.styles = testsupport::ParseXmlTree(xml);
  out.document = testsupport::ParseXmlTree(Entry(out.result.package, "word/document.xml"));
  return out;
}

std::string Val(const XmlNode& from, std::string_view path) {
  const XmlNode* node = First(from, path);
  // The marker text keeps a missing element apart from an element whose w:val is empty.
  return node ? node->Attr("w:val") : "(absent)";
}

TEST(Styles, DefaultsAndAStyleAgainstItsBase) {
  const ExportedStyles e = ExportStyles(DocumentWithStyles({
      {u"Normal"},
      {u"Heading 1", kStyleParagraph,
       [](Style s) {
         s.SetBasedOn(1);
         s.SetNextStyle(1);
         s.ParaFormat().SetFlags(kParaKeepNext);
         s.ParaFormat().SetSpaceBefore(240);
         s.CharFormat().SetWeight(kWeightBold);
       }},
  }));
  ASSERT_TRUE(e.styles);
  EXPECT_EQ(e.styles->name, "w:styles");
  EXPECT_EQ(e.styles->attributes.size(), 1u) << "only the root's own namespace is declared";
  EXPECT_EQ(e.styles->ChildNames(), "w:docDefaults w:latentStyles w:style w:style");
  const XmlNode* defaults = First(*e.styles, "w:docDefaults/w:rPrDefault/w:rPr");
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->ChildNames(), "w:rFonts w:sz");
  EXPECT_EQ(First(*defaults, "w:rFonts")->Attr("w:ascii"), "Arial");
  EXPECT_EQ(Val(*defaults, "w:sz"), "24");
  EXPECT_TRUE(First(*e.styles, "w:latentStyles")->children.empty());

  // The first style: the default, with no base, so everything is written.
  const XmlNode& normal = e.StyleNo(1);
  EXPECT_EQ(normal.Attr("w:type"), "paragraph");
  EXPECT_EQ(normal.Attr("w:styleId"), "Normal");
  EXPECT_EQ(normal.Attr("w:default"), "1");
  EXPECT_EQ(normal.ChildNames(), "w:name w:next w:qFormat w:pPr w:rPr");
  EXPECT_EQ(Val(normal, "w:next"), "Normal") << "next style 0 is the style itself";
  EXPECT_EQ(First(normal, "w:pPr")->ChildNames(), "w:widowControl w:tabs w:spacing w:ind w:jc");
  EXPECT_EQ(Val(normal, "w:pPr/w:widowControl"), "off") << "a reader takes a missing one as on";
  EXPECT_EQ(First(normal, "w:rPr")->ChildNames(), "w:rFonts w:b w:i w:strike w:color w:sz w:shd");
  EXPECT_EQ(Val(normal, "w:rPr/w:sz"), "20");
  EXPECT_EQ(Val(normal, "w:rPr/w:color"), "auto");

  // The second: only what differs from its base.
  const XmlNode& heading = e.StyleNo(2);
  EXPECT_EQ(heading.Attr("w:styleId"), "Heading 1");
  EXPECT_FALSE(heading.HasAttr("w:default"));
  EXPECT_EQ(heading.ChildNames(), "w:name w:basedOn w:next w:qFormat w:pPr w:rPr");
  EXPECT_EQ(Val(heading, "w:name"), "Heading 1");
  EXPECT_EQ(Val(heading, "w:basedOn"), "Normal");
  EXPECT_EQ(First(heading, "w:pPr")->ChildNames(), "w:keepNext w:spacing");
  EXPECT_EQ(First(heading, "w:pPr/w:spacing")->attributes.size(), 1u);
  EXPECT_EQ(First(heading, "w:pPr/w:spacing")->Attr("w:before"), "240");
  EXPECT_EQ(First(heading, "w:rPr")->ChildNames(), "w:b");
  EXPECT_EQ(Val(heading, "w:rPr/w:b"), "on");

  // The part is in the package with its content type and relationship.
  const std::string types = Entry(e.result.package, "[Content_Types].xml");
  EXPECT_NE(types.find("/word/styles.xml"), std::string::npos) << types;
  const std::string rels = Entry(e.result.package, "word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("Target=\"styles.xml\""), std::string::npos) << rels;
}

TEST(Styles, NoStylesNoPart) {
  TestBlock block;
  block.Add(u"Text");
  TestDocument doc;
  doc.AddBlock(block);
  doc.AddPageFormat();
  const ExportResult result = Export(doc.Build());
  ASSERT_EQ(result.code, 0);
  // Starts as true so that Entry has to clear it; a call that left it untouched would fail the
  // test.
  bool found = true;
  Entry(result.package, "word/styles.xml", &found);
  EXPECT_FALSE(found);
  // Without the part, nothing may point to it either, since a content type or relationship for an
  // absent part would leave the package inconsistent.
  EXPECT_EQ(Entry(result.package, "[Content_Types].xml").find("styles"), std::string::npos);
  EXPECT_EQ(Entry(result.package, "word/_rels/document.xml.rels").find("styles"), std::string::npos);
}

TEST(Styles, StylesNamedNormalGetIdsOfTheirOwn) {
  struct Case {
    std::vector<std::uint16_t> kinds;  // each style is named "Normal"
    std::vector<std::string> ids;
  };
  // The first paragraph style keeps the bare id, even when a character style comes before it, as
  // in the last case. Any other gets a "1" added until the id is free: "Normal1" is taken in the
  // second case, so the third style becomes "Normal11".
  const Case cases[] = {
      {{kStyleParagraph, kStyleCharacter}, {"Normal", "Normal1"}},
      {{kStyleParagraph, kStyleParagraph, kStyleCharacter}, {"Normal", "Normal1", "Normal11"}},
      {{kStyleCharacter, kStyleParagraph, kStyleCharacter}, {"Normal1", "Normal", "Normal11"}},
  };
  for (const Case& c : cases) {
    std::vector<TestStyle> styles;
    for (const std::uint16_t kind : c.kinds) styles.push_back({u"Normal", kind});
    // The text's paragraph is in the last paragraph style.
    std::uint16_t last_paragraph = 1;
    // Ends on the last match: style 1 in the first case and style 2 in the other two. In the
    // second case the paragraph must then refer to the renamed "Normal1".
    for (std::size_t i = 0; i < c.kinds.size(); ++i)
      if (c.kinds[i] == kStyleParagraph) last_paragraph = static_cast<std::uint16_t>(i + 1);
    const ExportedStyles e = ExportStyles(DocumentWithStyles(styles, last_paragraph));
    ASSERT_TRUE(e.styles);
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      EXPECT_EQ(e.StyleNo(i + 1).Attr("w:styleId"), c.ids[i]) << c.ids.back() << " " << i;
      EXPECT_EQ(Val(e.StyleNo(i + 1), "w:name"), "Normal") << "the host name is kept";
    }
    ASSERT_TRUE(e.document);
    EXPECT_EQ(Val(*e.document, "w:body/w:p/w:pPr/w:pStyle"), c.ids[last_paragraph - 1u])
        << "the text refers to the style by its new id";
  }
}

TEST(Styles, BasesAndNextStyles) {
  // Numbers are 1-based and signed; 0xFFFF is -1.
  const auto based = [](std::uint16_t base, std::uint16_t next = 0) {
    // Captures by value, since the edits run later, inside DocumentWithStyles.
    return [=](Style s) {
      s.SetBasedOn(base);
      s.SetNextStyle(next);
    };
  };
  const ExportedStyles e = ExportStyles(DocumentWithStyles({
      {u"Normal", kStyleParagraph, based(2, 3)},  // a "Normal" paragraph style has no base
      {u"A", kStyleParagraph, based(3, 99)},      // A and B are based on each other
      {u"B", kStyleParagraph, based(2, 0xFFFF)},
      {u"Self", kStyleParagraph, based(4, 2)},
      {u"None", kStyleParagraph, based(0)},  // no base number: the first style
      {u"Far", kStyleParagraph, based(0xFFFF)},
      {u"Char", kStyleCharacter, based(1)},  // a base of the other kind is none
      {u"Char 2", kStyleCharacter, based(7)},
  }));
  ASSERT_TRUE(e.styles);
  struct Expected {
    const char* base;
    const char* next;
  };
  // One row per style, in order. A next style out of range, 99 or -1, falls back to the first
  // style, while 0 means the style itself. A base of 0 or -1 also falls back to the first, but a
  // style based on itself gets none. Character styles have no w:next at all.
  const Expected expected[] = {{"(absent)", "B"},    {"B", "Normal"},      {"A", "Normal"},
                               {"(absent)", "A"},    {"Normal", "None"},   {"Normal", "Far"},
                               {"(absent)", "(absent)"}, {"Char", "(absent)"}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    // A and B name each other as base and both links are written as they stand, so working out the
    // differences must not follow the chain without end.
    EXPECT_EQ(Val(e.StyleNo(i + 1), "w:basedOn"), expected[i].base) << i + 1;
    EXPECT_EQ(Val(e.StyleNo(i + 1), "w:next"), expected[i].next) << i + 1;
  }
}

TEST(Styles, StylesOfOneNameGetIdsOfTheirOwn) {
  // Ids are unique without regard to ASCII case; a renamed style keeps its
  // name, and references to it (w:basedOn, w:next, w:pStyle) use its new
  // id, also from a style written before it.
  const ExportedStyles e = ExportStyles(DocumentWithStyles(
      {
          {u"Normal"},
          {u"Twin", kStyleParagraph,
           [](Style s) {
             s.ParaFormat().SetLeftIndent(720);
             s.SetNextStyle(3);
           }},
          {u"Twin", kStyleParagraph,
           [](Style s) {
             s.SetBasedOn(2);
             s.ParaFormat().SetLeftIndent(720);
           }},
          {u"TWIN", kStyleCharacter},
          {u"Twin1", kStyleParagraph},
      },
      3));
  ASSERT_TRUE(e.styles);
  const char* ids[] = {"Normal", "Twin", "Twin1", "TWIN2", "Twin11"};
  const char* names[] = {"Normal", "Twin", "Twin", "TWIN", "Twin1"};
  for (std::size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_EQ(e.StyleNo(i + 1).Attr("w:styleId"), ids[i]) << i + 1;
    EXPECT_EQ(Val(e.StyleNo(i + 1), "w:name"), names[i]) << i + 1;
  }
  EXPECT_EQ(Val(e.StyleNo(2), "w:next"), "Twin1") << "a later style's new id";
  const XmlNode& twin = e.StyleNo(3);
  EXPECT_EQ(twin.ChildNames(), "w:name w:basedOn w:next w:qFormat w:pPr w:rPr");
  EXPECT_EQ(Val(twin, "w:basedOn"), "Twin");
  EXPECT_TRUE(First(twin, "w:pPr")->children.empty()) << "nothing differs from the base";
  EXPECT_TRUE(First(twin, "w:rPr")->children.empty()) << "a style's w:rPr stays even when empty";
  EXPECT_EQ(First(e.StyleNo(2), "w:pPr/w:ind")->Attr("w:left"), "720") << "the first twin against Normal";
  ASSERT_TRUE(e.document);
  EXPECT_EQ(Val(*e.document, "w:body/w:p/w:pPr/w:pStyle"), "Twin1") << "the text's style is the second twin";
}

// A built-in style is written under its built-in id whatever its name, so
// that the import knows it again: its built-in number survives a round
// trip. Other styles keep their names; a number without an id gives the
// name; a later style of a taken id gets one of its own.
TEST(Styles, BuiltInStylesKeepTheirBuiltInIds) {
  const auto built_in = [](std::uint16_t number) {
    return [number](Style s) {
      s.SetBuiltInFlag(1);
      s.SetBuiltInNumber(number);
    };
  };
  struct Case {
    std::u16string name;
    std::uint16_t kind;
    std::function<void(Style)> edit;
    const char* id;
    int number_after;  // the built-in number the import gives back, -1 none
  };
  const Case cases[] = {
      {u"Normal", kStyleParagraph, built_in(0), "Normal", 0},
      {u"heading 1", kStyleParagraph, built_in(1), "Heading1", 1},
      {u"Hyperlink", kStyleCharacter, built_in(85), "Hyperlink", 85},
      {u"Document Title", kStyleParagraph, built_in(62), "Title", 62},
      {u"Odd", kStyleParagraph, built_in(300), "Odd", -1},
      {u"Title", kStyleParagraph, nullptr, "Title1", -1},
  };
  std::vector<TestStyle> styles;
  for (const Case& c : cases) styles.push_back({c.name, c.kind, c.edit});
  const Bytes document = DocumentWithStyles(styles);
  const ExportedStyles e = ExportStyles(document);
  ASSERT_TRUE(e.styles);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(e.StyleNo(i + 1).Attr("w:styleId"), cases[i].id) << i + 1;
  }

  HGLOBAL package = testsupport::GlobalBlockOf(e.result.package);
  const testsupport::FilterCall imported = testsupport::ImportPackage(package);
  platform::GlobalFree(package);
  ASSERT_EQ(imported.code, 0);
  const std::vector<std::uint8_t> block = testsupport::GlobalBlockBytes(imported.block);
  platform::GlobalFree(imported.block);
  CFByteReader in(block.data(), block.size());
  HOST_DOCUMENT_LAYOUT layout;
  ReadHostDocument(in, &layout);
  for (const Case& c : cases) {
    int number = -2;  // not found
    for (const HOST_STYLE_RECORD<const std::uint8_t> record : layout.doc_info.styles) {
      std::u16string name;
      for (const std::uint8_t* at = record.RecordBytes() + record.kNameOffset; at[0] != 0 || at[1] != 0; at += 2)
        name.push_back(static_cast<char16_t>(at[0] | at[1] << 8));
      if (name == c.name) number = record.BuiltInFlag() ? record.BuiltInNumber() : -1;
    }
    EXPECT_EQ(number, c.number_after) << testing::PrintToString(c.name);
  }
}

TEST(Styles, CharacterStylesWriteWhatTheyState) {
  const ExportedStyles e = ExportStyles(DocumentWithStyles({
      {u"Normal"},
      {u"Strong", kStyleCharacter,
       [](Style s) {
         // For a character style this mask decides what is written, not a comparison with the
         // base. Weight and colour are stated, so the italic set below stays out of the part.
         s.SetStatedProperties(kStatesBold | kStatesColour);
         s.CharFormat().SetWeight(kWeightBold);
         s.CharFormat().SetItalic(1);  // not stated: not written
         s.SetTextColour(0x000080FF);
       }},
      {u"Raised", kStyleCharacter,
       [](Style s) {
         s.SetBasedOn(2);  // a character base: every stated property is written
         // Size is stated but left at the same 10 pt as the base, and w:sz is still expected
         // below.
         s.SetStatedProperties(kStatesVerticalPosition | kStatesUnderline | kStatesSize);
         s.SetVerticalOffset(-60);
         s.CharFormat().SetUnderline(5);
       }},
  }));
  ASSERT_TRUE(e.styles);
  const XmlNode& strong = e.StyleNo(2);
  EXPECT_EQ(strong.Attr("w:type"), "character");
  EXPECT_EQ(strong.ChildNames(), "w:name w:qFormat w:rPr") << "a character style of a paragraph base has no base";
  EXPECT_EQ(First(strong, "w:rPr")->ChildNames(), "w:b w:color");
  // The low byte is red: 0x000080FF has red FF, green 80 and blue 00.
  EXPECT_EQ(Val(strong, "w:rPr/w:color"), "FF8000");
  const XmlNode& raised = e.StyleNo(3);
  EXPECT_EQ(Val(raised, "w:basedOn"), "Strong");
  EXPECT_EQ(First(raised, "w:rPr")->ChildNames(), "w:position w:sz w:u");
  // The offset is in twentieths of a point and w:position in half points, so -60 is -3 pt and
  // becomes -6.
  EXPECT_EQ(Val(raised, "w:rPr/w:position"), "-6");
  EXPECT_EQ(Val(raised, "w:rPr/w:u"), "words");
}

TEST(Styles, ListsOfParagraphStyles) {
  const ExportedStyles e = ExportStyles(DocumentWithStyles({
      {u"Normal"},
      {u"List", kStyleParagraph,
       [](Style s) {
         s.SetBasedOn(1);
         s.ListDescriptor().SetKind(3);
       }},
      {u"Plain", kStyleParagraph, [](Style s) { s.SetBasedOn(2); }},
  }));
  ASSERT_TRUE(e.styles);
  EXPECT_EQ(First(e.StyleNo(2), "w:pPr")->ChildNames(), "w:numPr");
  EXPECT_EQ(First(e.StyleNo(2), "w:pPr/w:numPr")->ChildNames(), "w:ilvl w:numId");
  // A style without a list whose base has one switches the list off.
  EXPECT_EQ(First(e.StyleNo(3), "w:pPr")->ChildNames(), "w:numPr");
  EXPECT_EQ(Val(e.StyleNo(3), "w:pPr/w:numPr/w:ilvl"), "0");
  // In WordprocessingML a w:numId of 0 removes numbering inherited from a base style. Leaving
  // w:numPr out would keep the base's list.
  EXPECT_EQ(Val(e.StyleNo(3), "w:pPr/w:numPr/w:numId"), "0");
}

TEST(Styles, StyleFacesJoinTheFontList) {
  const Bytes document = DocumentWithStyles({
      {u"Normal"},
      {u"Code", kStyleParagraph, [](Style s) {  // only an 8-bit face
         s.CharFormat().SetFace("Courier New");
         // The record starts out with a wide face, so it has to be emptied for the 8-bit name to
         // be used.
         s.CharFormatExtension().SetWideFace(u"");
       }},
      {u"Empty", kStyleCharacter, [](Style s) {
         s.CharFormat().SetFace("");
         s.CharFormatExtension().SetWideFace(u"");
       }},
  });
  ExportUnderTest e(document);
  e.Read();
  // Reading and writing both come before the lists are looked at, so fonts added in either step
  // are seen.
  e->WriteStyles();
  const std::vector<EXPORT_STYLE>& styles = Inspect::Styles(*e);
  const std::vector<FONT_ENTRY>& fonts = Inspect::Fonts(*e);
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_EQ(styles[0].font, 1u) << "Arial, already the first font";
  // Font numbers start at 1 and 0 means none, so the entry is at number - 1 below. The test asks
  // for a number past the first three, not for an exact one.
  ASSERT_GE(styles[1].font, 4u);
  // The new entry carries the name in its wide face, although the style gave it as 8-bit text.
  EXPECT_EQ(fonts[styles[1].font - 1].Extension().WideFace(), u"Courier New");
  EXPECT_EQ(styles[2].font, 0u) << "a style without a face";
}

TEST(Styles, RecordsThatCannotBeWrittenFail) {
  // A kind other than paragraph or character.
  for (const std::uint16_t kind : {0, 3, 0xFFFF}) {
    // The first style is valid, so the code 9 comes from the second one's kind.
    const Bytes document = DocumentWithStyles({{u"Normal"}, {u"Odd", kind}});
    EXPECT_EQ(Export(document).code, 9) << kind;
  }
  // Ever more styles named "Normal": a bounded number of them get ids.
  std::vector<TestStyle> many(65, TestStyle{u"Normal"});
  EXPECT_EQ(Export(DocumentWithStyles(many)).code, 0);
  // The 66th style would need a 65th made-up id. The export then fails as a whole instead of
  // writing the style with an id already in use.
  many.push_back({u"Normal"});
  EXPECT_EQ(Export(DocumentWithStyles(many)).code, 9);
}

}  // namespace
}  // namespace exportfx
