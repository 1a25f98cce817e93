// A recorded parse played again gives what a new parse gives.
#include "platform/xml_sax_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/entry/error.h"
#include "platform/xml_sax_reader.h"
#include "sax_recorder.h"

namespace {

using platform::SaxReader;
using platform::SaxRecording;
using saxtest::Recorder;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<e>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  return xml;
}

struct Outcome {
  HRESULT hr = S_OK;
  Recorder recorder;
};

Outcome Parse(std::string_view xml, std::size_t chunk, SaxRecording* recording = nullptr) {
  Outcome out;
  SaxReader reader(&out.recorder, &out.recorder);
  reader.SetChunkSize(chunk);
  out.hr = recording ? reader.ParseBytes(Bytes(xml), recording) : reader.ParseBytes(Bytes(xml));
  return out;
}

Outcome Play(const SaxRecording& recording, std::function<HRESULT(int)> on_event = nullptr) {
  Outcome out;
  out.recorder.on_event = std::move(on_event);
  SaxReader reader(&out.recorder, &out.recorder);
  out.hr = reader.Play(recording);
  return out;
}

// Namespaces declared, defaulted and undeclared; attributes with prefixes,
// references and escaped ampersands; text in pieces, CDATA, characters of
// several lengths; and documents that end in the reader's own refusals and
// in the parser's errors after some content.
const std::string kDocuments[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"urn:w\" xmlns=\"urn:d\" xmlns:mc=\"urn:mc\" mc:Ignorable=\"w14\" plain=\"1\">"
    "<w:body xmlns:r=\"urn:r\">\n <w:p r:id=\"rId1\" xml:space=\"preserve\">a &amp; b &lt; &#x20AC;&#x1F600;"
    "<![CDATA[<raw>&amp;]]></w:p><item xmlns:e=\"urn:a&amp;b\" e:x=\"1\" a=\"x &amp; y &#38; &quot;q&quot;\"/>"
    "<bare xmlns=\"\" xmlns:rel=\"relative/uri\"/><w:p/><w:p><w:r><w:t>caf\xC3\xA9 \xE2\x80\x94 end</w:t></w:r></w:p>"
    "<!-- comment --><?pi data?></w:body></w:document>",
    "<a>" + std::string(200000, 'x') + "</a>",                 // text in many pieces
    "<a><b c='1'>text</b><b c='2'/></a><trailing/>",            // an error after content
    "<a><b></a>",                                              // a mismatched end
    "<a><b>open",                                              // cut short
    "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",                 // refused by the reader
    Nested(platform::kSaxMaxDepth + 1),                        // too deep
    "\xFF\xFE<\0a\0 \0b\0=\0'\0\xE9\0'\0/\0>\0",                 // UTF-16, converted by the parser
    "<a/>",                                                    // names short enough to be held in place
    "<a b='1'>c</a>",
};

std::string Describe(const std::string& xml) { return xml.substr(0, 60); }

TEST(SaxRecording, PlayingGivesWhatANewParseGives) {
  for (const std::string& xml : kDocuments) {
    for (std::size_t chunk : {std::size_t{7}, SaxReader::kDefaultChunkSize}) {
      const Outcome fresh = Parse(xml, chunk);
      SaxRecording recording;
      const Outcome recorded = Parse(xml, chunk, &recording);
      EXPECT_EQ(recorded.hr, fresh.hr) << Describe(xml);
      EXPECT_EQ(recorded.recorder.events, fresh.recorder.events) << Describe(xml);
      ASSERT_TRUE(recording.IsComplete()) << Describe(xml);
      EXPECT_GT(recording.MemoryBytes(), 0u);
      SaxRecording moved = std::move(recording);  // names short enough to live in the object move with it
      for (int time = 0; time < 2; ++time) {  // a recording may be played more than once
        const Outcome played = Play(moved);
        EXPECT_EQ(played.hr, fresh.hr) << Describe(xml);
        EXPECT_EQ(played.recorder.events, fresh.recorder.events) << Describe(xml);
        EXPECT_EQ(played.recorder.fatal_code, fresh.recorder.fatal_code) << Describe(xml);
        EXPECT_EQ(played.recorder.fatal_message, fresh.recorder.fatal_message) << Describe(xml);
      }
    }
  }
}

