// The theme, the settings and the document properties of an import: theme
// colours as the page background resolves them, theme fonts, the title, the
// producer, the default tab stops, the switches and the colour-scheme
// mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/color_values.h"
#include "foundation/util/le_bytes.h"
#include "import/reader/import_filter.h"
#include "import_run.h"
#include "platform/global_memory.h"
#include "platform/system_colors.h"
#include "support/docx_packages.h"

namespace {

// The prefix ends in a slash, so PackageOf completes it with "officeDocument", "theme", "settings"
// or "extended-properties". The core properties have a relationship type outside this prefix,
// which is why that one is written out in full there.
constexpr const char* kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The optional parts of a test package; an empty string leaves a part out.
struct DocumentParts {
  std::string theme;       // the whole part
  std::string settings;    // the whole part
  std::string core;        // the whole part
  std::string extended;    // the whole part
  std::string background;  // a w:background of the main document
};

// The id has to be unique only within one relationships part. PackageOf therefore uses rId1 both
// for the main document in the package relationships and for the theme in the document
// relationships. Nothing is escaped here, so type and target must already be valid attribute text.
std::string Relationship(int id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"rId" + std::to_string(id) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// Each part that is not empty is entered twice, as a relationship that leads the import to it and
// as the part itself. The two relationship strings stay without their end tag while entries are
// appended, and get it only when they are stored. The target is relative to the owner of the
// relationship: "theme/theme1.xml" from word/document.xml is the part "word/theme/theme1.xml".
docxfx::Bytes PackageOf(const DocumentParts& parts) {
  const std::string relationships_ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  std::string package_relationships = "<Relationships xmlns=\"" + relationships_ns + "\">" +
                                      Relationship(1, std::string(kRelationshipTypes) + "officeDocument",
                                                   "word/document.xml");
  std::string document_relationships = "<Relationships xmlns=\"" + relationships_ns + "\">";
  std::vector<docxfx::PackagePart> more;
  if (!parts.core.empty()) {
    package_relationships += Relationship(
        2, "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties", "docProps/core.xml");
    more.push_back({"docProps/core.xml", parts.core});
  }
  if (!parts.extended.empty()) {
    package_relationships +=
        Relationship(3, std::string(kRelationshipTypes) + "extended-properties", "docProps/app.xml");
    more.push_back({"docProps/app.xml", parts.extended});
  }
  if (!parts.theme.empty()) {
    document_relationships += Relationship(1, std::string(kRelationshipTypes) + "theme", "theme/theme1.xml");
    more.push_back({"word/theme/theme1.xml", parts.theme});
  }
  if (!parts.settings.empty()) {
    document_relationships += Relationship(2, std::string(kRelationshipTypes) + "settings", "settings.xml");
    more.push_back({"word/settings.xml", parts.settings});
  }
  // This part is added even when there is neither theme nor settings; it then holds an empty
  // Relationships element.
  more.push_back({"word/_rels/document.xml.rels", document_relationships + "</Relationships>"});
  // The background comes before w:body, where the schema of w:document places it. An empty
  // background leaves just the body with its one paragraph "x", which the tab tests read.
  const std::string document = "<w:document xmlns:w=\"" + std::string(kWordNs) + "\">" + parts.background +
                               "<w:body><w:p><w:r><w:t>x</w:t></w:r></w:p></w:body></w:document>";
  std::vector<docxfx::PackagePart> all = docxfx::MinimalParts(document, std::move(more));
  // The package relationships cannot go in through `more`, because the loop replaces the content
  // of the "_rels/.rels" that MinimalParts supplies. It adds nothing: without a part of that name
  // the core and extended properties would stay in the package with no relationship to them.
  for (docxfx::PackagePart& part : all) {
    if (part.name == "_rels/.rels") part.content = package_relationships + "</Relationships>";
  }
  return docxfx::ZipOf(all);
}

// A theme part whose a:themeElements holds `elements`.
std::string Theme(const std::string& elements) {
  return "<a:theme xmlns:a=\"" + std::string(kDrawingNs) + "\" name=\"t\"><a:themeElements>" + elements +
         "</a:themeElements></a:theme>";
}
std::string ColorScheme(const std::string& colors) { return "<a:clrScheme name=\"c\">" + colors + "</a:clrScheme>"; }
// The element is named by the slot, so the same helper builds known slots and the "unknown" one
// that the reader has to pass over.
std::string Srgb(const std::string& slot, const std::string& rrggbb) {
  return "<a:" + slot + "><a:srgbClr val=\"" + rrggbb + "\"/></a:" + slot + ">";
}
std::string Settings(const std::string& children) {
  return "<w:settings xmlns:w=\"" + std::string(kWordNs) + "\">" + children + "</w:settings>";
}
// Only the prefixes cp and dc are declared. Children that use another prefix must declare it
// themselves, as the x:b inside a title does below.
std::string Core(const std::string& children) {
  return "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         children + "</cp:coreProperties>";
}
std::string Extended(const std::string& children) {
  return "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">" +
         children + "</Properties>";
}

// The page background of an import whose background is theme colour
// `theme_color` (a w:themeColor value).
std::uint32_t ThemeBackground(DocumentParts parts, const std::string& theme_color) {
  // `parts` is a copy, so setting its background here leaves the caller's theme and settings ready
  // for the next colour name. The value has to be one of the w:themeColor names such as "accent1"
  // or "dark1", which differ from the element names of the theme such as "dk1".
  parts.background = "<w:background w:themeColor=\"" + theme_color + "\"/>";
  importfx::ImportResult result = importfx::Import(PackageOf(parts));
  EXPECT_EQ(result.code, 0) << theme_color;
  // The resolved colour is read from the host parameters that the import filled, so a check covers
  // the whole way from theme part through settings to page background.
  return FilterParams(result.params.data()).Background();
}

constexpr std::uint32_t kNone = kNoPageBackground;

// The expected values are laid out as 0x00BBGGRR, the reverse of the RRGGBB text: 1F497D becomes
// 0x007D491F. The scrgbClr parts count in 1/100000, so 50000 is half of 255, rounded to 0x80. The
// hue counts in 1/60000 of a degree, so 7200000 is 120 degrees, which is pure green.
TEST(ThemeColours, EachColourModelSetsItsSlot) {
  // The window colour depends on the system the test runs on, so it is asked for and not written
  // as a constant. The case that uses it also shows that lastClr is not taken: 123456 would give
  // 0x00563412.
  const std::uint32_t window = platform::GetSysColor(platform::kSystemColorWindow);
  const struct {
    const char* color;  // the colour element inside a:accent1
    std::uint32_t expected;
  } cases[] = {
      {"<a:srgbClr val=\"1F497D\"/>", 0x007D491F},
      {"<a:srgbClr val=\"zz\"/>", kNone},
      {"<a:scrgbClr r=\"100000\" g=\"50000\" b=\"0\"/>", 0x000080FF},
      {"<a:scrgbClr r=\"-5\" g=\"250000\"/>", 0x0000FFFF},  // out of range is full, a missing one 0
      {"<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\"/>", 0x000000FF},
      {"<a:hslClr hue=\"7200000\" sat=\"100000\" lum=\"50000\"/>", 0x0000FF00},
      {"<a:hslClr hue=\"99999999\" sat=\"900000\" lum=\"50000\"/>", 0x000000FF},  // clamped to the full turn
      {"<a:hslClr hue=\"0\" sat=\"0\" lum=\"0\"/>", kNone},
      {"<a:prstClr val=\"dkBlue\"/>", 0x008B0000},
      {"<a:prstClr val=\"notAColour\"/>", kNone},
      {"<a:sysClr val=\"window\" lastClr=\"123456\"/>", window},
      {"<a:sysClr val=\"nothing\" lastClr=\"123456\"/>", kNone},
      // A colour transform leaves the slot not set: the colour is automatic.
      {"<a:srgbClr val=\"1F497D\"><a:lumMod val=\"75000\"/></a:srgbClr>", kNone},
      {"<a:prstClr val=\"red\"><a:alpha val=\"5000\"/></a:prstClr>", kNone},
      // An element that is no colour model is skipped.
      {"<a:schemeClr val=\"accent2\"/>", kNone},
      {"<a:extLst/><a:srgbClr val=\"00FF00\"/>", 0x0000FF00},
  };
  for (const auto& c : cases) {
    DocumentParts parts;
    // The colour element is the whole content of a:accent1, and the background then asks for
    // accent1. A model that is not accepted therefore shows up as kNone and cannot be covered by
    // another slot.
    parts.theme = Theme(ColorScheme(std::string("<a:accent1>") + c.color + "</a:accent1>"));
    EXPECT_EQ(ThemeBackground(parts, "accent1"), c.expected) << c.color;
  }
}

TEST(ThemeColours, SlotsAndTheirCopies) {
  DocumentParts parts;
  // Each known slot has a colour of its own, so a value that lands in the wrong slot is seen. The
  // extension list and the unknown slot come last among the colours, and an empty font scheme
  // follows them; none of these may disturb what was read before.
  parts.theme = Theme(ColorScheme(Srgb("dk1", "000001") + Srgb("lt1", "FFFFFE") + Srgb("dk2", "000002") +
                                  Srgb("accent6", "060606") + Srgb("hlink", "0000AA") +
                                  Srgb("folHlink", "0000BB") + "<a:extLst><a:ext uri=\"x\"/></a:extLst>" +
                                  Srgb("unknown", "123456")) +
                      "<a:fontScheme name=\"f\"/>");
  // One theme slot serves two names: dk1 with 000001 answers both dark1 and text1 with 0x00010000.
  // The theme has no lt2, so light2 and its copy background2 both stay without a colour, as does
  // accent1.
  const std::pair<const char*, std::uint32_t> expected[] = {
      {"dark1", 0x00010000},      {"text1", 0x00010000},       {"light1", 0x00FEFFFF},
      {"background1", 0x00FEFFFF}, {"dark2", 0x00020000},      {"text2", 0x00020000},
      {"accent6", 0x00060606},    {"hyperlink", 0x00AA0000},  {"followedHyperlink", 0x00BB0000},
      {"light2", kNone},          {"background2", kNone},      {"accent1", kNone},
  };
  for (const auto& [name, colour] : expected) EXPECT_EQ(ThemeBackground(parts, name), colour) << name;
}

TEST(ThemeColours, WithoutATheme) {
  EXPECT_EQ(ThemeBackground({}, "text1"), kNone);
  // A part of another root is read as no theme.
  DocumentParts parts;
  // The colour scheme inside is a valid one with a red accent1, so only the root element keeps it
  // from being used. The import still ends with code 0, which ThemeBackground checks; a part that
  // is not well-formed gives code 2 instead.
  parts.theme = "<a:other xmlns:a=\"" + std::string(kDrawingNs) + "\">" + ColorScheme(Srgb("accent1", "FF0000")) +
                "</a:other>";
  EXPECT_EQ(ThemeBackground(parts, "accent1"), kNone);
}

TEST(ThemeColours, TheSettingsMapTheScheme) {
  DocumentParts parts;
  parts.theme = Theme(ColorScheme(Srgb("dk1", "000001") + Srgb("lt1", "FFFFFE") + Srgb("accent1", "AA0000") +
                                  Srgb("accent2", "BB0000")));
  // bg1 and t1 swap light and dark; accent1 takes accent2, and accent2 then
  // takes that same colour back; unknown values and attributes of another
  // namespace change nothing.
  parts.settings = Settings(
      "<w:clrSchemeMapping xmlns:x=\"urn:other\" w:bg1=\"dark1\" w:t1=\"light1\" w:accent1=\"accent2\" "
      "w:accent2=\"accent1\" w:hyperlink=\"purple\" x:accent6=\"dark1\" w:accent5=\"accent5\"/>");
  // The swap works because background1 and text1 are copies apart from light1 and dark1, which
  // keep their colours as sources. The accents show that the mapping works in place: accent1
  // becomes BB0000 first, and accent2 then reads that new value and not the AA0000 of the theme.
  // If the prefix x were ignored, accent6 would be 0x00010000.
  const std::pair<const char*, std::uint32_t> expected[] = {
      {"background1", 0x00010000}, {"text1", 0x00FEFFFF}, {"accent1", 0x000000BB},
      {"accent2", 0x000000BB},     {"hyperlink", kNone},  {"accent6", kNone},
  };
  for (const auto& [name, colour] : expected) EXPECT_EQ(ThemeBackground(parts, name), colour) << name;
}

TEST(DocumentProperties, TheTitleGoesToTheDocumentInformation) {
  // The core part is a std::string and not a literal pointer because one case builds a title of
  // 40000 characters at run time. Of these 32766 are expected back. The empty string leaves the
  // whole part out, which gives the same empty title as a part without a dc:title.
  const struct {
    std::string core;
    std::u16string title;
  } cases[] = {
      {Core("<dc:title>A &amp; B</dc:title><dc:creator>me</dc:creator>"), u"A & B"},
      {Core("<dc:title>first</dc:title><dc:title>second</dc:title>"), u"second"},
      // The character data of the whole element, its children's included.
      {Core("<dc:title><x:b xmlns:x=\"urn:x\">in</x:b>out</dc:title>"), u"inout"},
      {Core("<dc:title/>"), u""},
      {Core("<dc:subject>no title</dc:subject>"), u""},
      {"", u""},
      // A title longer than the host's string record is cut to it.
      {Core("<dc:title>" + std::string(40000, 'a') + "</dc:title>"), std::u16string(32766, u'a')},
  };
  for (const auto& c : cases) {
    DocumentParts parts;
    parts.core = c.core;
    const auto document = importfx::ImportDocument(PackageOf(parts));
    // The message shows at most 200 characters of the part, so a failure of the long title does
    // not fill the log.
    EXPECT_EQ(document->info.title, c.title) << c.core.substr(0, 200);
  }

  // The title is handed to the host on request.
  DocumentParts parts;
  parts.core = Core("<dc:title>Report</dc:title>");
  importfx::ImportCall call;
  // The title comes back as a separate memory handle of the result, and this call sets the option
  // that asks for it. ASSERT_NE stops the test before GlobalLock would be given a null handle.
  call.options = FilterParams::kOptionTitle;
  const importfx::ImportResult result = importfx::Import(PackageOf(parts), call);
  ASSERT_EQ(result.code, 0);
  ASSERT_NE(result.title, nullptr);
  const auto* text = static_cast<const char16_t*>(platform::GlobalLock(result.title));
  // The text is read up to its terminating zero, so the memory must contain one. The copy is made
  // while the block is locked; the pointer is not to be used after GlobalUnlock.
  EXPECT_EQ(std::u16string(text), u"Report");
  platform::GlobalUnlock(result.title);
  // The handle belongs to the caller once the import has returned, so the test frees it.
  platform::GlobalFree(result.title);
}

TEST(DocumentProperties, TheHyperlinkBaseBecomesTheDocumentPath) {
  DocumentParts parts;
  // The base is expected back exactly as written, with its closing slash. The elements of this
  // part have no prefix, since Extended declares its namespace as the default one.
  parts.extended = Extended("<HyperlinkBase>http://example.com/docs/</HyperlinkBase>");
  const auto document = importfx::ImportDocument(PackageOf(parts));
  EXPECT_EQ(document->info.path, u"http://example.com/docs/");
}

// The default tab stops of the first paragraph.
std::vector<std::pair<int, int>> DefaultTabs(const std::string& settings) {
  DocumentParts parts;
  parts.settings = settings;
  const auto document = importfx::ImportDocument(PackageOf(parts));
  std::vector<std::pair<int, int>> tabs;
  // An import without blocks gives an empty list. TabsOf fills one entry for each slot, so the
  // comparison then fails with a readable difference, and blocks[0] is never read out of range.
  if (document->blocks.empty()) return tabs;
  const auto format = document->blocks[0].ParaFormat(0);
  for (unsigned slot = 0; slot < kTabStopCount; ++slot) tabs.emplace_back(format.TabKind(slot), format.TabPosition(slot));
  return tabs;
}

// Builds the full table that DefaultTabs reads. With {10000, 20000, 30000} the slots 0 to 2 hold
// these positions and the slots after them hold kTabFree. The kind is kTabLeft in the free slots
// too, so a reader that cleared the kind there would fail the comparison.
std::vector<std::pair<int, int>> TabsOf(std::vector<int> positions) {
  std::vector<std::pair<int, int>> tabs;
  for (unsigned slot = 0; slot < kTabStopCount; ++slot)
    tabs.emplace_back(kTabLeft, slot < positions.size() ? positions[slot] : kTabFree);
  return tabs;
}

TEST(Settings, TheDefaultTabStopRebuildsTheDefaultTabs) {
  // Without a setting, or with one that has no value, the stops stand at 720, 1440 and so on up to
  // 10080, the fourteenth.
  std::vector<int> every_720;
  for (int k = 1; k <= 14; ++k) every_720.push_back(720 * k);
  // The stops are multiples of the width, as long as they stay within the largest position. A
  // width of 5000 gives six stops up to 30000 and no 35000, although fourteen stops fit the table,
  // as the default shows. A width of 0 gives no stops instead of many at the same place, and one
  // too large for 32 bits gives none either.
  const struct {
    std::string settings;
    std::vector<int> positions;
  } cases[] = {
      {"", every_720},
      {Settings("<w:defaultTabStop/>"), every_720},
      {Settings("<w:defaultTabStop w:val=\"0\"/>"), {}},
      {Settings("<w:defaultTabStop w:val=\"10000\"/>"), {10000, 20000, 30000}},
      {Settings("<w:defaultTabStop w:val=\"5000\"/>"), {5000, 10000, 15000, 20000, 25000, 30000}},
      {Settings("<w:defaultTabStop w:val=\"99999999999\"/>"), {}},
      // A negative width gives no stops rather than positions beyond the
      // free mark.
      {Settings("<w:defaultTabStop w:val=\"-720\"/>"), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DefaultTabs(c.settings), TabsOf(c.positions)) << c.settings;
}

TEST(DocumentParts, TheSamplePackageCarriesEveryPart) {
  const docxfx::Bytes* sample = nullptr;
  const auto samples = docxfx::SamplePackages();
  // The elements are bound by reference because `sample` keeps the address of one of them after
  // the loop. It stays valid as long as `samples` lives, so that list is held in a variable of the
  // test.
  for (const auto& [name, bytes] : samples) {
    if (name == "document-parts") sample = &bytes;
  }
  ASSERT_NE(sample, nullptr);
  const auto document = importfx::ImportDocument(*sample);
  EXPECT_EQ(document->info.title, u"Sample");
  EXPECT_EQ(document->info.path, u"http://example.com/");
  // Background 1 is light 1 (EEECE1) at half its luminance.
  double hue = 0, saturation = 0, luminance = 0;
  // The constant is EEECE1 in the byte order 0x00BBGGRR. The factor for half the luminance is 128
  // / 255; `luminance` is a double and is multiplied first, so no integer division takes place.
  ColorRefToHsl(0x00E1ECEE, &hue, &saturation, &luminance);
  EXPECT_EQ(document->info.header.Background(), HslToColorRef(hue, saturation, luminance * 128 / 255));
  ASSERT_FALSE(document->blocks.empty());
  // Slot 1 is the second stop, so 1416 stands for a width of 708 in the settings of the sample.
  // The default width of 720 would give 1440 here, which tells a read setting from a missed one.
  EXPECT_EQ(document->blocks[0].ParaFormat(0).TabPosition(1), 1416);
}

TEST(DocumentParts, MalformedPartsFailTheImport) {
  // Each of the four has one broken part in an otherwise sound package, so every reader has to
  // report the failure itself. Theme, settings and extended properties end with elements still
  // open.
  DocumentParts theme, settings, core, extended;
  theme.theme = "<a:theme xmlns:a=\"" + std::string(kDrawingNs) + "\"><a:themeElements>";
  settings.settings = Settings("<w:compat>");
  // The end tag differs from its start tag, so this part is not well-formed although each element
  // seems to be closed.
  core.core = Core("<dc:title>x</dc:titel>");
  extended.extended = "<Properties>";
  for (const DocumentParts* parts : {&theme, &settings, &core, &extended})
    EXPECT_EQ(importfx::Import(PackageOf(*parts)).code, 2);
}

}  // namespace

// Runs an import and reads the values the theme, settings and properties
// readers leave in the reader.
class CFDocumentPartsTestAccess {
 public:
  explicit CFDocumentPartsTestAccess(const docxfx::Bytes& package)
      : input_(platform::GlobalAlloc(GMEM_MOVEABLE, package.size())),
        import_(input_, INVALID_HANDLE_VALUE, nullptr, slot_, nullptr, nullptr) {
    // The package must be in the memory block before Run, since import_ was given just the handle.
    // Errors of the import are not checked here; the tests look at the state it left.
    std::memcpy(platform::GlobalLock(input_), package.data(), package.size());
    platform::GlobalUnlock(input_);
    // The first two bytes of the slot, zero until now, get their value before Run can look at
    // them.
    le::PutU16(slot_, 0, 1800);
    import_.Run();
  }
  ~CFDocumentPartsTestAccess() {
    // The slot has no result when the import made none, so the handle is tested before it is
    // freed. Both the result and the input belong to this object.
    if (HGLOBAL result = ImportResultSlot(slot_).Result()) platform::GlobalFree(result);
    platform::GlobalFree(input_);
  }

  std::uint32_t StateFlags() const { return import_.StateFlags(); }
  std::uint32_t Compatibility() const { return import_.compatibility_; }
  std::vector<int> ProducerVersion() const {
    return std::vector<int>(std::begin(import_.producer_version_), std::end(import_.producer_version_));
  }
  // The face and character set of each theme font, with the table's slot
  // mark for the entries the theme added.
  struct ThemeFont {
    std::u16string face;
    int charset;
    int pitch_and_family;
    bool operator==(const ThemeFont&) const = default;
  };
  // theme_fonts_ holds indexes into the font table and not the fonts themselves, so several theme
  // fonts can share one entry. The list keeps the order of the slots, which the test relies on.
  std::vector<ThemeFont> ThemeFonts() const {
    std::vector<ThemeFont> fonts;
    for (const int index : import_.theme_fonts_) {
      const FONT_TABLE_ENTRY& font = import_.FontAt(index);
      fonts.push_back({std::u16string(FaceOf(font.entry).View()), font.entry.Format().CharSet(),
                       font.entry.Format().PitchAndFamily()});
    }
    return fonts;
  }
  int DefaultFont() const { return import_.default_font_index_; }
  const std::vector<FONT_TABLE_ENTRY>& Fonts() const { return import_.fonts_; }

  // The theme reader when another part is being read.
  static int ThemeInAnotherPartState() {
    // The import gets no input and is never run. It serves only to call ReadTheme while the part
    // state says that the settings are being read. A return value of 0 means that ReadTheme did
    // not throw a CFError.
    CFImport import(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr);
    import.SetPartState(CFSaxDispatch::PART_SETTINGS);
    try {
      import.ReadTheme();
    } catch (const CFError& error) {
      return error.code;
    }
    return 0;
  }

 private:
  // Members are built in the order of their declaration. The slot is zeroed and the input
  // allocated before import_ is constructed with both, so import_ has to stay last.
  std::uint8_t slot_[ImportResultSlot::kSize] = {};
  HGLOBAL input_;
  CFImport import_;
};

namespace {

using Access = CFDocumentPartsTestAccess;

TEST(DocumentProperties, TheFiltersOwnDocumentsAreKnownByTheirProducer) {
  constexpr std::uint32_t kOwn = CFImport::kStateOwnProducer;
  constexpr std::uint32_t kDefault = CFImport::kStateProducerDefault;
  const struct {
    const char* application;
    std::vector<int> version;
    std::uint32_t flags;  // of kOwn and kDefault
  } cases[] = {
      {"QM_VEL 14.0.100.500", {14, 0, 100, 500}, kOwn},
      {"  QM_VEL 14.0.100.500x  ", {14, 0, 100, 500}, kOwn},
      {"QM_VEL 14.0.100.501", {14, 0, 100, 501}, kOwn | kDefault},
      {"QM_VEL 14.0", {0, 0, 0, 0}, kOwn | kDefault},
      {"QM_VEL 14.0.100.", {0, 0, 0, 0}, kOwn | kDefault},
      {"QM_VEL 14.0.100;500", {0, 0, 0, 0}, kOwn | kDefault},
      {"QM_VEL 99999999999.1.2.3", {2147483647, 1, 2, 3}, kOwn | kDefault},
      {"QM_VEL", {0, 0, 0, 0}, kDefault},
      {"Other 14.0.100.500", {0, 0, 0, 0}, kDefault},
  };
  for (const auto& c : cases) {
    DocumentParts parts;
    // Another element stands before the Application, so its text "t" must not become part of the
    // producer.
    parts.extended = Extended("<Template>t</Template><Application>" + std::string(c.application) + "</Application>");
    const Access access(PackageOf(parts));
    EXPECT_EQ(access.StateFlags() & (kOwn | kDefault), c.flags) << c.application;
    EXPECT_EQ(access.ProducerVersion(), c.version) << c.application;
    // Bit 0x4 of the compatibility value goes together with kOwn, whether or not the version could
    // be read.
    EXPECT_EQ((access.Compatibility() & 0x4) != 0, (c.flags & kOwn) != 0) << c.application;
  }
}

TEST(Settings, SwitchesSetTheirFlags) {
  constexpr std::uint32_t kHeader = CFImport::kStateNoHeaderBorder;
  constexpr std::uint32_t kFooter = CFImport::kStateNoFooterBorder;
  constexpr std::uint32_t kSpacing = CFImport::kStateNoHtmlAutoSpacing;
  // A switch without a value is on, and so is one with a value that is not understood, such as
  // "maybe"; "false", "off" and "0" turn it off. When a switch is repeated the last one counts.
  // The compatibility value starts at 0x1, and noTabHangInd works the other way round: turned on,
  // it clears that bit.
  const struct {
    const char* children;
    std::uint32_t flags;  // of the three
    std::uint32_t compatibility;
  } cases[] = {
      {"", 0, 0x1},
      {"<w:bordersDoNotSurroundHeader/><w:bordersDoNotSurroundFooter w:val=\"maybe\"/>", kHeader | kFooter, 0x1},
      {"<w:bordersDoNotSurroundHeader/><w:bordersDoNotSurroundHeader w:val=\"false\"/>", 0, 0x1},
      {"<w:compat><w:doNotUseHTMLParagraphAutoSpacing/><w:noTabHangInd w:val=\"1\"/></w:compat>", kSpacing, 0x0},
      {"<w:compat><w:doNotUseHTMLParagraphAutoSpacing w:val=\"off\"/><w:noTabHangInd w:val=\"0\"/></w:compat>", 0,
       0x1},
      // Outside w:compat the compatibility switches are unknown elements.
      {"<w:noTabHangInd/><w:doNotUseHTMLParagraphAutoSpacing/>", 0, 0x1},
  };
  for (const auto& c : cases) {
    DocumentParts parts;
    parts.settings = Settings(c.children);
    const Access access(PackageOf(parts));
    EXPECT_EQ(access.StateFlags() & (kHeader | kFooter | kSpacing), c.flags) << c.children;
    // The whole value is compared and not a single bit, so a switch that sets another
    // compatibility bit by mistake is noticed as well.
    EXPECT_EQ(access.Compatibility(), c.compatibility) << c.children;
  }
}

TEST(ThemeFonts, TheFontSchemeNamesTheThemeFonts) {
  DocumentParts parts;
  // The major fonts have an empty East Asian face and a font for a single script, and the minor
  // fonts have no a:cs. These are the ways in which a theme can leave a slot without a usable
  // face.
  parts.theme = Theme(
      "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Cambria\" pitchFamily=\"18\"/>"
      "<a:ea typeface=\"\"/><a:cs typeface=\"Arial\" charset=\"177\"/><a:font script=\"Jpan\" typeface=\"X\"/>"
      "</a:majorFont><a:minorFont><a:latin typeface=\"Times New Roman\"/><a:ea typeface=\"MS Mincho\"/>"
      "</a:minorFont></a:fontScheme>");
  const Access access(PackageOf(parts));
  using Font = Access::ThemeFont;
  // The first four entries are the major fonts and the last four the minor ones, each group in the
  // order latin, complex script, East Asian, latin again. Slot 2 has an empty face and slot 5
  // none, so both fall back to the default font. MS Mincho gets character set 128 although the
  // theme states none.
  const std::vector<Font> expected = {
      {u"Cambria", 0, 18},         {u"Arial", 177, 0},         {u"Times New Roman", 0, 0x12}, {u"Cambria", 0, 18},
      {u"Times New Roman", 0, 0x12}, {u"Times New Roman", 0, 0x12}, {u"MS Mincho", 128, 0},  {u"Times New Roman", 0, 0x12},
  };
  EXPECT_EQ(access.ThemeFonts(), expected);
  // The default entry is found again rather than added; the others are
  // added and marked with their theme slot.
  const auto& fonts = access.Fonts();
  // Four entries are the default font and the three new ones, Cambria, Arial and MS Mincho.
  // Cambria serves the slots 0 and 3 but is added once, and its mark is the first slot that asked
  // for it.
  ASSERT_EQ(fonts.size(), 4u);
  EXPECT_EQ(fonts[1].theme_slot, 0);
  EXPECT_EQ(fonts[2].theme_slot, 1);
  EXPECT_EQ(fonts[3].theme_slot, 6);

  // Without a theme every theme font is the default font.
  const Access plain(PackageOf({}));
  // The round brackets ask for eight copies of one font; a braced list would not mean a count
  // here.
  EXPECT_EQ(plain.ThemeFonts(), std::vector<Font>(8, Font{u"Times New Roman", 0, 0x12}));
}

// No theme part is needed for this, because the part state alone makes ReadTheme fail with code 9.
TEST(ThemeFonts, ReadingTheThemeRequiresNoOtherPartBeingRead) { EXPECT_EQ(Access::ThemeInAnotherPartState(), 9); }

}  // namespace
