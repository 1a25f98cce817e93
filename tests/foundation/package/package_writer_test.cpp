/*
 * Builds packages with CFPackageWriter and checks the result along several separate paths. A model
 * gets its parts, then relationships between them, then markup that uses the relationship ids;
 * Assemble turns it into zip entries, and SaveToGlobal hands the bytes over. The saved bytes are
 * opened again as a zip and compared as parsed elements and as exact text, passed to unzip and
 * xmllint where these are installed, and read through the import's package layer. Further tests
 * cover refused arguments, who holds binary data, and models that cannot be assembled.
 */
#include "foundation/package/package_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/util/le_bytes.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"
#include "foundation/xml/sax_dispatch.h"
#include "platform/global_memory.h"
#include "platform/unicode.h"
#include "platform/xml_sax_reader.h"
#include "support/filter_code.h"
#include "support/test_support.h"
#include "support/test_system.h"
#include "zip_test_util.h"

namespace {

using testsupport::FilterCodeOf;

// The kind decides how the name is taken. Parts use the default, an outside address needs
// kUriKindLink, and one failure case below passes a kind that gives no Target.
PART_URI Uri(std::u16string_view name, int kind = kUriKindPart) {
  PART_URI uri;
  InitPartUri(uri, name, kind);
  return uri;
}

std::string U8(std::u16string_view text) { return platform::ToUtf8(text); }

// The saved package's bytes; the global block is freed.
std::vector<std::uint8_t> SavePackage(CFPackageWriter& writer) {
  // Must start as null, because SaveToGlobal refuses a slot that already holds a handle.
  HGLOBAL handle = nullptr;
  const std::uint32_t size = writer.SaveToGlobal(&handle);
  EXPECT_NE(size, 0u);
  // EXPECT does not stop the function, so a failed save has to leave here before the null handle
  // is used.
  if (!handle) return {};
  // The block is exactly as large as the package, with no slack at its end.
  EXPECT_EQ(platform::GlobalSize(handle), size);
  const auto* bytes = static_cast<const std::uint8_t*>(platform::GlobalLock(handle));
  // Copied while the block is locked; the pointer is of no use once the block has been unlocked
  // and freed.
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  platform::GlobalUnlock(handle);
  platform::GlobalFree(handle);
  return copy;
}

// Entry names in the order of the central directory.
std::vector<std::string> CentralNames(const std::vector<std::uint8_t>& zip) {
  std::vector<std::string> names;
  // Takes the end record to be the very last thing in the file, which holds as long as the archive
  // has no comment.
  const std::uint8_t* end = zip.data() + zip.size() - zip::kEndRecordSize;
  const std::uint16_t count = le::U16(end, zip::kEndTotalEntries);
  // An offset from the start of the file, so it can be used as an index into the bytes without
  // correction.
  std::size_t at = le::U32(end, zip::kEndDirectoryOffset);
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint8_t* header = zip.data() + at;
    const std::size_t name_length = le::U16(header, zip::kCenNameLength);
    // The name follows the fixed header directly and has no terminator, so its length must come
    // from the header.
    names.emplace_back(reinterpret_cast<const char*>(header + zip::kCentralHeaderSize), name_length);
    // A header is followed by three fields of varying length: name, extra data and comment. All
    // three count towards the next header; leaving one out would read the next header from the
    // wrong place.
    at += zip::kCentralHeaderSize + name_length + le::U16(header, zip::kCenExtraLength) +
          le::U16(header, zip::kCenCommentLength);
  }
  return names;
}

// The elements of a document below its root, each with its namespace and
// attributes, read with the event reader.
struct Element {
  // Attributes are keyed by their qualified name in a map, so their order in the markup is lost;
  // the test of the fixed form compares the text itself.
  std::string uri, name;
  std::map<std::string, std::string> attributes;
};
// Collects a flat list: an element at any depth below the root lands in children, in document
// order. That suits the content types and relationship lists, which have one level.
class ElementCollector final : public platform::SaxContentHandler {
 public:
  std::string root_uri, root_name;
  std::vector<Element> children;
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view,
                       const platform::SaxAttributes& attributes) override {
    // The post-increment makes the test true for the root alone: it is met at depth 0, its
    // children at depth 1. The root's attributes are not kept.
    if (depth_++ == 0) {
      root_uri = U8(uri);
      root_name = U8(local_name);
      return S_OK;
    }
    // Converted to strings of its own, so the element stays usable after the reader's call has
    // returned.
    Element element{U8(uri), U8(local_name), {}};
    for (int i = 0; i < attributes.getLength(); ++i)
      element.attributes[U8(attributes.getQName(i))] = U8(attributes.getValue(i));
    children.push_back(std::move(element));
    return S_OK;
  }
  HRESULT endElement(std::u16string_view, std::u16string_view, std::u16string_view) override {
    // Balances the increment in startElement. Without it the count would no longer give the
    // current depth.
    --depth_;
    return S_OK;
  }
  // Text is passed over, and with it the line breaks and tabs that indent the elements.
  HRESULT characters(std::u16string_view) override { return S_OK; }

 private:
  // The number of elements open at the moment; back at 0 after the root's end tag.
  int depth_ = 0;
};

