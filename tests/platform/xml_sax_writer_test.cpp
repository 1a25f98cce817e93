/*
 * Drives the SAX writer in two ways: by calling its events by hand and comparing the exact UTF-16
 * output, and by registering it as a reader's content handler so that parsed events flow straight
 * into it. The round-trip tests feed the written text to a second reader and compare what a
 * recorder saw each time, so they check meaning rather than spelling. The attribute list that
 * carries names and values into start tags is also tested alone. Output is complete once the
 * closing events have been sent, and taking it leaves the writer empty.
 */
#include "platform/xml_sax_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/xml_sax_reader.h"
#include "sax_recorder.h"

namespace {

using platform::SaxAttributeList;
using platform::SaxReader;
using platform::SaxXmlWriter;
using saxtest::Recorder;

// The span borrows the text's storage, so the text must outlive the parse that reads it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SaxXmlWriter, WritesTagsAttributesAndEscapedContent) {
  SaxXmlWriter writer;
  SaxAttributeList attributes;
  SaxAttributeList none;
  writer.startDocument();
  attributes.addAttribute(u"", u"", u"xmlns:w", u"", u"urn:w");
  // Tab, line feed and carriage return must become character references here, because a parser
  // turns the raw characters in a value into spaces. The apostrophe and '>' stay as they are,
  // since the value is written between double quotes.
  attributes.addAttribute(u"urn:w", u"val", u"w:val", u"CDATA", u"x&<\">'\t\n\r");
  attributes.addAttribute(u"", u"plain", u"", u"", u"1");  // no qualified name: the local name
  attributes.addAttribute(u"", u"", u"", u"", u"lost");    // no name at all: left out
  writer.startElement(u"urn:w", u"document", u"w:document", attributes);
  // An element ended with nothing inside comes out as one tag, so whether a start tag closes with
  // '>' or '/>' depends on the event that follows it.
  writer.startElement(u"urn:w", u"empty", u"w:empty", none);
  writer.endElement(u"urn:w", u"empty", u"w:empty");
  // In text the carriage return alone needs a reference, because a parser would fold a raw CR LF
  // into a single line feed. Escaping '>' keeps the sequence ']]>', which XML forbids in text, out
  // of the output.
  writer.characters(u"a&b<c>d\"'\r\n\t]]>");
  writer.startElement(u"", u"local", u"", none);
  writer.characters(u"");
  writer.characters(u"x");
  writer.endElement(u"", u"local", u"");
  writer.endElement(u"urn:w", u"document", u"w:document");
  writer.endDocument();
  EXPECT_EQ(writer.output(),
            u"<w:document xmlns:w=\"urn:w\" w:val=\"x&amp;&lt;&quot;>'&#9;&#10;&#13;\" plain=\"1\">"
            u"<w:empty/>a&amp;b&lt;c&gt;d\"'&#13;\n\t]]&gt;<local>x</local></w:document>");

  const std::u16string taken = writer.TakeOutput();
  EXPECT_EQ(taken.substr(0, 12), u"<w:document ");
  EXPECT_TRUE(writer.output().empty());
}

TEST(SaxXmlWriter, LeavesOutCharactersXmlForbids) {
  struct Case {
    std::u16string in;
    std::u16string text;
    std::u16string value;
  };
  const char16_t nul_and_controls[] = {u'a', 0x0000, 0x0001, 0x0008, 0x000B, 0x000C, 0x001F, u'b'};
  const Case cases[] = {
      {std::u16string(nul_and_controls, 8), u"ab", u"ab"},
      {u"a\uFFFE\uFFFFb", u"ab", u"ab"},
      {std::u16string{u'a', 0xD800, u'b'}, u"a\uFFFDb", u"a\uFFFDb"},   // lone high surrogate
      {std::u16string{u'a', 0xDC00}, u"a\uFFFD", u"a\uFFFD"},           // lone low surrogate
      {std::u16string{0xDC00, 0xD800}, u"\uFFFD\uFFFD", u"\uFFFD\uFFFD"},  // the wrong order
      {std::u16string{u'a', 0xD800}, u"a\uFFFD", u"a\uFFFD"},           // cut off at the end
      {u"\U0001F600\u007F\u0085\uFFFD\uE000", u"\U0001F600\u007F\u0085\uFFFD\uE000",
       u"\U0001F600\u007F\u0085\uFFFD\uE000"},  // all allowed
  };
  // The same input goes through a value and through text. Forbidden controls and U+FFFE or U+FFFF
  // vanish, while each unpaired surrogate becomes one U+FFFD, so DC00 D800 gives two.
  for (const Case& c : cases) {
    SaxXmlWriter writer;
    SaxAttributeList attributes;
    attributes.addAttribute(u"", u"v", u"v", u"", c.in);
    writer.startElement(u"", u"a", u"a", attributes);
    writer.characters(c.in);
    writer.endElement(u"", u"a", u"a");
    EXPECT_EQ(writer.output(), u"<a v=\"" + c.value + u"\">" + c.text + u"</a>") << saxtest::U8(c.text);
  }
}

