/*
 * Runs the SAX reader over small documents held in memory and compares what its handlers receive,
 * noted by a Recorder as lines of text, with expected lists. Bytes and Parse carry a document into
 * a fresh reader, with one recorder serving as content and error handler, so a fatal error lands
 * in the same event list as the content. Tests repeat documents at several chunk sizes, because
 * the events must not depend on where the input is cut. Later tests swap process-wide or
 * per-thread libxml2 settings, namely the allocator and the error functions, and have to put them
 * back before they end.
 */
#include "platform/xml_sax_reader.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/entry/error.h"
#include "platform/unicode.h"
#include "sax_recorder.h"
#include "support/test_support.h"

namespace {

using platform::SaxReader;
using saxtest::Recorder;

// The span borrows the text and copies nothing, so the text has to outlive the parse. The length
// travels with it, so zero bytes held in a std::string, as UTF-16 has, do not cut it short.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Makes a new reader for each call, so no state passes from one parse to the next. An exception
// from the reader goes through to the caller.
HRESULT Parse(std::string_view xml, Recorder* recorder, std::size_t chunk = SaxReader::kDefaultChunkSize) {
  SaxReader reader(recorder, recorder);
  reader.SetChunkSize(chunk);
  return reader.ParseBytes(Bytes(xml));
}

// At 1 every markup token of more than one byte is split; 2, 3 and 7 move the cuts to other
// places. Even 7 is too small to hold the eight bytes of "&#x20AC;" in one chunk.
constexpr std::size_t kChunkSizes[] = {1, 2, 3, 7, SaxReader::kDefaultChunkSize};

// Namespaces (prefixed, default, undeclared again), prefixed attributes, the
// xml prefix, references in text and in values, CDATA, white space, and what
// is not reported (comment, processing instruction).
constexpr std::string_view kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"urn:w\" xmlns=\"urn:d\" w:conformance=\"strict\" plain=\"1\">"
    "<w:body xmlns:r=\"urn:r\">\n <w:p r:id=\"rId1\" xml:space=\"preserve\">"
    "a &amp; b &lt; &#x20AC;&#x1F600; <![CDATA[<raw>&amp;]]></w:p>"
    "<item xmlns:e=\"urn:a&amp;b\" e:x=\"1\" a=\"x &amp; y &#38; z &amp;#38; &quot;q&quot; &lt;\" b=\"t&#9;n&#10;r&#13;s\tl\nend\"/>"
    "<bare xmlns=\"\" xmlns:rel=\"relative/uri\"/><!-- comment --><?pi data?></w:body></w:document>";

// An element reads "<qname {uri}local", followed by "@qname{uri}local" and the value for each
// attribute. Namespace declarations come as attributes with empty URI and local name. The
// unprefixed "plain" stays without a URI although a default namespace is in force. In values, a
// literal tab or newline turns into a space while "&#9;" and "&#10;" keep theirs, and "&amp;#38;"
// is expanded once, to "&#38;".
const std::vector<std::string> kDocumentEvents = {
    "startDocument",
    "<w:document {urn:w}document @xmlns:w{}=\"urn:w\" @xmlns{}=\"urn:d\" @w:conformance{urn:w}conformance=\"strict\""
    " @plain{}plain=\"1\"",
    "<w:body {urn:w}body @xmlns:r{}=\"urn:r\"",
    "text:\n ",
    "<w:p {urn:w}p @r:id{urn:r}id=\"rId1\" @xml:space{http://www.w3.org/XML/1998/namespace}space=\"preserve\"",
    "text:a & b < \u20AC\U0001F600 <raw>&amp;",
    "</w:p {urn:w}p",
    "<item {urn:d}item @xmlns:e{}=\"urn:a&b\" @e:x{urn:a&b}x=\"1\" @a{}a=\"x & y & z &#38; \"q\" <\" @b{}b=\"t\tn\nr\rs l end\"",
    "</item {urn:d}item",
    "<bare {}bare @xmlns{}=\"\" @xmlns:rel{}=\"relative/uri\"",
    "</bare {}bare",
    "</w:body {urn:w}body",
    "</w:document {urn:w}document",
    "endDocument",
};

// The lists can match at each chunk size only because text is compared joined: the references and
// the CDATA section of w:p form one "text:" line however many calls brought them.
TEST(SaxReader, ReportsElementsAttributesAndTextInEveryChunking) {
  for (std::size_t chunk : kChunkSizes) {
    Recorder recorder;
    EXPECT_EQ(Parse(kDocument, &recorder, chunk), S_OK) << chunk;
    EXPECT_EQ(recorder.events, kDocumentEvents) << chunk;
    EXPECT_EQ(recorder.fatal_count, 0);
    if (chunk == 1) {
      EXPECT_GT(recorder.text_pieces, 3);  // text came in pieces
    }
  }
}

// All three inputs hold the same attribute value, U+00E9, in different bytes: E9 00, E9 and C3 A9.
// The handler has to see the same character each time, and no byte order mark in the content.
TEST(SaxReader, ReadsOtherEncodingsFromTheirMarks) {
  // The same small document as UTF-16LE with a byte order mark, and as
  // Latin-1 named in the declaration.
  std::string utf16 = "\xFF\xFE";
  // Writes each code unit low byte first. U+1F600 is the pair D83D DE00 and so becomes the bytes
  // 3D D8 00 DE.
  for (char16_t c : std::u16string(u"<a b=\"\u00E9\">\U0001F600</a>")) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xE9\">x</a>";
  const std::string utf8_bom = "\xEF\xBB\xBF<a b=\"\xC3\xA9\">x</a>";
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {{utf16, "text:\U0001F600"}, {latin1, "text:x"}, {utf8_bom, "text:x"}};
  for (const Case& c : cases) {
    // With chunks of one byte the byte order mark itself arrives in parts, so the encoding has to
    // be settled across chunks.
    for (std::size_t chunk : {std::size_t{1}, SaxReader::kDefaultChunkSize}) {
      Recorder recorder;
      ASSERT_EQ(Parse(c.bytes, &recorder, chunk), S_OK) << recorder.fatal_message;
      const std::vector<std::string> expected = {"startDocument", "<a {}a @b{}b=\"\u00E9\"", c.text, "</a {}a",
                                                 "endDocument"};
      EXPECT_EQ(recorder.events, expected);
    }
  }
}

// Eight-bit code pages named in the declaration are read on both systems
// (through iconv on Linux, through the filter's code pages on Windows); a
// byte that the code page leaves unassigned ends the parse.
TEST(SaxReader, ReadsTheEightBitCodePagesThatDeclarationsName) {
  // Three of the code pages put U+0416 at different bytes, C6, F6 and 86, so reading one as
  // another would give a wrong letter rather than pass unnoticed.
  struct Case {
    const char* encoding;
    std::string text;
    std::string read;  // empty: the parse fails
  } cases[] = {
      {"windows-1252", "\x80\xE9", "\u20AC\u00E9"}, {"CP1251", "\xC6", "\u0416"}, {"KOI8-R", "\xF6", "\u0416"},
      {"IBM866", "\x86", "\u0416"},               {"windows-1253", "\xAA", ""},
  };
  for (const Case& c : cases) {
    const std::string bytes = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?><a>" + c.text + "</a>";
    Recorder recorder;
    if (c.read.empty()) {
      // Checks just that the parse fails; neither the status nor the events before the bad byte
      // are fixed here.
      EXPECT_NE(Parse(bytes, &recorder, SaxReader::kDefaultChunkSize), S_OK) << c.encoding;
      continue;
    }
    ASSERT_EQ(Parse(bytes, &recorder, SaxReader::kDefaultChunkSize), S_OK) << c.encoding << recorder.fatal_message;
    const std::vector<std::string> expected = {"startDocument", "<a {}a", "text:" + c.read, "</a {}a", "endDocument"};
    EXPECT_EQ(recorder.events, expected) << c.encoding;
  }
}

// The input is already UTF-16 code units, so a declaration naming UTF-16 or ISO-8859-1 must not
// make the reader decode it again. All three texts give the same events, and the leading U+FEFF is
// not reported as text.
TEST(SaxReader, TextInputIgnoresTheDeclaredEncoding) {
  const std::u16string texts[] = {
      u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?><a \u00E9=\"\U0001F600\">\u4E2D\U0001F600</a>",
      u"\uFEFF<a \u00E9=\"\U0001F600\">\u4E2D\U0001F600</a>",
      u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a \u00E9=\"\U0001F600\">\u4E2D\U0001F600</a>",
  };
  for (const std::u16string& text : texts) {
    for (std::size_t chunk : {std::size_t{1}, SaxReader::kDefaultChunkSize}) {
      Recorder recorder;
      SaxReader reader(&recorder, &recorder);
      reader.SetChunkSize(chunk);
      ASSERT_EQ(reader.ParseText(text), S_OK) << recorder.fatal_message;
      const std::vector<std::string> expected = {"startDocument", "<a {}a @\u00E9{}\u00E9=\"\U0001F600\"",
                                                 "text:\u4E2D\U0001F600", "</a {}a", "endDocument"};
      EXPECT_EQ(recorder.events, expected);
    }
  }
  // An unpaired surrogate in the text becomes U+FFFD.
  const char16_t lone[] = {u'<', u'a', u'>', 0xD800, u'<', u'/', u'a', u'>', 0};
  Recorder recorder;
  SaxReader reader(&recorder, &recorder);
  // The array ends in 0 because it is passed as a terminated string; without it the length would
  // be read past the end.
  ASSERT_EQ(reader.ParseText(lone), S_OK);
  // Event 0 is startDocument and event 1 the start of a, so the text is at 2.
  EXPECT_EQ(recorder.events[2], "text:\uFFFD");
}

// Every event of kDocument, in turn, is the one whose handler fails or throws.
TEST(SaxReader, AFailingHandlerEndsTheParseWithItsStatus) {
  // A trial run with no failing handler gives the number of events. It is taken at chunk size 1
  // but used for the other sizes too, so event_count must not depend on how many pieces the text
  // comes in.
  const int total = [] {
    Recorder r;
    Parse(kDocument, &r, 1);
    return r.event_count;
  }();
  // A failing status that differs from E_FAIL, so the test can tell the handler's own status from
  // the reader's general failure.
  constexpr HRESULT kStop = static_cast<HRESULT>(0x80041234u);
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, SaxReader::kDefaultChunkSize}) {
    for (int at = 0; at < total; ++at) {
      Recorder recorder;
      // Events are counted from 0: with at = 0 startDocument itself fails and the count must stop
      // at 1.
      recorder.on_event = [at](int index) { return index == at ? kStop : S_OK; };
      EXPECT_EQ(Parse(kDocument, &recorder, chunk), kStop) << at;
      EXPECT_EQ(recorder.event_count, at + 1) << at;  // nothing after the failing event
      EXPECT_EQ(recorder.fatal_count, 0);
    }
  }
}