// A parse that fails is reported here, and the elements collected up to that point are still
// returned.
ElementCollector Parse(const std::string& xml) {
  ElementCollector collector;
  platform::SaxReader reader(&collector, nullptr);
  EXPECT_EQ(reader.ParseBytes({reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()}), S_OK);
  return collector;
}

// Reports a failed extraction under the entry's name, then returns whatever text there is, so the
// caller's comparison runs as well.
std::string Extracted(const ZipPackage& package, std::string_view name) {
  int result = -1;
  std::string text = ziptest::Extract(package, name, &result);
  EXPECT_EQ(result, PART_OK) << name;
  return text;
}

// Renders the markup as it stands, without storing the part. It needs a living writer, so it must
// be called before Assemble, after which GetWriter gives null.
std::string Saved(const CFDocumentWriter& document) {
  platform::XmlBuffer buffer;
  document.SaveToStream(buffer);
  return std::string(buffer.View());
}

// Ends in CR LF, whereas the lines inside a saved document end in LF. The byte comparisons below
// depend on this difference.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// A package as the export builds one: main document, styles, a header with
// a picture of its own, the picture as a binary part, an external hyperlink.
struct ExportedPackage {
  // The order of the calls shows in the result: parts get their Overrides in the order they are
  // added, and relationships get rising ids in the order they are made.
  ExportedPackage() : writer(CFPackageWriter::Create()) {
    document = writer->AddPart(Uri(u"/word/document.xml"), CT_documentMain);
    styles = writer->AddPart(Uri(u"/word/styles.xml"), CT_styles);
    header = writer->AddPart(Uri(u"/word/header1.xml"), CT_header);
    picture = writer->AddPart(Uri(u"/word/media/image1.png"), CT_png);
    // Belongs to the package and goes to "_rels/.rels"; the relationships made on a part go to
    // that part's own entry.
    main_rel = writer->AddPackageRelationship(document->Name(), TARGET_MODE_INTERNAL, RT_officeDocument);
    styles_rel = document->AddRelationship(styles->Name(), TARGET_MODE_INTERNAL, RT_styles);
    header_rel = document->AddRelationship(header->Name(), TARGET_MODE_INTERNAL, RT_header);
    // The space in the address is deliberate input: the saved Target has "%20" in its place.
    link_rel = document->AddRelationship(Uri(u"http://www.example.com/a page.html", kUriKindLink), TARGET_MODE_EXTERNAL,
                                         RT_hyperlink);
    // Made on the header, so it lands in "word/_rels/header1.xml.rels" and not among the
    // document's relationships.
    image_rel = header->AddRelationship(picture->Name(), TARGET_MODE_INTERNAL, RT_image);
    // The part refers to the given bytes without copying them, as HoldsBinaryDataOnce shows. kPng
    // is static, so it outlives the writer.
    EXPECT_TRUE(picture->SetBinaryData(kPng.data(), static_cast<std::uint32_t>(kPng.size())));

    // The list names further namespaces to declare on the root. The hyperlink's "r:id" below needs
    // the one for "r".
    CFElementWriter* root = document->GetWriter()->CreateRoot(EL_document, NS_w, {NS_r, NS_wp});
    CFElementWriter* p = root->AddChild(EL_body, u"w")->AddChild(EL_p, u"w");
    // The id comes from the relationship object, so the relationship has to be made before the
    // markup that refers to it.
    p->AddChild(EL_hyperlink, u"w")->SetAttr(AT_id, u"r", link_rel->GetId());
    CFElementWriter* run = p->AddChild(EL_r, u"w");
    DiscardIfEmpty(run->AddChild(EL_rPr, u"w"));
    // The text holds a character outside ASCII and an ampersand, so it must be both encoded as
    // UTF-8 and escaped for the part to be well-formed.
    run->AddChild(EL_t, u"w")->SetText(u"Caf\u00E9 & co");
    root->Finish();

    CFElementWriter* styles_root = styles->GetWriter()->CreateRoot(EL_styles, NS_w);
    styles_root->AddChild(EL_style, u"w")->SetAttr(AT_styleId, u"w", u"Normal");
    styles_root->Finish();

    // NS_a is not declared here, so the blip element below carries its own xmlns:a, as the
    // expected header text shows.
    CFElementWriter* header_root = header->GetWriter()->CreateRoot(EL_hdr, NS_w, {NS_r});
    header_root->AddChild(EL_p, u"w")->AddChild(EL_blip, NS_a)->SetAttr(AT_embed, u"r", image_rel->GetId());
    // Finished by Assemble.

    document_xml = Saved(*document->GetWriter());
    // Taken while the writers still exist, for comparison with the stored parts. The header's root
    // is still open at this point, so its expected text is spelled out in the test instead.
    styles_xml = Saved(*styles->GetWriter());
  }

