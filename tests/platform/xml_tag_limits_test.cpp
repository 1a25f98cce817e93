// The bounds on start tags: counted as the parser would count attributes and
// namespace declarations in scope, whatever the pieces and the code units.
#include "platform/xml_tag_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/xml_sax_events.h"
#include "platform/xml_sax_reader.h"
#include "sax_recorder.h"

namespace {

using platform::XmlTagLimits;
using Verdict = XmlTagLimits::Verdict;

std::string Attributes(int count, const std::string& name = "a") {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + name + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  return text;
}

std::string Declarations(int count, int first = 0) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
  return text;
}

enum class Encoding { kUtf8, kUtf16Le, kUtf16Be, kUcs4Le, kUcs4Be };

std::vector<std::uint8_t> Encode(const std::string& ascii, Encoding encoding) {
  std::vector<std::uint8_t> out;
  const std::size_t width = encoding == Encoding::kUtf8 ? 1 : encoding <= Encoding::kUtf16Be ? 2 : 4;
  const bool little = encoding == Encoding::kUtf16Le || encoding == Encoding::kUcs4Le;
  for (const char c : ascii) {
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t byte = little ? i : width - 1 - i;
      out.push_back(byte == 0 ? static_cast<std::uint8_t>(c) : 0);
    }
  }
  return out;
}

struct Scan {
  Verdict verdict;
  std::size_t accepted;
};

Scan ScanInPieces(const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  XmlTagLimits limits;
  std::size_t accepted = 0;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    const std::size_t taken = limits.Feed(bytes.data() + at, size);
    accepted += taken;
    if (taken < size) break;
  }
  return {limits.Result(), accepted};
}

TEST(XmlTagLimits, CountsTheAttributesOfEachStartTag) {
  const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct Case {
    std::string document;
    std::string refused_at;  // the document's text from the refused tag on; empty: within bounds
  };
  const std::string too_many = "<e" + Attributes(513) + "/>";
  const std::string too_many_declarations = "<e xmlns='urn:d'" + Declarations(400) + Attributes(112) + ">";
  const Case cases[] = {
      {prolog + "<r" + Attributes(512) + "/>", ""},
      {prolog + "<r><x/>" + too_many + "</r>", too_many + "</r>"},
      {prolog + "<r xmlns='urn:d'" + Declarations(400) + Attributes(111) + "></r>", ""},
      {prolog + "<r>" + too_many_declarations + "</e></r>", too_many_declarations + "</e></r>"},
      // Every tag counts afresh.
      {prolog + "<r" + Attributes(512) + "><s" + Attributes(512) + "/></r>", ""},
      // What is not an attribute does not count: values with markup
      // characters and the other quote, text, end tags, comments, CDATA,
      // instructions and declarations.
      {prolog + "<r" + Attributes(511) + " v='a=\"b\" > x=1 xmlns:q=2'>" + Attributes(600) + "</r" + Attributes(600) +
           "><!--" + Attributes(600) + " -- > -->" + "<![CDATA[<e" + Attributes(600) + "/> ]] >]]><?pi" +
           Attributes(600) + " ? >?><!ENTITY" + Attributes(600) + "><r" + Attributes(512) + "/>",
       ""},
  };
  for (const Case& c : cases) {
    for (const Encoding encoding :
         {Encoding::kUtf8, Encoding::kUtf16Le, Encoding::kUtf16Be, Encoding::kUcs4Le, Encoding::kUcs4Be}) {
      const std::vector<std::uint8_t> bytes = Encode(c.document, encoding);
      const std::size_t width = Encode("<", encoding).size();
      for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{65536}}) {
        const Scan scan = ScanInPieces(bytes, piece);
        const std::string what = c.document.substr(0, 60) + " width " + std::to_string(width) + " piece " +
                                 std::to_string(piece);
        if (c.refused_at.empty()) {
          EXPECT_EQ(scan.verdict, Verdict::kWithinBounds) << what;
          EXPECT_EQ(scan.accepted, bytes.size()) << what;
        } else {
          EXPECT_EQ(scan.verdict, Verdict::kTooManyAttributes) << what;
          // What lies before the refused tag, and part of it, reaches the parser.
          const std::size_t tag = c.document.rfind(c.refused_at) * width;
          EXPECT_GE(scan.accepted, tag) << what;
          EXPECT_LT(scan.accepted, tag + c.refused_at.size() * width) << what;
        }
      }
    }
  }
}