// Carries a number that the catching side can compare, so a test sees that the very exception
// thrown came out, not another of the same type. The fatal error test further down stores an error
// code in it instead.
struct HandlerError : std::runtime_error {
  HandlerError(int at) : std::runtime_error("handler"), event(at) {}
  int event;
};

TEST(SaxReader, AHandlerExceptionPassesOutUnchanged) {
  const int total = [] {
    Recorder r;
    Parse(kDocument, &r, 1);
    return r.event_count;
  }();
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, SaxReader::kDefaultChunkSize}) {
    for (int at = 0; at < total; ++at) {
      Recorder recorder;
      recorder.on_event = [at](int index) -> HRESULT {
        if (index == at) throw HandlerError(at);
        return S_OK;
      };
      try {
        Parse(kDocument, &recorder, chunk);
        // Reached only if the reader swallowed the exception. This failure does not end the test,
        // so the remaining positions are still tried.
        ADD_FAILURE() << "no exception at " << at;
      } catch (const HandlerError& e) {
        EXPECT_EQ(e.event, at);
      }
      EXPECT_EQ(recorder.event_count, at + 1);
      EXPECT_EQ(recorder.fatal_count, 0);
    }
  }
  // An allocation failure in a handler stays an allocation failure.
  Recorder recorder;
  // Index 2 is the third event. The type has to stay std::bad_alloc here, while a shortage inside
  // the parser comes out as a CFError, as the allocator test below expects.
  recorder.on_event = [](int index) -> HRESULT {
    if (index == 2) throw std::bad_alloc();
    return S_OK;
  };
  EXPECT_THROW(Parse(kDocument, &recorder), std::bad_alloc);
}

