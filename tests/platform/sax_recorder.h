// A content and error handler for the reader and writer tests: it writes
// every event it receives as one line of UTF-8, merging consecutive pieces of
// character data, and can fail or throw at a chosen event.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode.h"
#include "platform/xml_sax_events.h"

namespace saxtest {

inline std::string U8(std::u16string_view text) { return platform::ToUtf8(text); }

class Recorder : public platform::SaxContentHandler, public platform::SaxErrorHandler {
 public:
  std::vector<std::string> events;  // one line per event; text merged
  int event_count = 0;              // events received (each piece of text counts)
  int text_pieces = 0;
  int fatal_count = 0;
  int fatal_code = 0;
  std::string fatal_message;

  // Called with the index of each event before it is recorded; what it
  // returns is the event's status (it may also throw).
  std::function<HRESULT(int)> on_event;

  HRESULT startDocument() override { return Add("startDocument"); }
  HRESULT endDocument() override { return Add("endDocument"); }

  HRESULT startElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname,
                       const platform::SaxAttributes& attributes) override {
    std::string line = "<";
    line += U8(qname) + " {" + U8(uri) + "}" + U8(local_name);
    for (int i = 0; i < attributes.getLength(); ++i) {
      // Hold all four views at once, as a dispatcher does.
      const std::u16string_view a_uri = attributes.getURI(i);
      const std::u16string_view a_local = attributes.getLocalName(i);
      const std::u16string_view a_qname = attributes.getQName(i);
      const std::u16string_view a_value = attributes.getValue(i);
      line += " @";
      line += U8(a_qname) + "{" + U8(a_uri) + "}" + U8(a_local) + "=\"" + U8(a_value) + "\"";
    }
    return Add(line);
  }

  HRESULT endElement(std::u16string_view uri, std::u16string_view local_name, std::u16string_view qname) override {
    std::string line = "</";
    line += U8(qname) + " {" + U8(uri) + "}" + U8(local_name);
    return Add(line);
  }

  HRESULT characters(std::u16string_view text) override {
    ++text_pieces;
    const int index = event_count++;
    const HRESULT hr = on_event ? on_event(index) : S_OK;
    if (!events.empty() && events.back().rfind("text:", 0) == 0 && last_was_text_) {
      events.back() += U8(text);
    } else {
      events.emplace_back("text:");
      events.back() += U8(text);
    }
    last_was_text_ = true;
    return hr;
  }

  HRESULT fatalError(const platform::SaxFatalError& error) override {
    ++fatal_count;
    fatal_code = error.code;
    fatal_message = U8(error.message);
    events.push_back("fatal");
    last_was_text_ = false;
    return S_OK;
  }

 private:
  HRESULT Add(std::string line) {
    const int index = event_count++;
    const HRESULT hr = on_event ? on_event(index) : S_OK;
    events.push_back(std::move(line));
    last_was_text_ = false;
    return hr;
  }

  bool last_was_text_ = false;
};

}  // namespace saxtest
