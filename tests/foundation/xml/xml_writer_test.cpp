/*
 * Checks the exact bytes that a CFDocumentWriter and its tree of CFElementWriters produce. A test
 * builds a tree from the root down, calls Finish on the root to close what is still open, then
 * saves the document and compares the text. The later tests stream a body into a StringSink while
 * it is being built, and hold the result against a whole save of the same content or the arena's
 * size against a bound. WriteBody serves both sides of that comparison, so its random draws must
 * not depend on whether there is a sink.
 */
#include "foundation/xml/xml_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/vocabulary/markup_names.h"
#include "support/filter_code.h"

namespace {

using testsupport::FilterCodeOf;

// Ends in CR LF, while the line breaks put in by indentation are a bare LF. The expected strings
// below rely on that difference.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
// Stops before the closing bracket of the start tag, so that a test can append either an
// empty-element ending or a bracket and children.
const std::string kWordRoot = "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\"";

// Saving takes a const document and a fresh buffer each time, so a test can save twice and compare
// the two results.
std::string Saved(const CFDocumentWriter& document) {
  platform::XmlBuffer buffer;
  document.SaveToStream(buffer);
  return std::string(buffer.View());
}

// The markup after the declaration, without the final CR LF.
std::string Body(const CFDocumentWriter& document) {
  // Needs a document that has a root. One without a root saves as the declaration alone, which
  // leaves no markup to cut out.
  const std::string saved = Saved(document);
  EXPECT_EQ(saved.substr(0, kDeclaration.size()), kDeclaration);
  EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
  return saved.substr(kDeclaration.size(), saved.size() - kDeclaration.size() - 2);
}

// A main document as the export begins one: w:document declaring r.
struct WordPart {
  WordPart() : document(CFDocumentWriter::Create(nullptr)), root(document->CreateRoot(EL_document, NS_w, {NS_r})) {}
  // Must stay declared before root: members are initialised in declaration order, and the
  // initialiser of root calls CreateRoot on document.
  FilterPtr<CFDocumentWriter> document;
  // A plain pointer obtained from document, so it must not be used after the WordPart is gone.
  CFElementWriter* root;
};

TEST(XmlWriter, RootWithoutChildrenIsAnEmptyElement) {
  WordPart part;
  part.root->Finish();
  EXPECT_EQ(Saved(*part.document), std::string(kDeclaration) + kWordRoot + "/>\r\n");

  // Declarations come in list order; rows without a prefix are passed over.
  FilterPtr<CFDocumentWriter> props = CFDocumentWriter::Create(nullptr);
  // NS_mc is the row passed over here: vt and xsi are declared in the order given and nothing is
  // written for mc. The root itself gets no prefix, so its own namespace becomes the default one.
  props->CreateRoot(EL_Properties, NS_extendedProperties, {NS_vt, NS_mc, NS_xsi})->Finish();
  EXPECT_EQ(Body(*props),
            "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
            "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>");
}

// An element at depth n is indented by n tabs. An element holding text keeps its end tag on the
// same line, because any white space added there would become part of the text.
TEST(XmlWriter, IndentsEachLevelAndPutsEndTagsOnTheirOwnLines) {
  WordPart part;
  CFElementWriter* body = part.root->AddChild(EL_body, u"w");
  CFElementWriter* p = body->AddChild(EL_p, u"w");
  CFElementWriter* r = p->AddChild(EL_r, u"w");
  CFElementWriter* t = r->AddChild(EL_t, u"w");
  t->SetAttr(AT_space, u"xml", u"preserve");
  t->SetText(u" text\twith\nits own  white space ");
  p->AddChild(EL_r, u"w")->AddChild(EL_b, u"w");
  body->AddChild(EL_p, u"w");
  // The root counts as depth 0, so body is 1, p is 2, r is 3 and t is 4, which matches the four
  // tabs before t in the markup.
  EXPECT_EQ(body->Depth(), 1);
  EXPECT_EQ(t->Depth(), 4);
  part.root->Finish();
  EXPECT_EQ(Body(*part.document),
            kWordRoot + ">\n"
            "\t<w:body>\n"
            "\t\t<w:p>\n"
            "\t\t\t<w:r>\n"
            "\t\t\t\t<w:t xml:space=\"preserve\"> text\twith\nits own  white space </w:t>\n"
            "\t\t\t</w:r>\n"
            "\t\t\t<w:r>\n"
            "\t\t\t\t<w:b/>\n"
            "\t\t\t</w:r>\n"
            "\t\t</w:p>\n"
            "\t\t<w:p/>\n"
            "\t</w:body>\n"
            "</w:document>");

  // Finishing again changes nothing.
  const std::string once = Saved(*part.document);
  part.root->Finish();
  body->Finish(true);
  EXPECT_EQ(Saved(*part.document), once);

  // The writers can go once the part is finished; the document stays.
  part.document->ReleaseElementWriters();
  // The root's writer can still be asked after the release, but it no longer knows any children.
  // The save that follows still contains the body, so saving does not depend on the writers.
  EXPECT_FALSE(part.root->HasChildren());
  EXPECT_EQ(Saved(*part.document), once);
}

// Nests 300 paragraphs, well past the limit, so that the levels below and above it both show in
// one document.
TEST(XmlWriter, IndentationStopsGrowingAt254Tabs) {
  WordPart part;
  CFElementWriter* writer = part.root;
  for (int depth = 1; depth <= 300; ++depth) writer = writer->AddChild(EL_p, u"w");
  writer->SetTextInt(300);
  part.root->Finish();
  const std::string saved = Saved(*part.document);
  // The deepest paragraph is at depth 300 and its parent at 299, yet the start tag of the one and
  // the end tag of the other both have 254 tabs.
  const std::string deepest = "\n" + std::string(254, '\t') + "<w:p>300</w:p>\n" + std::string(254, '\t') + "</w:p>";
  EXPECT_NE(saved.find(deepest), std::string::npos);
  EXPECT_EQ(saved.find(std::string(255, '\t')), std::string::npos);
  // The last step that still grows: the paragraph at depth 253 has 253 tabs and its child at depth
  // 254 has 254. From there on the indentation stays the same.
  const std::string at_depth_254 = "\n" + std::string(253, '\t') + "<w:p>\n" + std::string(254, '\t') + "<w:p>";
  EXPECT_NE(saved.find(at_depth_254), std::string::npos);
}

// One call frame per level would risk exhausting the stack at this depth, in Finish as well as in
// the save. The saved text is over 50 MB, since nearly every level writes two lines of 254 tabs.
TEST(XmlWriter, FinishesDeepTreesWithoutRecursion) {
  WordPart part;
  CFElementWriter* writer = part.root;
  constexpr int kDepth = 100000;
  for (int depth = 1; depth <= kDepth; ++depth) writer = writer->AddChild(EL_p, u"w");
  part.root->Finish();
  // The innermost writer is closed although Finish was called on the root alone.
  EXPECT_TRUE(writer->IsClosed());
  const std::string saved = Saved(*part.document);
  EXPECT_NE(saved.find(std::string(254, '\t') + "<w:p/>\n" + std::string(254, '\t') + "</w:p>"), std::string::npos);
}

// DiscardIfEmpty returns null when it removed the element and the same writer when it kept it. A
// pointer to a discarded writer must not be used again, as a later AddChild may hand out the same
// writer for another element.
TEST(XmlWriter, DiscardsEmptyContainers) {
  WordPart part;
  CFElementWriter* p = part.root->AddChild(EL_p, u"w");
  CFElementWriter* ppr = p->AddChild(EL_pPr, u"w");
  CFElementWriter* jc = ppr->AddChild(EL_jc, u"w");
  jc->SetAttr(AT_val, u"w", u"center");
  CFElementWriter* mark = ppr->AddChild(EL_rPr, u"w");
  mark->SetAttr(AT_val, u"w", u"ignored");   // attributes do not make it non-empty
  EXPECT_EQ(DiscardIfEmpty(mark), nullptr);  // the last child: jc closes pPr now
  CFElementWriter* r = p->AddChild(EL_r, u"w");
  CFElementWriter* rpr = r->AddChild(EL_rPr, u"w");
  CFElementWriter* t = r->AddChild(EL_t, u"w");
  t->SetText(u"x");
  EXPECT_EQ(DiscardIfEmpty(rpr), nullptr);  // before its sibling
  EXPECT_EQ(DiscardIfEmpty(ppr), ppr);      // has a child
  EXPECT_EQ(DiscardIfEmpty(part.root), part.root);
  EXPECT_EQ(DiscardIfEmpty(nullptr), nullptr);
  CFElementWriter* last = p->AddChild(EL_r, u"w");  // takes a discarded writer's place
  // Removing the only child leaves last empty again, so last can then be discarded too. Containers
  // have to be discarded from the inside out for this to work.
  EXPECT_EQ(DiscardIfEmpty(last->AddChild(EL_rPr, u"w")), nullptr);
  EXPECT_FALSE(last->HasChildren());
  EXPECT_EQ(DiscardIfEmpty(last), nullptr);  // p's last child again
  part.root->Finish();
  EXPECT_EQ(Body(*part.document),
            kWordRoot + ">\n"
            "\t<w:p>\n"
            "\t\t<w:pPr>\n"
            "\t\t\t<w:jc w:val=\"center\"/>\n"
            "\t\t</w:pPr>\n"
            "\t\t<w:r>\n"
            "\t\t\t<w:t>x</w:t>\n"
            "\t\t</w:r>\n"
            "\t</w:p>\n"
            "</w:document>");
  EXPECT_EQ(DiscardIfEmpty(t), t);  // attached already: it stays
}

// A prefix is declared on the element that first needs it and holds for its descendants only. The
// two wp:inline elements are siblings, so both carry the declaration, while extent inherits it
// from its parent.
TEST(XmlWriter, NamesElementsByPrefixAndNamespace) {
  WordPart part;
  CFElementWriter* drawing = part.root->AddChild(EL_drawing, u"w");
  CFElementWriter* inline_ = drawing->AddChild(EL_inline, u"wp", kNamespaces[NS_wp].uri);
  inline_->AddChild(EL_extent, u"wp");  // takes its parent's namespace
  // This overload takes a namespace id and finds both prefix and URI from it, giving the same name
  // as the call above that spells them out.
  drawing->AddChild(EL_inline, NS_wp);
  part.root->AddChild(EL_p);  // no prefix, the root's namespace: declared as the default
  part.root->Finish();
  EXPECT_EQ(Body(*part.document),
            kWordRoot + ">\n"
            "\t<w:drawing>\n"
            "\t\t<wp:inline xmlns:wp=\"" + kWp + "\">\n"
            "\t\t\t<wp:extent/>\n"
            "\t\t</wp:inline>\n"
            "\t\t<wp:inline xmlns:wp=\"" + kWp + "\"/>\n"
            "\t</w:drawing>\n"
            "\t<p xmlns=\"" + kW + "\"/>\n"
            "</w:document>");
  EXPECT_EQ(inline_->Node()->NamespaceUri(), kNamespaces[NS_wp].uri);
}

// The names of one element or attribute id with several prefixes, a long
// prefix among them, each written as asked.
TEST(XmlWriter, NamesTheSameIdWithEachPrefixAsked) {
  WordPart part;
  // The list returns to w after other prefixes. A name remembered for the id alone, without its
  // prefix, would come out wrong at the second or third entry.
  for (const char16_t* prefix : {u"w", u"x", u"w", u"averylongprefix", u"", u"w"}) {
    CFElementWriter* child = part.root->AddChild(EL_p, prefix);
    child->SetAttr(AT_val, prefix, u"1");
    child->SetAttrInt(AT_val, prefix, 2);  // the same attribute again
  }
  part.root->Finish();
  const std::string body = Body(*part.document);
  // The children's names and attributes in order.
  std::vector<std::string> names;
  // A line break, one tab and an opening bracket mark a child of the root. Adding 3 to the
  // position skips these three characters and lands on the element's name.
  for (std::size_t at = body.find("\n\t<"); at != std::string::npos; at = body.find("\n\t<", at + 1)) {
    const std::size_t start = at + 3, end = body.find(' ', start);
    const std::size_t value = body.find("val=", end);
    // Searching backwards for the space finds the start of the attribute's own name, even if
    // namespace declarations stand before it. For the first child the slice is the prefix with its
    // colon, giving "w:p w:"; with the empty prefix it is empty, giving "p " with a trailing
    // space.
    const std::size_t value_start = body.rfind(' ', value) + 1;
    names.push_back(body.substr(start, end - start) + " " + body.substr(value_start, value - value_start));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"w:p w:", "x:p x:", "w:p w:", "averylongprefix:p averylongprefix:",
                                             "p ", "w:p w:"}))
      << body;
  // The second call replaced the value 1 with 2 rather than adding another attribute of the same
  // name, which would not be well-formed.
  EXPECT_EQ(body.find("=\"1\""), std::string::npos) << body;
  // Valid ids run from 0 to one below the count, so the count itself and -1 are the nearest values
  // outside on either side.
  EXPECT_EQ(FilterCodeOf([&] { part.root->AddChild(kElementCount, u"w"); }), FILTER_INTERNAL);
  EXPECT_EQ(FilterCodeOf([&] { part.root->SetAttr(-1, u"w", u"1"); }), FILTER_INTERNAL);
}