// Expects a failed parse that told its fatal error once, as the last event.
void ExpectRefused(std::string_view xml, std::size_t chunk, int code = 0) {
  Recorder recorder;
  // A refusal is a returned status, not an exception; the details reach the caller through
  // fatalError.
  EXPECT_EQ(Parse(xml, &recorder, chunk), E_FAIL) << xml;
  EXPECT_EQ(recorder.fatal_count, 1) << xml;
  // Guards the call to back() below, which is undefined on an empty vector. It leaves only this
  // function, so the caller's loop goes on with its next case.
  ASSERT_FALSE(recorder.events.empty());
  EXPECT_EQ(recorder.events.back(), "fatal") << xml;
  EXPECT_FALSE(recorder.fatal_message.empty()) << xml;
  // Zero means that the caller accepts any code.
  if (code != 0) {
    EXPECT_EQ(recorder.fatal_code, code) << xml << ": " << recorder.fatal_message;
  }
  for (const std::string& event : recorder.events) EXPECT_NE(event, "endDocument") << xml;
}

// Content before the fault may already have been delivered, as the element in "<a/>text" shows.
// What is fixed is the end: E_FAIL, one fatal error as the last event, and no endDocument. Empty
// input counts as malformed too.
TEST(SaxReader, MalformedXmlGivesOneFatalErrorAndFails) {
  const std::string_view cases[] = {
      "<a><b></a>",                                         // mismatched end tag
      "<a>",                                                // not closed
      "<a/><b/>",                                           // two roots
      "<a/>text",                                           // text after the root
      "",                                                   // empty
      "   ",                                                // only white space
      "<p:a/>",                                             // undeclared prefix
      "<a p:b='1'/>",                                       // undeclared attribute prefix
      "<a xmlns:p='u' xmlns:q='u' p:x='1' q:x='2'/>",       // the same attribute twice
      "<a b='1' b='2'/>",                                   // the same attribute twice
      "<a>\x01</a>",                                        // a character XML does not allow
      "<a>&#1;</a>",                                        // a reference to one
      "<a>\xC3(</a>",                                       // malformed UTF-8
      "<a>&unknown;</a>",                                   // an undeclared entity
      "<a b='<'/>",                                         // '<' in a value
      "\xFF\xFE<\0a\0>\0\0\xD8<\0/\0a\0>\0",                // UTF-16 with an unpaired surrogate
      "<?xml version='1.0' encoding='windows-1252'?><a>\x81</a>",  // a byte the encoding lacks
      "<?xml version='1.0' encoding='no-such-encoding'?><a/>",
      "<?xml version='1.0' encoding='UTF-16'?><a/>",        // UTF-16 named, UTF-8 given
  };
  // By default libxml2 prints its errors to stderr, so any output here means an error went past
  // the reader's own handling. The capture lasts until GetCapturedStderr is called below.
  testing::internal::CaptureStderr();
  for (std::string_view xml : cases) {
    for (std::size_t chunk : {std::size_t{1}, SaxReader::kDefaultChunkSize}) ExpectRefused(xml, chunk);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // nothing printed
}

// The bare "<!DOCTYPE a><a/>" must fail with the same code as the entity cases, so the refusal
// rests on the document type itself and not on what it declares.
TEST(SaxReader, RefusesDocumentTypesAndEntitiesWithoutLoadingAnything) {
  testsupport::TempFile secret("secret.xml");
  // The content is a marker to look for in the events. It is in capitals and the search minds
  // case, so a path containing "secret.xml" does not match.
  testsupport::WriteBinaryFile(secret.Path(), {'S', 'E', 'C', 'R', 'E', 'T'});
  const std::string url = "file://" + secret.Path();
  // The chain from a to g multiplies by ten at each step: a holds 10 characters, b 100, and g
  // would expand to 10,000,000.
  const std::string cases[] = {
      "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + url + "\">]><a>&x;</a>",
      "<!DOCTYPE a SYSTEM \"" + url + "\"><a/>",
      "<!DOCTYPE a PUBLIC \"-//x//y\" \"" + url + "\"><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + url + "\"> %p;]><a/>",
      "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY x 'y'>\"> %p;]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
      "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><a>&g;</a>",
      "<!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a b CDATA \"default\">]><a/>",
      "<!DOCTYPE a><a/>",
      "<?xml version=\"1.0\"?><!-- first --><!DOCTYPE a><a/>",
  };
  testing::internal::CaptureStderr();
  for (const std::string& xml : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, SaxReader::kDefaultChunkSize}) {
      ExpectRefused(xml, chunk, platform::kSaxDocumentTypeRefused);
      // ExpectRefused keeps its recorder to itself, so the document is parsed again to look at the
      // events.
      Recorder recorder;
      Parse(xml, &recorder, chunk);
      for (const std::string& event : recorder.events) {
        EXPECT_EQ(event.find("SECRET"), std::string::npos);
        // rfind with position 0 can match only at the start of the line, so it gives 0 just when
        // the line begins with "<", that is, when it reports an element.
        EXPECT_NE(event.rfind("<", 0), 0u) << "an element was reported: " << event;
      }
    }
  }
  // A DOCTYPE where an element would stand is malformed in any case.
  ExpectRefused("<a><!DOCTYPE a></a>", SaxReader::kDefaultChunkSize);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // XInclude is an ordinary element to the reader: nothing is included.
  Recorder recorder;
  const std::string xinclude =
      "<a xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + url + "\" parse=\"text\"/></a>";
  EXPECT_EQ(Parse(xinclude, &recorder), S_OK);
  // Start and end of the document, of a and of xi:include make six; included text would add a
  // seventh.
  EXPECT_EQ(recorder.events.size(), 6u);
  for (const std::string& event : recorder.events) EXPECT_EQ(event.find("SECRET"), std::string::npos);
}

