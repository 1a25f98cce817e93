#include "platform/xml_sax_reader.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "foundation/entry/error.h"
#include "platform/unicode.h"

namespace platform {
namespace {

std::size_t Length(const xmlChar* text) { return std::strlen(reinterpret_cast<const char*>(text)); }

// Makes room for `units` code units at the start of `buffer`. Buffers only
// grow, so after the first elements of a part no conversion allocates.
char16_t* Room(std::u16string* buffer, std::size_t units) {
  if (buffer->size() < units) buffer->resize(std::max(units, 2 * buffer->size()));
  return buffer->data();
}

std::size_t WidenAt(const xmlChar* text, std::size_t size, char16_t* out) {
  return Utf8ToUtf16({reinterpret_cast<const char*>(text), size}, out);
}

std::u16string_view Widen(const xmlChar* text, std::size_t size, std::u16string* buffer) {
  char16_t* out = Room(buffer, size);
  return {out, WidenAt(text, size, out)};
}

// prefix:local, or local alone without a prefix. `local_start` receives
// where the local name begins in the result.
std::u16string_view WidenQName(const xmlChar* prefix, const xmlChar* local, std::u16string* buffer,
                               std::size_t* local_start = nullptr) {
  const std::size_t local_size = Length(local);
  const std::size_t prefix_size = prefix == nullptr ? 0 : Length(prefix);
  char16_t* out = Room(buffer, prefix_size + 1 + local_size);
  std::size_t n = 0;
  if (prefix != nullptr) {
    n = WidenAt(prefix, prefix_size, out);
    out[n++] = u':';
  }
  if (local_start != nullptr) *local_start = n;
  n += WidenAt(local, local_size, out + n);
  return {out, n};
}

// Without entity substitution the parser hands out every '&' of an attribute
// value (and so of a namespace URI) as the reference "&#38;", so that a tree
// builder could parse the value again. The reader undoes it; whether this
// parser does it at all is found out once (AmpersandsAreEscaped).
std::u16string_view WidenValue(const xmlChar* text, std::size_t size, bool ampersands_escaped,
                               std::u16string* buffer) {
  const std::u16string_view wide = Widen(text, size, buffer);
  if (!ampersands_escaped || std::memchr(text, '&', size) == nullptr) return wide;
  char16_t* const p = buffer->data();
  const std::size_t n = wide.size();
  std::size_t w = 0;
  for (std::size_t r = 0; r < n;) {
    if (p[r] == u'&' && n - r >= 5 && std::u16string_view(p + r, 5) == u"&#38;") {
      p[w++] = u'&';
      r += 5;
    } else {
      p[w++] = p[r++];
    }
  }
  return {p, w};
}

// The UTF-16 form of the last few namespace URIs met. A document uses a
// handful of namespaces, each on most of its elements, and URIs are long. An
// entry matches by the parser's bytes; when the parser's string belongs to
// its dictionary (immutable and alive until the parser is freed), later
// lookups match it by address alone. A view stays valid until its entry is
// replaced, that is, until the ninth different URI after it.
class UriCache {
 public:
  explicit UriCache(bool ampersands_escaped) : ampersands_escaped_(ampersands_escaped) {}

  void SetDictionary(xmlDictPtr dictionary) { dictionary_ = dictionary; }

  std::u16string_view Widen(const xmlChar* uri) {
    for (const Entry& entry : entries_) {
      if (entry.interned == uri) return entry.view;
    }
    const std::string_view key(reinterpret_cast<const char*>(uri), Length(uri));
    for (const Entry& entry : entries_) {
      if (entry.used && entry.key == key) return entry.view;
    }
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    entry.used = false;  // until it is complete, should an allocation fail
    entry.interned = nullptr;
    entry.key.assign(key);
    entry.view = WidenValue(uri, key.size(), ampersands_escaped_, &entry.wide);
    entry.interned = dictionary_ != nullptr && xmlDictOwns(dictionary_, uri) == 1 ? uri : nullptr;
    entry.used = true;
    return entry.view;
  }

