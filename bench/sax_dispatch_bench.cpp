// Reads a main document of about 40 MB through the event dispatch with
// handlers like the import's (paragraphs and runs pushed, properties read
// through the attribute cursor, run text appended, one skipped subtree per
// paragraph) and reports the time, the throughput and the C++ allocations
// made per element.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "foundation/vocabulary/markup_names.h"
#include "foundation/xml/sax_dispatch.h"

namespace {

// Counts calls of the replaced operator new below. Memory taken with malloc directly does not show
// up here. Relaxed increments are enough, since the counter orders no other data.
std::atomic<long> g_allocations{0};

using Clock = std::chrono::steady_clock;

// Each handler counts its element and then decides who handles the children: root, body, block,
// paragraph, property. An element for which nothing is pushed has its subtree skipped, so the
// elements inside it are not counted.
class BenchDispatch : public CFSaxDispatch {
 public:
  using CFSaxDispatch::RunSaxReader;

  // The reader gets a view of the string's bytes, not a copy, so xml has to stay unchanged until
  // the call returns.
  void Read(const std::string& xml) {
    InstallRootHandler(&BenchDispatch::HandleRoot);
    RunSaxReader(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
  }

  long elements = 0;
  long sum = 0;
  std::u16string text;

 private:
  void HandleRoot() {
    ++elements;
    if (CurrentKey() == ElementKey(NS_w, EL_document)) PushChildHandler(&BenchDispatch::HandleBody);
  }
  void HandleBody() {
    ++elements;
    if (CurrentKey() == ElementKey(NS_w, EL_body)) PushChildHandler(&BenchDispatch::HandleBlock);
  }
  // The end handler is pushed together with the child handler, so the text gathered in a paragraph
  // is cleared when that paragraph closes.
  void HandleBlock() {
    ++elements;
    if (CurrentKey() == ElementKey(NS_w, EL_p)) PushHandlers(&BenchDispatch::HandleParagraph, &BenchDispatch::EndParagraph);
  }
  // Handles the children of w:p and, because w:r passes its children through, those of each run as
  // well. That is why w:rPr and w:t, which sit inside w:r, have their cases here.
  void HandleParagraph() {
    ++elements;
    switch (CurrentKey()) {
      case ElementKey(NS_w, EL_pPr):
      case ElementKey(NS_w, EL_rPr):
        PushChildHandler(&BenchDispatch::HandleProperty);
        break;
      case ElementKey(NS_w, EL_r):
        PassChildrenThrough();
        break;
      // The target is set before the text handler is started, because the handler appends to
      // whatever target is current.
      case ElementKey(NS_w, EL_t):
        SetTextTarget(&text);
        BeginText(&BenchDispatch::AppendToTextTarget);
        break;
      default:
        break;  // bookmarks and the like: skipped
    }
  }
  // Adding up the value lengths makes the loop read every attribute and gives main a result to
  // check. A w:sz with the value 24 adds 2.
  void HandleProperty() {
    ++elements;
    while (NextAttribute()) sum += Attributes().value().size();
  }
  void EndParagraph() { text.clear(); }
};

// Each paragraph yields 17 handled elements: w:p, w:pPr, its two properties and the bookmark make
// 5, and each of the two runs adds 6 (w:r, w:rPr, three properties, w:t). With w:document and
// w:body, 100000 paragraphs give 1700002.
std::string BuildDocument(int paragraphs) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\"><w:body>";
  for (int i = 0; i < paragraphs; ++i) {
    xml += "<w:p w:rsidR=\"00A1B2C3\"><w:pPr><w:pStyle w:val=\"Normal\"/><w:spacing w:before=\"120\" w:after=\"";
    xml += std::to_string(i);
    xml += "\"/></w:pPr><w:bookmarkStart w:id=\"1\" w:name=\"b\"/>";
    for (int r = 0; r < 2; ++r) {
      xml += "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/><w:color w:val=\"1F497D\"/></w:rPr>"
             "<w:t xml:space=\"preserve\">The quick brown fox jumps over the lazy dog &amp; runs \xC3\xA9t\xC3\xA9 \xE2\x82\xAC</w:t></w:r>";
    }
    xml += "</w:p>";
  }
  xml += "</w:body></w:document>";
  return xml;
}

}  // namespace

// Replaces the global operator for the whole program, and the default array form ends up here too.
// A request for 0 bytes asks malloc for 1, because malloc(0) may return null and that would be
// taken for a failure.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both forms of delete have to be replaced along with new, since the memory comes from malloc and
// must go back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main() {
  const std::string xml = BuildDocument(100000);
  BenchDispatch dispatch;
  dispatch.Read(BuildDocument(10));  // sizes the reused buffers

  // The counters are sampled after the large document has been built and the small one read, so
  // only the second Read is measured.
  const long before = g_allocations.load();
  const long elements_before = dispatch.elements;
  const Clock::time_point start = Clock::now();
  dispatch.Read(xml);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long allocations = g_allocations.load() - before;
  const long elements = dispatch.elements - elements_before;

  std::printf("document: %.1f MB, %ld elements handled\n", static_cast<double>(xml.size()) / 1e6, elements);
  std::printf("read: %.3f s, %.1f MB/s\n", seconds, static_cast<double>(xml.size()) / 1e6 / seconds);
  std::printf("C++ allocations during the read: %ld (%.4f per handled element)\n", allocations,
              static_cast<double>(allocations) / static_cast<double>(elements));
  return dispatch.sum > 0 ? 0 : 1;
}
