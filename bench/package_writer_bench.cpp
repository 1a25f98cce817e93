// Builds a main document of about 50 MB through the element writers the way
// the body exporter does (paragraphs with properties, runs whose empty run
// properties are discarded, text), finishes it, then assembles the package
// and saves it into a global block. Reports the time of each step and the
// memory that the document and its writers took.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "foundation/package/package_writer.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/global_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

constexpr double kMiB = 1024.0 * 1024.0;

// The name is passed in OPC part form, with a leading slash, as in /word/document.xml.
PART_URI Uri(std::u16string_view name) {
  PART_URI uri;
  InitPartUri(uri, name, kUriKindPart);
  return uri;
}

}  // namespace

int main() {
  const std::u16string text =
      u"The quick brown fox jumps over the lazy dog & runs <home> again, \u00E9t\u00E9 \u20AC 42.";
  constexpr int kParagraphs = 120000;

  FilterPtr<CFPackageWriter> writer = CFPackageWriter::Create();
  CFPackagePart* part = writer->AddPart(Uri(u"/word/document.xml"), CT_documentMain);
  // The relationship takes its target from the part's own name, so the part has to be added first.
  writer->AddPackageRelationship(part->Name(), TARGET_MODE_INTERNAL, RT_officeDocument);
  CFDocumentWriter* document = part->GetWriter();

  const Clock::time_point build = Clock::now();
  CFElementWriter* root = document->CreateRoot(EL_document, NS_w, {NS_r, NS_wp, NS_v, NS_o, NS_w10});
  CFElementWriter* body = root->AddChild(EL_body, u"w");
  for (int i = 0; i < kParagraphs; ++i) {
    CFElementWriter* p = body->AddChild(EL_p, u"w");
    CFElementWriter* ppr = p->AddChild(EL_pPr, u"w");
    ppr->AddChild(EL_pStyle, u"w")->SetAttr(AT_val, u"w", u"Normal");
    CFElementWriter* spacing = ppr->AddChild(EL_spacing, u"w");
    spacing->SetAttrInt(AT_before, u"w", 120);
    spacing->SetAttrInt(AT_after, u"w", i);
    // This w:rPr is created and dropped at once, so the price of a discarded element is counted in
    // the build time of each paragraph.
    DiscardIfEmpty(ppr->AddChild(EL_rPr, u"w"));
    for (int r = 0; r < 3; ++r) {
      CFElementWriter* run = p->AddChild(EL_r, u"w");
      CFElementWriter* rpr = run->AddChild(EL_rPr, u"w");
      // Only the middle run gets a size. Its w:rPr therefore stays, while those of runs 0 and 2
      // are still empty at the next line and are discarded.
      if (r == 1) rpr->AddChild(EL_sz, u"w")->SetAttrInt(AT_val, u"w", 24);
      DiscardIfEmpty(rpr);
      CFElementWriter* t = run->AddChild(EL_t, u"w");
      t->SetAttr(AT_space, u"xml", u"preserve");
      t->SetText(text);
    }
  }
  const double build_seconds = Seconds(build);

  const Clock::time_point finish = Clock::now();
  root->Finish();
  const double finish_seconds = Seconds(finish);
  // Both arena sizes are read after Finish and before Assemble, so that saving and deflating
  // cannot add to them. The document writer's figure includes the DOM's arena, which is why the
  // DOM's bytes are subtracted to get the writers' share.
  const std::size_t dom_bytes = document->Dom().ArenaBytes();
  const std::size_t writer_bytes = document->ArenaBytes() - dom_bytes;

  const Clock::time_point assemble = Clock::now();
  const bool assembled = writer->Assemble();
  const double assemble_seconds = Seconds(assemble);
  HGLOBAL package = nullptr;
  const Clock::time_point zip = Clock::now();
  const std::uint32_t size = writer->SaveToGlobal(&package);
  const double zip_seconds = Seconds(zip);
  platform::GlobalFree(package);
  // The entry is looked up in the writer's own package, not in the global block, so it can be read
  // after the block is freed. Entry names have no leading slash, unlike the part URI used above.
  Part entry;
  writer->Package().GetPart(u"word/document.xml", &entry);
  const std::size_t markup_size = entry.UncompressedSize();

  const double megabytes = static_cast<double>(markup_size) / kMiB;
  // The divisor 12 is the number of elements that remain per paragraph: w:p, w:pPr, w:pStyle and
  // w:spacing make 4, three runs with their w:t make 6, and the middle run's w:rPr and w:sz make
  // 2. The three discarded w:rPr are not counted.
  std::printf("main document %.1f MiB; document arena %.1f MiB, writers %.1f MiB (%.0f bytes per element)\n", megabytes,
              static_cast<double>(dom_bytes) / kMiB, static_cast<double>(writer_bytes) / kMiB,
              static_cast<double>(writer_bytes) / (kParagraphs * 12.0));
  std::printf("build    %.3f s (%.0f MiB/s of output)\n", build_seconds, megabytes / build_seconds);
  std::printf("finish   %.3f s\n", finish_seconds);
  std::printf("assemble %.3f s (save and deflate)%s\n", assemble_seconds, assembled ? "" : " FAILED");
  std::printf("zip      %.3f s, package %.1f MiB\n", zip_seconds, size / kMiB);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in KiB, so one division by 1024 gives MiB.
  std::printf("peak resident %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return assembled && size ? 0 : 1;
}