  // The length is given because the data contains a zero byte, at which a view made from the
  // literal alone would end.
  static constexpr std::string_view kPng{"\x89PNG\r\n\x1A\n picture bytes \0\1\2", 25};
  // Owns the whole model. The plain pointers below come from its calls and are not freed here, so
  // they must not be used after the writer is gone.
  FilterPtr<CFPackageWriter> writer;
  CFPackagePart *document, *styles, *header, *picture;
  CFRelationship *main_rel, *styles_rel, *header_rel, *link_rel, *image_rel;
  std::string document_xml, styles_xml;
};

TEST(PackageWriter, AssemblesAPackageThatReadsBackAsWritten) {
  ExportedPackage model;
  CFPackageWriter& writer = *model.writer;
  ASSERT_TRUE(writer.Assemble());
  EXPECT_TRUE(writer.IsAssembled());
  EXPECT_EQ(model.document->GetWriter(), nullptr);  // released once stored
  const std::vector<std::uint8_t> bytes = SavePackage(writer);

  // Sorted by name, not in the order of adding: "[" comes before "_", and "_" before the small
  // letters, so "word/_rels/" precedes "word/document.xml". Styles was added second and comes
  // last.
  EXPECT_EQ(CentralNames(bytes), (std::vector<std::string>{
                                     "[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                     "word/_rels/header1.xml.rels", "word/document.xml", "word/header1.xml",
                                     "word/media/image1.png", "word/styles.xml"}));
  ZipPackage package;
  ASSERT_TRUE(package.Open(bytes.data(), bytes.size()));
  // Four parts, three relationship entries and the content types.
  EXPECT_EQ(package.PartCount(), 8u);

  // Content types: the twelve Defaults, then an Override for each XML part.
  const ElementCollector types = Parse(Extracted(package, "[Content_Types].xml"));
  EXPECT_EQ(types.root_uri, U8(kNamespaces[NS_contentTypes].uri));
  EXPECT_EQ(types.root_name, "Types");
  // The full list is written whatever the package holds: there is no GIF or metafile here, yet
  // their Defaults are expected. The order is checked too, by index.
  const std::vector<std::pair<std::string, CONTENT_TYPE>> defaults = {
      {"rels", CT_relationships}, {"xml", CT_xml}, {"jpeg", CT_jpeg}, {"jpg", CT_jpeg},
      {"bmp", CT_xBmp},           {"gif", CT_gif}, {"png", CT_png},   {"tiff", CT_tiff},
      {"tif", CT_tiff},           {"wmf", CT_xWmf}, {"emf", CT_xEmf}, {"bin", CT_oleObject}};
  // In the order the parts were added. The picture has no Override, because the Default for "png"
  // already gives its type.
  const std::vector<std::pair<std::string, CONTENT_TYPE>> overrides = {
      {"/word/document.xml", CT_documentMain}, {"/word/styles.xml", CT_styles}, {"/word/header1.xml", CT_header}};
  // ASSERT, because the loop below indexes both lists by this size: 12 + 3 = 15.
  ASSERT_EQ(types.children.size(), defaults.size() + overrides.size());
  for (std::size_t i = 0; i < types.children.size(); ++i) {
    const Element& e = types.children[i];
    const bool is_default = i < defaults.size();
    // Binds to an element of one list or the other: index 11 is the last Default, and index 12
    // gives overrides[0].
    const auto& [name, type] = is_default ? defaults[i] : overrides[i - defaults.size()];
    EXPECT_EQ(e.name, is_default ? "Default" : "Override");
    EXPECT_EQ(e.uri, types.root_uri);
    EXPECT_EQ(e.attributes.at(is_default ? "Extension" : "PartName"), name);
    // Compared through the type table, so this checks the meaning; the exact text is compared in a
    // test of its own.
    EXPECT_EQ(FindContentType(platform::ToUtf16(e.attributes.at("ContentType"))), type);
  }

  // Relationships, with their ids as drawn.
  struct Expected {
    // Held as a pointer so that the id can be asked for at the comparison; ids are drawn from a
    // running counter and cannot be written down here.
    const CFRelationship* relationship;
    RELATIONSHIP_TYPE type;
    std::string target;
    bool external;
  };
  // Targets are relative to the folder of the source part: "/word/styles.xml" seen from
  // "/word/document.xml" becomes "styles.xml". For the package itself the leading slash falls
  // away.
  const std::map<std::string, std::vector<Expected>> rels = {
      {"_rels/.rels", {{model.main_rel, RT_officeDocument, "word/document.xml", false}}},
      {"word/_rels/document.xml.rels",
       {{model.styles_rel, RT_styles, "styles.xml", false},
        {model.header_rel, RT_header, "header1.xml", false},
        {model.link_rel, RT_hyperlink, "http://www.example.com/a%20page.html", true}}},
      {"word/_rels/header1.xml.rels", {{model.image_rel, RT_image, "media/image1.png", false}}},
  };
  for (const auto& [entry, expected] : rels) {
    SCOPED_TRACE(entry);
    const ElementCollector read = Parse(Extracted(package, entry));
    EXPECT_EQ(read.root_uri, U8(kNamespaces[NS_packageRelationships].uri));
    EXPECT_EQ(read.root_name, "Relationships");
    // Stops before the loop indexes children that may not be there.
    ASSERT_EQ(read.children.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Element& e = read.children[i];
      EXPECT_EQ(e.name, "Relationship");
      EXPECT_EQ(e.attributes.at("Id"), U8(expected[i].relationship->GetId()));
      EXPECT_EQ(MapRelationshipType(platform::ToUtf16(e.attributes.at("Type"))), expected[i].type);
      EXPECT_EQ(e.attributes.at("Target"), expected[i].target);
      // An internal relationship has no TargetMode attribute at all, rather than one that says
      // "Internal".
      EXPECT_EQ(e.attributes.count("TargetMode"), expected[i].external ? 1u : 0u);
      if (expected[i].external) {
        EXPECT_EQ(e.attributes.at("TargetMode"), "External");
      }
    }
  }

  // The parts themselves, byte for byte.
  EXPECT_EQ(Extracted(package, "word/document.xml"), model.document_xml);
  EXPECT_EQ(Extracted(package, "word/styles.xml"), model.styles_xml);
  EXPECT_EQ(Extracted(package, "word/media/image1.png"), ExportedPackage::kPng);
  const std::string header = Extracted(package, "word/header1.xml");
  const std::string blip = "<a:blip xmlns:a=\"" + U8(kNamespaces[NS_a].uri) + "\" r:embed=\"" +
                           U8(model.image_rel->GetId()) + "\"/>";
  // Shows the layout in full: LF and tabs between elements, CR LF after the declaration and after
  // the root. The root was left open by the model, so its end tag also shows that Assemble
  // finished it.
  EXPECT_EQ(header, kDeclaration + "<w:hdr xmlns:w=\"" + U8(kNamespaces[NS_w].uri) + "\" xmlns:r=\"" +
                        U8(kNamespaces[NS_r].uri) + "\">\n\t<w:p>\n\t\t" + blip + "\n\t</w:p>\n</w:hdr>\r\n");

  // The tools of the platform accept the package and every XML part in it.
  testsupport::TempFile file("exported.docx");
  testsupport::WriteBinaryFile(file.Path(), bytes);
  // GTEST_SKIP leaves the test at once, so it stands after the checks that need no outside tool.
  if (!testsupport::HaveTool("/usr/bin/unzip")) GTEST_SKIP() << "unzip is not installed";
  std::string output;
  // The -t option extracts the entries in memory and tests their CRCs. Errors are sent to the same
  // output, so they appear in the failure message.
  EXPECT_EQ(testsupport::RunCommand("/usr/bin/unzip -t '" + file.Path() + "' 2>&1", &output), 0) << output;
  if (!testsupport::HaveTool("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint is not installed";
  for (const std::string& name : CentralNames(bytes)) {
    // The picture is the one entry that is not XML.
    if (name.ends_with(".png")) continue;
    testsupport::TempFile xml("part.xml");
    const std::string text = Extracted(package, name);
    testsupport::WriteBinaryFile(xml.Path(), std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/xmllint --noout '" + xml.Path() + "' 2>&1", &output), 0) << name;
    // With --noout a clean parse prints nothing, so output here means a complaint even if the exit
    // code was 0.
    EXPECT_EQ(output, "") << name;
  }
}

// Parts stored before the assembly (the header whole, the main document as
// its body is written) give the same entries as parts stored by it.
TEST(PackageWriter, PartsStoredAheadGiveTheEntriesOfTheAssembly) {
  // Builds the same package twice, differing only in when the header and footer are stored, and
  // returns the texts of five entries for comparison.
  const auto entries = [](bool ahead) {
    ExportedPackage model;
    if (ahead) {
      // The header's root has not been finished by the model, and storing works all the same. The
      // part gives up its writer at this point instead of in Assemble.
      EXPECT_TRUE(model.header->StoreDocument());
      EXPECT_EQ(model.header->GetWriter(), nullptr);
      EXPECT_FALSE(model.header->StoreDocument());  // once
    }
    CFPackagePart* late = model.writer->AddPart(Uri(u"/word/footer1.xml"), CT_footer);
    CFElementWriter* root = late->GetWriter()->CreateRoot(EL_ftr, NS_w);
    for (int i = 0; i < 3; ++i) {
      // Called before each new paragraph, when the ones already added are complete. On the first
      // turn there is no child yet, and the call still succeeds.
      if (ahead) EXPECT_TRUE(late->StreamChildren(root));
      root->AddChild(EL_p, u"w")->AddChild(EL_r, u"w")->AddChild(EL_t, u"w")->SetText(u"page");
    }
    EXPECT_TRUE(model.writer->Assemble());
    const std::vector<std::uint8_t> bytes = SavePackage(*model.writer);
    ZipPackage package;
    EXPECT_TRUE(package.Open(bytes.data(), bytes.size()));
    // Relationship ids rise from one package to the next.
    const std::regex id("rId[0-9]+");
    std::vector<std::string> texts;
    for (const std::string_view name : {"word/header1.xml", "word/footer1.xml", "word/document.xml",
                                        "[Content_Types].xml", "word/_rels/header1.xml.rels"})
      texts.push_back(std::regex_replace(Extracted(package, name), id, "rId"));
    return texts;
  };
  EXPECT_EQ(entries(true), entries(false));
}

TEST(PackageWriter, WritesContentTypesAndRelationshipsInTheirFixedForm) {
  ExportedPackage model;
  ASSERT_TRUE(model.writer->Assemble());
  const std::vector<std::uint8_t> bytes = SavePackage(*model.writer);
  ZipPackage package;
  ASSERT_TRUE(package.Open(bytes.data(), bytes.size()));

  // The common start of the package and office types; the image types and "application/xml" are
  // written out.
  const std::string ct = "application/vnd.openxmlformats-";
  // Fixes what the parsed comparison does not see: the order of attributes, the indentation and
  // the line ends.
  EXPECT_EQ(Extracted(package, "[Content_Types].xml"),
            kDeclaration +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
                "\t<Default Extension=\"rels\" ContentType=\"" + ct + "package.relationships+xml\"/>\n"
                "\t<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n"
                "\t<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>\n"
                "\t<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>\n"
                "\t<Default Extension=\"bmp\" ContentType=\"image/x-bmp\"/>\n"
                "\t<Default Extension=\"gif\" ContentType=\"image/gif\"/>\n"
                "\t<Default Extension=\"png\" ContentType=\"image/png\"/>\n"
                "\t<Default Extension=\"tiff\" ContentType=\"image/tiff\"/>\n"
                "\t<Default Extension=\"tif\" ContentType=\"image/tiff\"/>\n"
                "\t<Default Extension=\"wmf\" ContentType=\"image/x-wmf\"/>\n"
                "\t<Default Extension=\"emf\" ContentType=\"image/x-emf\"/>\n"
                "\t<Default Extension=\"bin\" ContentType=\"" + ct + "officedocument.oleObject\"/>\n"
                "\t<Override PartName=\"/word/document.xml\" ContentType=\"" + ct +
                "officedocument.wordprocessingml.document.main+xml\"/>\n"
                "\t<Override PartName=\"/word/styles.xml\" ContentType=\"" + ct +
                "officedocument.wordprocessingml.styles+xml\"/>\n"
                "\t<Override PartName=\"/word/header1.xml\" ContentType=\"" + ct +
                "officedocument.wordprocessingml.header+xml\"/>\n"
                "</Types>\r\n");

  const std::string r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  EXPECT_EQ(Extracted(package, "word/_rels/document.xml.rels"),
            kDeclaration +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
                "\t<Relationship Id=\"" + U8(model.styles_rel->GetId()) + "\" Type=\"" + r +
                "styles\" Target=\"styles.xml\"/>\n"
                "\t<Relationship Id=\"" + U8(model.header_rel->GetId()) + "\" Type=\"" + r +
                "header\" Target=\"header1.xml\"/>\n"
                "\t<Relationship Id=\"" + U8(model.link_rel->GetId()) + "\" Type=\"" + r +
                "hyperlink\" Target=\"http://www.example.com/a%20page.html\" TargetMode=\"External\"/>\n"
                "</Relationships>\r\n");
  // Ids rise in the order the relationships were made.
  const std::uint32_t first = model.main_rel->IdNumber();
  EXPECT_EQ(model.styles_rel->IdNumber(), first + 1);
  // One counter serves the package and its parts: main, styles, header, link and image are numbers
  // first to first + 4, whichever object they were made on.
  EXPECT_EQ(model.image_rel->IdNumber(), first + 4);
}

TEST(PackageWriter, ChecksTheModelsArguments) {
  FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
  const PART_URI name = Uri(u"/word/x.xml");
  // Below the accepted range: -3 is still taken in the cases that follow.
  EXPECT_EQ(writer->AddPart(name, -4), nullptr);
  // The count is one past the last type, so it is the lowest value refused at the upper end.
  EXPECT_EQ(writer->AddPart(name, kContentTypeCount), nullptr);
  EXPECT_EQ(writer->PartCount(), 0u);
  // What a part is given for its type: an XML writer, a place for binary data, or neither.
  // CT_theme and CT_xml, for example, have neither.
  struct Case {
    CONTENT_TYPE type;
    bool xml, binary;
  } cases[] = {{-3, false, false},           {CT_diagramStyle, false, false}, {CT_extendedProperties, true, false},
               {CT_oleObject, false, true},  {CT_theme, false, false},        {CT_comments, true, false},
               {CT_relationships, true, false}, {CT_xml, false, false},       {CT_bmp, false, true},
               {CT_tiff, false, true},        {CT_unknownImage, false, false}, {CT_xBmp, false, true},
               {CT_xWmf, false, true}};
  for (const Case& c : cases) {
    // The same name is added for every case. AddPart does not look for duplicates; Assemble is the
    // step that refuses them.
    CFPackagePart* part = writer->AddPart(name, c.type);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetWriter() != nullptr, c.xml) << c.type;
    EXPECT_EQ(part->IsBinary(), c.binary) << c.type;
    // The writer must point back to its own part. A part without a writer is compared with itself,
    // so the check holds for it trivially.
    EXPECT_EQ(part->GetWriter() ? part->GetWriter()->Part() : part, part);
  }

  CFPackagePart* part = writer->PartAt(0);
  // Modes on either side of the known ones are refused with null.
  EXPECT_EQ(part->AddRelationship(name, 2, RT_image), nullptr);
  EXPECT_EQ(part->AddRelationship(name, -2, RT_image), nullptr);
  EXPECT_EQ(part->AddRelationship(name, TARGET_MODE_INTERNAL, kRelationshipTypeCount), nullptr);
  EXPECT_EQ(writer->AddPackageRelationship(name, TARGET_MODE_INTERNAL, -2), nullptr);
  // The free function takes a null writer and answers null, so a caller need not test for it
  // first.
  EXPECT_EQ(AddPackageRelationship(nullptr, name, TARGET_MODE_INTERNAL, RT_image), nullptr);
  // The refused calls have left no half-made relationship behind.
  EXPECT_TRUE(part->Relationships().empty());
  // No mode and no type are accepted at this stage, but Assemble fails on either, as a later test
  // shows. The last argument fixes the id number, where the other calls leave it to the counter.
  CFRelationship* rel = part->AddRelationship(name, TARGET_MODE_NONE, -1, 41);
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->Source().full_name, u"/word/x.xml");
  EXPECT_TRUE(part->HasRelationshipId(41));
  EXPECT_FALSE(part->HasRelationshipId(42));
  EXPECT_FALSE(part->HasRelationshipId(0));
  CFRelationship* package_rel = AddPackageRelationship(writer.get(), name, TARGET_MODE_EXTERNAL, RT_hyperlink);
  ASSERT_NE(package_rel, nullptr);
  // A relationship of the package has "/" as its source, where one made on a part has the name of
  // that part.
  EXPECT_EQ(package_rel->Source().full_name, u"/");
  EXPECT_EQ(package_rel->Owner(), writer.get());
}

TEST(PackageWriter, HoldsBinaryDataOnce) {
  FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
  CFPackagePart* borrowed = writer->AddPart(Uri(u"/word/media/image1.png"), CT_png);
  const std::uint8_t data[] = {1, 2, 3};
  // Null data and a size of zero are refused and leave the part free, so the proper call after
  // them still succeeds.
  EXPECT_FALSE(borrowed->SetBinaryData(nullptr, 3));
  EXPECT_FALSE(borrowed->SetBinaryData(data, 0));
  EXPECT_TRUE(borrowed->SetBinaryData(data, 3));
  EXPECT_FALSE(borrowed->SetBinaryData(data, 3));
  CFByteBuffer refused;
  refused.Resize(2);
  // The part already has data. The refused block stays with the caller, whole, so it is neither
  // lost nor freed twice.
  EXPECT_FALSE(borrowed->TakeBinaryBlock(refused));
  EXPECT_EQ(refused.Size(), 2u);
  const std::uint8_t* bytes = nullptr;
  std::uint32_t size = 0;
  EXPECT_TRUE(borrowed->GetBinaryData(bytes, size));
  // The very address that was passed in: the part does not copy, so the caller must keep the data
  // alive as long as the part may be read or assembled.
  EXPECT_EQ(bytes, data);
  EXPECT_EQ(size, 3u);
  EXPECT_FALSE(borrowed->GetBinaryData(bytes, size));  // the slot must be empty

  CFPackagePart* owned = writer->AddPart(Uri(u"/word/embeddings/OLEObject1.bin"), CT_oleObject);
  CFByteBuffer buffer;
  // Remembered so that the check below can show that the block was moved and not copied.
  std::uint8_t* storage = buffer.Resize(4);
  for (int i = 0; i < 4; ++i) storage[i] = static_cast<std::uint8_t>(0xA0 + i);
  // On success the block passes to the part and the buffer is left empty, with no size and no
  // pointer.
  EXPECT_TRUE(owned->TakeBinaryBlock(buffer));
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_FALSE(owned->TakeBinaryBlock(buffer));
  // GetBinaryData refuses a pointer that is already set, so it has to be cleared before each use.
  bytes = nullptr;
  EXPECT_TRUE(owned->GetBinaryData(bytes, size));
  EXPECT_EQ(bytes, storage);
  EXPECT_EQ(size, 4u);

  CFPackagePart* none = writer->AddPart(Uri(u"/word/media/image2.png"), CT_png);
  bytes = nullptr;
  // A value other than 0, so the check below shows that the call really sets the size.
  size = 7;
  // A part without data answers true with null and 0. The lack becomes an error in Assemble, not
  // here.
  EXPECT_TRUE(none->GetBinaryData(bytes, size));
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(size, 0u);
}

// A writer with the main document, its package relationship and a finished
// root, ready to assemble.
FilterPtr<CFPackageWriter> MinimalPackage() {
  // The document is the first part added, and the cases below reach it as PartAt(0). Each of them
  // adds one thing that makes the package fail, so the base has to assemble by itself.
  FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
  CFPackagePart* document = writer->AddPart(Uri(u"/word/document.xml"), CT_documentMain);
  writer->AddPackageRelationship(document->Name(), TARGET_MODE_INTERNAL, RT_officeDocument);
  document->GetWriter()->CreateRoot(EL_document, NS_w)->Finish();
  return writer;
}

TEST(PackageWriter, FailsAnAssemblyThatTheModelCannotGive) {
  {
    FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
    EXPECT_FALSE(writer->Assemble());  // no parts
    HGLOBAL slot = nullptr;
    // Saving a package that was not assembled gives 0 and leaves the slot as it was.
    EXPECT_EQ(writer->SaveToGlobal(&slot), 0u);
    EXPECT_EQ(slot, nullptr);
  }
  {
    FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
    writer->AddPart(Uri(u"/word/document.xml"), CT_documentMain);
    EXPECT_FALSE(writer->Assemble());  // no package relationship
    EXPECT_FALSE(writer->IsAssembled());
  }
  {
    FilterPtr<CFPackageWriter> writer = MinimalPackage();
    writer->AddPart(Uri(u"/word/document.xml"), CT_documentMain);
    // The name is checked here for the first time; AddPart took the second part without complaint.
    EXPECT_FALSE(writer->Assemble());  // the same name twice
  }
  {
    FilterPtr<CFPackageWriter> writer = MinimalPackage();
    writer->AddPart(Uri(u"/word/media/image1.png"), CT_png);
    EXPECT_FALSE(writer->Assemble());  // a binary part without data
  }
  {
    FilterPtr<CFPackageWriter> writer = MinimalPackage();
    writer->AddPart(Uri(u"word/settings.xml"), CT_settings);
    // The name lacks the leading slash that the other part names have.
    EXPECT_FALSE(writer->Assemble());  // a part name that makes no entry name
  }
  {
    FilterPtr<CFPackageWriter> writer = MinimalPackage();
    ASSERT_TRUE(writer->Assemble());
    // The second call fails, but the package assembled by the first stays intact and is saved at
    // the end of this block.
    EXPECT_FALSE(writer->Assemble());  // once only
    // Without a slot there is nowhere to put the handle, so the call gives 0 and the package can
    // still be saved later.
    EXPECT_EQ(writer->SaveToGlobal(nullptr), 0u);
    HGLOBAL taken = platform::GlobalAlloc(GMEM_MOVEABLE, 1);
    HGLOBAL slot = taken;
    EXPECT_EQ(writer->SaveToGlobal(&slot), 0u);
    // An occupied slot is not overwritten, which would lose the handle in it. The block remains
    // the caller's to free.
    EXPECT_EQ(slot, taken);
    platform::GlobalFree(taken);
    EXPECT_EQ(CentralNames(SavePackage(*writer)),
              (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
  }
}

// Relationships that cannot be written as given fail the assembly with 9
// instead of leaving them out of a package delivered as good.
TEST(PackageWriter, FailsWhenARelationshipCannotBeWritten) {
  // Each function adds to a minimal package the one relationship that cannot be written.
  const std::function<void(CFPackageWriter&)> cases[] = {
      // A source part without a file name.
      [](CFPackageWriter& w) {
        CFPackagePart* odd = w.AddPart(Uri(u"/word/media"), CT_header);
        odd->AddRelationship(Uri(u"/word/media/x.png"), TARGET_MODE_INTERNAL, RT_image);
      },
      // Two parts whose relationships would share one entry.
      [](CFPackageWriter& w) {
        // Both parts would write "word/_rels/header1.xml.rels".
        for (int i = 0; i < 2; ++i)
          w.AddPart(Uri(u"/word/header1.xml"), CT_header)
              ->AddRelationship(Uri(u"/word/media/x.png"), TARGET_MODE_INTERNAL, RT_image);
      },
      // An internal target outside the source's folder.
      [](CFPackageWriter& w) {
        // The source is "/word/document.xml", so the target would have to lie under "/word/", and
        // "/docProps/app.xml" does not.
        w.PartAt(0)->AddRelationship(Uri(u"/docProps/app.xml"), TARGET_MODE_INTERNAL, RT_image);
      },
      // No mode, no type.
      [](CFPackageWriter& w) { w.PartAt(0)->AddRelationship(Uri(u"/word/x.xml"), TARGET_MODE_NONE, RT_image); },
      [](CFPackageWriter& w) { w.PartAt(0)->AddRelationship(Uri(u"/word/x.xml"), TARGET_MODE_INTERNAL, -1); },
      // A package relationship whose target kind gives no Target.
      [](CFPackageWriter& w) { w.AddPackageRelationship(Uri(u"/word/x.xml", 2), TARGET_MODE_INTERNAL, RT_image); },
  };
  int index = 0;
  for (const auto& spoil : cases) {
    // Names the failing case by its position in the list, since the functions have no names.
    SCOPED_TRACE(index++);
    // A new writer for each case, so that the result of one cannot affect the next.
    FilterPtr<CFPackageWriter> writer = MinimalPackage();
    spoil(*writer);
    // These failures arrive as a filter code that leaves Assemble, not as the false returned for
    // the models in the test before.
    EXPECT_EQ(FilterCodeOf([&] { writer->Assemble(); }), FILTER_INTERNAL);
    // After the failure the writer counts as not assembled, and the save below gives nothing, so a
    // partial package cannot be delivered.
    EXPECT_FALSE(writer->IsAssembled());
    HGLOBAL slot = nullptr;
    EXPECT_EQ(writer->SaveToGlobal(&slot), 0u);
  }
}

}  // namespace

namespace {

// Reads a package through the import's package layer.
class PackageLayer : public CFSaxDispatch {
 public:
  // Runs the steps in the order the import needs: content types, package relationships, standard
  // parts. It keeps no copy of the bytes, so the caller's vector should outlive the reader.
  explicit PackageLayer(const std::vector<std::uint8_t>& bytes) {
    EXPECT_TRUE(Package().Open(bytes.data(), bytes.size()));
    ReadContentTypes();
    ReadPackageRelationships();
    ResolveStandardParts();
  }
  using CFSaxDispatch::FindPackageRelationshipByType;
  using CFSaxDispatch::FindPartRelationshipByType;
  using CFSaxDispatch::FindRelationshipById;
  using CFSaxDispatch::GetPartContentType;
  using CFSaxDispatch::Package;
  using CFSaxDispatch::ReadPartRelationships;
  using CFSaxDispatch::ResolvePartTarget;
  using CFSaxDispatch::StandardPart;
};

TEST(PackageWriter, ThePackageReaderFindsEveryPartAndRelationship) {
  ExportedPackage model;
  ASSERT_TRUE(model.writer->Assemble());
  const std::vector<std::uint8_t> bytes = SavePackage(*model.writer);
  // Declared after the bytes it reads, so it is destroyed before them.
  PackageLayer reader(bytes);

  EXPECT_EQ(reader.StandardPart(STANDARD_MAIN_DOCUMENT).name, u"/word/document.xml");
  EXPECT_EQ(reader.StandardPart(STANDARD_MAIN_DOCUMENT).type, CT_documentMain);
  EXPECT_EQ(reader.StandardPart(STANDARD_STYLES).name, u"/word/styles.xml");
  // The type comes from an Override; the one for the picture in the next line comes from the
  // Default for its extension.
  EXPECT_EQ(reader.GetPartContentType(u"/word/header1.xml"), CT_header);
  EXPECT_EQ(reader.GetPartContentType(u"/word/media/image1.png"), CT_png);

  // The main document's relationships are current after the standard parts.
  const RELATIONSHIP_RECORD* header = reader.FindRelationshipById(model.header_rel->GetId());
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->type, RT_header);
  // A copy, because ResolvePartTarget changes the string in place and the record must keep its
  // target. "header1.xml" becomes "/word/header1.xml" with the folder of the current part.
  std::u16string header_name = header->target;
  reader.ResolvePartTarget(&header_name);
  EXPECT_EQ(header_name, u"/word/header1.xml");
  const RELATIONSHIP_RECORD* link = reader.FindPartRelationshipByType(RT_hyperlink);
  ASSERT_NE(link, nullptr);
  // The id written into the package is the one the model gave to its markup, so a reference such
  // as "r:id" finds its relationship after the round trip.
  EXPECT_EQ(link->id, std::u16string(model.link_rel->GetId()));
  EXPECT_EQ(link->target_mode, TARGET_MODE_EXTERNAL);
  EXPECT_EQ(link->target, u"http://www.example.com/a%20page.html");

  // The header's own relationship leads to the binary part, whose bytes are intact.
  reader.ReadPartRelationships(header_name);
  // The list now belongs to the header. The records found earlier came from the document's list,
  // which has been replaced, so they are not used from here on.
  const RELATIONSHIP_RECORD* image = reader.FindPartRelationshipByType(RT_image);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->id, std::u16string(model.image_rel->GetId()));
  std::u16string image_name = image->target;
  // Resolved against the header's folder: "/word/" and "media/image1.png".
  reader.ResolvePartTarget(&image_name);
  EXPECT_EQ(image_name, u"/word/media/image1.png");
  Part part;
  ASSERT_TRUE(reader.Package().GetPart(image_name, &part));
  ByteArray data;
  ASSERT_EQ(part.GetData(&data), PART_OK);
  // Compared with its size, so bytes after the zero byte in the picture are checked as well.
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(data.Data()), data.Size()), ExportedPackage::kPng);
}

}  // namespace
