// Imports a package whose main document holds about 64000 characters in
// 1600 paragraphs of four runs each (with a tab, a tracked insertion and a
// field result among them) through QM_Import, 50 times, and reports the time
// per import and the rate over the bytes of word/document.xml.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/entry/exports.h"
#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Each paragraph gives 4 + 1 + 28 + 5 + 1 = 39 characters of text and tab plus its mark, so 1600
// make about 64000. The length is read back from a 16-bit field, which 1639 paragraphs (65560)
// would overflow.
constexpr int kParagraphs = 1600;
constexpr int kRounds = 50;

std::string DocumentXml() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (int i = 0; i < kParagraphs; ++i) {
    xml +=
        "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>Item</w:t></w:r>"
        "<w:r><w:tab/><w:t xml:space=\"preserve\">a sentence of ordinary text </w:t></w:r>"
        "<w:ins w:id=\"1\" w:author=\"A\"><w:r><w:t>added</w:t></w:r></w:ins>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  }
  xml += "<w:sectPr/></w:body></w:document>";
  return xml;
}

void AddPart(ZipPackage& package, std::u16string_view name, const std::string& content) {
  Part part;
  part.SetName(name);
  part.SetData(content.data(), content.size());
  package.AddPart(std::move(part));
}

}  // namespace

int main() {
  const std::string document = DocumentXml();
  ZipPackage package;
  // The Override gives the main document its own type in place of the Default for xml. Its
  // PartName starts with a slash, while the name of the part added below does not.
  AddPart(package, u"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
          "</Types>");
  AddPart(package, u"word/document.xml", document);
  HGLOBAL input = nullptr;
  const std::uint32_t size = package.Save(&input);
  if (!input) {
    std::fprintf(stderr, "cannot build the package\n");
    return 1;
  }

  // Overwritten in each round, so the figure printed is the last import's and not a sum.
  std::uint64_t characters = 0;
  const Clock::time_point start = Clock::now();
  for (int round = 0; round < kRounds; ++round) {
    // The slot is both input and output: it goes in with 1800 in its first two bytes and comes
    // back with the result's handle in the same place, so each round needs a fresh one.
    std::uint8_t slot[8] = {};
    le::PutU16(slot, 0, 1800);
    if (QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "the import failed\n");
      return 1;
    }
    // The caller owns the result. Freeing it in each round keeps the 50 imported documents from
    // piling up in memory.
    HGLOBAL result = le::Pointer(slot, 0);
    const auto* block = static_cast<const std::uint8_t*>(platform::GlobalLock(result));
    characters = le::U16(block, 14);  // the first text block's length
    platform::GlobalUnlock(result);
    platform::GlobalFree(result);
  }
  // The mean of a round, which includes locking, reading and freeing the result: 2 s in all would
  // give 0.04 s, printed as 40.00 ms.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count() / kRounds;
  std::printf("package %u bytes, word/document.xml %zu bytes, %llu characters imported\n", size, document.size(),
              static_cast<unsigned long long>(characters));
  std::printf("%.2f ms per import, %.1f MiB/s of document XML\n", seconds * 1000,
              static_cast<double>(document.size()) / seconds / (1024.0 * 1024.0));
  platform::GlobalFree(input);
  return 0;
}
