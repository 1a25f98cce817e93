// Writes the import tests' packages into a folder as the fuzzer's seeds,
// each twice: deflated as the tests use it, and stored, so that mutations
// reach the XML; then a few packages of the markup that the later readers
// take (tables with merges and styles, VML drawings and text boxes, form
// fields) and a small generated document. With a second folder, the host
// document blocks that those packages import to go there too, as the
// export fuzzer's seeds.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"
#include "support/docx_generator.h"
#include "support/docx_packages.h"

namespace {

constexpr const char* kRelationships =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
    "Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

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

constexpr const char* kVml =
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

const std::pair<const char*, std::string> kReaderSeeds[] = {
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

bool WriteFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// The host document block that `package` imports to, written to `path`;
// true also when the package does not import.
bool WriteImportedBlock(const std::string& path, const docxfx::Bytes& package) {
  HGLOBAL input = platform::GlobalAlloc(GMEM_MOVEABLE, package.size());
  if (!input) return false;
  std::memcpy(platform::GlobalLock(input), package.data(), package.size());
  platform::GlobalUnlock(input);
  std::uint8_t slot[ImportResultSlot::kSize] = {};
  le::PutU16(slot, 0, 1800);
  std::uint8_t params[FilterParams::kSize] = {};
  le::PutU16(params, FilterParams::kHostVersion, 1800);
  le::PutU32(params, FilterParams::kOptions, 0x80000);  // fields kept as marks
  const std::uint16_t code = QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, params, nullptr);
  platform::GlobalFree(input);
  HGLOBAL result = le::Pointer(slot, 0);
  bool written = true;
  if (code == 0 && result) {
    written = WriteFile(path, static_cast<const std::uint8_t*>(platform::GlobalLock(result)),
                        platform::GlobalSize(result));
    platform::GlobalUnlock(result);
  }
  if (result) platform::GlobalFree(result);
  return written;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: write_seeds FOLDER [BLOCK-FOLDER]\n");
    return 64;
  }
  const auto write = [&](const std::string& name, const docxfx::Bytes& bytes) {
    if (argc == 3 && !WriteImportedBlock(std::string(argv[2]) + "/" + name + ".block", bytes)) return false;
    return WriteFile(std::string(argv[1]) + "/" + name + ".docx", bytes.data(), bytes.size());
  };
  for (const auto& [name, parts] : docxfx::SamplePackageParts()) {
    if (!write(name, docxfx::ZipOf(parts)) || !write(name + "-stored", docxfx::StoredZipOf(parts))) return 74;
  }
  for (const auto& [name, body] : kReaderSeeds) {
    const std::vector<docxfx::PackagePart> parts =
        docxfx::MinimalParts(docxfx::DocumentXml(body), {{"word/_rels/document.xml.rels", kRelationships},
                                                        {"word/styles.xml", kStyles}});
    if (!write(name, docxfx::StoredZipOf(parts))) return 74;
  }
  testsupport::DocxOptions generated;
  generated.document_bytes = 6000;
  if (!write("generated", docxfx::Bytes(testsupport::GenerateDocx(generated)))) return 74;
  return 0;
}