// A recording that outgrows ordinary allocations (it moves into a mapping of
// its own and grows there) still plays what the parse gave.
TEST(SaxRecording, ALargeRecordingPlaysTheWholeDocument) {
  std::string xml = "<a>";
  const std::string text(1000, 'x');
  for (int i = 0; i < 9000; ++i) xml += "<t n='" + std::to_string(i) + "'>" + text + "</t>";
  xml += "</a>";
  SaxRecording recording;
  const Outcome parsed = Parse(xml, SaxReader::kDefaultChunkSize, &recording);
  EXPECT_EQ(parsed.hr, S_OK);
  EXPECT_GT(recording.MemoryBytes(), std::size_t{8} << 20);
  const Outcome played = Play(recording);
  EXPECT_EQ(played.hr, S_OK);
  EXPECT_EQ(played.recorder.events, parsed.recorder.events);
}

// More distinct names than the reader keeps converted at once, parsed and
// played: each element and attribute keeps its own name.
TEST(SaxRecording, ManyDistinctNamesKeepTheirText) {
  std::string xml = "<root xmlns:p='urn:p'>";
  std::vector<std::string> expected = {"startDocument", "<root {}root @xmlns:p{}=\"urn:p\""};
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    const std::string element = (i % 2 ? "p:e" : "e") + n;
    xml += "<" + element + " a" + n + "='" + n + "' p:b" + n + "='x'/>";
    const std::string uri = i % 2 ? "urn:p" : "";
    expected.push_back("<" + element + " {" + uri + "}e" + n + " @a" + n + "{}a" + n + "=\"" + n + "\" @p:b" + n +
                       "{urn:p}b" + n + "=\"x\"");
    expected.push_back("</" + element + " {" + uri + "}e" + n);
  }
  xml += "</root>";
  expected.insert(expected.end(), {"</root {}root", "endDocument"});
  SaxRecording recording;
  const Outcome parsed = Parse(xml, SaxReader::kDefaultChunkSize, &recording);
  EXPECT_EQ(parsed.hr, S_OK);
  EXPECT_EQ(parsed.recorder.events, expected);
  const Outcome played = Play(recording);
  EXPECT_EQ(played.hr, S_OK);
  EXPECT_EQ(played.recorder.events, expected);
}

TEST(SaxRecording, AHandlerThatStopsTheRecordingParseStillGetsTheWholeDocumentRecorded) {
  constexpr HRESULT kStop = static_cast<HRESULT>(0x80041234u);
  for (const std::string& xml : {kDocuments[0], kDocuments[2]}) {
    const Outcome fresh = Parse(xml, SaxReader::kDefaultChunkSize);
    for (int at = 0; at < fresh.recorder.event_count; ++at) {
      Outcome stopped;
      stopped.recorder.on_event = [at](int index) { return index == at ? kStop : S_OK; };
      SaxRecording recording;
      SaxReader reader(&stopped.recorder, &stopped.recorder);
      EXPECT_EQ(reader.ParseBytes(Bytes(xml), &recording), kStop) << at;
      EXPECT_EQ(stopped.recorder.event_count, at + 1);  // nothing delivered after the failure
      EXPECT_EQ(stopped.recorder.fatal_count, 0);
      const Outcome played = Play(recording);
      EXPECT_EQ(played.hr, fresh.hr) << at;
      EXPECT_EQ(played.recorder.events, fresh.recorder.events) << at;
    }
  }
}

// A handler that wants no text for a while gets none, in a parse and in a
// play; the recording keeps the text for a play that wants it.
TEST(SaxRecording, TextIsLeftOutWhileTheHandlerDoesNotWantIt) {
  class Choosy final : public Recorder {
   public:
    bool WantsCharacters() const override { return wants; }
    bool wants = false;
  };
  const std::string xml = "<a>one<b>two</b>three</a>";
  for (bool play : {false, true}) {
    SaxRecording recording;
    Choosy choosy;
    choosy.on_event = [&choosy](int index) {
      choosy.wants = index >= 2;  // from the start of b on
      return S_OK;
    };
    SaxReader reader(&choosy, &choosy);
    if (play) {
      ASSERT_EQ(Parse(xml, SaxReader::kDefaultChunkSize, &recording).hr, S_OK);
      EXPECT_EQ(reader.Play(recording), S_OK);
    } else {
      EXPECT_EQ(reader.ParseBytes(Bytes(xml), &recording), S_OK);
      EXPECT_EQ(Play(recording).recorder.events,
                (std::vector<std::string>{"startDocument", "<a {}a", "text:one", "<b {}b", "text:two", "</b {}b",
                                          "text:three", "</a {}a", "endDocument"}));
    }
    EXPECT_EQ(choosy.events, (std::vector<std::string>{"startDocument", "<a {}a", "<b {}b", "text:two", "</b {}b",
                                                       "text:three", "</a {}a", "endDocument"}))
        << play;
  }
}

