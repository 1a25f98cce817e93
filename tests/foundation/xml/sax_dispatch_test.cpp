/*
 * Drives the dispatch with small documents and checks which handler sees which element, what is
 * skipped, and where text and captured subtrees go. A test sets the actions and perhaps an inspect
 * callback, calls Parse, and compares the log written by the two handlers and the end handler.
 * Parse installs the root handler again but leaves the log alone, so it is cleared before a reused
 * dispatch is compared. Errors leave a parse as exceptions, and later parses on the same object
 * show that it starts afresh.
 */
#include "foundation/xml/sax_dispatch.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dispatch_fixture.h"
#include "foundation/entry/error.h"
#include "platform/xml_sax_writer.h"
#include "support/error_code.h"

namespace {

using dispatchtest::Action;
using dispatchtest::TestDispatch;
using dispatchtest::U8;
using dispatchtest::WordDocument;
using Log = std::vector<std::string>;

int ErrorCodeOf(TestDispatch& dispatch, std::string_view xml) {
  return testsupport::CodeOf([&] { dispatch.Parse(xml); });
}

TEST(SaxDispatch, PushPassThroughAndEndHandlers) {
  TestDispatch d;
  // w:t does not show in the log because r does nothing with its children. document and sdt have
  // no entry here and so push the other handler.
  d.actions = {{EL_body, Action::kPassThrough}, {EL_p, Action::kPushHandlers}, {EL_r, Action::kSkip},
               {EL_tbl, Action::kPushEnd},      {EL_tr, Action::kSkip}};
  d.Parse(WordDocument("<w:body><w:p><w:r><w:t/></w:r><w:r/></w:p><w:tbl><w:tr/></w:tbl><w:sdt/></w:body>"));
  // document (A) pushes B; body passes its children through to B; p pushes
  // A with an end handler; the tbl after p is B's again; tbl keeps B for its
  // children and logs its end.
  EXPECT_EQ(d.log, (Log{"A:document", "B:body", "B:p", "A:r", "A:r", "end:p", "B:tbl", "B:tr", "end:tbl", "B:sdt"}));
  EXPECT_EQ(d.Depth(), 0);
}

TEST(SaxDispatch, SkipsUnknownNamespacesAndUnhandledSubtrees) {
  TestDispatch d;
  // An id below 0 is logged as ?, which covers both w:notAName and the element without a
  // namespace. The skip entry for it matters: with the default push, the w:p inside w:notAName
  // would be logged as A:p.
  d.actions = {{EL_body, Action::kPassThrough},
               {kNotInTable, Action::kSkip},
               {EL_sdt, Action::kSkip},
               {EL_tbl, Action::kSetEnd}};
  d.Parse(WordDocument(
      "<w:body>"
      "<x:p xmlns:x=\"urn:unknown\"><w:p/></x:p>"  // unknown namespace: no handler, nor for its child
      "<w:notAName><w:p/></w:notAName>"           // unknown name: offered, not handled
      "<w:sdt><w:p><w:r/></w:p></w:sdt>"          // not handled: its subtree is skipped
      "<w:tbl><w:tr/></w:tbl>"                     // children skipped, the end handler runs
      "<noNamespace/>"
      "<w:r/>"
      "</w:body>"));
  EXPECT_EQ(d.log, (Log{"A:document", "B:body", "B:?", "B:sdt", "B:tbl", "end:tbl", "B:?", "B:r"}));
  EXPECT_EQ(d.Depth(), 0);
}

TEST(SaxDispatch, ElementSequenceCountsSkippedElementsToo) {
  TestDispatch d;
  std::vector<int> numbers;
  d.actions = {{EL_body, Action::kPassThrough}, {EL_sdt, Action::kSkip}};
  d.inspect = [&](TestDispatch& t) { numbers.push_back(t.ElementSequence()); };
  d.Parse(WordDocument("<w:body><w:sdt><w:p/><w:p/></w:sdt><x:y xmlns:x=\"urn:u\"/><w:p/></w:body>"));
  // document, body and sdt are 1 to 3; the two skipped p take 4 and 5 and the unknown x:y takes 6,
  // so the last p is 7.
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 7}));
}