 private:
  static constexpr int kEntries = 8;
  struct Entry {
    bool used = false;
    const xmlChar* interned = nullptr;  // the dictionary's string, when it is one
    std::string key;                    // the parser's UTF-8
    std::u16string wide;
    std::u16string_view view;
  };
  const bool ampersands_escaped_;
  xmlDictPtr dictionary_ = nullptr;
  Entry entries_[kEntries];
  int next_ = 0;
};

struct ParserDeleter {
  void operator()(xmlParserCtxtPtr parser) const noexcept {
    if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
    xmlFreeParserCtxt(parser);
  }
};
using ParserPtr = std::unique_ptr<xmlParserCtxt, ParserDeleter>;

void IgnoreGenericMessage(void*, const char*, ...) noexcept {}

// Some of the parser's failures (encoding conversion, buffer growth) are
// reported without a parser context, through the calling thread's own error
// functions, which print by default. While a parse runs, they go to this
// parse; the thread's functions are given back afterwards, so nothing that
// the host process set up is changed.
class ScopedErrorCapture {
 public:
  ScopedErrorCapture(xmlStructuredErrorFunc sink, void* context)
      : structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext),
        generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext) {
    xmlStructuredError = sink;
    xmlStructuredErrorContext = context;
    xmlGenericError = IgnoreGenericMessage;
    xmlGenericErrorContext = nullptr;
  }
  ~ScopedErrorCapture() {
    xmlStructuredError = structured_;
    xmlStructuredErrorContext = structured_context_;
    xmlGenericError = generic_;
    xmlGenericErrorContext = generic_context_;
  }
  ScopedErrorCapture(const ScopedErrorCapture&) = delete;
  ScopedErrorCapture& operator=(const ScopedErrorCapture&) = delete;

 private:
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
  xmlGenericErrorFunc generic_;
  void* generic_context_;
};

void IgnoreError(void*, xmlErrorPtr) noexcept {}

bool ProbeAmpersandEscaping() {
  struct Probe {
    bool seen = false;
    bool escaped = false;
  } probe;
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.serror = IgnoreError;
  sax.startElementNs = [](void* context, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                          int attribute_count, int, const xmlChar** attributes) {
    auto* p = static_cast<Probe*>(context);
    if (attributes == nullptr || attribute_count != 1) return;
    p->seen = true;
    p->escaped = std::string_view(reinterpret_cast<const char*>(attributes[3]),
                                  static_cast<std::size_t>(attributes[4] - attributes[3])) == "&#38;";
  };
  static constexpr char kProbe[] = "<a b='&amp;'/>";
  ScopedErrorCapture capture(IgnoreError, nullptr);
  ParserPtr parser(xmlCreatePushParserCtxt(&sax, &probe, nullptr, 0, nullptr));
  if (parser == nullptr) throw std::bad_alloc();
  xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET);
  xmlParseChunk(parser.get(), kProbe, sizeof kProbe - 1, 1);
  if (!probe.seen) throw std::bad_alloc();  // only a failed allocation stops this document
  return probe.escaped;
}

// Sets the parser up once per process and tells whether attribute values
// come with '&' escaped (see WidenValue). A failed first try (out of memory)
// throws and is tried again by the next parse.
bool AmpersandsAreEscaped() {
  static const bool initialised = (xmlInitParser(), true);
  static const bool escaped = ProbeAmpersandEscaping();
  return initialised && escaped;
}

// The attributes of the element being started, straight from the parser's
// arrays: namespace declarations (prefix, URI pairs) first, then attributes
// (local name, prefix, URI, value start, value end).
class ReaderAttributes final : public SaxAttributes {
 public:
  explicit ReaderAttributes(bool ampersands_escaped)
      : ampersands_escaped_(ampersands_escaped), uris_(ampersands_escaped) {}

  void SetDictionary(xmlDictPtr dictionary) { uris_.SetDictionary(dictionary); }

  void Bind(int declaration_count, const xmlChar** declarations, int attribute_count,
            const xmlChar** attributes) {
    declaration_count_ = declarations == nullptr ? 0 : declaration_count;
    declarations_ = declarations;
    attribute_count_ = attributes == nullptr ? 0 : attribute_count;
    attributes_ = attributes;
  }