// A handler that skips the elements inside b gets only their count, in a
// parse and in a play, and the elements after them come as before.
TEST(SaxRecording, SkippedElementsComeAsCountsAlone) {
  class Skipper final : public Recorder {
   public:
    bool SkipsElement(bool start) const override { return inside_b && (start || depth > 0); }
    HRESULT skippedElement(bool start) override {
      depth += start ? 1 : -1;
      events.push_back(start ? "skip<" : "skip>");
      return S_OK;
    }
    HRESULT startElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname,
                         const platform::SaxAttributes& attributes) override {
      inside_b = local_name == u"b";
      return Recorder::startElement(uri, local_name, qname, attributes);
    }
    HRESULT endElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname) override {
      inside_b = false;
      return Recorder::endElement(uri, local_name, qname);
    }
    bool inside_b = false;
    int depth = 0;
  };
  const std::string xml = "<a><b x=\"1\"><c y=\"2\"><d/></c><c/></b><e/></a>";
  const std::vector<std::string> expected = {"startDocument", "<a {}a", "<b {}b @x{}x=\"1\"", "skip<", "skip<", "skip>",
                                             "skip>", "skip<", "skip>", "</b {}b", "<e {}e", "</e {}e",
                                             "</a {}a", "endDocument"};
  SaxRecording recording;
  Skipper parsed;
  SaxReader parse_reader(&parsed, &parsed);
  ASSERT_EQ(parse_reader.ParseBytes(Bytes(xml), &recording), S_OK);
  EXPECT_EQ(parsed.events, expected);
  Skipper played;
  SaxReader play_reader(&played, &played);
  ASSERT_EQ(play_reader.Play(recording), S_OK);
  EXPECT_EQ(played.events, expected);
  // The recording still holds the skipped elements for a handler that wants them.
  const Outcome full = Play(recording);
  EXPECT_EQ(full.recorder.events, Parse(xml, SaxReader::kDefaultChunkSize).recorder.events);
}

TEST(SaxRecording, AHandlerThatStopsThePlayEndsItWithItsStatus) {
  constexpr HRESULT kStop = static_cast<HRESULT>(0x80041234u);
  SaxRecording recording;
  const Outcome fresh = Parse(kDocuments[2], SaxReader::kDefaultChunkSize, &recording);
  for (int at = 0; at < fresh.recorder.event_count; ++at) {
    const Outcome played = Play(recording, [at](int index) { return index == at ? kStop : S_OK; });
    EXPECT_EQ(played.hr, kStop);
    EXPECT_EQ(played.recorder.event_count, at + 1);
    EXPECT_EQ(played.recorder.fatal_count, 0);  // as a parse that a handler stopped
  }
}

TEST(SaxRecording, ExceptionsPassOutAndLeaveNoPlayableRecording) {
  SaxRecording recording;
  Recorder thrower;
  thrower.on_event = [](int index) -> HRESULT {
    if (index == 3) throw std::runtime_error("handler");
    return S_OK;
  };
  SaxReader reader(&thrower, &thrower);
  EXPECT_THROW(reader.ParseBytes(Bytes(kDocuments[0]), &recording), std::runtime_error);
  EXPECT_FALSE(recording.IsComplete());
  const Outcome played = Play(recording);
  EXPECT_EQ(played.hr, E_FAIL);
  EXPECT_EQ(played.recorder.event_count, 0);

  // A handler's exception during the play passes out as it is.
  ASSERT_EQ(Parse(kDocuments[0], SaxReader::kDefaultChunkSize, &recording).hr, S_OK);
  EXPECT_THROW(Play(recording, [](int index) -> HRESULT {
                 if (index == 5) throw CFError{FILTER_MALFORMED};
                 return S_OK;
               }),
               CFError);

  // An empty or cleared recording is not played.
  recording.Clear();
  EXPECT_FALSE(recording.IsComplete());
  EXPECT_EQ(Play(SaxRecording()).hr, E_FAIL);
}

