// Capture of a subtree as XML text: the captured root declares every
// namespace in scope, so that the text reads again as a document of its own;
// the captured text is bounded; a parse that fails inside a capture leaves
// nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch_fixture.h"
#include "foundation/entry/error.h"
#include "platform/xml_sax_writer.h"
#include "support/error_code.h"

namespace {

using dispatchtest::Action;
using dispatchtest::kW;
using dispatchtest::TestDispatch;
using dispatchtest::U8;
using Log = std::vector<std::string>;
using testsupport::CodeOf;

// A dispatch that keeps the text of every finished capture.
class CapturingDispatch : public TestDispatch {
 public:
  using CFSaxDispatch::CaptureAllowance;
  using CFSaxDispatch::IsCaptureRunning;
  using CFSaxDispatch::kCaptureAllowance;
  using CFSaxDispatch::SetCaptureAllowance;

  CapturingDispatch() {
    SetCaptureWriter(&writer_);
    actions = {{EL_body, Action::kPassThrough}, {EL_txbxContent, Action::kCapture}, {EL_t, Action::kText}};
  }

  std::vector<std::u16string> captured;

 private:
  void StoreCapturedText(platform::SaxXmlWriter& writer) override { captured.push_back(writer.TakeOutput()); }

  platform::SaxXmlWriter writer_;
};

constexpr std::string_view kWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kV = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kO = "urn:schemas-microsoft-com:office:office";

// A document whose namespaces are declared on the root and on elements
// between it and the text box, one prefix declared twice and the default
// namespace set on the way.
std::string TextBoxDocument(std::string_view box_content) {
  std::string xml = "<w:document xmlns:w=\"" + std::string(kW) + "\" xmlns:wp=\"" + std::string(kWp) +
                    "\" xmlns:r=\"urn:outer\"><w:body><w:p><w:r><w:t>before</w:t><w:pict xmlns=\"urn:default\""
                    " xmlns:r=\"" +
                    std::string(kR) + "\" xmlns:v=\"" + std::string(kV) +
                    "\"><v:shape><v:textbox><w:txbxContent xmlns:o=\"" + std::string(kO) + "\">";
  xml.append(box_content);
  xml.append("</w:txbxContent></v:textbox></v:shape></w:pict><w:t>after</w:t></w:r></w:p></w:body></w:document>");
  return xml;
}

constexpr std::string_view kBoxContent = "<w:p><w:r><w:t>in &amp; box</w:t></w:r><wp:inline r:id=\"rId4\"/></w:p>";

TEST(SubtreeCapture, TheCapturedRootDeclaresEveryNamespaceInScope) {
  const std::string expected = "<w:txbxContent xmlns=\"urn:default\" xmlns:o=\"" + std::string(kO) +
                               "\" xmlns:r=\"" + std::string(kR) + "\" xmlns:v=\"" + std::string(kV) +
                               "\" xmlns:w=\"" + std::string(kW) + "\" xmlns:wp=\"" + std::string(kWp) + "\">" +
                               std::string(kBoxContent) + "</w:txbxContent>";
  // Parsed, and played from a recording as the content pass reads the main
  // document.
  for (const bool played : {false, true}) {
    CapturingDispatch d;
    d.actions[EL_pict] = Action::kPassThrough;
    d.actions[EL_shape] = Action::kPassThrough;
    d.actions[EL_textbox] = Action::kPassThrough;
    if (played) {
      d.Play(TextBoxDocument(kBoxContent));
    } else {
      d.Parse(TextBoxDocument(kBoxContent));
    }
    ASSERT_EQ(d.captured.size(), 1u) << played;
    EXPECT_EQ(U8(d.captured[0]), expected) << played;
    EXPECT_EQ(d.text, u"beforeafter") << played;  // the box's text stays out of the anchoring story
    EXPECT_FALSE(d.IsCaptureRunning());

    // The text reads on its own: its elements are in their namespaces.
    TestDispatch again;
    again.actions = {{EL_t, Action::kText}};
    NAMESPACE_ID id_namespace = kUnknownNamespace;  // of r:id on wp:inline
    again.inspect = [&id_namespace](TestDispatch& t) {
      if (t.CurrentRecord().element_id == EL_inline && t.FindAttribute(AT_id))
        id_namespace = t.Attributes().namespace_id();
    };
    again.ParseText(d.captured[0]);
    EXPECT_EQ(again.log, (Log{"A:txbxContent", "B:p", "A:r", "B:t", "A:inline"}));
    EXPECT_EQ(id_namespace, NS_r);  // the inner declaration of r won
    EXPECT_EQ(again.text, u"in & box");
  }
}

TEST(SubtreeCapture, ATextBoxInsideATextBoxIsPartOfTheOuterText) {
  CapturingDispatch d;
  d.Parse(dispatchtest::WordDocument(
      "<w:body><w:txbxContent><w:p><w:txbxContent><w:p/></w:txbxContent></w:p></w:txbxContent>"
      "<w:txbxContent/></w:body>"));
  ASSERT_EQ(d.captured.size(), 2u);
  EXPECT_NE(U8(d.captured[0]).find("<w:p><w:txbxContent><w:p/></w:txbxContent></w:p></w:txbxContent>"),
            std::string::npos);
  EXPECT_EQ(d.log, (Log{"A:document", "B:body", "B:txbxContent", "end:txbxContent", "B:txbxContent",
                        "end:txbxContent"}));
}

TEST(SubtreeCapture, MalformedContentInsideACaptureFailsTheParseAndLeavesNothingBehind) {
  std::string too_deep;  // nested beyond the reader's depth limit
  for (int i = 0; i < platform::kSaxMaxDepth; ++i) too_deep += "<w:p>";
  for (int i = 0; i < platform::kSaxMaxDepth; ++i) too_deep += "</w:p>";
  CapturingDispatch d;
  for (const std::string& broken :
       {std::string("<w:p><w:t>a</w:p>"), std::string("<w:p>&undefined;</w:p>"), std::string("<w:p><x:y/></w:p>"),
        too_deep}) {
    EXPECT_EQ(CodeOf([&] {
                d.Parse(dispatchtest::WordDocument("<w:body><w:txbxContent>" + broken + "</w:txbxContent></w:body>"));
              }),
              FILTER_MALFORMED)
        << broken.substr(0, 40);
    EXPECT_FALSE(d.IsCaptureRunning());
    EXPECT_TRUE(d.captured.empty());
  }
  // The same object captures the next document as usual.
  d.Parse(dispatchtest::WordDocument("<w:body><w:txbxContent><w:p/></w:txbxContent></w:body>"));
  EXPECT_EQ(d.captured.size(), 1u);
}

TEST(SubtreeCapture, CapturesTogetherStayWithinTheAllowance) {
  const std::string document =
      dispatchtest::WordDocument("<w:body><w:txbxContent><w:p><w:t>some text</w:t></w:p></w:txbxContent></w:body>");
  CapturingDispatch measure;
  measure.Parse(document);
  ASSERT_EQ(measure.captured.size(), 1u);
  const std::uint64_t one = measure.captured[0].size() * sizeof(char16_t);
  EXPECT_EQ(measure.CaptureAllowance(), CapturingDispatch::kCaptureAllowance - one);

  // Room for exactly one capture: the second fails as an entry beyond the
  // inflation limits does, wherever in the box its text outgrows the room.
  CapturingDispatch d;
  d.SetCaptureAllowance(one);
  d.Parse(document);
  EXPECT_EQ(d.CaptureAllowance(), 0u);
  EXPECT_EQ(CodeOf([&] { d.Parse(document); }), FILTER_OUT_OF_MEMORY);
  EXPECT_FALSE(d.IsCaptureRunning());
  EXPECT_EQ(d.captured.size(), 1u);

  // A box whose declarations alone exceed the room fails at its start.
  CapturingDispatch tight;
  tight.SetCaptureAllowance(10);
  EXPECT_EQ(CodeOf([&] { tight.Parse(document); }), FILTER_OUT_OF_MEMORY);
}

}  // namespace
