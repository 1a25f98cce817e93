// The package layer: content types, relationships and the standard parts of
// packages built with the zip writer.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/inotify.h>
#include <unistd.h>
#endif

#include <fstream>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/xml/sax_dispatch.h"
#include "platform/unicode.h"
#include "support/error_code.h"
#include "zip_test_util.h"

namespace {

using platform::ToUtf8;

// Ends in a line feed and stops before the root, so other text can follow it. The hostile XML test
// puts its DOCTYPE here, between the declaration and the root's start tag.
constexpr std::string_view kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// A start tag left open: whoever uses it must add "</Types>". The default namespace declared here
// covers the unprefixed Default and Override elements that follow.
constexpr std::string_view kTypesOpen = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
constexpr std::string_view kRelsOpen =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Prefix of the WordprocessingML types. The relationships type and the macro-enabled template type
// begin differently, so both are spelled out where they are needed.
constexpr std::string_view kCt = "application/vnd.openxmlformats-officedocument.";
// Prefix of the relationship types under test. The core-properties type lies in another namespace
// and is written in full in the first test.
constexpr std::string_view kRt = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The values go into the attributes unescaped. That lets a test pass "&e;" and have the parser
// meet a real entity reference, but a bare ampersand or a quote in a value would make the XML
// malformed.
std::string Default(std::string_view extension, std::string_view type) {
  return "<Default Extension=\"" + std::string(extension) + "\" ContentType=\"" + std::string(type) + "\"/>";
}
std::string Override(std::string_view part, std::string_view type) {
  return "<Override PartName=\"" + std::string(part) + "\" ContentType=\"" + std::string(type) + "\"/>";
}
// An empty mode leaves TargetMode out, while other text is written as given, so a test can pass
// "external" in the wrong case. An empty id still writes Id="", which is a different input from no
// attribute at all.
std::string Relationship(std::string_view id, std::string_view type, std::string_view target,
                         std::string_view mode = {}) {
  std::string r = "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(type) + "\" Target=\"" +
                  std::string(target) + "\"";
  if (!mode.empty()) r += " TargetMode=\"" + std::string(mode) + "\"";
  return r + "/>";
}
// An empty entries string gives a well-formed list with nothing in it, which is enough where a
// test needs the part to exist and no more.
std::string Types(const std::string& entries) { return std::string(kXmlHead) + std::string(kTypesOpen) + entries + "</Types>"; }
std::string Rels(const std::string& entries) {
  return std::string(kXmlHead) + std::string(kRelsOpen) + entries + "</Relationships>";
}

const std::string kRelsType = "application/vnd.openxmlformats-package.relationships+xml";
// Built at start-up from a constexpr view, so it does not depend on the order in which the other
// strings here are initialised.
const std::string kMainType = std::string(kCt) + "wordprocessingml.document.main+xml";
// The smallest main document the tests parse: a root and an empty body, without an XML
// declaration.
const std::string kDocument =
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body/></w:document>";

// One zip entry. The name has no leading slash ("word/document.xml"), while the PartName of an
// Override has one ("/word/document.xml"); the tests depend on the reader matching the two forms.
struct Entry {
  std::u16string name;
  std::string content;
};

// Reads a package through the package layer.
class TestPackageReader : public CFSaxDispatch {
 public:
  using CFSaxDispatch::ContentTypeDefaults;
  using CFSaxDispatch::CurrentPartFolder;
  using CFSaxDispatch::CurrentPartName;
  using CFSaxDispatch::FindContentTypeDefault;
  using CFSaxDispatch::FindContentTypeOverride;
  using CFSaxDispatch::FindPackageRelationshipByType;
  using CFSaxDispatch::FindPartRelationshipByType;
  using CFSaxDispatch::FindRelationshipById;
  using CFSaxDispatch::GetPartContentType;
  using CFSaxDispatch::PackageRelationships;
  using CFSaxDispatch::PartRelationships;
  using CFSaxDispatch::ReadContentTypes;
  using CFSaxDispatch::ReadPackageRelationships;
  using CFSaxDispatch::ReadPartRelationships;
  using CFSaxDispatch::RelationshipsSuffix;
  using CFSaxDispatch::ResolveStandardParts;
  using CFSaxDispatch::SetPartState;
  using CFSaxDispatch::SetRelationshipTargetBudget;
  using CFSaxDispatch::StandardPart;