// The elements sit inside one another: a depth of 2 gives "<a><a></a></a>".
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// The limit itself is still allowed and one level more is refused. The depth of 100000 shows that
// input far past the limit ends in the same orderly way.
TEST(SaxReader, NestingBeyondTheLimitFailsCleanly) {
  Recorder recorder;
  EXPECT_EQ(Parse(Nested(platform::kSaxMaxDepth), &recorder), S_OK);
  // Each level gives a start and an end, and the document adds two: a limit of 3 would give 8
  // events.
  EXPECT_EQ(recorder.event_count, 2 * platform::kSaxMaxDepth + 2);
  for (int depth : {platform::kSaxMaxDepth + 1, 100000}) {
    for (std::size_t chunk : {std::size_t{1}, SaxReader::kDefaultChunkSize}) {
      // At depth 100000 the document has 700,000 bytes, 7 for each level, which one-byte chunks
      // would feed one by one, twice over.
      if (depth > 1000 && chunk == 1) continue;
      ExpectRefused(Nested(depth), chunk, platform::kSaxTooDeep);
      Recorder deep;
      Parse(Nested(depth), &deep, chunk);
      // The sum leaves no room for the element that crosses the limit, nor for the fatal error,
      // which event_count must leave out.
      EXPECT_EQ(deep.event_count, 1 + platform::kSaxMaxDepth);  // the document and the elements allowed
    }
  }
}