  int getLength() const override { return declaration_count_ + attribute_count_; }

  std::u16string_view getURI(int index) const override {
    const xmlChar* const* a = Attribute(index);
    if (a == nullptr || a[2] == nullptr) return {};
    return uris_.Widen(a[2]);
  }

  std::u16string_view getLocalName(int index) const override {
    const xmlChar* const* a = Attribute(index);
    if (a == nullptr) return {};
    return Widen(a[0], Length(a[0]), &local_name_);
  }

  std::u16string_view getQName(int index) const override {
    if (IsDeclaration(index)) {
      const xmlChar* prefix = declarations_[2 * index];
      if (prefix == nullptr) return u"xmlns";
      return WidenQName(BAD_CAST "xmlns", prefix, &qname_);
    }
    const xmlChar* const* a = Attribute(index);
    if (a == nullptr) return {};
    return WidenQName(a[1], a[0], &qname_);
  }

  std::u16string_view getValue(int index) const override {
    if (IsDeclaration(index)) {
      const xmlChar* uri = declarations_[2 * index + 1];
      if (uri == nullptr) return {};
      return WidenValue(uri, Length(uri), ampersands_escaped_, &value_);
    }
    const xmlChar* const* a = Attribute(index);
    if (a == nullptr) return {};
    return WidenValue(a[3], static_cast<std::size_t>(a[4] - a[3]), ampersands_escaped_, &value_);
  }

 private:
  bool IsDeclaration(int index) const { return index >= 0 && index < declaration_count_; }
  const xmlChar* const* Attribute(int index) const {
    if (index < declaration_count_ || index >= getLength()) return nullptr;
    return attributes_ + 5 * static_cast<std::size_t>(index - declaration_count_);
  }

  const bool ampersands_escaped_;
  int declaration_count_ = 0;
  const xmlChar** declarations_ = nullptr;
  int attribute_count_ = 0;
  const xmlChar** attributes_ = nullptr;
  mutable UriCache uris_;
  mutable std::u16string local_name_, qname_, value_;
};

struct ElementName {
  std::u16string_view uri, local_name, qname;
};

// Everything one parse needs; it lives on the stack of SaxReader::Run and is
// the user data of every parser callback.
struct ParseState {
  ParseState(SaxContentHandler* content_handler, bool ampersands_escaped)
      : content(content_handler), attributes(ampersands_escaped), uris(ampersands_escaped) {}

  SaxContentHandler* content;
  xmlParserCtxtPtr parser = nullptr;

  bool halted = false;           // no further event goes to the handlers
  bool parser_stopped = false;   // xmlStopParser has been called
  bool handler_stopped = false;  // a handler returned a failure or threw
  HRESULT handler_result = S_OK;
  std::exception_ptr exception;
  bool out_of_memory = false;

  // The first error; kept in a fixed buffer so that recording it cannot fail.
  bool has_error = false;
  int error_code = 0;
  int error_line = 0;
  int error_column = 0;
  char error_message[256] = {};
  std::size_t error_message_size = 0;

  int depth = 0;
  std::u16string qname, text;
  ReaderAttributes attributes;
  UriCache uris;  // of elements; the attributes have their own

  // The local name is the end of the qualified name.
  ElementName WidenName(const xmlChar* uri, const xmlChar* prefix, const xmlChar* local_name) {
    std::size_t local_start;
    const std::u16string_view wide_qname = WidenQName(prefix, local_name, &qname, &local_start);
    return {uri == nullptr ? std::u16string_view() : uris.Widen(uri), wide_qname.substr(local_start), wide_qname};
  }

  // Stopping the parser is safe only from one of its SAX callbacks (or
  // between chunks), never from inside its error reporting.
  void StopParser() noexcept {
    if (parser_stopped || parser == nullptr) return;
    parser_stopped = true;
    xmlStopParser(parser);
  }

  // True when events no longer go out; the parser is then stopped.
  bool Halted() noexcept {
    if (!halted) return false;
    StopParser();
    return true;
  }