  // Writes the entries to a zip in memory and opens it, but reads no part yet, so a test can call
  // the steps one by one. The checks are EXPECT because ASSERT cannot be used in a constructor;
  // after a failure the reader still exists and later checks run on it.
  explicit TestPackageReader(const std::vector<Entry>& entries) {
    ZipPackage writer;
    for (const Entry& e : entries) EXPECT_TRUE(writer.AddPart(ziptest::MakePart(e.name, e.content)));
    // Kept in a member so that the bytes stay valid for all later calls on the reader.
    bytes_ = ziptest::SaveToBytes(writer);
    EXPECT_TRUE(Package().Open(bytes_.data(), bytes_.size()));
  }

  // The order matters. The content types come first because their Default for relationships can
  // change the suffix of relationship parts; the package relationships then name the main
  // document; the last step fills the standard slots and leaves the main document as the current
  // part.
  void ReadPackageLayer() {
    ReadContentTypes();
    ReadPackageRelationships();
    ResolveStandardParts();
  }

  // Parses the main document as the import would, with a root handler.
  void ReadMainDocument() {
    Part part;
    // A failed ASSERT leaves this method alone, not the calling test. The name comes from the
    // slot, so ResolveStandardParts must have run.
    ASSERT_TRUE(Package().GetPart(StandardPart(STANDARD_MAIN_DOCUMENT).name, &part));
    // The state is not reset afterwards, and in the tests this method is the last step taken with
    // a reader.
    SetPartState(PART_STRUCTURE_PASS);
    // Must be in place before ParsePart, which delivers the root element to it.
    InstallRootHandler(&TestPackageReader::HandleDocument);
    ParsePart(part);
  }

  // The name as UTF-8, for readable failures. A slot that was not filled gives "", which the tests
  // use to show that nothing was resolved.
  std::string Slot(int slot) const { return ToUtf8(StandardPart(slot).name); }

 private:
  // Names itself as the child handler, so one method accepts the root and what lies below it. With
  // kDocument that is w:document and then w:body.
  void HandleDocument() {
    SetParseFlags(kParseRootSeen);
    PushChildHandler(&TestPackageReader::HandleDocument);
  }

