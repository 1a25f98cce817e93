#include "support/docx_packages.h"

#include <zlib.h>

#include <stdexcept>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"

namespace docxfx {

namespace {

// The Override names the main document with a leading slash, as part names require, although the
// zip entry is stored as "word/document.xml". Any other .xml part falls under the Default for its
// extension. Adjacent literals are joined with nothing between them, so the space that ends the
// PartName piece is what separates the two attributes.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" )"
    R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

// The target is relative to the package root, unlike targets in word/_rels, which are relative to
// the word folder. It has to match the document part name used in MinimalParts, or the main
// document can't be found from the root.
constexpr std::string_view kPackageRelationships =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" )"
    R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
    R"(Target="word/document.xml"/></Relationships>)";

// Widens byte by byte with no UTF-8 decoding, so one char becomes one UTF-16 unit. That is right
// for ASCII names only; a two-byte UTF-8 character would turn into two wrong units.
std::u16string Wide(std::string_view name) { return std::u16string(name.begin(), name.end()); }

}  // namespace

// Entries are added in the order of the list. Failures end in std::runtime_error, so a returned
// value always comes from a save that produced a block.
Bytes ZipOf(const std::vector<PackagePart>& parts) {
  ZipPackage package;
  for (const PackagePart& part : parts) {
    Part entry;
    // The conditions short-circuit, so the entry is named, then filled, then moved into the
    // package, and the first step to fail skips the rest. The message uses part.name because the
    // entry may already have been moved from.
    if (!entry.SetName(Wide(part.name)) || entry.SetData(part.content.data(), part.content.size()) != PART_OK ||
        !package.AddPart(std::move(entry)))
      throw std::runtime_error("cannot add " + part.name);
  }
  // Save hands its result back in two pieces: the block through the pointer and the byte count as
  // the return value. A block still null afterwards is what counts as failure here, not a size of
  // zero.
  HGLOBAL block = nullptr;
  const std::uint32_t size = package.Save(&block);
  if (!block) throw std::runtime_error("cannot save the package");
  const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  // The copy has to be made while the block is locked and before it is freed, since p points into
  // the block. Its length is the count returned by Save, not a size asked of the block.
  Bytes bytes(p, p + size);
  platform::GlobalUnlock(block);
  platform::GlobalFree(block);
  return bytes;
}

Bytes ZipOfEntries(const std::vector<ZipEntry>& entries) {
  Bytes zip;
  Bytes directory;
  const auto put16 = [](Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  const auto put32 = [&](Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  for (const ZipEntry& entry : entries) {
    const auto stored = static_cast<std::uint32_t>(entry.stored.size());
    const auto offset = static_cast<std::uint32_t>(zip.size());
    const auto name_length = static_cast<std::uint32_t>(entry.name.size());
    const std::uint32_t version = entry.method == zip::kMethodDeflated ? 20 : 10;
    put32(zip, zip::kLocalSignature);
    put16(zip, version);  // needed
    put16(zip, 0);        // flags
    put16(zip, entry.method);
    put32(zip, 0);  // time and date
    put32(zip, entry.crc);
    put32(zip, stored);
    put32(zip, entry.size);
    put16(zip, name_length);
    put16(zip, 0);
    zip.insert(zip.end(), entry.name.begin(), entry.name.end());
    zip.insert(zip.end(), entry.stored.begin(), entry.stored.end());
    put32(directory, zip::kCentralSignature);
    put16(directory, version);  // made by
    put16(directory, version);  // needed
    put16(directory, 0);
    put16(directory, entry.method);
    put32(directory, 0);
    put32(directory, entry.crc);
    put32(directory, stored);
    put32(directory, entry.size);
    put16(directory, name_length);
    for (int i = 0; i < 4; ++i) put16(directory, 0);  // extra, comment, disk, internal attributes
    put32(directory, 0);                              // external attributes
    put32(directory, offset);
    directory.insert(directory.end(), entry.name.begin(), entry.name.end());
  }
  const auto directory_at = static_cast<std::uint32_t>(zip.size());
  zip.insert(zip.end(), directory.begin(), directory.end());
  put32(zip, zip::kEndSignature);
  put32(zip, 0);  // disks
  put16(zip, static_cast<std::uint32_t>(entries.size()));
  put16(zip, static_cast<std::uint32_t>(entries.size()));
  put32(zip, static_cast<std::uint32_t>(directory.size()));
  put32(zip, directory_at);
  put16(zip, 0);
  return zip;
}

Bytes StoredZipOf(const std::vector<PackagePart>& parts) {
  std::vector<ZipEntry> entries;
  for (const PackagePart& part : parts) {
    ZipEntry& entry = entries.emplace_back();
    entry.name = part.name;
    entry.size = static_cast<std::uint32_t>(part.content.size());
    entry.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(part.content.data()), static_cast<uInt>(entry.size)));
    entry.stored.assign(part.content.begin(), part.content.end());
  }
  return ZipOfEntries(entries);
}

// The three fixed parts come first, followed by the extra ones in their given order. Names are not
// compared, so an extra part called "_rels/.rels" would be a second entry and not a replacement;
// DocumentPartsSample edits the existing part for that reason.
std::vector<PackagePart> MinimalParts(std::string document, std::vector<PackagePart> more) {
  std::vector<PackagePart> parts = {{"[Content_Types].xml", std::string(kContentTypes)},
                                    {"_rels/.rels", std::string(kPackageRelationships)},
                                    {"word/document.xml", std::move(document)}};
  for (PackagePart& part : more) parts.push_back(std::move(part));
  return parts;
}

// Lets a fragment such as a lone w:p be parsed without a surrounding document; child elements
// inherit the prefix. The text must begin with the element's start tag, not an XML declaration or
// comment, and must not declare xmlns:w already, as a repeated attribute is not well-formed.
std::string WithWordNamespace(std::string_view element) {
  std::string xml(element);
  // The tag name ends at the first space, slash or bracket after the opening "<". For "<w:p/>"
  // that is the slash at index 4, giving "<w:p xmlns:w=.../>". If none of the three occurs the
  // result is npos, and the insert below throws std::out_of_range.
  const std::size_t name_end = xml.find_first_of(" />", 1);
  xml.insert(name_end, " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
  return xml;
}

// The body is inserted as raw markup, so text in it must already be escaped. Only the prefixes w,
// r, mc and w14 are declared here; a body using others, such as wp, a, pic or v, has to declare
// them itself. The w14 declaration must stay as long as mc:Ignorable names that prefix.
std::string DocumentXml(std::string_view body) {
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
      R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
      R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" )"
      R"(xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" mc:Ignorable="w14"><w:body>)";
  xml += body;
  xml += "</w:body></w:document>";
  return xml;
}

Bytes Docx(std::string_view body) { return ZipOf(MinimalParts(DocumentXml(body))); }

Bytes DocxWithPart(std::string_view body, std::string_view type, std::string_view target, std::string xml) {
  return DocxWithParts(body, {{std::string(type), std::string(target), std::move(xml)}});
}

Bytes DocxWithParts(std::string_view body, std::vector<RelatedPart> related) {
  std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  std::vector<PackagePart> more;
  for (std::size_t i = 0; i < related.size(); ++i) {
    RelatedPart& part = related[i];
    relationships += "<Relationship Id=\"rId" + std::to_string(i + 1) +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + part.type +
                     "\" Target=\"" + part.target + "\"/>";
    more.push_back({"word/" + part.target, std::move(part.xml)});
  }
  relationships += "</Relationships>";
  more.insert(more.begin(), PackagePart{"word/_rels/document.xml.rels", std::move(relationships)});
  return ZipOf(MinimalParts(DocumentXml(body), std::move(more)));
}

namespace {

// A package with a theme, settings, core and extended properties, and a
// page background in a theme colour.
std::vector<PackagePart> DocumentPartsSample() {
  constexpr std::string_view kRelationshipTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The type is a view, and callers pass it a string joined on the spot. That is sound because the
  // temporary lives until the end of the full expression and the lambda returns a string of its
  // own.
  const auto relationship = [&](const char* id, std::string_view type, const char* target) {
    return std::string("<Relationship Id=\"") + id + "\" Type=\"" + std::string(type) + "\" Target=\"" + target + "\"/>";
  };
  const std::string open = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  // The document is written out in full because w:background stands before w:body, where
  // DocumentXml has no place to insert anything. The parts depend on one another: background1 goes
  // through the bg1 entry of the settings' colour mapping to light1, which is lt1 in the theme,
  // EEECE1. In the same mapping accent1 leads to accent2, so a reader that ignores the mapping
  // gets a different colour.
  std::vector<PackagePart> parts = MinimalParts(
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:background w:themeColor=\"background1\" w:themeShade=\"80\"/><w:body><w:p><w:r><w:t>x</w:t></w:r></w:p>"
      "</w:body></w:document>",
      {{"word/_rels/document.xml.rels",
        open + relationship("rId1", std::string(kRelationshipTypes) + "theme", "theme/theme1.xml") +
            relationship("rId2", std::string(kRelationshipTypes) + "settings", "settings.xml") + "</Relationships>"},
       {"word/theme/theme1.xml",
        "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
        "<a:clrScheme name=\"c\"><a:dk1><a:sysClr val=\"windowText\"/></a:dk1><a:lt1><a:srgbClr val=\"EEECE1\"/>"
        "</a:lt1><a:accent1><a:scrgbClr r=\"1000\" g=\"2000\" b=\"3000\"/></a:accent1><a:accent2><a:hslClr "
        "hue=\"600000\" sat=\"50000\" lum=\"50000\"/></a:accent2><a:accent3><a:prstClr val=\"teal\"><a:tint "
        "val=\"5000\"/></a:prstClr></a:accent3></a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin "
        "typeface=\"Cambria\"/><a:ea typeface=\"\"/><a:cs typeface=\"Arial\" charset=\"177\"/></a:majorFont>"
        "<a:minorFont><a:latin typeface=\"Calibri\" pitchFamily=\"34\"/></a:minorFont></a:fontScheme>"
        "</a:themeElements></a:theme>"},
       {"word/settings.xml",
        "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:defaultTabStop "
        "w:val=\"708\"/><w:bordersDoNotSurroundHeader/><w:compat><w:noTabHangInd/></w:compat><w:clrSchemeMapping "
        "w:bg1=\"light1\" w:t1=\"dark1\" w:accent1=\"accent2\"/></w:settings>"},
       {"docProps/core.xml",
        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Sample</dc:title></cp:coreProperties>"},
       {"docProps/app.xml",
        "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
        "<Application>QM_VEL 14.0.100.500</Application><HyperlinkBase>http://example.com/</HyperlinkBase>"
        "</Properties>"}});
  // MinimalParts has already added root relationships that mention only the main document. They
  // are overwritten in place so that the two docProps parts can be reached as well. Reusing rId1
  // and rId2 is fine, as ids need to be unique only within one relationships part.
  for (PackagePart& part : parts) {
    if (part.name != "_rels/.rels") continue;
    part.content = open + relationship("rId1", std::string(kRelationshipTypes) + "officeDocument", "word/document.xml") +
                   relationship("rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                "core-properties", "docProps/core.xml") +
                   relationship("rId3", std::string(kRelationshipTypes) + "extended-properties", "docProps/app.xml") +
                   "</Relationships>";
  }
  return parts;
}

}  // namespace

// The names serve as lookup keys for SamplePackage, which takes the first match, so a new sample
// needs a name of its own. The r:id and r:embed values in a body must match the Ids in that
// sample's word/_rels/document.xml.rels, and the Targets there must match the part names without
// "word/".
std::vector<std::pair<std::string, std::vector<PackagePart>>> SamplePackageParts() {
  // Shorthand for samples that need nothing beyond the fixed parts. Samples with parts of their
  // own, or with markup outside w:body, call MinimalParts directly.
  const auto body = [](std::string_view xml) { return MinimalParts(DocumentXml(xml)); };
  return {
      {"empty-body", body("")},
      {"paragraphs", body("<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>Three</w:t></w:r></w:p>")},
      {"codes", body("<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:br w:type=\"page\"/>"
                     "<w:br w:type=\"column\"/><w:cr/><w:softHyphen/><w:noBreakHyphen/>"
                     "<w:sym w:font=\"Wingdings\" w:char=\"F0A7\"/></w:r></w:p>")},
      {"wrappers", body("<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent><w:p><w:customXml>"
                        "<w:customXmlPr/><w:smartTag><w:smartTagPr/><w:r><w:t>wrapped</w:t></w:r></w:smartTag>"
                        "</w:customXml></w:p></w:sdtContent></w:sdt>")},
      {"revisions", body("<w:p><w:ins w:id=\"1\"><w:r><w:t>in</w:t></w:r></w:ins><w:del w:id=\"2\"><w:r>"
                         "<w:delText>out</w:delText></w:r></w:del><w:moveTo w:id=\"3\"><w:r><w:t>to</w:t></w:r>"
                         "</w:moveTo><w:moveFrom w:id=\"4\"><w:r><w:t>from</w:t></w:r></w:moveFrom></w:p>")},
      {"fields", body("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText>"
                      "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r><w:r>"
                      "<w:fldChar w:fldCharType=\"end\"/></w:r><w:fldSimple w:instr=\"DATE\"><w:r><w:t>today</w:t>"
                      "</w:r></w:fldSimple><w:hyperlink w:anchor=\"x\"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>")},
      {"drawings",
       MinimalParts(
           DocumentXml(
               "<w:p><w:r><w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
               "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
               "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><wp:inline>"
               "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic>"
               "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
               "<pic:blipFill><a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
               "</wp:inline></w:drawing></w:r><w:r><w:drawing "
               "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><wp:anchor "
               "simplePos=\"0\" behindDoc=\"1\" relativeHeight=\"2\"><wp:simplePos x=\"0\" y=\"0\"/>"
               "<wp:positionH relativeFrom=\"column\"><wp:posOffset>635</wp:posOffset></wp:positionH>"
               "<wp:positionV relativeFrom=\"paragraph\"><wp:align>top</wp:align></wp:positionV>"
               "<wp:extent cx=\"635\" cy=\"635\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
               "<wp:docPr id=\"2\" name=\"Picture 2\"/></wp:anchor></w:drawing><w:t>text</w:t></w:r></w:p>"),
           {{"word/_rels/document.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
             "Target=\"media/image1.png\"/></Relationships>"},
            {"word/media/image1.png", "\x89PNG\r\n\x1a\n"}})},
      {"headers",
       MinimalParts(
           DocumentXml("<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/>"
                       "<w:footerReference w:type=\"first\" r:id=\"f1\"/><w:titlePg/></w:sectPr></w:pPr>"
                       "<w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p><w:sectPr>"
                       "<w:headerReference w:type=\"first\" r:id=\"h1\"/><w:titlePg/></w:sectPr>"),
           {{"word/_rels/document.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
             "Id=\"h1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
             "Target=\"header1.xml\"/><Relationship Id=\"f1\" "
             "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" "
             "Target=\"footer1.xml\"/></Relationships>"},
            {"word/header1.xml",
             "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r>"
             "<w:t>Header</w:t></w:r></w:p></w:hdr>"},
            {"word/footer1.xml",
             "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:p><w:r>"
             "<w:t>Footer</w:t></w:r></w:p></w:ftr>"}})},
      {"fonts",
       MinimalParts(DocumentXml("<w:p><w:r><w:t>Abc \xD0\xB4\xC3\xA9</w:t><w:sym w:font=\"Wingdings 2\" "
                                "w:char=\"F041\"/></w:r></w:p>"),
                    {{"word/_rels/document.xml.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/fontTable\" Target=\"fontTable.xml\"/></Relationships>"},
                     {"word/fontTable.xml",
                      "<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                      "<w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"/><w:family w:val=\"roman\"/>"
                      "<w:pitch w:val=\"variable\"/><w:sig w:usb0=\"E0002EFF\" w:usb1=\"C000785B\" "
                      "w:usb2=\"00000009\" w:usb3=\"00000000\" w:csb0=\"000001FF\" w:csb1=\"00000000\"/></w:font>"
                      "<w:font w:name=\"Wingdings 2\"><w:charset w:val=\"02\"/></w:font>"
                      "<w:font w:name=\"Arial CE\"><w:family w:val=\"swiss\"/></w:font></w:fonts>"}})},
      {"document-parts", DocumentPartsSample()},
      {"background", MinimalParts("<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                  "<w:background w:color=\"FF8000\"/><w:body><w:p/></w:body></w:document>")},
  };
}

// Keeps the order of SamplePackageParts, and an exception from ZipOf for one sample ends the whole
// call.
std::vector<std::pair<std::string, Bytes>> SamplePackages() {
  std::vector<std::pair<std::string, Bytes>> packages;
  for (const auto& [name, parts] : SamplePackageParts()) packages.emplace_back(name, ZipOf(parts));
  return packages;
}

// Builds the part lists of the whole set on each call but zips only the match. Code that needs
// many samples does less work with SamplePackages.
Bytes SamplePackage(std::string_view name) {
  for (const auto& [sample, parts] : SamplePackageParts()) {
    if (sample == name) return ZipOf(parts);
  }
  // An unknown name gives empty bytes and no exception, so a misspelt name shows up only as an
  // empty package. The reader samples are not searched either: "tables" ends here.
  return {};
}


namespace {

// The target must stay in step with the "word/styles.xml" part name given in ReaderSamplePackages.
constexpr const char* kRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
    "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// The reader samples refer to these styles by styleId: the "tables" body uses Grid for its table
// and Strong for the run after it. Renaming an id here leaves those references without a style.
constexpr const char* kStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults><w:rPrDefault>"
    "<w:rPr><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults><w:style w:type=\"paragraph\" "
    "w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style><w:style w:type=\"table\" "
    "w:styleId=\"Grid\"><w:name w:val=\"Grid\"/><w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"4\"/></w:tblBorders></w:tblPr>"
    "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:shd w:val=\"clear\" w:fill=\"C0C0C0\"/>"
    "</w:tcPr></w:tblStylePr><w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:tcBorders><w:bottom w:val=\"double\"/>"
    "</w:tcBorders></w:tcPr></w:tblStylePr></w:style><w:style w:type=\"character\" w:styleId=\"Strong\">"
    "<w:basedOn w:val=\"Normal\"/><w:rPr><w:b/></w:rPr></w:style></w:styles>";

// Begins with a space so that it can follow an element name directly, as in "<w:pict" + kVml.
// Without it the name and the first attribute would run together.
constexpr const char* kVml =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// Holds bodies, not whole documents. In "tables" the grid has three columns: the first row fills
// them with a span of 2 plus one cell, so the vertical merge begun there continues in the second
// row's third cell. In "vml" the group maps 200 by 100 units onto 100pt by 50pt, so a unit is half
// a point and the rectangle of 100 by 50 is 50pt by 25pt. The strings are built during static
// initialisation, so other files' static initialisers must not rely on them.
const std::pair<const char*, std::string> kReaderSamples[] = {
    {"tables",
     "<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblLook "
     "w:val=\"04A0\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/><w:gridCol "
     "w:w=\"1000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r><w:t>a</w:t>"
     "</w:r></w:p></w:tc><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p/></w:tc></w:tr><w:tr>"
     "<w:trPr><w:tblHeader/></w:trPr><w:tc><w:p/></w:tc><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>n</w:t></w:r>"
     "</w:p></w:tc></w:tr></w:tbl><w:p/></w:tc><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>"
     "<w:p><w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>after</w:t></w:r></w:p>"},
    {"vml",
     std::string("<w:p><w:r><w:pict") + kVml +
         "><v:shapetype id=\"t\" o:spt=\"202\" coordsize=\"21600,21600\"/><v:group style=\"position:absolute;"
         "width:100pt;height:50pt\" coordsize=\"200,100\"><v:rect style=\"width:100;height:50\" "
         "fillcolor=\"red\"/><v:shape type=\"#t\" style=\"left:100;width:100;height:100\"><v:textbox inset="
         "\"1pt,2pt\"><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape>"
         "</v:group><v:shape style=\"width:20pt;height:20pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>in line"
         "</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape></w:pict></w:r><w:r><w:object" + kVml +
         " w:dxaOrig=\"1440\" w:dyaOrig=\"720\"><v:shape id=\"s\" style=\"width:72pt;height:36pt\"/>"
         "<o:OLEObject Type=\"Embed\" ShapeID=\"s\" DrawAspect=\"Content\"/></w:object></w:r></w:p>"},
    {"form-fields",
     "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"Check1\"/><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData>"
     "<w:name w:val=\"Check1\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:checkBox><w:sizeAuto/><w:default "
     "w:val=\"1\"/></w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMCHECKBOX </w:instrText></w:r>"
     "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"0\"/><w:r><w:fldChar "
     "w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"List\"/><w:ddList><w:listEntry w:val=\"one\"/>"
     "<w:listEntry w:val=\"two\"/></w:ddList></w:ffData></w:fldChar></w:r><w:r><w:instrText> FORMDROPDOWN "
     "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/>"
     "</w:r><w:r><w:instrText> HYPERLINK \"http://example.com\" \\o \"tip\" </w:instrText></w:r><w:r>"
     "<w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>link</w:t></w:r><w:r><w:fldChar "
     "w:fldCharType=\"end\"/></w:r></w:p>"},
};

}  // namespace

// These packages come from StoredZipOf, so their bytes do not depend on ZipPackage's saving code,
// and their entries can be read without inflating.
std::vector<std::pair<std::string, Bytes>> ReaderSamplePackages() {
  std::vector<std::pair<std::string, Bytes>> packages;
  for (const auto& [name, body] : kReaderSamples) {
    // Every sample gets the same relationships and stylesheet, including those whose body names no
    // style. A body that needs a further part, such as an image, would need its own relationships
    // in place of the shared ones.
    packages.emplace_back(name, StoredZipOf(MinimalParts(DocumentXml(body), {{"word/_rels/document.xml.rels", kRelationships},
                                                                           {"word/styles.xml", kStyles}})));
  }
  return packages;
}

}  // namespace docxfx