// Counts the elements that end and notes the last one; says why a parse
// failed.
class EndCounter final : public platform::SaxContentHandler, public platform::SaxErrorHandler {
 public:
  // Includes the root, so a document with n child elements that is read to the end gives n + 1.
  int ends = 0;
  std::u16string last;
  int fatal_code = 0;
  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startElement(std::u16string_view, std::u16string_view, std::u16string_view,
                       const platform::SaxAttributes&) override {
    return S_OK;
  }
  HRESULT endElement(std::u16string_view, std::u16string_view local_name, std::u16string_view) override {
    ++ends;
    // Copies the name, since it is read after the parse is over.
    last.assign(local_name);
    return S_OK;
  }
  HRESULT characters(std::u16string_view) override { return S_OK; }
  // Returning S_OK does not rescue the parse: the caller still gets E_FAIL.
  HRESULT fatalError(const platform::SaxFatalError& error) override {
    fatal_code = error.code;
    return S_OK;
  }
};

// Each kind of name counts, however the names come; a document that repeats
// a few names as often as it likes is read.
TEST(SaxReader, MoreDistinctNamesThanTheBoundEndTheParse) {
  // item(i) has to use i in its names, so that no two calls give the same new name, and names_each
  // has to say how many new names one call adds. A wrong count would move the document to the
  // other side of the bound.
  struct Kind {
    const char* what;
    std::function<std::string(std::uint32_t)> item;  // one construct with new names
    std::uint32_t names_each;
  };
  // A namespace declaration counts as 2 because both its prefix and its URI are new. In the
  // prefixed names the URI 'u' and the local name e repeat, so only the prefix is new.
  const Kind kinds[] = {
      {"element names", [](std::uint32_t i) { return "<e" + std::to_string(i) + "/>"; }, 1},
      {"attribute names", [](std::uint32_t i) { return "<e a" + std::to_string(i) + "='1'/>"; }, 1},
      {"prefixed names", [](std::uint32_t i) { return "<p" + std::to_string(i) + ":e xmlns:p" + std::to_string(i) + "='u'/>"; }, 1},
      {"namespace declarations",
       [](std::uint32_t i) { return "<e xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'/>"; }, 2},
      {"processing-instruction targets", [](std::uint32_t i) { return "<?t" + std::to_string(i) + " x?>"; }, 1},
  };
  constexpr std::uint32_t kBound = platform::kSaxMaxDistinctNames;
  for (const Kind& kind : kinds) {
    for (const bool over : {false, true}) {
      // Staying 1000 names away from the bound on both sides keeps the few fixed names, such as r,
      // e and last, from deciding the result. Dividing by names_each keeps that distance: with 2
      // names an item, half as many items are written.
      const std::uint32_t count = (over ? kBound + 1000 : kBound - 1000) / kind.names_each;
      std::string xml = "<r>";
      for (std::uint32_t i = 0; i < count; ++i) xml += kind.item(i);
      xml += "<last/></r>";
      EndCounter counter;
      SaxReader reader(&counter, &counter);
      EXPECT_EQ(reader.ParseBytes(Bytes(xml)), over ? E_FAIL : S_OK) << kind.what;
      EXPECT_EQ(counter.fatal_code, over ? platform::kSaxTooManyNames : 0) << kind.what;
      // Refused, the parse ends where the names pass the bound.
      EXPECT_EQ(counter.last == u"r", !over) << kind.what;
      // Processing instructions end no element, so for them the number of ends is 0 here.
      if (over) EXPECT_LT(counter.ends, static_cast<int>(count)) << kind.what;
    }
  }
  std::string repeated = "<r>";
  // The same handful of names 100,000 times over: a bound that counted uses instead of distinct
  // names would refuse this.
  for (int i = 0; i < 100000; ++i) repeated += "<p:e xmlns:p='u' a='1' p:b='2'/><?t x?>";
  repeated += "</r>";
  EndCounter counter;
  SaxReader reader(&counter, &counter);
  EXPECT_EQ(reader.ParseBytes(Bytes(repeated)), S_OK);
  EXPECT_EQ(counter.ends, 100001);
}