  std::vector<std::uint8_t> bytes_;
};

TEST(PackageReader, ResolvesTheStandardPartsOfASmallPackage) {
  TestPackageReader reader({
      {u"[Content_Types].xml",
       Types(Default("rels", kRelsType) + Default("xml", "application/xml") + Default("png", "image/png") +
             Default("dib", "image/x-bmp") + Default("bmp", "image/bmp") + Default("", "image/gif") +
             Default("tif", "image/not-a-type") + Override("/word/document.xml", kMainType) +
             Override("/word/styles.xml", std::string(kCt) + "wordprocessingml.styles+xml") +
             Override("/word/fontTable.xml", std::string(kCt) + "wordprocessingml.fontTable+xml") +
             Override("/word/numbering.xml", std::string(kCt) + "wordprocessingml.numbering+xml") +
             Override("/word/numbering2.xml", std::string(kCt) + "wordprocessingml.numbering+xml") +
             Override("/word/image.xml", "image/x-ms-bmp"))},
      {u"_rels/.rels",
       Rels(Relationship("rId1", std::string(kRt) + "officeDocument", "word/document.xml") +
            Relationship("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                         "docProps/core.xml") +
            Relationship("rId3", std::string(kRt) + "extended-properties", "docProps/app.xml", "External") +
            Relationship("rId4", std::string(kRt) + "custom-properties", "NULL"))},
      {u"word/document.xml", kDocument},
      {u"word/_rels/document.xml.rels",
       Rels(Relationship("rId1", std::string(kRt) + "styles", "styles.xml") +
            Relationship("rId2", std::string(kRt) + "theme", "theme/theme1.xml") +
            Relationship("rId3", std::string(kRt) + "settings", "../word/settings.xml") +
            Relationship("rId4", std::string(kRt) + "fontTable", "null") +
            Relationship("rId5", std::string(kRt) + "numbering", "numbering.xml", "external") +
            Relationship("rId6", std::string(kRt) + "hyperlink", "http://example.com/", "External") +
            Relationship("", std::string(kRt) + "image", "media/no-id.png") +
            Relationship("rId8", std::string(kRt) + "noSuchType", "x.xml") +
            Relationship("rId9", std::string(kRt) + "image", "/word/media/image1.png"))},
  });
  // The zip holds just the content types, two relationship parts and the main document. The
  // styles, theme and settings parts are absent, so their slots are filled from names alone,
  // without a look at whether the entry exists.
  reader.ReadPackageLayer();

  EXPECT_EQ(reader.Slot(STANDARD_MAIN_DOCUMENT), "/word/document.xml");  // the Override wins over the target
  // The type comes with the Override that gave the name.
  EXPECT_EQ(reader.StandardPart(STANDARD_MAIN_DOCUMENT).type, CT_documentMain);
  EXPECT_EQ(reader.Slot(STANDARD_STYLES), "/word/styles.xml");
  EXPECT_EQ(reader.StandardPart(STANDARD_STYLES).type, CT_styles);
  // No Override names a theme, so the name is made from the folder of the main document and the
  // target: "/word/" and "theme/theme1.xml".
  EXPECT_EQ(reader.Slot(STANDARD_THEME), "/word/theme/theme1.xml");
  // "/word/" and "../word/settings.xml" join to "/word/../word/settings.xml", where ".." takes
  // away the first "word".
  EXPECT_EQ(reader.Slot(STANDARD_SETTINGS), "/word/settings.xml");       // normalised
  EXPECT_EQ(reader.Slot(STANDARD_FONT_TABLE), "/word/fontTable.xml");    // target "null": the Override
  EXPECT_EQ(reader.Slot(STANDARD_CORE_PROPERTIES), "docProps/core.xml");  // as written
  // No Override names this part, and the Default for "xml" would give CT_xml, yet the slot has the
  // type that belongs to core properties.
  EXPECT_EQ(reader.StandardPart(STANDARD_CORE_PROPERTIES).type, CT_coreProperties);
  EXPECT_EQ(reader.Slot(STANDARD_EXTENDED_PROPERTIES), "");  // external and no Override
  // The target "NULL" counts as no target, and no Override offers custom properties, so both ways
  // to a name are closed.
  EXPECT_EQ(reader.Slot(STANDARD_CUSTOM_PROPERTIES), "");
  EXPECT_EQ(reader.Slot(STANDARD_NUMBERING), "/word/numbering.xml");  // mode "external" is neither: the first Override

  // The main document is the current part, with its known relationships.
  EXPECT_EQ(ToUtf8(reader.CurrentPartName()), "/word/document.xml");
  // The folder keeps its trailing slash, so a relative target can be appended as it is.
  EXPECT_EQ(ToUtf8(reader.CurrentPartFolder()), "/word/");
  // Nine relationships are listed. The one with an empty Id and the one whose type is unknown
  // (rId8) are dropped, which leaves rId1 to rId6 and rId9.
  ASSERT_EQ(reader.PartRelationships().size(), 7u);
  const RELATIONSHIP_RECORD* numbering = reader.FindRelationshipById(u"rId5");
  ASSERT_NE(numbering, nullptr);
  // TargetMode is compared with regard to case: "external" is not "External" and leaves the record
  // without a mode.
  EXPECT_EQ(numbering->target_mode, TARGET_MODE_NONE);
  // Ids differ by case, unlike part names and extensions.
  EXPECT_EQ(reader.FindRelationshipById(u"rid5"), nullptr);
  // The word "null" is stored as an empty target, and the record itself stays in the list.
  EXPECT_EQ(reader.FindRelationshipById(u"rId4")->target, u"");
  EXPECT_EQ(reader.FindRelationshipById(u"rId6")->target_mode, TARGET_MODE_EXTERNAL);
  // The image without an Id stands earlier in the list but was dropped, so the first image by type
  // is rId9.
  EXPECT_EQ(reader.FindPartRelationshipByType(RT_image)->id, u"rId9");
  EXPECT_EQ(reader.FindPartRelationshipByType(RT_header), nullptr);
  // The external relationship and the one with target "NULL" are kept as records; they merely fill
  // no slot.
  EXPECT_EQ(reader.PackageRelationships().size(), 4u);
  // The record holds the target as written, without the leading slash that the slot got from the
  // Override.
  EXPECT_EQ(reader.FindPackageRelationshipByType(RT_officeDocument)->target, u"word/document.xml");

  // Content types.
  EXPECT_EQ(reader.GetPartContentType(u"/word/styles.xml"), CT_styles);
  // No Override has this name, so the Default for "png" decides.
  EXPECT_EQ(reader.GetPartContentType(u"/word/media/image1.png"), CT_png);
  // Names and extensions are compared without regard to the case of ASCII letters.
  EXPECT_EQ(reader.GetPartContentType(u"/word/media/image1.PNG"), CT_png);
  // If case mattered for the name, the Override would be missed and the extension "XML" would lead
  // to the Default, giving CT_xml instead.
  EXPECT_EQ(reader.GetPartContentType(u"/Word/Styles.XML"), CT_styles);
  // "image/x-bmp" is read as the same type as "image/bmp".
  EXPECT_EQ(reader.GetPartContentType(u"/word/media/a.dib"), CT_bmp);
  // "image/x-ms-bmp" is a further spelling of the same type, and here the Override wins over the
  // Default for "xml".
  EXPECT_EQ(reader.GetPartContentType(u"/word/image.xml"), CT_bmp);
  EXPECT_EQ(reader.GetPartContentType(u"/word/media/image.tif"), kNotInTable);  // type not in the table
  EXPECT_EQ(reader.GetPartContentType(u"/word.d/media"), kNotInTable);  // no extension after the last "/"
  // A trailing dot gives an empty extension. The list does hold a Default with an empty Extension
  // (image/gif), but it is not matched.
  EXPECT_EQ(reader.GetPartContentType(u"/word/media/noext."), kNotInTable);
  // The extension starts after the last dot, so "a.b.xml" gives "xml" and not "b.xml".
  EXPECT_EQ(reader.FindContentTypeDefault(u"a.b.xml")->type, CT_xml);
  // What follows the last dot is "xml\y", and no Default lists that.
  EXPECT_EQ(reader.FindContentTypeDefault(u"x.xml\\y"), nullptr);
  EXPECT_EQ(reader.FindContentTypeOverride(u"word/styles.xml"), nullptr);  // exactly the PartName
  // The second numbering Override can still be looked up by name, although the standard slot took
  // the first.
  EXPECT_EQ(reader.FindContentTypeOverride(u"/word/numbering2.xml")->type, CT_numbering);
}

TEST(PackageReader, RelationshipIdsAreThoseOfTheCurrentPartFirstOneWinning) {
  const std::string image = std::string(kRt) + "image";
  TestPackageReader reader({
      {u"[Content_Types].xml", Types(Default("rels", kRelsType) + Override("/word/document.xml", kMainType))},
      {u"word/document.xml", kDocument},
      {u"word/_rels/document.xml.rels",
       Rels(Relationship("rId7", image, "media/first.png") + Relationship("rId8", image, "media/eight.png") +
            Relationship("rId7", image, "media/second.png"))},
      {u"word/_rels/header1.xml.rels", Rels(Relationship("rId1", image, "media/header.png"))},
  });
  // There is no "_rels/.rels" here, so the main document is found by its Override and its
  // relationships become the current ones.
  reader.ReadPackageLayer();
  ASSERT_NE(reader.FindRelationshipById(u"rId7"), nullptr);
  // The Id rId7 stands twice in the list; a table that simply overwrote earlier entries would give
  // "media/second.png".
  EXPECT_EQ(ToUtf8(reader.FindRelationshipById(u"rId7")->target), "media/first.png");
  EXPECT_EQ(ToUtf8(reader.FindRelationshipById(u"rId8")->target), "media/eight.png");
  // rId1 exists in the package, but in the list of header1.xml, which has not been read yet.
  EXPECT_EQ(reader.FindRelationshipById(u"rId1"), nullptr);
  // An empty id is an ordinary miss, not an error.
  EXPECT_EQ(reader.FindRelationshipById(u""), nullptr);

  // Another part's list replaces the first one's, ids included.
  reader.ReadPartRelationships(u"/word/header1.xml");
  // A null here shows that the look-up by id is emptied along with the list; an id left over would
  // lead to a record of the main document.
  EXPECT_EQ(reader.FindRelationshipById(u"rId7"), nullptr);
  ASSERT_NE(reader.FindRelationshipById(u"rId1"), nullptr);
  EXPECT_EQ(ToUtf8(reader.FindRelationshipById(u"rId1")->target), "media/header.png");
  // A part without relationships has none.
  reader.ReadPartRelationships(u"/word/footer1.xml");
  // Neither footer1.xml nor a relationship part for it is in the zip. The call succeeds all the
  // same and clears what the header left behind.
  EXPECT_EQ(reader.FindRelationshipById(u"rId1"), nullptr);
}

TEST(PackageReader, FindsTheMainDocumentByItsOverrideAlone) {
  // Three types mark a main document: the document, the template and the macro-enabled template.
  // The packages have no relationship parts, so the Override is the one way to the name.
  for (const std::string& type : {kMainType, std::string(kCt) + "wordprocessingml.template.main+xml",
                                 std::string("application/vnd.ms-word.template.macroEnabledTemplate.main+xml")}) {
    TestPackageReader reader({
        {u"[Content_Types].xml", Types(Override("/word/main.xml", type))},
        {u"word/main.xml", kDocument},
    });
    reader.ReadPackageLayer();
    EXPECT_EQ(reader.Slot(STANDARD_MAIN_DOCUMENT), "/word/main.xml") << type;
    // A missing "_rels/.rels" gives an empty list rather than a failure.
    EXPECT_TRUE(reader.PackageRelationships().empty());
    // Shows that the slot name "/word/main.xml", with its slash, opens the entry stored as
    // "word/main.xml".
    reader.ReadMainDocument();
  }
  // The document type wins over the templates, whatever their order.
  TestPackageReader both({
      {u"[Content_Types].xml", Types(Override("/t.xml", std::string(kCt) + "wordprocessingml.template.main+xml") +
                                     Override("/d.xml", kMainType))},
  });
  both.ReadPackageLayer();
  // The template's Override is listed first, so taking the first main type in the list would give
  // "/t.xml".
  EXPECT_EQ(both.Slot(STANDARD_MAIN_DOCUMENT), "/d.xml");
}

TEST(PackageReader, RefusesPackagesWithoutContentTypesOrMainDocument) {
  TestPackageReader no_types({{u"word/document.xml", kDocument}});
  // A package without "[Content_Types].xml" is refused at the first step, even though it holds a
  // main document.
  EXPECT_EQ(testsupport::CodeOf([&] { no_types.ReadContentTypes(); }), FILTER_BAD_DOCUMENT);

  TestPackageReader no_main({
      {u"[Content_Types].xml", Types(Default("rels", kRelsType))},
      {u"_rels/.rels", Rels(Relationship("rId1", std::string(kRt) + "officeDocument", "doc.xml", "External"))},
  });
  // Both ways are closed: the officeDocument relationship is external, and no Override has a main
  // document type.
  EXPECT_EQ(testsupport::CodeOf([&] { no_main.ReadPackageLayer(); }), FILTER_BAD_DOCUMENT);

  // A reader started while another part is read: 9.
  TestPackageReader busy({{u"[Content_Types].xml", Types("")}});
  // Stands in for a reader in the middle of the styles part. The three readers below must refuse
  // to start in that state.
  busy.SetPartState(CFSaxDispatch::PART_STYLES);
  EXPECT_EQ(testsupport::CodeOf([&] { busy.ReadContentTypes(); }), FILTER_INTERNAL);
  // The package has no relationship part, which gives an idle reader an empty list, so the code
  // seen here comes from the state alone.
  EXPECT_EQ(testsupport::CodeOf([&] { busy.ReadPackageRelationships(); }), FILTER_INTERNAL);
  EXPECT_EQ(testsupport::CodeOf([&] { busy.ReadPartRelationships(u"/a.xml"); }), FILTER_INTERNAL);
}

TEST(PackageReader, RelationshipPartsFollowTheRelationshipsDefault) {
  // Shared by the packages below, which differ in how their relationship parts are named and which
  // extension the Default declares.
  const std::string main_rel = Rels(Relationship("rId1", std::string(kRt) + "officeDocument", "word/document.xml"));
  const std::string styles_rel = Rels(Relationship("rId1", std::string(kRt) + "styles", "styles.xml"));
  // Only "_rels/.xrels": found through the Default, which then names every
  // relationship part.
  TestPackageReader other_suffix({
      {u"[Content_Types].xml", Types(Default("xrels", kRelsType))},
      {u"_rels/.xrels", main_rel},
      {u"word/document.xml", kDocument},
      {u"word/_rels/document.xml.xrels", styles_rel},
  });
  other_suffix.ReadPackageLayer();
  // Made from the Extension of the Default, "xrels", with a dot in front.
  EXPECT_EQ(ToUtf8(other_suffix.RelationshipsSuffix()), ".xrels");
  // No Override names the document here, so the slot keeps the target as written, without a
  // leading slash.
  EXPECT_EQ(other_suffix.Slot(STANDARD_MAIN_DOCUMENT), "word/document.xml");
  // The folder comes from the name above: "word/" and "styles.xml". Finding it at all shows that
  // "word/_rels/document.xml.xrels" was read.
  EXPECT_EQ(other_suffix.Slot(STANDARD_STYLES), "word/styles.xml");

  // Part names are compared without regard to case: "_rels/.rels" finds
  // "_rels/.RELS", and the suffix stays ".rels".
  TestPackageReader capitals({
      {u"[Content_Types].xml", Types(Default("RELS", kRelsType))},
      {u"_rels/.RELS", main_rel},
      {u"word/document.xml", kDocument},
      {u"word/_rels/document.xml.RELS", styles_rel},
  });
  capitals.ReadPackageLayer();
  EXPECT_EQ(ToUtf8(capitals.RelationshipsSuffix()), ".rels");
  // Found through "word/_rels/document.xml.RELS" although the suffix used for the look-up is
  // ".rels".
  EXPECT_EQ(capitals.Slot(STANDARD_STYLES), "word/styles.xml");

  // "_rels/.rels" is tried first; the suffix stays ".rels".
  TestPackageReader both({
      {u"[Content_Types].xml", Types(Default("RELS", kRelsType))},
      {u"_rels/.rels", main_rel},
      {u"_rels/.RELS", Rels("")},
      {u"word/document.xml", kDocument},
      {u"word/_rels/document.xml.rels", styles_rel},
  });
  // The "_rels/.RELS" entry has an empty list. Had it been chosen, no main document would be found
  // and this call would fail.
  both.ReadPackageLayer();
  EXPECT_EQ(ToUtf8(both.RelationshipsSuffix()), ".rels");
  EXPECT_EQ(both.Slot(STANDARD_STYLES), "word/styles.xml");

  // Neither part: no package relationships, and no failure.
  TestPackageReader none({{u"[Content_Types].xml", Types(Default("RELS", kRelsType))}});
  // The steps are called singly because ResolveStandardParts would fail on a package without a
  // main document.
  none.ReadContentTypes();
  none.ReadPackageRelationships();
  EXPECT_TRUE(none.PackageRelationships().empty());

  // A part at the root has an empty folder.
  both.ReadPartRelationships(u"root.xml");
  // "root.xml" has no slash, so nothing stands before the file name. The reader still held the
  // main document's list, which this call replaced with an empty one.
  EXPECT_EQ(ToUtf8(both.CurrentPartFolder()), "");
  EXPECT_TRUE(both.PartRelationships().empty());
}

#if !defined(_WIN32)
// Each relationship found by its Id hands out its target: one long target
// named again and again would be copied each time, so what the look-ups hand
// out is bounded, and beyond it a relationship is not found.
TEST(PackageReader, LookUpsByIdStopWhenTheirTargetsPassTheBudget) {
  const std::string main_rel = Rels(Relationship("rId1", std::string(kRt) + "officeDocument", "word/document.xml"));
  TestPackageReader reader({
      {u"[Content_Types].xml", Types(Default("rels", kRelsType))},
      {u"_rels/.rels", main_rel},
      {u"word/document.xml", kDocument},
      {u"word/_rels/document.xml.rels",
       Rels(Relationship("long", std::string(kRt) + "hyperlink", "http://e.com/" + std::string(87, 'a'), "External") +
            Relationship("short", std::string(kRt) + "hyperlink", "http://e.com/", "External"))},
  });
  // The long target has 13 + 87 = 100 UTF-16 units and the short one 13. With 250 units, two long
  // look-ups fit and a third does not.
  reader.SetRelationshipTargetBudget(250);
  reader.ReadPackageLayer();
  EXPECT_NE(reader.FindRelationshipById(u"long"), nullptr);  // 100 units
  EXPECT_NE(reader.FindRelationshipById(u"long"), nullptr);  // 200
  // The refused look-up is not charged: the total stays at 200, and so the short target still fits
  // in the next line.
  EXPECT_EQ(reader.FindRelationshipById(u"long"), nullptr);  // would be 300
  EXPECT_NE(reader.FindRelationshipById(u"short"), nullptr);  // 213
  EXPECT_NE(reader.FindRelationshipById(u"short"), nullptr);  // 226
  EXPECT_EQ(reader.FindRelationshipById(u"missing"), nullptr);
}

// Watches one file for being opened or read.
class FileWatch {
 public:
  // Tells the test whether Touched can report anything on this platform, so that one closing check
  // serves both builds.
  static constexpr bool kSees = true;
  // The descriptor is non-blocking, because Touched would otherwise wait for an event when nothing
  // has happened.
  explicit FileWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK)) {
    EXPECT_GE(fd_, 0);
    // An open counts even if nothing is then read. The file must exist before the watch is made,
    // and only events from this point on are seen.
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS), 0);
  }
  ~FileWatch() { close(fd_); }
  // Reading takes the queued events away, so a second call answers for what came after the first.
  // With an empty queue the read returns -1, which counts as untouched.
  bool Touched() const {
    char buffer[4096];
    return read(fd_, buffer, sizeof buffer) > 0;
  }

 private:
  int fd_;
};
#else
// Windows has no watch of reads here: the refusals are checked by their
// codes alone.
class FileWatch {
 public:
  static constexpr bool kSees = false;
  explicit FileWatch(const std::string&) {}
  // The constant false satisfies both uses in the test below: the check that nothing was touched,
  // and the comparison with kSees.
  bool Touched() const { return false; }
};
#endif