TEST(XmlWriter, WritesAttributeValuesAndNumbers) {
  WordPart part;
  CFElementWriter* e = part.root->AddChild(EL_fill, u"v", kNamespaces[NS_v].uri);
  // Leaves no attribute behind: in the expected markup opacity comes last, where the later call
  // with 128 puts it.
  e->SetOpacity(0);
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
  // negating that literal would give a wider type.
  e->SetAttrInt(AT_w, u"w", -2147483647 - 1);
  // Tab, LF and CR must become character references in an attribute, since an XML reader turns the
  // plain characters into spaces. The closing angle bracket stays as it is here but is escaped in
  // element text, as the last element shows.
  e->SetAttr(AT_val, nullptr, u"a&b<c>\"d\"\te\nf\rg");
  e->SetAttributeUnsigned(u"u", 4294967295u);
  e->SetAttributeLong(u"l", 42);
  e->SetAttributeFloat(u"f", 0.1f);
  e->SetAttributeString(u"r:id", u"rId00001");
  // The argument counts away from opaque: 128 gives 1 - 128/255 = 127/255, written as 0.4980392.
  // 255 gives 0, and 70000 is treated like 255 instead of going negative.
  e->SetOpacity(128);
  CFElementWriter* opaque = part.root->AddChild(EL_fill, u"v", kNamespaces[NS_v].uri);
  opaque->SetOpacity(255);
  CFElementWriter* beyond = part.root->AddChild(EL_fill, u"v", kNamespaces[NS_v].uri);
  beyond->SetOpacity(70000);
  CFElementWriter* number = part.root->AddChild(EL_t, u"w");
  number->SetTextInt(-17);
  CFElementWriter* text = part.root->AddChild(EL_t, u"w");
  text->SetText(u"1 < 2 & 3 > 2");
  part.root->Finish();
  const std::string v = " xmlns:v=\"urn:schemas-microsoft-com:vml\"";
  EXPECT_EQ(Body(*part.document),
            kWordRoot + ">\n"
            "\t<v:fill" + v + " w:w=\"-2147483648\" val=\"a&amp;b&lt;c>&quot;d&quot;&#9;e&#10;f&#13;g\" "
            "u=\"4294967295\" l=\"42\" f=\"0.1\" r:id=\"rId00001\" opacity=\"0.4980392\"/>\n"
            "\t<v:fill" + v + " opacity=\"0\"/>\n"
            "\t<v:fill" + v + " opacity=\"0\"/>\n"
            "\t<w:t>-17</w:t>\n"
            "\t<w:t>1 &lt; 2 &amp; 3 &gt; 2</w:t>\n"
            "</w:document>");
}