// libxml2's allocator, made to fail after a set number of allocations.
std::atomic<long> g_allocations_left{-1};
// A negative counter means no limit. With 2 left, two calls pass and the third sees 0 and is
// refused, which leaves the counter at -1. So one allocation fails and those after it succeed
// again, and the parser has to remember the failure rather than meet it a second time.
bool Refuse() { return g_allocations_left.load() >= 0 && g_allocations_left.fetch_sub(1) <= 0; }
void* FailingMalloc(std::size_t size) { return Refuse() ? nullptr : std::malloc(size); }
// On refusal the old block is left as it was and still belongs to the caller, as with a failed
// std::realloc.
void* FailingRealloc(void* p, std::size_t size) { return Refuse() ? nullptr : std::realloc(p, size); }
// Copies the terminator as well, so "abc" takes 4 bytes. The block comes from std::malloc because
// std::free is what releases it.
char* FailingStrdup(const char* s) {
  if (Refuse()) return nullptr;
  const std::size_t n = std::strlen(s) + 1;
  return static_cast<char*>(std::memcpy(std::malloc(n), s, n));
}

TEST(SaxReader, RunningOutOfMemoryInsideTheParserIsCode3) {
  Recorder reference;
  ASSERT_EQ(Parse(kDocument, &reference), S_OK);  // the reader is set up before the allocator changes

  xmlFreeFunc old_free;
  xmlMallocFunc old_malloc;
  xmlReallocFunc old_realloc;
  xmlStrdupFunc old_strdup;
  // Keeps the current functions so that they can be restored below; the allocator is shared by the
  // whole process, and later tests use it too.
  xmlMemGet(&old_free, &old_malloc, &old_realloc, &old_strdup);
  xmlMemSetup(std::free, FailingMalloc, FailingRealloc, FailingStrdup);
  testing::internal::CaptureStderr();
  int out_of_memory = 0;
  int misreported = 0;
  bool succeeded = false;
  // Moves the single failure one allocation further in each round, until a parse gets through with
  // the right events. The cap of 10000 stops the loop if that does not happen.
  for (long n = 0; n < 10000 && !succeeded; ++n) {
    Recorder recorder;
    // Set just before the parse and put back to -1 on both ways out, before anything is checked.
    g_allocations_left = n;
    try {
      const HRESULT hr = Parse(kDocument, &recorder, 7);
      g_allocations_left = -1;
      // A failed allocation surfaces as code 3, or the parse completes. The
      // parser's name dictionary is seeded at random, so in rare runs a
      // failure inside it comes out as a malformed name instead: the parse
      // then fails, as a fatal error, never silently.
      if (hr != S_OK) {
        EXPECT_EQ(recorder.fatal_count, 1) << "after " << n << " allocations";
        ++misreported;
        continue;
      }
      EXPECT_EQ(recorder.events, reference.events);
      succeeded = true;
    } catch (const CFError& e) {
      g_allocations_left = -1;
      EXPECT_EQ(e.code, FILTER_OUT_OF_MEMORY);
      // Running out of memory is told by the exception alone; the error handler must not hear of
      // it as well.
      EXPECT_EQ(recorder.fatal_count, 0);
      ++out_of_memory;
    }
  }
  g_allocations_left = -1;
  xmlMemSetup(old_free, old_malloc, old_realloc, old_strdup);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(succeeded);
  // Shows that the failing functions were really reached: if the parser did not use them, the
  // first round would succeed and the count would be 0.
  EXPECT_GT(out_of_memory, 5);
  EXPECT_LE(misreported, 2);
}

