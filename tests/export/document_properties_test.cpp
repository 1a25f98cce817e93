// The core properties, the extended properties and the settings of an
// exported package: their parts, content types and relationships, their
// exact markup, the title's text, the settings' switches, and what an
// import of the package gives back.
#include <gtest/gtest.h>

#include <string>

#include "export_inspector.h"
#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/document_layout.h"
#include "foundation/hostblock/para_format.h"
#include "foundation/vocabulary/markup_names.h"
#include "support/filter_calls.h"
#include "support/host_block_fixtures.h"

namespace exportfx {
namespace {

using testsupport::First;
using testsupport::Select;
using testsupport::XmlNode;

// The parts are compared byte for byte. The declaration ends in CR LF, as does the closing root
// tag, while the lines between them end in LF alone.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A one-paragraph document with one page format.
struct SmallDocument {
  // The page format goes into the document at once, but the block stays apart, so a test can still
  // add to `block` or change `doc` until it calls Build.
  explicit SmallDocument(CFPageFormatBuilder format = PageFormat()) {
    block.Add(u"Text");
    doc.AddPageFormat(std::move(format));
  }
  Bytes Build() {
    // The block is added to a copy. Added to `doc` itself, it would be there twice after a second
    // Build.
    TestDocument copy = doc;
    copy.AddBlock(block);
    return copy.Build();
  }
  TestBlock block;
  TestDocument doc;
};

// The three parts of an export that must succeed.
struct PropertyParts {
  // The whole package is kept as well, for tests that look at content types and relationships or
  // import it again.
  Bytes package;
  std::string core, app, settings;
  // The settings part is the one an export may leave out, so its presence is reported to the test
  // instead of being checked in ExportParts.
  bool has_settings = false;
};

// Exports the document through the fixture's Export and pulls the parts out of the package.
// Failures are recorded with EXPECT, so the caller still gets its result and goes on to its own
// checks.
PropertyParts ExportParts(const Bytes& document) {
  PropertyParts parts;
  const ExportResult result = Export(document);
  EXPECT_EQ(result.code, 0);
  parts.package = result.package;
  bool found = false;
  parts.core = Entry(result.package, "docProps/core.xml", &found);
  EXPECT_TRUE(found);
  parts.app = Entry(result.package, "docProps/app.xml", &found);
  EXPECT_TRUE(found);
  // An absent settings part is no failure at this point; the caller looks at has_settings where it
  // matters.
  parts.settings = Entry(result.package, "word/settings.xml", &parts.has_settings);
  return parts;
}

// A page format with a border block whose flags are `flags`.
CFPageFormatBuilder BorderedPage(std::uint32_t flags) {
  CFPageFormatBuilder format = PageFormat();
  format.Columns().SetCount(1);
  format.Borders().SetWidth(0, 20);
  // The flags are set as a whole, so a bit missing from the argument is off in the format.
  format.Borders().SetFlags(flags);
  return format;
}

TEST(DocumentProperties, ThePartsHaveTheirContentTypesAndRelationships) {
  const PropertyParts parts = ExportParts(SmallDocument().Build());
  const auto types = testsupport::ParseXmlTree(Entry(parts.package, "[Content_Types].xml"));
  const auto package_rels = testsupport::ParseXmlTree(Entry(parts.package, "_rels/.rels"));
  const auto document_rels = testsupport::ParseXmlTree(Entry(parts.package, "word/_rels/document.xml.rels"));
  // The table below holds plain pointers into these trees, so they have to be parsed and alive
  // before it is built.
  ASSERT_TRUE(types && package_rels && document_rels);
  const struct {
    const char* name;
    const char* content_type;
    const XmlNode* rels;
    // Relationship targets are relative to the part that owns them: "docProps/core.xml" from the
    // package root, but just "settings.xml" from word/document.xml. Part names in the content
    // types are absolute and start with a slash.
    const char* target;
    const char* relationship;
  } cases[] = {
      {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml", package_rels.get(),
       "docProps/core.xml", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"},
      {"/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml",
       package_rels.get(), "docProps/app.xml",
       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties"},
      {"/word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml",
       document_rels.get(), "settings.xml",
       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings"},
  };
  for (const auto& c : cases) {
    // Matches are counted rather than searched for, so a part that is declared twice fails just
    // like one that is missing.
    int overrides = 0;
    for (const XmlNode* o : Select(*types, "Override")) {
      if (o->Attr("PartName") != c.name) continue;
      ++overrides;
      EXPECT_EQ(o->Attr("ContentType"), c.content_type) << c.name;
    }
    EXPECT_EQ(overrides, 1) << c.name;
    int relationships = 0;
    for (const XmlNode* r : Select(*c.rels, "Relationship")) {
      if (r->Attr("Target") != c.target) continue;
      ++relationships;
      EXPECT_EQ(r->Attr("Type"), c.relationship) << c.name;
      // Without TargetMode a relationship is internal, which is right for a part inside the
      // package.
      EXPECT_FALSE(r->HasAttr("TargetMode")) << c.name;
    }
    EXPECT_EQ(relationships, 1) << c.name;
  }
}

TEST(DocumentProperties, ExactMarkupOfASmallDocument) {
  SmallDocument small;
  SetDocInfoTitle(small.doc.Info(), u"Letter");
  SetDocInfoPath(small.doc.Info(), u"D:\\Letters\\");
  const PropertyParts parts = ExportParts(small.Build());
  // The comparison pins attribute order, tabs and line ends too, so any change in how the writer
  // lays out markup shows up here first.
  EXPECT_EQ(parts.core, std::string(kDeclaration) +
                            "<cp:coreProperties"
                            " xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
                            " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                            " xmlns:dcterms=\"http://purl.org/dc/terms/\""
                            " xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\""
                            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                            "\t<dc:title>Letter</dc:title>\n"
                            "</cp:coreProperties>\r\n");
  EXPECT_EQ(parts.app, std::string(kDeclaration) +
                           "<Properties"
                           " xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
                           " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">\n"
                           "\t<Application>QM_VEL 1.0.0.1</Application>\n"
                           "\t<HyperlinkBase>D:\\Letters\\</HyperlinkBase>\n"
                           "</Properties>\r\n");
  ASSERT_TRUE(parts.has_settings);
  // The tab stop of 1134 is not set by this test; it comes from the paragraph format the fixture
  // gives its text.
  EXPECT_EQ(parts.settings, std::string(kDeclaration) +
                                "<w:settings"
                                " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n"
                                "\t<w:defaultTabStop w:val=\"1134\"/>\n"
                                "\t<w:compat>\n"
                                "\t\t<w:noExtraLineSpacing/>\n"
                                "\t</w:compat>\n"
                                "</w:settings>\r\n");
}

TEST(DocumentProperties, NoTitleAndNoPath) {
  const PropertyParts parts = ExportParts(SmallDocument().Build());
  const auto core = testsupport::ParseXmlTree(parts.core);
  ASSERT_TRUE(core);
  // The two empty values are treated differently: an empty title still writes its element, an
  // empty path leaves its element out.
  EXPECT_EQ(core->ChildNames(), "dc:title");
  EXPECT_EQ(First(*core, "dc:title")->text, "");
  const auto app = testsupport::ParseXmlTree(parts.app);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->ChildNames(), "Application") << "an empty path gives no hyperlink base";
}

TEST(DocumentProperties, TitleText) {
  // The longest title the document information holds: 32766 units, here
  // 5461 times a pattern of six with markup characters and a pair.
  std::u16string longest;
  std::string longest_utf8;
  for (int i = 0; i < 5461; ++i) {
    // Six UTF-16 units each time: a, <, &, one for U+00E9 and a surrogate pair for U+1F600, so
    // 5461 * 6 = 32766. In UTF-8 the same pattern takes 3 + 2 + 4 = 9 bytes.
    longest += u"a<&\u00E9\U0001F600";
    longest_utf8 += "a<&\xC3\xA9\xF0\x9F\x98\x80";
  }
  ASSERT_EQ(longest.size(), 32766u);
  // In element text only &, < and > are escaped; quotes stay as they are. Surrogate pairs become
  // one four-byte sequence, and half a pair has no UTF-8 form, so U+FFFD (EF BF BD) takes its
  // place.
  const struct {
    std::u16string title;
    std::string text;     // as the parsed part gives it
    const char* escaped;  // in the markup, when checked
  } cases[] = {
      {u"Q&A <draft> \"one\" 'two'", "Q&A <draft> \"one\" 'two'", "<dc:title>Q&amp;A &lt;draft&gt; \"one\" 'two'</dc:title>"},
      {u"Emoji \U0001F600 and \U00010348", "Emoji \xF0\x9F\x98\x80 and \xF0\x90\x8D\x88", nullptr},
      {std::u16string(u"lone \xD800 half"), "lone \xEF\xBF\xBD half", nullptr},
      {longest, longest_utf8, nullptr},
  };
  for (const auto& c : cases) {
    SmallDocument small;
    SetDocInfoTitle(small.doc.Info(), c.title);
    const PropertyParts parts = ExportParts(small.Build());
    const auto core = testsupport::ParseXmlTree(parts.core);
    // The messages show only the first 40 bytes, because the longest title would flood the output.
    ASSERT_TRUE(core) << c.text.substr(0, 40);
    EXPECT_EQ(First(*core, "dc:title")->text, c.text) << c.text.substr(0, 40);
    // The parsed text cannot show how a character was escaped, so the raw markup is searched as
    // well.
    if (c.escaped) {
      EXPECT_NE(parts.core.find(c.escaped), std::string::npos) << parts.core;
    }
  }
}

TEST(DocumentProperties, SettingsSwitches) {
  // A document with a page background asks readers to show it.
  const struct {
    // The markup states the opposite of the flags: an element appears for a header or footer the
    // border does not go around. With only the footer flag set, w:bordersDoNotSurroundHeader is
    // written; with neither flag, both elements are.
    std::uint32_t border_flags;
    // False gives a page format without the border block, and then neither element is expected,
    // although the flags are 0 there too.
    bool borders;
    // Black, 0x00000000, is a real background; only kNoPageBackground stands for none.
    std::uint32_t background;
    const char* children;
  } cases[] = {
      {0, false, kNoPageBackground, "w:defaultTabStop w:compat"},
      {kPageBorderAroundHeader | kPageBorderAroundFooter, true, kNoPageBackground, "w:defaultTabStop w:compat"},
      {kPageBorderAroundFooter, true, kNoPageBackground, "w:bordersDoNotSurroundHeader w:defaultTabStop w:compat"},
      {kPageBorderAroundHeader, true, kNoPageBackground, "w:bordersDoNotSurroundFooter w:defaultTabStop w:compat"},
      {kPageBorderFromText, true, kNoPageBackground,
       "w:bordersDoNotSurroundHeader w:bordersDoNotSurroundFooter w:defaultTabStop w:compat"},
      {0, false, 0x00CCEEFF, "w:displayBackgroundShape w:defaultTabStop w:compat"},
      {kPageBorderAroundHeader, true, 0x00000000,
       "w:displayBackgroundShape w:bordersDoNotSurroundFooter w:defaultTabStop w:compat"},
  };
  for (const auto& c : cases) {
    SmallDocument small(c.borders ? BorderedPage(c.border_flags) : PageFormat());
    small.doc.Info().Header().SetBackground(c.background);
    const PropertyParts parts = ExportParts(small.Build());
    ASSERT_TRUE(parts.has_settings) << c.children;
    const auto settings = testsupport::ParseXmlTree(parts.settings);
    ASSERT_TRUE(settings) << c.children;
    // The whole list is compared because the schema fixes the order of these children.
    EXPECT_EQ(settings->ChildNames(), c.children);
    EXPECT_EQ(First(*settings, "w:compat")->ChildNames(), "w:noExtraLineSpacing");
    for (const char* name : {"w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter"}) {
      if (const XmlNode* flag = First(*settings, name)) {
        // An on/off element without w:val counts as on, so the bare element is enough.
        EXPECT_TRUE(flag->attributes.empty()) << name;
      }
    }
  }
}

TEST(DocumentProperties, ParagraphFormatsWithoutStopsWriteATabStopOfZero) {
  SmallDocument small;
  std::uint8_t bytes[62] = {};
  HOST_PARA_FORMAT<std::uint8_t> format(bytes);
  // The view writes through to `bytes`, and each slot is marked free, so the format handed over
  // below has no tab stop to derive a width from.
  for (unsigned k = 0; k < kTabStopCount; ++k) format.SetTabStop(k, kTabLeft, kTabFree);
  small.block.AddParaFormat(bytes);
  const auto settings = testsupport::ParseXmlTree(ExportParts(small.Build()).settings);
  ASSERT_TRUE(settings);
  EXPECT_EQ(First(*settings, "w:defaultTabStop")->Attr("w:val"), "0");
}

// The settings step alone, after the document has been read and its
// section written (which sets the page-border flags), with a tab width of
// the test's choosing; the settings part, if any.
std::string SettingsWith(CFPageFormatBuilder format, std::uint32_t width, bool* written,
                         std::uint32_t background = kNoPageBackground) {
  SmallDocument small(std::move(format));
  small.doc.Info().Header().SetBackground(background);
  ExportUnderTest e(small.Build());
  // The document has to be read before the section is written, since WriteSectPr below takes its
  // page format 1.
  e.Read();
  // This writer only gives WriteSectPr a place to write; its markup is thrown away, and the call
  // is made for the border flags it leaves in the exporter.
  CFDocumentWriter scratch(nullptr);
  EXPECT_TRUE(e->WriteSectPr(scratch.CreateRoot(EL_body, NS_w), 1));
  // Set after Read and just before WriteSettings, so that this width is the one the settings step
  // sees.
  e->SetDefaultTabs(width);
  e->WriteSettings();
  e->SavePackage();
  // The slot holds the finished package only after it has been saved and then delivered, so Entry
  // can look into it no earlier.
  e->DeliverPackage();
  return Entry(testsupport::GlobalBlockBytes(e.Slot()), "word/settings.xml", written);
}

TEST(DocumentProperties, APlainDocumentNeedsNoSettings) {
  // Starts as true, so the check for false passes only if the lookup really reports the part as
  // absent.
  bool written = true;
  SettingsWith(PageFormat(), 720, &written);
  // 720 twips is the tab width the format assumes when w:defaultTabStop is missing, so leaving out
  // the part loses nothing.
  EXPECT_FALSE(written) << "tab width 720 and neither border flag";
  std::string settings = SettingsWith(PageFormat(), 1440, &written);
  EXPECT_TRUE(written);
  EXPECT_NE(settings.find("<w:defaultTabStop w:val=\"1440\"/>"), std::string::npos) << settings;
  // Either flag alone leaves the other area outside the border, and that needs its
  // w:bordersDoNotSurround element. Width 720 is then written as well, although it would not call
  // for the part by itself.
  for (const std::uint32_t flags : {kPageBorderAroundHeader, kPageBorderAroundFooter}) {
    settings = SettingsWith(BorderedPage(flags), 720, &written);
    EXPECT_TRUE(written) << "a border flag asks for the part";
    EXPECT_NE(settings.find("<w:defaultTabStop w:val=\"720\"/>"), std::string::npos) << settings;
  }
  // White counts as a background like any other colour.
  settings = SettingsWith(PageFormat(), 720, &written, 0x00FFFFFF);
  EXPECT_TRUE(written) << "a background asks for the part";
  EXPECT_NE(settings.find("<w:displayBackgroundShape/>"), std::string::npos) << settings;
}

TEST(DocumentProperties, WithoutAPackageNothingIsWritten) {
  // Before the package exists CreatePart gives no writer: each step skips
  // its part.
  ExportUnderTest e(SmallDocument().Build());
  EXPECT_NO_THROW(e->WriteCoreProperties());
  EXPECT_NO_THROW(e->WriteAppProperties());
  EXPECT_NO_THROW(e->WriteSettings());
  // Still null afterwards: the steps do not create a package on their own.
  EXPECT_EQ(Inspect::Package(*e), nullptr);
}

TEST(DocumentProperties, AnImportOfTheExportKeepsWhatBothSidesKnow) {
  const std::u16string title = u"Q&A <draft> \U0001F600";
  // Only the footer flag is set beside kPageBorderFromText, so a mix-up of header and footer on
  // the way in or out would be noticed.
  SmallDocument small(BorderedPage(kPageBorderFromText | kPageBorderAroundFooter));
  SetDocInfoTitle(small.doc.Info(), title);
  SetDocInfoPath(small.doc.Info(), u"D:\\Letters\\");
  const PropertyParts first = ExportParts(small.Build());

  // The import takes a global memory handle. The test owns both that handle and the block it gets
  // back, and frees each one itself; the bytes of the block are copied out first.
  HGLOBAL package = testsupport::GlobalBlockOf(first.package);
  const testsupport::FilterCall imported = testsupport::ImportPackage(package);
  platform::GlobalFree(package);
  ASSERT_EQ(imported.code, 0);
  const Bytes block = testsupport::GlobalBlockBytes(imported.block);
  platform::GlobalFree(imported.block);

  CFByteReader in(block.data(), block.size());
  HOST_DOCUMENT_LAYOUT layout;
  ReadHostDocument(in, &layout);
  EXPECT_EQ(layout.doc_info.title, title);
  EXPECT_EQ(layout.doc_info.path, u"D:\\Letters\\");
  ASSERT_EQ(layout.page_formats.size(), 1u);
  const std::uint32_t border_flags = layout.page_formats[0].Borders().Flags();
  // The mask limits the check to the two flags the settings part carries.
  EXPECT_EQ(border_flags & (kPageBorderAroundHeader | kPageBorderAroundFooter), kPageBorderAroundFooter);
  ASSERT_FALSE(layout.text_blocks.empty());
  CFHostBlock text;
  // The text block is read in place from the layout's bytes, so `layout` has to outlive `text`.
  text.Attach(layout.text_blocks[0].data(), layout.text_blocks[0].size(), 0);
  const HOST_PARA_FORMAT<const std::uint8_t> format = text.ParaFormat(0);
  EXPECT_EQ(format.TabKind(0), kTabLeft);
  // The package carries just one default width; the import spreads it out as left stops at its
  // multiples, 1134 * 1 and 1134 * 2.
  EXPECT_EQ(format.TabPosition(0), 1134) << "the default stops come back every 1134 twips";
  EXPECT_EQ(format.TabPosition(1), 2268);

  // Exported again, the three parts are the same.
  const PropertyParts second = ExportParts(block);
  // Exact equality works as a round-trip check: the stops filled in by the import have to be
  // recognised as the single default width of 1134 again, and title, path and border flags must
  // come through unchanged.
  EXPECT_EQ(second.core, first.core);
  EXPECT_EQ(second.app, first.app);
  ASSERT_TRUE(second.has_settings);
  EXPECT_EQ(second.settings, first.settings);
}

}  // namespace
}  // namespace exportfx