TEST(SaxAttributeList, KeepsWhatWasAddedEvenFromItsOwnViews) {
  SaxAttributeList list;
  list.addAttribute(u"urn:u", u"local", u"p:local", u"CDATA", u"value");
  for (int i = 0; i < 40; ++i) {
    // Every add copies the previous entry's views of the list's own storage.
    const int last = list.getLength() - 1;
    // The arguments are views into storage that this very call may have to grow, so the list must
    // not lose the old characters before it has copied them.
    list.addAttribute(list.getURI(last), list.getLocalName(last), list.getQName(last), u"", list.getValue(last));
  }
  ASSERT_EQ(list.getLength(), 41);
  for (int i = 0; i < list.getLength(); ++i) {
    EXPECT_EQ(list.getURI(i), u"urn:u");
    EXPECT_EQ(list.getLocalName(i), u"local");
    EXPECT_EQ(list.getQName(i), u"p:local");
    EXPECT_EQ(list.getValue(i), u"value");
  }
  // With 41 entries the last index is 40, so 41 is one past the end; it and -1 give empty views
  // instead of failing.
  EXPECT_TRUE(list.getValue(41).empty());
  EXPECT_TRUE(list.getQName(-1).empty());
  list.clear();
  EXPECT_EQ(list.getLength(), 0);
  list.addAttribute(u"", u"", u"xmlns:w", u"", u"urn:w");
  EXPECT_EQ(list.getQName(0), u"xmlns:w");
  EXPECT_EQ(list.getValue(0), u"urn:w");
}

// Events -> writer -> text -> reader gives the same events.
TEST(SaxXmlWriter, OutputReadsBackToTheSameEvents) {
  const std::string_view document =
      "<w:document xmlns:w=\"urn:w\" xmlns=\"urn:d\" w:a=\"&amp;&lt;&gt;&quot;'&#9;&#10;&#13;\">"
      "<w:t xml:space=\"preserve\"> a &amp; b &lt;c&gt; &#13;&#x1F600;\xC3\xA9 <![CDATA[<&>]]></w:t>"
      "<item xmlns:x=\"urn:x\" x:v=\"\xE4\xB8\xAD\"/><bare xmlns=\"\"/>\n</w:document>";
  Recorder original;
  SaxReader(&original, &original).ParseBytes(Bytes(document));
  ASSERT_EQ(original.fatal_count, 0) << original.fatal_message;

  SaxXmlWriter writer;
  // The writer is the content handler itself, so nothing stands between the parse and the text it
  // writes.
  ASSERT_EQ(SaxReader(&writer, nullptr).ParseBytes(Bytes(document)), S_OK);
  const std::u16string text = writer.TakeOutput();
  for (std::size_t chunk : {std::size_t{1}, SaxReader::kDefaultChunkSize}) {
    Recorder again;
    SaxReader reader(&again, &again);
    reader.SetChunkSize(chunk);
    ASSERT_EQ(reader.ParseText(text), S_OK) << again.fatal_message;
    EXPECT_EQ(again.events, original.events);
  }
}

// Records the subtree of the first element with the local name "txbxContent"
// the way the import captures a text box: its root carries every namespace
// declaration in scope, the rest of the subtree goes to the writer as it is.
class CaptureTextBox : public platform::SaxContentHandler {
 public:
  SaxXmlWriter writer;
  std::vector<std::string> subtree;  // the original events of the subtree, in the recorder's form