// Malformed and good documents are mixed so that errors on one thread overlap with parses on
// others. Thread 0 takes the malformed one at i = 0, 3, up to 39, which is 14 of its 40 rounds.
TEST(SaxReader, ParsesOnManyThreadsAtOnce) {
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run; failures is
    // shared, hence atomic.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 40; ++i) {
        Recorder recorder;
        if ((i + t) % 3 == 0) {
          if (Parse("<a><b></a>", &recorder, 3) != E_FAIL || recorder.fatal_count != 1) ++failures;
        } else if (Parse(kDocument, &recorder, 1 + i % 5) != S_OK || recorder.events != kDocumentEvents) {
          ++failures;
        }
      }
    });
  }
  // All threads have to be joined before the count is read, and before failures goes out of scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(SaxReader, AttributeIndexesOutsideTheListGiveEmptyViews) {
  // Replaces the recorder's startElement without calling it, because the check has to run while
  // the attribute list is at hand.
  struct Probe : Recorder {
    HRESULT startElement(std::u16string_view, std::u16string_view, std::u16string_view,
                         const platform::SaxAttributes& a) override {
      // The namespace declaration counts as an attribute beside p:b, so 0 and 1 are valid and 2 is
      // the first index past the end.
      EXPECT_EQ(a.getLength(), 2);
      for (int index : {-1, 2, 1000}) {
        EXPECT_TRUE(a.getURI(index).empty() && a.getLocalName(index).empty() && a.getQName(index).empty() &&
                    a.getValue(index).empty());
      }
      return S_OK;
    }
  } probe;
  EXPECT_EQ(Parse("<a xmlns:p='u' p:b='1'/>", &probe), S_OK);
}