TEST(SaxDispatch, AlternateContentReadsTheFirstFallbackInPlace) {
  TestDispatch d;
  std::vector<std::string> parents;
  d.actions = {{EL_body, Action::kPassThrough}, {EL_p, Action::kSkip}, {EL_tbl, Action::kSkip},
               {EL_r, Action::kSkip}, {EL_sdt, Action::kSkip}};
  d.inspect = [&](TestDispatch& t) {
    if (t.CurrentRecord().element_id == EL_tbl) {
      // By default the parent is reported as if the wrapper were absent, body here; passing true
      // gives the enclosing Fallback itself.
      parents.push_back(U8(kElementNames[t.GetParentElementId()]));
      parents.push_back(U8(kElementNames[t.GetParentElementId(true)]));
    }
  };
  d.Parse(WordDocument(
      "<w:body>"
      "<mc:AlternateContent>"
      "<mc:Choice Requires=\"x\"><w:p/></mc:Choice>"
      "<mc:Fallback><w:tbl/><mc:AlternateContent><mc:Fallback><w:sdt/></mc:Fallback></mc:AlternateContent>"
      "</mc:Fallback>"
      "<mc:Fallback><w:sdt/></mc:Fallback>"
      "</mc:AlternateContent>"
      "<mc:AlternateContent><mc:Fallback><w:r/></mc:Fallback></mc:AlternateContent>"
      "<mc:Fallback><w:sdt/></mc:Fallback>"  // out of place
      "<mc:Other><w:sdt/></mc:Other>"
      "<w:p/>"
      "</w:body>"));
  // Only each outermost AlternateContent's first Fallback is read, by the
  // handler of the AlternateContent's siblings.
  EXPECT_EQ(d.log, (Log{"A:document", "B:body", "B:tbl", "B:r", "B:p"}));
  EXPECT_EQ(parents, (std::vector<std::string>{"body", "Fallback"}));
  EXPECT_EQ(d.StateFlags() & CFSaxDispatch::kStateAlternativeTaken, 0u);
}

TEST(SaxDispatch, GrowsItsVectorsWithDepthAndKeepsOuterFrames) {
  TestDispatch d;
  std::vector<std::size_t> sizes;  // record count seen at depths 19, 20, 29, 30
  d.actions = {{EL_p, Action::kPushHandlers}};
  d.inspect = [&](TestDispatch& t) {
    const int depth = t.Depth();
    // The vectors grow by ten once the depth reaches their size: at depth 19 there are 20 records,
    // at 20 there are 30, which last until 29. The elements form one nested chain, so each depth
    // is visited once and sizes gets four entries.
    if (depth == 19 || depth == 20 || depth == 29 || depth == 30) {
      EXPECT_EQ(t.HandlerFrameCount(), t.ElementRecordCount());
      sizes.push_back(t.ElementRecordCount());
    }
  };
  std::string body;
  for (int i = 0; i < 34; ++i) body += "<w:p>";
  for (int i = 0; i < 34; ++i) body += "</w:p>";
  d.Parse(WordDocument(body));
  EXPECT_EQ(sizes, (std::vector<std::size_t>{20, 30, 30, 40}));
  // Every level's end handler ran, innermost first, with the handlers
  // alternating as they were pushed.
  ASSERT_EQ(d.log.size(), 1u + 34 + 34);
  // Entry 0 is document, 1 to 34 are the starts of the p elements and 35 to 68 their ends.
  EXPECT_EQ(d.log[1], "B:p");
  EXPECT_EQ(d.log[2], "A:p");
  for (int i = 0; i < 34; ++i) EXPECT_EQ(d.log[35 + i], "end:p");
  EXPECT_EQ(d.Depth(), 0);
}

TEST(SaxDispatch, RefusesMalformedAndTooDeepDocumentsWithCode2) {
  TestDispatch d;
  EXPECT_EQ(ErrorCodeOf(d, "<w:document xmlns:w=\"urn:w\"><w:body></w:document>"), FILTER_MALFORMED);
  EXPECT_EQ(ErrorCodeOf(d, ""), FILTER_MALFORMED);
  EXPECT_EQ(ErrorCodeOf(d, "<a:b/>"), FILTER_MALFORMED);  // undeclared prefix
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<w:p>";
  for (int i = 0; i < 300; ++i) deep += "</w:p>";
  // document and 300 p make 301 levels. The bound below shows that the record vector was not grown
  // to fit them all before the parse gave up.
  EXPECT_EQ(ErrorCodeOf(d, WordDocument(deep)), FILTER_MALFORMED);
  EXPECT_LE(d.ElementRecordCount(), 300u);
  // The dispatch is usable again afterwards.
  d.log.clear();
  d.Parse(WordDocument("<w:body/>"));
  EXPECT_EQ(d.log, (Log{"A:document", "B:body"}));
}