TEST(XmlTagLimits, RefusesMarkupThatIsNotAscii) {
  const std::vector<std::uint8_t> ebcdic = {0x4C, 0x6F, 0xA7, 0x94, 0x40};
  XmlTagLimits limits;
  EXPECT_EQ(limits.Feed(ebcdic.data(), ebcdic.size()), 0u);
  EXPECT_EQ(limits.Result(), Verdict::kUnknownEncoding);
}

// Through the reader: the events before the tag arrive, then the parse ends
// with the reader's code, long before the parser could compare a hundred
// thousand attributes one with another; so it does where more namespace
// declarations than the bound would be in scope.
TEST(XmlTagLimits, TheReaderEndsTheParseAtTheRefusedTag) {
  const std::string xml = "<r><a/><e" + Attributes(100000) + "/></r>";
  saxtest::Recorder recorder;
  platform::SaxReader reader(&recorder, &recorder);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size());
  EXPECT_NE(reader.ParseBytes(bytes), S_OK);
  EXPECT_EQ(recorder.fatal_code, platform::kSaxTooManyAttributes);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"startDocument", "<r {}r", "<a {}a", "</a {}a", "fatal"}));

  struct Case {
    std::string xml;
    bool refused;
  };
  const Case scopes[] = {
      {"<r" + Declarations(300) + "><a" + Declarations(212, 300) + "/><a" + Declarations(212, 300) + "/></r>", false},
      {"<r" + Declarations(300) + "><a" + Declarations(212, 300) + "><b xmlns:z='urn:z'/></a></r>", true},
      {"<r xmlns='urn:d'" + Declarations(300) + "><a" + Declarations(212, 300) + "/></r>", true},
  };
  for (const Case& c : scopes) {
    saxtest::Recorder scoped;
    platform::SaxReader scoped_reader(&scoped, &scoped);
    const std::span<const std::uint8_t> scoped_bytes(reinterpret_cast<const std::uint8_t*>(c.xml.data()), c.xml.size());
    EXPECT_EQ(scoped_reader.ParseBytes(scoped_bytes) != S_OK, c.refused) << c.xml.substr(0, 60);
    EXPECT_EQ(scoped.fatal_code, c.refused ? platform::kSaxTooManyAttributes : 0);
  }
}

}  // namespace

// The scan of a whole document takes its bytes many at a time, a scan one
// byte a piece takes them one by one: both find the same tags, wherever the
// tags and the '=' of text fall among the blocks.
TEST(XmlTagLimits, WholeAndBytewiseScansAgree) {
  const std::string equals_in_text(700, '=');
  for (int pad = 0; pad < 70; ++pad) {
    for (const int count : {511, 512, 513}) {
      const std::string tag = "<e" + Attributes(count) + "/>";
      const std::string documents[] = {
          "<r>" + std::string(static_cast<std::size_t>(pad), 'x') + tag + "</r>",
          "<r>" + std::string(static_cast<std::size_t>(pad), 'x') + equals_in_text + tag + "</r>",
          "<r" + Attributes(pad % 7) + ">" + equals_in_text + "<!--" + equals_in_text + "-->" +
              std::string(static_cast<std::size_t>(pad), '=') + tag + "</r>",
      };
      for (const std::string& document : documents) {
        const std::vector<std::uint8_t> bytes(document.begin(), document.end());
        const Scan whole = ScanInPieces(bytes, bytes.size());
        const Scan bytewise = ScanInPieces(bytes, 1);
        const std::string what = "pad " + std::to_string(pad) + " count " + std::to_string(count);
        EXPECT_EQ(whole.verdict, count > 512 ? Verdict::kTooManyAttributes : Verdict::kWithinBounds) << what;
        EXPECT_EQ(whole.verdict, bytewise.verdict) << what;
        EXPECT_EQ(whole.accepted, bytewise.accepted) << what;
        if (count <= 512) {
          EXPECT_EQ(whole.accepted, bytes.size()) << what;
        }
      }
    }
  }
}