TEST(PackageReader, RefusesHostileXmlInEveryPartWithCode2) {
  ziptest::ScratchFolder folder;
  const std::string secret = folder.Path() + "/secret.txt";
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before a watch exists.
  std::ofstream(secret) << "secret";
  const std::string uri = "file://" + secret;

  // Each text is a DOCTYPE that goes before the root, whose content then refers to "&e;". In the
  // nested one "a" has 10 characters, "b" 100, "c" 1,000 and "e" 10,000. In the last one "e" could
  // come from the external subset alone.
  const std::string hostile[] = {
      // An external entity.
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"" + uri + "\">]>",
      // Nested entity expansion.
      "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY e \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>",
      // A parameter entity.
      "<!DOCTYPE x [<!ENTITY % p SYSTEM \"" + uri + "\"> %p; <!ENTITY e \"x\">]>",
      // An external subset.
      "<!DOCTYPE x SYSTEM \"" + uri + "\">",
  };
  // Well-formed versions let a reader get past the earlier parts, so that the refusal comes from
  // the one part under test.
  const std::string good_types =
      Types(Default("rels", kRelsType) + Override("/word/document.xml", kMainType));
  const std::string good_rels = Rels(Relationship("rId1", std::string(kRt) + "officeDocument", "word/document.xml"));

  for (const std::string& doctype : hostile) {
    // The entity is used where each part's reader would take it.
    const std::string types = std::string(kXmlHead) + doctype + std::string(kTypesOpen) +
                              Default("&e;", kRelsType) + Override("/word/document.xml", kMainType) + "</Types>";
    // Here the reference stands in the Target attribute, which the relationship reader takes as a
    // value.
    const std::string rels = std::string(kXmlHead) + doctype + std::string(kRelsOpen) +
                             Relationship("rId1", std::string(kRt) + "officeDocument", "&e;") + "</Relationships>";
    // Here the reference stands in element text, so the entity is met as character content and not
    // in an attribute.
    const std::string document = std::string(kXmlHead) + doctype +
                                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                 "<w:body><w:t>&e;</w:t></w:body></w:document>";
    // A new watch for each DOCTYPE, made before the readers, so a touch is reported for the text
    // that caused it.
    FileWatch watch(secret);

    TestPackageReader bad_types({{u"[Content_Types].xml", types}});
    EXPECT_EQ(testsupport::CodeOf([&] { bad_types.ReadContentTypes(); }), FILTER_MALFORMED) << doctype;
    // Nothing of the refused part may be left in the reader.
    EXPECT_TRUE(bad_types.ContentTypeDefaults().empty());

    TestPackageReader bad_rels({{u"[Content_Types].xml", good_types}, {u"_rels/.rels", rels}});
    bad_rels.ReadContentTypes();
    EXPECT_EQ(testsupport::CodeOf([&] { bad_rels.ReadPackageRelationships(); }), FILTER_MALFORMED) << doctype;
    EXPECT_TRUE(bad_rels.PackageRelationships().empty());

    TestPackageReader bad_document(
        {{u"[Content_Types].xml", good_types}, {u"_rels/.rels", good_rels}, {u"word/document.xml", document}});
    // The package layer must succeed here: the document's content is not parsed until
    // ReadMainDocument.
    bad_document.ReadPackageLayer();
    EXPECT_EQ(testsupport::CodeOf([&] { bad_document.ReadMainDocument(); }), FILTER_MALFORMED) << doctype;

    // Asked after the three readers have run, so it covers the types, the relationships and the
    // document together.
    EXPECT_FALSE(watch.Touched()) << doctype;
  }
  // The watch does see a reading.
  FileWatch watch(secret);
  // Without this control, a watch that reported nothing would let the checks in the loop pass.
  std::ifstream(secret).get();
  EXPECT_EQ(watch.Touched(), FileWatch::kSees);
}

TEST(PackageReader, AnUnextractablePartGivesItsReadCode) {
  // A stored entry whose data does not match its CRC.
  ziptest::RawEntry entry = ziptest::Stored("[Content_Types].xml", Types(""));
  // Flipping one bit of the recorded CRC is enough for a mismatch. The data and the zip structure
  // stay as they were.
  entry.crc ^= 1;
  const ziptest::RawZip zip = ziptest::BuildZip({entry});
  // TestPackageReader builds its zip with the writer, which gives matching CRCs, so this test
  // opens raw bytes through a reader of its own.
  struct Reader : CFSaxDispatch {
    using CFSaxDispatch::Package;
    using CFSaxDispatch::ReadContentTypes;
  } reader;
  // Opening succeeds: the mismatch does not show until the part is extracted.
  ASSERT_TRUE(reader.Package().Open(zip.bytes.data(), zip.bytes.size()));
  // This code keeps a damaged entry apart from a missing one (FILTER_BAD_DOCUMENT) and from one
  // whose XML is refused (FILTER_MALFORMED).
  EXPECT_EQ(testsupport::CodeOf([&] { reader.ReadContentTypes(); }), FILTER_READ_FAILED);
}

}  // namespace