// A document read in pieces of any size gives the events of the document
// read whole.
TEST(SaxRecording, ADocumentReadInPiecesGivesTheSameEvents) {
  class Pieces final : public platform::SaxByteSource {
   public:
    Pieces(std::string_view text, std::size_t step) : text_(text), step_(step) {}
    std::span<const std::uint8_t> NextPiece() noexcept override {
      const std::string_view piece = text_.substr(0, std::min(text_.size(), step_++ % 5 == 0 ? 100000 : step_));
      text_.remove_prefix(piece.size());
      return Bytes(piece);
    }

   private:
    std::string_view text_;
    std::size_t step_;
  };
  for (const std::string& xml : kDocuments) {
    const Outcome whole = Parse(xml, SaxReader::kDefaultChunkSize);
    for (std::size_t chunk : {std::size_t{3}, SaxReader::kDefaultChunkSize}) {
      Pieces pieces(xml, 1);
      Outcome streamed;
      SaxReader reader(&streamed.recorder, &streamed.recorder);
      reader.SetChunkSize(chunk);
      SaxRecording recording;
      streamed.hr = reader.ParseStream(pieces, &recording);
      EXPECT_EQ(streamed.hr, whole.hr) << Describe(xml);
      EXPECT_EQ(streamed.recorder.events, whole.recorder.events) << Describe(xml);
      EXPECT_EQ(Play(recording).recorder.events, whole.recorder.events) << Describe(xml);
    }
  }
}

TEST(SaxRecording, AReaderThatIsParsingDoesNotPlay) {
  SaxRecording recording;
  ASSERT_EQ(Parse(kDocuments[0], SaxReader::kDefaultChunkSize, &recording).hr, S_OK);
  Recorder recorder;
  SaxReader reader(&recorder, &recorder);
  HRESULT nested = S_OK;
  recorder.on_event = [&](int index) {
    if (index == 1) nested = reader.Play(recording);
    return S_OK;
  };
  EXPECT_EQ(reader.Play(recording), S_OK);
  EXPECT_EQ(nested, E_FAIL);
}

// Name tokens: within one space, one token a name (of an element, an
// attribute or a declaration); the recording parse and every play of it
// give the same tokens in the same space, which no other recording shares;
// a parse without a recording gives none.
class TokenRecorder final : public platform::SaxContentHandler {
 public:
  struct Seen {
    std::uint64_t space;
    std::uint32_t token;
    std::string name;  // {uri}qname, and =uri for a declaration
  };
  std::vector<Seen> seen;

  HRESULT startDocument() override { return S_OK; }
  HRESULT endDocument() override { return S_OK; }
  HRESULT startElement(std::u16string_view uri, std::u16string_view, std::u16string_view qname,
                       const platform::SaxAttributes& attributes) override {
    seen.push_back({attributes.NameTokenSpace(), attributes.ElementNameToken(),
                    "{" + saxtest::U8(uri) + "}" + saxtest::U8(qname)});
    for (int i = 0; i < attributes.getLength(); ++i) {
      // A declaration's name is its prefix and its URI.
      const std::string declared = attributes.getLocalName(i).empty() ? "=" + saxtest::U8(attributes.getValue(i)) : "";
      seen.push_back({attributes.NameTokenSpace(), attributes.getNameToken(i),
                      "{" + saxtest::U8(attributes.getURI(i)) + "}" + saxtest::U8(attributes.getQName(i)) + declared});
    }
    EXPECT_EQ(attributes.getNameToken(attributes.getLength()), platform::SaxAttributes::kNoNameToken);
    return S_OK;
  }
  HRESULT endElement(std::u16string_view, std::u16string_view, std::u16string_view) override { return S_OK; }
  HRESULT characters(std::u16string_view) override { return S_OK; }
};