  void NoteError(int code, const char* message, int line, int column) noexcept {
    if (handler_stopped) return;
    if (code == XML_ERR_NO_MEMORY) out_of_memory = true;
    halted = true;
    if (has_error) return;
    has_error = true;
    error_code = code;
    error_line = line > 0 ? line : 0;
    error_column = column > 0 ? column : 0;
    std::size_t n = message == nullptr ? 0 : std::strlen(message);
    n = std::min(n, sizeof error_message);
    while (n > 0 && (message[n - 1] == '\n' || message[n - 1] == '\r' || message[n - 1] == ' ')) --n;
    if (n > 0) std::memcpy(error_message, message, n);
    error_message_size = n;
  }

  // A construct the reader itself refuses; called from a SAX callback.
  void Refuse(int code, const char* message) noexcept {
    NoteError(code, message, xmlSAX2GetLineNumber(parser), xmlSAX2GetColumnNumber(parser));
    StopParser();
  }

  // Runs one handler event. A failure or an exception ends the parse; the
  // exception is kept for SaxReader::Run to throw once the parser is gone.
  template <class Event>
  void Deliver(Event&& event) noexcept {
    try {
      const HRESULT hr = event();
      if (!Failed(hr)) return;
      handler_result = hr;
    } catch (...) {
      exception = std::current_exception();
      handler_result = E_FAIL;
    }
    handler_stopped = true;
    halted = true;
    StopParser();
  }
};

ParseState* StateOf(void* context) { return static_cast<ParseState*>(context); }

void OnError(void* context, xmlErrorPtr error) noexcept {
  if (context == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;  // warnings
  StateOf(context)->NoteError(error->code, error->message, error->line, error->int2);
}

void OnStartDocument(void* context) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  state->Deliver([state] { return state->content->startDocument(); });
}

void OnEndDocument(void* context) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  state->Deliver([state] { return state->content->endDocument(); });
}

void OnStartElement(void* context, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri,
                    int declaration_count, const xmlChar** declarations, int attribute_count, int,
                    const xmlChar** attributes) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  if (state->depth >= kSaxMaxDepth) {
    state->Refuse(kSaxTooDeep, "Elements are nested too deeply");
    return;
  }
  ++state->depth;
  state->Deliver([&] {
    const ElementName name = state->WidenName(uri, prefix, local_name);
    state->attributes.Bind(declaration_count, declarations, attribute_count, attributes);
    return state->content->startElement(name.uri, name.local_name, name.qname, state->attributes);
  });
}

void OnEndElement(void* context, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  --state->depth;
  state->Deliver([&] {
    const ElementName name = state->WidenName(uri, prefix, local_name);
    return state->content->endElement(name.uri, name.local_name, name.qname);
  });
}

void OnCharacters(void* context, const xmlChar* text, int size) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted() || size <= 0) return;
  state->Deliver([&] {
    return state->content->characters(Widen(text, static_cast<std::size_t>(size), &state->text));
  });
}

// A document type declaration, with or without an internal subset, ends the
// parse before anything in it is read.
void OnDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  state->Refuse(kSaxDocumentTypeRefused, "Document type declarations are not allowed");
}

void OnEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  state->Refuse(kSaxDocumentTypeRefused, "Entity declarations are not allowed");
}

xmlEntityPtr OnGetEntity(void*, const xmlChar* name) noexcept { return xmlGetPredefinedEntity(name); }

xmlEntityPtr OnGetParameterEntity(void* context, const xmlChar*) noexcept {
  ParseState* state = StateOf(context);
  if (!state->Halted()) state->Refuse(kSaxDocumentTypeRefused, "Parameter entities are not allowed");
  return nullptr;
}

xmlParserInputPtr OnResolveEntity(void* context, const xmlChar*, const xmlChar*) noexcept {
  ParseState* state = StateOf(context);
  if (!state->Halted()) state->Refuse(kSaxDocumentTypeRefused, "External entities are not allowed");
  return nullptr;
}