TEST(XmlWriter, DropsCharactersThatXmlCannotHold) {
  WordPart part;
  // Holds two control characters, two noncharacters, a low surrogate without its partner, and a
  // valid pair for U+1F600. The first four vanish, the lone surrogate becomes U+FFFD, and the pair
  // becomes one four-byte UTF-8 sequence.
  const std::u16string hostile{u'a', 0x0001, 0x000B, 0xFFFE, 0xFFFF, char16_t(0xDC00), u'b', char16_t(0xD83D),
                               char16_t(0xDE00), u'\t'};
  CFElementWriter* t = part.root->AddChild(EL_t, u"w");
  t->SetText(hostile);
  t->SetAttr(AT_val, u"w", hostile);
  part.root->Finish();
  // The literal is split before the letter b because a hex escape takes in every hex digit that
  // follows, and b is one.
  EXPECT_EQ(Body(*part.document), kWordRoot +
                                      ">\n"
                                      "\t<w:t w:val=\"a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80&#9;\">a\xEF\xBF\xBD"
                                      "b\xF0\x9F\x98\x80\t</w:t>\n"
                                      "</w:document>");
}

// A refused call must leave the tree as it was: after all these failures the root still has no
// children and saves as a bare empty element.
TEST(XmlWriter, RefusesWhatItCannotWrite) {
  WordPart part;
  EXPECT_EQ(FilterCodeOf([&] { part.root->AddChild(kElementCount, u"w"); }), FILTER_INTERNAL);
  EXPECT_EQ(FilterCodeOf([&] { part.root->AddChild(-1, u"w"); }), FILTER_INTERNAL);
  EXPECT_EQ(FilterCodeOf([&] { part.root->AddChild(EL_p, kNamespaceCount); }), FILTER_INTERNAL);
  EXPECT_EQ(FilterCodeOf([&] { part.root->SetAttr(kAttributeCount, nullptr, u"x"); }), FILTER_INTERNAL);
  EXPECT_EQ(FilterCodeOf([&] { part.root->SetAttrInt(-1, nullptr, 1); }), FILTER_INTERNAL);
  // The document refuses an empty name; a part has one root.
  EXPECT_EQ(FilterCodeOf([&] { part.root->SetAttributeString(u"", u"x"); }), FILTER_INTERNAL);
  EXPECT_EQ(FilterCodeOf([&] { part.document->CreateRoot(EL_document, NS_w); }), FILTER_INTERNAL);
  EXPECT_FALSE(part.root->HasChildren());

  // Without a root there is nothing to add to, and a failed CreateRoot leaves the document without
  // a node. Saving it then gives the declaration alone.
  FilterPtr<CFDocumentWriter> empty = CFDocumentWriter::Create(nullptr);
  EXPECT_EQ(FilterCodeOf([&] { empty->AddChild(EL_p, u"w"); }), FILTER_INTERNAL);  // no root yet
  EXPECT_EQ(FilterCodeOf([&] { empty->CreateRoot(kElementCount, nullptr, nullptr); }), FILTER_INTERNAL);
  EXPECT_EQ(empty->Node(), nullptr);
  EXPECT_EQ(Saved(*empty), std::string(kDeclaration));

  part.root->Finish();
  EXPECT_EQ(Body(*part.document), kWordRoot + "/>");
}