TEST(SaxRecording, NameTokensStandForNamesWithinTheirSpace) {
  const std::string xml =
      "<w:d xmlns:w='urn:w' xmlns='urn:d' xmlns:x='urn:x'><w:p w:val='1' val='2' x:val='3'><p val='4'/>"
      "<x:p x:val='5' w:val='6'/><w:p xmlns:x='urn:other' x:val='7'/></w:p><val w:p='8'/></w:d>";
  const auto record = [&xml](SaxRecording* recording) {
    TokenRecorder handler;
    SaxReader reader(&handler, nullptr);
    EXPECT_EQ(recording ? reader.ParseBytes(Bytes(xml), recording) : reader.ParseBytes(Bytes(xml)), S_OK);
    return handler.seen;
  };
  SaxRecording recording;
  const std::vector<TokenRecorder::Seen> parsed = record(&recording);
  ASSERT_FALSE(parsed.empty());
  std::map<std::uint32_t, std::string> names;
  std::map<std::string, std::uint32_t> tokens;
  for (const TokenRecorder::Seen& s : parsed) {
    EXPECT_NE(s.space, 0u);
    EXPECT_EQ(s.space, parsed[0].space);
    EXPECT_NE(s.token, platform::SaxAttributes::kNoNameToken);
    EXPECT_EQ(names.emplace(s.token, s.name).first->second, s.name) << s.token;
    EXPECT_EQ(tokens.emplace(s.name, s.token).first->second, s.token) << s.name;
  }
  EXPECT_GT(names.size(), 10u);

  for (int time = 0; time < 2; ++time) {
    TokenRecorder handler;
    SaxReader reader(&handler, nullptr);
    EXPECT_EQ(reader.Play(recording), S_OK);
    ASSERT_EQ(handler.seen.size(), parsed.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      EXPECT_EQ(handler.seen[i].space, parsed[i].space);
      EXPECT_EQ(handler.seen[i].token, parsed[i].token);
      EXPECT_EQ(handler.seen[i].name, parsed[i].name);
    }
  }

  SaxRecording other;
  EXPECT_NE(record(&other).at(0).space, parsed[0].space);
  for (const TokenRecorder::Seen& s : record(nullptr)) {
    EXPECT_EQ(s.space, 0u);
    EXPECT_EQ(s.token, platform::SaxAttributes::kNoNameToken);
  }
}

// Text and attribute values of many lengths and alignments, with characters
// of one to four bytes, arrive as the UTF-16 of their UTF-8, parsed and
// played.
TEST(SaxRecording, TextAndValuesArriveAsTheirUtf16) {
  const std::string pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD",
                                "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80"};
  std::string text;
  for (int i = 0; i < 90; ++i) {
    text += std::string(static_cast<std::size_t>(i % 19), 'x');
    text += pieces[static_cast<std::size_t>(i) % std::size(pieces)];
  }
  std::string xml = "<r>";
  std::vector<std::string> expected;
  for (std::size_t start = 0; start < 80; ++start) {
    const std::string part = text.substr(start, start < 40 ? 17 + 7 * start : start % 19);
    // Cut where a character starts, so that each part stays UTF-8.
    std::size_t from = 0;
    while (from < part.size() && (static_cast<unsigned char>(part[from]) & 0xC0) == 0x80) ++from;
    std::size_t to = part.size();
    while (to > from && (static_cast<unsigned char>(part[to - 1]) & 0x80) != 0) --to;
    const std::string clean = part.substr(from, to - from);
    if (clean.empty()) continue;
    xml += "<t v='" + clean + "'>" + clean + "</t>";
    expected.push_back("<t {}t @v{}v=\"" + clean + "\"");
    expected.push_back("text:" + clean);
    expected.push_back("</t {}t");
  }
  xml += "</r>";
  for (const std::string& line : expected) {
    // The recorder's lines are UTF-8 made from the UTF-16 it received.
    ASSERT_EQ(platform::ToUtf8(platform::ToUtf16(line)), line);
  }
  SaxRecording recording;
  const Outcome parsed = Parse(xml, SaxReader::kDefaultChunkSize, &recording);
  ASSERT_EQ(parsed.hr, S_OK);
  const Outcome played = Play(recording);
  for (const Outcome* outcome : {&parsed, &played}) {
    const std::vector<std::string>& events = outcome->recorder.events;
    ASSERT_EQ(events.size(), expected.size() + 4);  // document start and end, the root's start and end
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), events.begin() + 2));
  }
}

}  // namespace