xmlSAXHandler MakeHandler() {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.internalSubset = OnDocumentType;
  sax.externalSubset = OnDocumentType;
  sax.entityDecl = OnEntityDeclaration;
  sax.getEntity = OnGetEntity;
  sax.getParameterEntity = OnGetParameterEntity;
  sax.resolveEntity = OnResolveEntity;
  sax.startDocument = OnStartDocument;
  sax.endDocument = OnEndDocument;
  sax.startElementNs = OnStartElement;
  sax.endElementNs = OnEndElement;
  sax.characters = OnCharacters;
  sax.ignorableWhitespace = OnCharacters;
  sax.cdataBlock = OnCharacters;
  sax.serror = OnError;
  return sax;
}

// Never XML_PARSE_NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or HUGE.
constexpr int kParseOptions = XML_PARSE_NONET;

// The parser takes a chunk's size as an int.
constexpr std::size_t kLargestChunk = std::size_t{1} << 30;

// Feeds the whole input; afterwards the state tells how the parse went.
void Feed(ParseState* state, const std::uint8_t* data, std::size_t size, std::size_t chunk_size,
          bool is_utf8_text) {
  xmlSAXHandler sax = MakeHandler();
  ParserPtr parser(xmlCreatePushParserCtxt(&sax, state, nullptr, 0, nullptr));
  if (parser == nullptr) {
    state->NoteError(XML_ERR_NO_MEMORY, "Out of memory", 0, 0);
    return;
  }
  state->parser = parser.get();
  state->uris.SetDictionary(parser->dict);
  state->attributes.SetDictionary(parser->dict);
  xmlCtxtUseOptions(parser.get(), kParseOptions | (is_utf8_text ? XML_PARSE_IGNORE_ENC : 0));
  if (is_utf8_text) xmlSwitchEncoding(parser.get(), XML_CHAR_ENCODING_UTF8);

  int result = 0;
  for (std::size_t at = 0; at < size && result == 0 && !state->halted;) {
    const std::size_t n = std::min({chunk_size, size - at, kLargestChunk});
    result = xmlParseChunk(parser.get(), reinterpret_cast<const char*>(data + at), static_cast<int>(n), 0);
    at += n;
  }
  if (result == 0 && !state->halted) result = xmlParseChunk(parser.get(), nullptr, 0, 1);
  if (!state->handler_stopped) {
    if (parser->errNo == XML_ERR_NO_MEMORY) state->out_of_memory = true;
    if (result != 0 || !parser->wellFormed || !parser->nsWellFormed)
      state->NoteError(result != 0 ? result : kSaxUnreadable, "The document could not be read", 0, 0);
  }
  state->parser = nullptr;
}

}  // namespace

SaxReader::SaxReader(SaxContentHandler* content, SaxErrorHandler* errors) : content_(content), errors_(errors) {}

HRESULT SaxReader::ParseBytes(std::span<const std::uint8_t> bytes) {
  return Run(bytes.data(), bytes.size(), false);
}

HRESULT SaxReader::ParseText(std::u16string_view text) {
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  std::string utf8;
  AppendUtf8(text, &utf8);
  return Run(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), true);
}

HRESULT SaxReader::Run(const std::uint8_t* data, std::size_t size, bool is_utf8_text) {
  if (content_ == nullptr || busy_) return E_FAIL;
  busy_ = true;
  struct Idle {
    bool* busy;
    ~Idle() { *busy = false; }
  } idle{&busy_};

  ParseState state(content_, AmpersandsAreEscaped());
  {
    ScopedErrorCapture capture(OnError, &state);
    Feed(&state, data, size, chunk_size_, is_utf8_text);
  }
  if (state.exception) std::rethrow_exception(state.exception);
  if (state.out_of_memory) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  if (state.handler_stopped) return state.handler_result;
  if (!state.has_error) return S_OK;
  if (errors_ != nullptr) {
    std::u16string message;
    AppendUtf16({state.error_message, state.error_message_size}, &message);
    errors_->fatalError({message, state.error_code, state.error_line, state.error_column});
  }
  return E_FAIL;
}

}  // namespace platform