  // The outer document's start and end are not passed on; the capture sends the writer its own
  // pair around the subtree.
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname,
                       const platform::SaxAttributes& attributes) override {
    ++depth_;
    // A scope is pushed even for an element without declarations, so that the pop in endElement
    // stays matched.
    scopes_.emplace_back();
    for (int i = 0; i < attributes.getLength(); ++i) {
      const std::u16string_view name = attributes.getQName(i);
      if (name.substr(0, 6) == u"xmlns:") scopes_.back()[std::u16string(name)] = attributes.getValue(i);
    }
    // Tested before the name, so a txbxContent nested in a capture is copied as an ordinary
    // element.
    if (capture_depth_ != 0) {
      recorder_.startElement(uri, local_name, qname, attributes);
      return writer.startElement(uri, local_name, qname, attributes);
    }
    if (local_name != u"txbxContent") return S_OK;
    std::map<std::u16string, std::u16string> in_scope;
    // Scopes run from the outermost inwards and later ones overwrite, so r goes from urn:old to
    // urn:r. The map also sorts the names, which fixes the order of the declarations.
    for (const auto& scope : scopes_) {
      for (const auto& [name, value] : scope) in_scope[name] = value;
    }
    SaxAttributeList declarations;
    for (const auto& [name, value] : in_scope) declarations.addAttribute(u"", u"", name, u"", value);
    // Depth is counted from 1, which leaves 0 free to mean that nothing is being captured.
    capture_depth_ = depth_;
    recorder_.startElement(uri, local_name, qname, declarations);
    writer.startDocument();
    return writer.startElement(uri, local_name, qname, declarations);
  }
  HRESULT endElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname) override {
    --depth_;
    scopes_.pop_back();
    if (capture_depth_ == 0) return S_OK;
    recorder_.endElement(uri, local_name, qname);
    writer.endElement(uri, local_name, qname);
    // Depth has already been lowered: for a root at depth 8, a child's end brings it back to 8 and
    // the capture goes on, while the root's own end gives 7 and closes it.
    if (depth_ < capture_depth_) {
      writer.endDocument();
      capture_depth_ = 0;
      subtree = recorder_.events;
    }
    return S_OK;
  }
  HRESULT characters(std::u16string_view text) override {
    if (capture_depth_ == 0) return S_OK;
    recorder_.characters(text);
    return writer.characters(text);
  }

 private:
  int depth_ = 0;
  int capture_depth_ = 0;
  std::vector<std::map<std::u16string, std::u16string>> scopes_;
  Recorder recorder_;
};

TEST(SaxXmlWriter, ACapturedSubtreeParsesAsADocumentOfItsOwn) {
  const std::string_view document =
      "<w:document xmlns:w=\"urn:w\" xmlns:wp=\"urn:wp\" xmlns:r=\"urn:old\"><w:body><w:p><w:r><w:pict>"
      "<v:shape xmlns:v=\"urn:v\" xmlns:r=\"urn:r\"><v:textbox><w:txbxContent>"
      "<w:p><w:r><w:t>inner &amp; text</w:t></w:r><wp:inline r:id=\"rId4\"/><v:x xmlns:v=\"urn:v2\"/></w:p>"
      "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p></w:body></w:document>";
  CaptureTextBox capture;
  ASSERT_EQ(SaxReader(&capture, nullptr).ParseBytes(Bytes(document)), S_OK);
  ASSERT_FALSE(capture.subtree.empty());

  Recorder again;
  ASSERT_EQ(SaxReader(&again, &again).ParseText(capture.writer.output()), S_OK) << again.fatal_message;
  // The capture's recorder saw no document events, so they are added around the subtree here.
  std::vector<std::string> expected = {"startDocument"};
  expected.insert(expected.end(), capture.subtree.begin(), capture.subtree.end());
  expected.push_back("endDocument");
  EXPECT_EQ(again.events, expected);
  // The inner declaration of r wins over the outer one.
  EXPECT_EQ(again.events[1],
            "<w:txbxContent {urn:w}txbxContent @xmlns:r{}=\"urn:r\" @xmlns:v{}=\"urn:v\" @xmlns:w{}=\"urn:w\""
            " @xmlns:wp{}=\"urn:wp\"");
  // Event 8 follows the document start, the root, p, r, t, its text and the ends of t and r. The
  // prefix r resolves although the inline declares nothing, because the root carries the
  // declaration.
  EXPECT_EQ(again.events[8], "<wp:inline {urn:wp}inline @r:id{urn:r}id=\"rId4\"");
}

}  // namespace