TEST(XmlWriter, ReusesTheWritersOfDiscardedElements) {
  WordPart part;
  CFElementWriter* body = part.root->AddChild(EL_body, u"w");
  CFElementWriter* first = body->AddChild(EL_rPr, u"w");
  DiscardIfEmpty(first);
  // Measured after one discard, so that a writer is already there to be reused and the loop does
  // not count the first allocation.
  const std::size_t before = part.document->ArenaBytes();
  // The bound is 7,448,576 bytes, about 74 for each round. The detached element takes 64 of them,
  // which leaves no room for a new writer every time.
  for (int i = 0; i < 100000; ++i) EXPECT_EQ(DiscardIfEmpty(body->AddChild(EL_rPr, u"w")), nullptr);
  // Only the document's detached elements (64 bytes each) remain.
  EXPECT_LT(part.document->ArenaBytes() - before, 100000u * 64 + 1024 * 1024);
  EXPECT_FALSE(body->HasChildren());
}

// Collects what a stream writes.
class StringSink final : public platform::XmlSink {
 public:
  // The output may arrive in several pieces, so each one is appended and nothing is assumed about
  // where a piece ends.
  void Write(const std::uint8_t* data, std::size_t size) override {
    text.append(reinterpret_cast<const char*>(data), size);
  }
  std::string text;
};