// Serves both as the counter and, by its address, as the context pointer that must still be in
// place afterwards.
int g_host_errors = 0;
void HostStructuredError(void*, xmlErrorPtr) { ++g_host_errors; }
void HostGenericError(void*, const char*, ...) { ++g_host_errors; }

TEST(SaxReader, LeavesTheThreadsOwnErrorFunctionsAsTheyWere) {
  // A host that uses the XML library itself has its own error functions.
  xmlSetStructuredErrorFunc(&g_host_errors, HostStructuredError);
  xmlSetGenericErrorFunc(&g_host_errors, HostGenericError);
  g_host_errors = 0;
  for (std::string_view xml : {"<a><b></a>", "\xFF\xFE<\0a\0>\0\0\xD8<\0/\0a\0>\0"}) {
    Recorder recorder;
    EXPECT_EQ(Parse(xml, &recorder), E_FAIL);
    EXPECT_EQ(recorder.fatal_count, 1);
  }
  EXPECT_EQ(g_host_errors, 0);  // the parser's errors went to the reader only
  // libxml2 keeps these settings per thread in threaded builds, so they are checked on the thread
  // that ran the parse. Function and context are compared separately, since restoring one without
  // the other would break the host's callback.
  EXPECT_EQ(xmlStructuredError, HostStructuredError);
  EXPECT_EQ(xmlStructuredErrorContext, &g_host_errors);
  EXPECT_EQ(xmlGenericError, HostGenericError);
  EXPECT_EQ(xmlGenericErrorContext, &g_host_errors);
  // Takes the test's functions out again, so that errors in later tests on this thread do not go
  // to them.
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  xmlSetGenericErrorFunc(nullptr, nullptr);
}

TEST(SaxReader, AHandlerMayParseAnotherDocumentWithAnotherReader) {
  struct Outer : Recorder {
    // Set after construction, because the reader needs the handler first and the handler needs the
    // reader.
    SaxReader* self = nullptr;
    std::vector<std::string> inner_events;
    // Starts as S_OK, so the later check for E_FAIL fails if the nested call was not made.
    HRESULT reentry = S_OK;
    HRESULT startElement(std::u16string_view uri, std::u16string_view local, std::u16string_view qname,
                         const platform::SaxAttributes& attributes) override {
      reentry = self->ParseBytes(Bytes("<x/>"));  // the same reader: refused
      Recorder inner;
      EXPECT_EQ(Parse("<x><y></x>", &inner, 2), E_FAIL);
      inner_events = inner.events;
      // Recorded after both nested parses, so the names and attributes of the outer element have
      // to stay valid while another reader works.
      return Recorder::startElement(uri, local, qname, attributes);
    }
  } outer;
  SaxReader reader(&outer, &outer);
  outer.self = &reader;
  EXPECT_EQ(reader.ParseBytes(Bytes("<a b='1'/>")), S_OK);
  EXPECT_EQ(outer.reentry, E_FAIL);
  const std::vector<std::string> inner = {"startDocument", "<x {}x", "<y {}y", "fatal"};
  EXPECT_EQ(outer.inner_events, inner);
  // No trace of "<x/>" may show up: the refused call must deliver nothing to the handler and leave
  // the running parse able to finish.
  const std::vector<std::string> events = {"startDocument", "<a {}a @b{}b=\"1\"", "</a {}a", "endDocument"};
  EXPECT_EQ(outer.events, events);
}

TEST(SaxReader, AnExceptionFromTheFatalErrorHandlerPassesOut) {
  struct Throwing : Recorder {
    // Throws while the reader is already reporting a failure; the exception then takes the place
    // of the E_FAIL that the caller would have got.
    HRESULT fatalError(const platform::SaxFatalError& error) override { throw HandlerError(error.code); }
  } handler;
  SaxReader reader(&handler, &handler);
  EXPECT_THROW(reader.ParseBytes(Bytes("<a>")), HandlerError);
}

}  // namespace