TEST(SaxDispatch, NoStartHandlerEndsTheParseSilently) {
  TestDispatch d;
  // RunSaxReader is called directly because Parse would install A as the root handler.
  d.InstallRootHandler(nullptr);
  const std::string xml = WordDocument("<w:body/>");
  d.RunSaxReader(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
  EXPECT_TRUE(d.log.empty());
}

// Not derived from std::exception, so a catch clause for that type on the way out would not stop
// it.
struct HandlerException {
  int value;
};

TEST(SaxDispatch, HandlerExceptionsPassOutIntact) {
  TestDispatch d;
  d.inspect = [](TestDispatch& t) {
    if (t.CurrentRecord().element_id == EL_p) throw HandlerException{42};
  };
  try {
    d.Parse(WordDocument("<w:body><w:p/></w:body>"));
    FAIL() << "no exception";
  } catch (const HandlerException& e) {
    EXPECT_EQ(e.value, 42);
  }
  d.inspect = [](TestDispatch& t) {
    if (t.CurrentRecord().element_id == EL_r) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  };
  // A filter error raised inside a handler keeps its own code and is not turned into
  // FILTER_MALFORMED.
  EXPECT_EQ(ErrorCodeOf(d, WordDocument("<w:body><w:r/></w:body>")), FILTER_OUT_OF_MEMORY);
  // Nothing of the aborted parses is left over.
  d.inspect = nullptr;
  d.log.clear();
  d.Parse(WordDocument("<w:body><w:p/></w:body>"));
  EXPECT_EQ(d.log, (Log{"A:document", "B:body", "A:p"}));
}

TEST(SaxDispatch, TextGoesToTheTargetUntilTheElementEnds) {
  TestDispatch d;
  d.actions = {{EL_body, Action::kPassThrough}, {EL_t, Action::kText}};
  d.Parse(WordDocument("<w:body>before<w:t>a &amp; <w:r>inner</w:r>b<![CDATA[<c>]]></w:t>after<w:t>2</w:t></w:body>"));
  // Text of the nested r and of the CDATA section is appended too, while before and after lie
  // outside a w:t. The second w:t adds to the same string, hence the final 2.
  EXPECT_EQ(d.text, u"a & innerb<c>2");
}

TEST(SaxDispatch, CapturedSubtreesGoToTheCaptureWriterOnly) {
  TestDispatch d;
  platform::SaxXmlWriter writer;
  d.SetCaptureWriter(&writer);
  // t asks for its text, yet the t inside the box reaches neither the log nor `text`: while the
  // capture runs, the subtree bypasses the handlers.
  d.actions = {{EL_body, Action::kPassThrough}, {EL_txbxContent, Action::kCapture}, {EL_t, Action::kText}};
  d.Parse(WordDocument(
      "<w:body><w:t>x</w:t><w:txbxContent><w:p><w:t>in box</w:t></w:p></w:txbxContent><w:t>y</w:t></w:body>"));
  EXPECT_EQ(d.log, (Log{"A:document", "B:body", "B:t", "B:txbxContent", "end:txbxContent", "B:t"}));
  EXPECT_EQ(d.text, u"xy");
  // The root declares the namespaces in scope (here those of w:document).
  EXPECT_EQ(U8(writer.output()), "<w:txbxContent xmlns:mc=\"" + std::string(dispatchtest::kMc) + "\" xmlns:w=\"" +
                                     std::string(dispatchtest::kW) + "\"><w:p><w:t>in box</w:t></w:p></w:txbxContent>");
  EXPECT_EQ(d.StateFlags() & CFSaxDispatch::kStateCaptureRunning, 0u);

  // Without a writer the element is simply skipped.
  TestDispatch plain;
  // The copied actions still request a capture and set the end handler, so end:txbxContent is
  // logged although there is nowhere to write the subtree.
  plain.actions = d.actions;
  plain.Parse(WordDocument("<w:body><w:txbxContent><w:p><w:t>z</w:t></w:p></w:txbxContent></w:body>"));
  EXPECT_EQ(plain.log, (Log{"A:document", "B:body", "B:txbxContent", "end:txbxContent"}));
  EXPECT_EQ(plain.text, u"");
}

}  // namespace