// A body of paragraphs and tables as an exporter writes one: nested
// elements, attributes, text, discarded containers, a prefix first used
// late, elements before and after the body. With `sink`, the body's
// finished children are streamed before each new one (and at a few other
// moments); the result must be what a whole save writes.
std::string WriteBody(std::uint64_t seed, int blocks, StringSink* sink) {
  // A linear congruential generator whose unsigned arithmetic wraps at 64 bits, so a seed gives
  // the same document on each run. The low bits of such a generator repeat quickly, which is why
  // the draw uses the high ones. It returns 0 to n - 1, and n must not be 0.
  std::uint64_t state = seed;
  const auto below = [&](std::uint32_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state >> 33) % n);
  };
  WordPart part;
  part.root->AddChild(EL_background, u"w")->SetAttr(AT_color, u"w", u"FFFFFF");
  CFElementWriter* body = part.root->AddChild(EL_body, u"w");
  // Starts once body exists but has no children yet. The background element before it is already
  // in the tree and still has to reach the sink.
  if (sink) part.document->StartStream(*sink, body);
  for (int b = 0; b < blocks; ++b) {
    const bool stream_now = below(4) != 0;  // drawn alike with and without a sink
    // Skipped for about one block in four, so that some calls find several finished children
    // waiting.
    if (sink && stream_now) part.document->StreamChildren();
    if (below(5) == 0) {
      CFElementWriter* table = body->AddChild(EL_tbl, u"w");
      table->AddChild(EL_tblPr, u"w")->AddChild(EL_tblW, u"w")->SetAttrInt(AT_w, u"w", 5000);
      // Row by row, as the export streams a table of the body: each row
      // begins its own memory, and a row's first cell streams the rows
      // before it.
      for (std::uint32_t r = 0, rows = 1 + below(6); r < rows; ++r) {
        const bool stream_rows = below(3) != 0;
        if (sink) part.document->BeginStreamedRow();
        CFElementWriter* row = table->AddChild(EL_tr, u"w");
        DiscardIfEmpty(row->AddChild(EL_trPr, u"w"));
        for (std::uint32_t c = 0, cells = 1 + below(3); c < cells; ++c) {
          CFElementWriter* cell = row->AddChild(EL_tc, u"w");
          // The current row stays usable: cell and row are written to after this call, and only
          // the rows before this one may go out.
          if (sink && stream_rows && c == 0) part.document->StreamRows(table);
          CFElementWriter* p = cell->AddChild(EL_p, u"w");
          p->AddChild(EL_r, u"w")->AddChild(EL_t, u"w")->SetText(u"cell & <text>");
        }
      }
      continue;
    }
    CFElementWriter* p = body->AddChild(EL_p, u"w");
    CFElementWriter* ppr = p->AddChild(EL_pPr, u"w");
    if (below(2)) ppr->AddChild(EL_jc, u"w")->SetAttr(AT_val, u"w", u"center");
    for (std::uint32_t r = 0, runs = below(4); r < runs; ++r) {
      CFElementWriter* run = p->AddChild(EL_r, u"w");
      DiscardIfEmpty(run->AddChild(EL_rPr, u"w"));
      if (below(6) == 0) {
        // A prefix that the document meets only now.
        run->AddChild(EL_drawing, u"w")->AddChild(EL_inline, u"wp", u"urn:test:drawing")->SetAttrInt(AT_distT, nullptr, 0);
      }
      // With at most three runs the letter is a, b or c, and the text is 1 to 40 characters long,
      // so a lost or swapped run shows in the comparison.
      run->AddChild(EL_t, u"w")->SetText(std::u16string(1 + below(40), static_cast<char16_t>(u'a' + r)));
    }
    // Discarded only after the runs were added, so an empty pPr is removed from in front of its
    // siblings, unlike the rPr above, which goes while it is the last child.
    DiscardIfEmpty(ppr);
  }
  body->AddChild(EL_sectPr, u"w")->AddChild(EL_pgSz, u"w")->SetAttrInt(AT_w, u"w", 11906);
  if (!sink) {
    part.root->Finish();
    return Saved(*part.document);
  }
  EXPECT_THROW(Saved(*part.document), CFError);  // a streaming document is saved only by its stream
  // No Finish on the root is needed on this path: FinishStream closes the open elements and writes
  // what has not been streamed yet, including sectPr.
  part.document->FinishStream();
  return sink->text;
}

TEST(XmlWriter, AStreamedBodyGivesTheMarkupOfAWholeSave) {
  for (std::uint64_t seed = 1; seed <= 150; ++seed) {
    // Gives 0 to 11 blocks. Seeds divisible by 12 give none, so the body then holds sectPr alone.
    const int blocks = static_cast<int>(seed % 12);
    StringSink sink;
    ASSERT_EQ(WriteBody(seed, blocks, &sink), WriteBody(seed, blocks, nullptr)) << "seed " << seed;
  }
}

// The table is the body's only child and stays open throughout, so the memory can only come back
// row by row.
TEST(XmlWriter, ATableStreamedRowByRowGivesItsMemoryBack) {
  WordPart part;
  CFElementWriter* body = part.root->AddChild(EL_body, u"w");
  StringSink sink;
  part.document->StartStream(sink, body);
  CFElementWriter* table = body->AddChild(EL_tbl, u"w");
  table->AddChild(EL_tblPr, u"w");
  std::size_t most = 0;
  for (int i = 0; i < 20000; ++i) {
    part.document->BeginStreamedRow();
    CFElementWriter* cell = table->AddChild(EL_tr, u"w")->AddChild(EL_tc, u"w");
    part.document->StreamRows(table);
    cell->AddChild(EL_p, u"w")->AddChild(EL_r, u"w")->AddChild(EL_t, u"w")->SetText(u"a cell of one row of many");
    // Taken when the current row is complete, which is when the arena holds the most in this
    // round.
    most = std::max(most, part.document->ArenaBytes());
  }
  part.document->StreamChildren();
  part.document->FinishStream();
  const std::string end = "</w:tr>\n\t\t</w:tbl>\n\t</w:body>\n</w:document>\r\n";
  EXPECT_EQ(sink.text.substr(sink.text.size() - end.size()), end);
  // 2 MiB shared among 20,000 rows is about 104 bytes a row, too little to hold the five elements
  // and the text of each.
  EXPECT_LT(most, std::size_t{2} << 20);
}

TEST(XmlWriter, AStreamedBodyGivesItsMemoryBack) {
  WordPart part;
  CFElementWriter* body = part.root->AddChild(EL_body, u"w");
  StringSink sink;
  part.document->StartStream(sink, body);
  std::size_t most = 0;
  for (int i = 0; i < 20000; ++i) {
    // Called before the next paragraph is added, so that the finished ones go out and their memory
    // can serve the new one.
    part.document->StreamChildren();
    CFElementWriter* p = body->AddChild(EL_p, u"w");
    p->AddChild(EL_r, u"w")->AddChild(EL_t, u"w")->SetText(u"a paragraph of some length, streamed as it ends");
    most = std::max(most, part.document->ArenaBytes());
  }
  part.document->FinishStream();
  // Each paragraph has 47 characters of text and 33 of tags before any indentation, so a total
  // under 60 a paragraph would mean that content was lost.
  EXPECT_GT(sink.text.size(), 20000u * 60);
  EXPECT_LT(most, std::size_t{2} << 20);  // far less than the 20,000 paragraphs held
}

}  // namespace
