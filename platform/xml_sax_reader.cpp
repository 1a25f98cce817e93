#include "platform/xml_sax_reader.h"

#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/entry/error.h"
#include "platform/unicode.h"
#include "platform/xml_encodings.h"
#include "platform/xml_sax_recording.h"
#include "platform/xml_tag_limits.h"

namespace platform {
namespace {

std::size_t Length(const xmlChar* text) { return std::strlen(reinterpret_cast<const char*>(text)); }

// Makes room for `units` code units at the start of `buffer`. Buffers only
// grow, so after the first elements of a part no conversion allocates.
char16_t* Room(std::u16string* buffer, std::size_t units) {
  if (buffer->size() < units) buffer->resize(std::max(units, 2 * buffer->size()));
  return buffer->data();
}

// Utf8ToUtf16's result, faster for the parser's text: ASCII sixteen bytes
// at a time, and well-formed two- and three-byte sequences (code points
// from U+0080 to U+FFFF but surrogates) decoded here. At anything else
// Utf8ToUtf16 takes over; a sequence ends before each place where it does,
// so the result is the same. `out` has room for `size` units.
std::size_t WidenAt(const xmlChar* text, std::size_t size, char16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  std::size_t i = 0;
  std::size_t o = 0;  // never beyond i, so n units fit at o while n bytes remain at i
  const auto sequence = [&]() {
    const unsigned b = text[i];
    if (b >= 0xC2 && b < 0xE0 && i + 1 < size && (text[i + 1] & 0xC0) == 0x80) {
      out[o++] = static_cast<char16_t>(((b & 0x1F) << 6) | (text[i + 1] & 0x3F));
      i += 2;
      return true;
    }
    if ((b & 0xF0) == 0xE0 && i + 2 < size && (text[i + 1] & 0xC0) == 0x80 && (text[i + 2] & 0xC0) == 0x80) {
      const unsigned c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;
      out[o++] = static_cast<char16_t>(c);
      i += 3;
      return true;
    }
    return false;
  };
  while (i + 16 <= size) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(bytes, zero));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (high == 0) {
      i += 16;
      o += 16;
      continue;
    }
    const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));  // stored above
    i += ascii;
    o += ascii;
    if (!sequence()) return o + Utf8ToUtf16({reinterpret_cast<const char*>(text) + i, size - i}, out + o);
  }
  // The short rest eight bytes at a time, as above.
  while (i + 8 <= size) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(bytes, zero));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes)) & 0xFFu;
    if (high == 0) {
      i += 8;
      o += 8;
      continue;
    }
    const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
    i += ascii;
    o += ascii;
    if (!sequence()) return o + Utf8ToUtf16({reinterpret_cast<const char*>(text) + i, size - i}, out + o);
  }
  while (i < size) {
    if (text[i] < 0x80) {
      out[o++] = text[i++];
    } else if (!sequence()) {
      return o + Utf8ToUtf16({reinterpret_cast<const char*>(text) + i, size - i}, out + o);
    }
  }
  return o;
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

// Tells which strings keep their address and their text until the parse
// ends: the parser's dictionary strings, or every string of a played
// recording (which holds each text once). Caches match such a string by its
// address alone.
class StableStrings {
 public:
  void SetDictionary(xmlDictPtr dictionary) { dictionary_ = dictionary; }
  void SetAll() { all_ = true; }
  bool Owns(const xmlChar* text) const {
    return text == nullptr || all_ || (dictionary_ != nullptr && xmlDictOwns(dictionary_, text) == 1);
  }

 private:
  xmlDictPtr dictionary_ = nullptr;
  bool all_ = false;
};

// The UTF-16 forms of names met before (a prefix and a local name, or a
// local name alone), by the addresses of their stable strings: a document
// uses a few dozen names over and over, and each element's name is needed at
// its start and again at its end. A view stays valid until the next Keep.
class WideNames {
 public:
  // The name and where its local part starts; false when it is not held.
  bool Find(const xmlChar* prefix, const xmlChar* local, std::u16string_view* name, std::size_t* split) const {
    if (!slots_) return false;
    for (std::size_t i = SlotOf(prefix, local);; i = (i + 1) & (kSlots - 1)) {
      const Slot& slot = slots_[i];
      if (slot.local == nullptr) return false;
      if (slot.local == local && slot.prefix == prefix) {
        *name = {slot.text, slot.length};
        *split = slot.split;
        return true;
      }
    }
  }

  // Holds `name` (not held yet), converted by the caller; gives the held
  // copy, or `name` itself when it is too long to be held. A full table
  // starts again empty.
  std::u16string_view Keep(const xmlChar* prefix, const xmlChar* local, std::u16string_view name, std::size_t split) {
    if (name.size() > kMaxUnits || local == nullptr) return name;
    if (!slots_ || used_ == kMostUsed) {
      slots_.reset(new Slot[kSlots]());
      used_ = 0;
    }
    std::size_t i = SlotOf(prefix, local);
    while (slots_[i].local != nullptr) i = (i + 1) & (kSlots - 1);
    Slot& slot = slots_[i];
    slot.prefix = prefix;
    slot.local = local;
    std::copy(name.begin(), name.end(), slot.text);
    slot.length = static_cast<std::uint16_t>(name.size());
    slot.split = static_cast<std::uint16_t>(split);
    ++used_;
    return {slot.text, slot.length};
  }

 private:
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kMostUsed = 3 * kSlots / 4;
  static constexpr std::size_t kMaxUnits = 48;
  struct Slot {
    const xmlChar* prefix;
    const xmlChar* local;  // null: a free slot
    std::uint16_t length;
    std::uint16_t split;
    char16_t text[kMaxUnits];
  };
  static std::size_t SlotOf(const xmlChar* prefix, const xmlChar* local) {
    const std::uint64_t h = reinterpret_cast<std::uintptr_t>(local) * 0x9E3779B97F4A7C15ull ^
                            reinterpret_cast<std::uintptr_t>(prefix) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h >> 56) & (kSlots - 1);
  }
  std::unique_ptr<Slot[]> slots_;  // made when the first name is kept
  std::size_t used_ = 0;
};

// The UTF-16 form of the last few namespace URIs met. A document uses a
// handful of namespaces, each on most of its elements, and URIs are long. An
// entry matches by the parser's bytes; when the parser's string belongs to
// its dictionary (immutable and alive until the parser is freed), later
// lookups match it by address alone. A view stays valid until its entry is
// replaced, that is, until the ninth different URI after it.
class UriCache {
 public:
  UriCache(bool ampersands_escaped, const StableStrings* stable)
      : ampersands_escaped_(ampersands_escaped), stable_(stable) {}

  std::u16string_view Widen(const xmlChar* uri) {
    // Runs of elements and attributes mostly share one namespace.
    if (entries_[last_].interned == uri && uri != nullptr) return entries_[last_].view;
    for (int i = 0; i < kEntries; ++i) {
      if (entries_[i].interned == uri) {
        last_ = i;
        return entries_[i].view;
      }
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
    entry.interned = stable_->Owns(uri) ? uri : nullptr;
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
  const StableStrings* stable_;
  Entry entries_[kEntries];
  int last_ = 0;  // the entry of the last address match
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
  static const bool initialised = (xmlInitParser(), RegisterSystemXmlEncodings(), true);
  static const bool escaped = ProbeAmpersandEscaping();
  return initialised && escaped;
}

// The attributes of the element being started, straight from the parser's
// arrays: namespace declarations (prefix, URI pairs) first, then attributes
// (local name, prefix, URI, value start, value end).
class ReaderAttributes final : public SaxAttributes {
 public:
  ReaderAttributes(bool ampersands_escaped, const StableStrings* stable)
      : ampersands_escaped_(ampersands_escaped), stable_(stable), uris_(ampersands_escaped, stable) {}

  // `tokens` (declarations' then attributes', or null for none) are names'
  // ids of a recording, in `token_space`.
  void Bind(int declaration_count, const xmlChar** declarations, int attribute_count,
            const xmlChar** attributes, std::uint64_t token_space = 0,
            std::uint32_t element_token = kNoNameToken, const std::uint32_t* tokens = nullptr) {
    declaration_count_ = declarations == nullptr ? 0 : declaration_count;
    declarations_ = declarations;
    attribute_count_ = attributes == nullptr ? 0 : attribute_count;
    attributes_ = attributes;
    SetNameTokens(token_space, element_token, tokens, static_cast<std::uint32_t>(getLength()));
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
    std::u16string_view name;
    std::size_t split;
    if (local_names_.Find(nullptr, a[0], &name, &split)) return name;
    name = Widen(a[0], Length(a[0]), &local_name_);
    return stable_->Owns(a[0]) ? local_names_.Keep(nullptr, a[0], name, 0) : name;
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
  const StableStrings* stable_;
  int declaration_count_ = 0;
  const xmlChar** declarations_ = nullptr;
  int attribute_count_ = 0;
  const xmlChar** attributes_ = nullptr;
  mutable UriCache uris_;
  mutable WideNames local_names_;
  mutable std::u16string local_name_, qname_, value_;
};

struct ElementName {
  std::u16string_view uri, local_name, qname;
};

// The UTF-16 forms of element names by their ids in a recording (while it
// is made, or played): each is widened once, when first met, rather than at
// every start and end. The text is kept in blocks that never move, so a held
// name's views stay valid for the whole parse. Ids from kMostNames on, and
// names once kMostUnits are held, are not held: those are widened each
// time, as without a recording, and their views last until the next Name.
class NamesById {
 public:
  // `widen` gives the name widened (an ElementName) when it is not held.
  template <class Widen>
  const ElementName& Name(std::uint32_t id, Widen&& widen) {
    if (id < entries_.size() && entries_[id].made) return entries_[id].name;
    return Make(id, widen());
  }

 private:
  static constexpr std::size_t kMostNames = std::size_t{1} << 14;
  static constexpr std::size_t kMostUnits = std::size_t{1} << 18;
  static constexpr std::size_t kBlockUnits = 4096;
  struct Entry {
    ElementName name;
    bool made = false;
  };

  [[gnu::noinline]] const ElementName& Make(std::uint32_t id, const ElementName& name);

  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::size_t block_used_ = kBlockUnits;  // in the last block
  std::size_t held_ = 0;
  ElementName passing_;  // a name not held
};

const ElementName& NamesById::Make(std::uint32_t id, const ElementName& name) {
  const std::size_t size = name.uri.size() + name.qname.size();
  if (id >= kMostNames || size > kMostUnits - held_) {
    passing_ = name;
    return passing_;
  }
  if (id >= entries_.size())
    entries_.resize(std::min(std::max<std::size_t>(2 * entries_.size(), id + std::size_t{64}), kMostNames));
  if (size > kBlockUnits - block_used_) {
    blocks_.emplace_back(new char16_t[std::max(size, kBlockUnits)]);
    block_used_ = 0;
  }
  char16_t* const at = blocks_.back().get() + block_used_;
  std::copy(name.uri.begin(), name.uri.end(), at);
  std::copy(name.qname.begin(), name.qname.end(), at + name.uri.size());
  const std::u16string_view qname(at + name.uri.size(), name.qname.size());
  Entry& entry = entries_[id];
  entry.name = {{at, name.uri.size()}, qname.substr(name.qname.size() - name.local_name.size()), qname};
  entry.made = true;
  block_used_ += size;
  held_ += size;
  return entry.name;
}

// Everything one parse needs; it lives on the stack of SaxReader::Run and is
// the user data of every parser callback.
struct ParseState {
  ParseState(SaxContentHandler* content_handler, bool ampersands_escaped)
      : content(content_handler), attributes(ampersands_escaped, &stable), uris(ampersands_escaped, &stable) {}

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
  // The namespace declarations of each open element (by depth) and of all of
  // them: the parser compares each new declaration with those in scope.
  std::uint16_t declarations_at[kSaxMaxDepth + 1] = {};
  std::uint32_t declarations_in_scope = 0;
  std::u16string qname, text;
  StableStrings stable;  // before the caches that use it
  ReaderAttributes attributes;
  UriCache uris;  // of elements; the attributes have their own
  WideNames element_names;

  // While a recording is made, every event goes into it as well, and a
  // handler that fails only stops the delivery: the parse goes on to the
  // document's end (or its error), so that the recording holds what a new
  // parse would deliver. A handler's exception still ends the parse.
  SaxRecording* recording = nullptr;
  // The recording's ids of the names of the element being started, as name
  // tokens for the handler: the element's, then its declarations' and
  // attributes'.
  std::uint32_t element_token = SaxAttributes::kNoNameToken;
  std::vector<std::uint32_t> tokens;
  struct RecentName {
    const xmlChar* first;  // null: an empty slot (a name's first string never is)
    const xmlChar* second;
    const xmlChar* third;
    std::uint32_t id;
  };
  static constexpr std::size_t kRecentNames = 256;  // the top byte of a hash
  RecentName recent_names[kRecentNames] = {};
  // The element names of the open elements (by depth) as recorded, and
  // their UTF-16 forms.
  std::uint32_t open_tokens[kSaxMaxDepth + 1] = {};
  NamesById names;

  // The local name is the end of the qualified name.
  ElementName WidenName(const xmlChar* uri, const xmlChar* prefix, const xmlChar* local_name) {
    std::size_t local_start;
    std::u16string_view wide_qname;
    if (!element_names.Find(prefix, local_name, &wide_qname, &local_start)) {
      wide_qname = WidenQName(prefix, local_name, &qname, &local_start);
      if (stable.Owns(prefix) && stable.Owns(local_name)) {
        wide_qname = element_names.Keep(prefix, local_name, wide_qname, local_start);
      }
    }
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
    if (handler_stopped && recording == nullptr) return;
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

  // The parser keeps each distinct name once in its dictionary; true, with
  // the parse ended, once the names of the construct just read have taken
  // it past the bound.
  bool RefuseTooManyNames() noexcept {
    const int names = xmlDictSize(parser->dict);
    if (names >= 0 && static_cast<std::uint32_t>(names) <= kSaxMaxDistinctNames) return false;
    Refuse(kSaxTooManyNames, "The document holds too many distinct names");
    return true;
  }

  // Runs one handler event. A failure or an exception ends the parse; the
  // exception is kept for SaxReader::Run to throw once the parser is gone.
  template <class Event>
  void Deliver(Event&& event) noexcept {
    if (handler_stopped) return;
    try {
      const HRESULT hr = event();
      if (!Failed(hr)) return;
      handler_result = hr;
      if (recording == nullptr) halted = true;
    } catch (...) {
      exception = std::current_exception();
      handler_result = E_FAIL;
      halted = true;
    }
    handler_stopped = true;
    if (halted) StopParser();
  }

  // Writes one event into the recording, if one is made; a failed allocation
  // ends the parse as a handler's exception would. False when it failed.
  template <class Write>
  bool Record(Write&& write) noexcept {
    if (recording == nullptr) return true;
    try {
      write(*recording);
      return true;
    } catch (...) {
      exception = std::current_exception();
      handler_result = E_FAIL;
      handler_stopped = true;
      halted = true;
      StopParser();
      return false;
    }
  }

  // The recording's id of a name given by the parser.
  // Stable names (whose strings keep their addresses for the whole parse)
  // are first looked for among the last met, by the address of their first
  // string, before the recording's table.
  std::uint32_t RecordedName(const xmlChar* first, const xmlChar* second, const xmlChar* third) {
    const std::uint64_t hash = (reinterpret_cast<std::uintptr_t>(first) ^ reinterpret_cast<std::uintptr_t>(third)) *
                               0x9E3779B97F4A7C15ull;
    RecentName& recent = recent_names[hash >> 56];
    if (recent.first == first && recent.second == second && recent.third == third) return recent.id;
    const SaxRecording::NameKey key{first, second, third};
    std::uint32_t id = recording->FindName(key);
    if (id == SaxRecording::kNoString) {
      const bool stable = IsStable(first) && IsStable(second) && IsStable(third);
      id = recording->AddName(key, stable);
      if (!stable) return id;
    }
    recent = RecentName{first, second, third, id};
    return id;
  }

  void RecordStartElement(SaxRecording& r, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri,
                          int declaration_count, const xmlChar** declarations, int attribute_count,
                          const xmlChar** attributes);

 private:
  bool IsStable(const xmlChar* text) const;
};

// Declarations are recorded as names of three strings: this mark, the
// prefix and the URI.
const xmlChar kDeclarationMark[] = "";

bool ParseState::IsStable(const xmlChar* text) const { return text == kDeclarationMark || stable.Owns(text); }

void ParseState::RecordStartElement(SaxRecording& r, const xmlChar* local_name, const xmlChar* prefix,
                                    const xmlChar* uri, int declaration_count, const xmlChar** declarations,
                                    int attribute_count, const xmlChar** attributes) {
  // As ReaderAttributes::Bind counts them.
  const auto declaration_total = static_cast<std::uint32_t>(declarations == nullptr ? 0 : declaration_count);
  const auto attribute_total = static_cast<std::uint32_t>(attributes == nullptr ? 0 : attribute_count);
  if (tokens.size() < std::size_t{declaration_total} + attribute_total)
    tokens.resize(std::size_t{declaration_total} + attribute_total);
  element_token = RecordedName(local_name, prefix, uri);
  r.AddStartElement(element_token, declaration_total, attribute_total);
  for (std::uint32_t i = 0; i < declaration_total; ++i) {
    tokens[i] = RecordedName(kDeclarationMark, declarations[2 * i], declarations[2 * i + 1]);
    r.AddDeclaration(tokens[i]);
  }
  for (std::uint32_t i = 0; i < attribute_total; ++i) {
    const xmlChar* const* a = attributes + 5 * static_cast<std::size_t>(i);
    std::uint32_t& token = tokens[declaration_total + i];
    token = RecordedName(a[0], a[1], a[2]);
    r.AddAttribute(token, a[3], static_cast<std::size_t>(a[4] - a[3]));
  }
}

ParseState* StateOf(void* context) { return static_cast<ParseState*>(context); }

void OnError(void* context, xmlErrorPtr error) noexcept {
  if (context == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;  // warnings
  StateOf(context)->NoteError(error->code, error->message, error->line, error->int2);
}

void OnStartDocument(void* context) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  if (!state->Record([](SaxRecording& r) { r.AddEvent(SaxRecording::kStartDocument); })) return;
  state->Deliver([state] { return state->content->startDocument(); });
}

void OnEndDocument(void* context) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  if (!state->Record([](SaxRecording& r) { r.AddEvent(SaxRecording::kEndDocument); })) return;
  state->Deliver([state] { return state->content->endDocument(); });
}

void OnStartElement(void* context, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri,
                    int declaration_count, const xmlChar** declarations, int attribute_count, int,
                    const xmlChar** attributes) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted() || state->RefuseTooManyNames()) return;
  if (state->depth >= kSaxMaxDepth) {
    state->Refuse(kSaxTooDeep, "Elements are nested too deeply");
    return;
  }
  const auto declared = static_cast<std::uint32_t>(declaration_count > 0 ? declaration_count : 0);
  if (declared > kSaxMaxDeclarationsInScope - state->declarations_in_scope) {
    state->Refuse(kSaxTooManyAttributes, "Too many namespace declarations are in scope");
    return;
  }
  ++state->depth;
  state->declarations_at[state->depth] = static_cast<std::uint16_t>(declared);
  state->declarations_in_scope += declared;
  if (!state->Record([&](SaxRecording& r) {
        state->RecordStartElement(r, local_name, prefix, uri, declaration_count, declarations, attribute_count,
                                  attributes);
      })) {
    return;
  }
  if (state->recording != nullptr) state->open_tokens[state->depth] = state->element_token;
  state->Deliver([&] {
    if (state->content->SkipsElement(true)) return state->content->skippedElement(true);
    if (state->recording == nullptr) {
      const ElementName name = state->WidenName(uri, prefix, local_name);
      state->attributes.Bind(declaration_count, declarations, attribute_count, attributes);
      return state->content->startElement(name.uri, name.local_name, name.qname, state->attributes);
    }
    const ElementName& name =
        state->names.Name(state->element_token, [&] { return state->WidenName(uri, prefix, local_name); });
    state->attributes.Bind(declaration_count, declarations, attribute_count, attributes,
                           state->recording->TokenSpace(), state->element_token, state->tokens.data());
    return state->content->startElement(name.uri, name.local_name, name.qname, state->attributes);
  });
}

void OnEndElement(void* context, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted()) return;
  const std::uint32_t token = state->depth > 0 ? state->open_tokens[state->depth] : SaxAttributes::kNoNameToken;
  if (state->depth > 0) state->declarations_in_scope -= state->declarations_at[state->depth];
  --state->depth;
  if (!state->Record([](SaxRecording& r) { r.AddEvent(SaxRecording::kEndElement); })) return;
  state->Deliver([&] {
    if (state->content->SkipsElement(false)) return state->content->skippedElement(false);
    const auto widen = [&] { return state->WidenName(uri, prefix, local_name); };
    if (state->recording == nullptr || token == SaxAttributes::kNoNameToken) {
      const ElementName name = widen();
      return state->content->endElement(name.uri, name.local_name, name.qname);
    }
    const ElementName& name = state->names.Name(token, widen);
    return state->content->endElement(name.uri, name.local_name, name.qname);
  });
}

void OnCharacters(void* context, const xmlChar* text, int size) noexcept {
  ParseState* state = StateOf(context);
  if (state->Halted() || size <= 0) return;
  if (!state->Record([&](SaxRecording& r) { r.AddCharacters(text, static_cast<std::size_t>(size)); })) return;
  state->Deliver([&] {
    if (!state->content->WantsCharacters()) return S_OK;
    return state->content->characters(Widen(text, static_cast<std::size_t>(size), &state->text));
  });
}

// Processing instructions are not reported, but their targets are names.
void OnProcessingInstruction(void* context, const xmlChar*, const xmlChar*) noexcept {
  ParseState* state = StateOf(context);
  if (!state->Halted()) state->RefuseTooManyNames();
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
  sax.processingInstruction = OnProcessingInstruction;
  sax.serror = OnError;
  return sax;
}

// Never XML_PARSE_NOENT, DTDLOAD, DTDATTR, DTDVALID, XINCLUDE or HUGE.
constexpr int kParseOptions = XML_PARSE_NONET;

// The parser takes a chunk's size as an int.
constexpr std::size_t kLargestChunk = std::size_t{1} << 30;

// The pieces of a source, none longer than the chunk size.
class ChunkedSource final : public SaxByteSource {
 public:
  ChunkedSource(SaxByteSource& source, std::size_t chunk_size)
      : source_(source), chunk_size_(std::min(chunk_size, kLargestChunk)) {}
  std::span<const std::uint8_t> NextPiece() noexcept override {
    if (rest_.empty()) rest_ = source_.NextPiece();
    const std::span<const std::uint8_t> piece = rest_.first(std::min(rest_.size(), chunk_size_));
    rest_ = rest_.subspan(piece.size());
    return piece;
  }

 private:
  SaxByteSource& source_;
  const std::size_t chunk_size_;
  std::span<const std::uint8_t> rest_;
};

// Bytes held whole, as one piece.
class WholeSource final : public SaxByteSource {
 public:
  WholeSource(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}
  std::span<const std::uint8_t> NextPiece() noexcept override { return std::exchange(rest_, {}); }

 private:
  std::span<const std::uint8_t> rest_;
};

// Ends the parse at a tag that XmlTagLimits refused.
void RefuseTag(ParseState* state, XmlTagLimits::Verdict verdict) {
  if (verdict == XmlTagLimits::Verdict::kUnknownEncoding) {
    state->NoteError(kSaxUnreadable, "The document's encoding is not supported", 0, 0);
  } else {
    state->NoteError(kSaxTooManyAttributes, "An element has too many attributes", 0, 0);
  }
}

// Feeds the whole input; afterwards the state tells how the parse went.
void Feed(ParseState* state, SaxByteSource& input, std::size_t chunk_size, bool is_utf8_text) {
  xmlSAXHandler sax = MakeHandler();
  ParserPtr parser(xmlCreatePushParserCtxt(&sax, state, nullptr, 0, nullptr));
  if (parser == nullptr) {
    state->NoteError(XML_ERR_NO_MEMORY, "Out of memory", 0, 0);
    return;
  }
  state->parser = parser.get();
  state->stable.SetDictionary(parser->dict);
  xmlCtxtUseOptions(parser.get(), kParseOptions | (is_utf8_text ? XML_PARSE_IGNORE_ENC : 0));
  if (is_utf8_text) xmlSwitchEncoding(parser.get(), XML_CHAR_ENCODING_UTF8);

  ChunkedSource source(input, chunk_size);
  XmlTagLimits limits(is_utf8_text);
  int result = 0;
  while (result == 0 && !state->halted) {
    const std::span<const std::uint8_t> piece = source.NextPiece();
    if (piece.empty()) break;
    // The parser gets the markup before the first tag out of bounds, then
    // the parse ends there.
    const std::size_t accepted = limits.Feed(piece.data(), piece.size());
    if (accepted > 0) {
      result = xmlParseChunk(parser.get(), reinterpret_cast<const char*>(piece.data()), static_cast<int>(accepted), 0);
    }
    if (accepted < piece.size() && result == 0 && !state->halted) RefuseTag(state, limits.Result());
  }
  if (result == 0 && !state->halted) result = xmlParseChunk(parser.get(), nullptr, 0, 1);
  // A handler that stopped the parse stopped the parser too, unless a
  // recording is made; then how the parser ended is what it records.
  if (!state->handler_stopped || (state->recording != nullptr && !state->exception)) {
    if (parser->errNo == XML_ERR_NO_MEMORY) state->out_of_memory = true;
    if (result != 0 || !parser->wellFormed || !parser->nsWellFormed)
      state->NoteError(result != 0 ? result : kSaxUnreadable, "The document could not be read", 0, 0);
  }
  state->parser = nullptr;
  state->stable.SetDictionary(nullptr);
}

}  // namespace

SaxReader::SaxReader(SaxContentHandler* content, SaxErrorHandler* errors) : content_(content), errors_(errors) {}

HRESULT SaxReader::ParseBytes(std::span<const std::uint8_t> bytes) { return ParseBytes(bytes, nullptr); }

HRESULT SaxReader::ParseBytes(std::span<const std::uint8_t> bytes, SaxRecording* recording) {
  WholeSource source(bytes.data(), bytes.size());
  return Run(source, false, recording);
}

HRESULT SaxReader::ParseStream(SaxByteSource& source, SaxRecording* recording) {
  return Run(source, false, recording);
}

HRESULT SaxReader::ParseText(std::u16string_view text) {
  if (!text.empty() && text.front() == u'\uFEFF') text.remove_prefix(1);
  std::string utf8;
  AppendUtf8(text, &utf8);
  WholeSource source(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
  return Run(source, true, nullptr);
}

namespace {

struct BusyGuard {
  bool* busy;
  explicit BusyGuard(bool* flag) : busy(flag) { *busy = true; }
  ~BusyGuard() { *busy = false; }
};

}  // namespace

HRESULT SaxReader::Run(SaxByteSource& source, bool is_utf8_text, SaxRecording* recording) {
  if (content_ == nullptr || busy_) return E_FAIL;
  const BusyGuard busy(&busy_);

  ParseState state(content_, AmpersandsAreEscaped());
  if (recording != nullptr) {
    recording->Begin();
    state.recording = recording;
  }
  {
    ScopedErrorCapture capture(OnError, &state);
    Feed(&state, source, chunk_size_, is_utf8_text);
  }
  if (recording != nullptr && !state.exception) {
    SaxRecording::Outcome outcome;
    outcome.has_error = state.has_error;
    outcome.out_of_memory = state.out_of_memory;
    outcome.error_code = state.error_code;
    outcome.error_line = state.error_line;
    outcome.error_column = state.error_column;
    outcome.error_message.assign(state.error_message, state.error_message_size);
    recording->Finish(std::move(outcome));
  }
  if (state.exception) std::rethrow_exception(state.exception);
  if (state.out_of_memory) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  if (state.handler_stopped) return state.handler_result;
  if (!state.has_error) return S_OK;
  TellFatalError(state.error_message, state.error_message_size, state.error_code, state.error_line,
                 state.error_column);
  return E_FAIL;
}

void SaxReader::TellFatalError(const char* message, std::size_t size, int code, int line, int column) {
  if (errors_ == nullptr) return;
  std::u16string wide;
  AppendUtf16({message, size}, &wide);
  errors_->fatalError({wide, code, line, column});
}

HRESULT SaxReader::Play(const SaxRecording& recording) {
  if (content_ == nullptr || busy_ || !recording.IsComplete()) return E_FAIL;
  const BusyGuard busy(&busy_);

  ParseState state(content_, AmpersandsAreEscaped());
  state.stable.SetAll();
  NamesById& names = state.names;
  const auto widen = [&recording, &state](std::uint32_t id) {
    return [&recording, &state, id] {
      const SaxRecording::Name element = recording.NameOf(id);
      return state.WidenName(element.third, element.second, element.first);
    };
  };
  int open = 0;  // elements open; their names in state.open_tokens, as in a recording parse
  std::vector<const xmlChar*> arrays;    // declarations and attributes, as the parser lays them out
  std::vector<std::uint32_t>& tokens = state.tokens;  // their names' ids
  SaxRecording::Cursor cursor(recording);
  while (!cursor.AtEnd()) {
    HRESULT hr = S_OK;
    switch (cursor.NextEvent()) {
      case SaxRecording::kStartDocument:
        hr = content_->startDocument();
        break;
      case SaxRecording::kEndDocument:
        hr = content_->endDocument();
        break;
      case SaxRecording::kStartElement: {
        const std::uint32_t id = cursor.NextNumber();
        const std::uint32_t declaration_count = cursor.NextNumber();
        const std::uint32_t attribute_count = cursor.NextNumber();
        if (open == kSaxMaxDepth) return E_FAIL;  // never written so
        state.open_tokens[++open] = id;
        if (content_->SkipsElement(true)) {
          for (std::uint32_t i = 0; i < declaration_count; ++i) cursor.NextNumber();
          for (std::uint32_t i = 0; i < attribute_count; ++i) {
            cursor.NextNumber();
            cursor.NextBytes(cursor.NextNumber());
          }
          hr = content_->skippedElement(true);
          break;
        }
        // Both only grow, so that they are filled in once.
        if (arrays.size() < 2 * std::size_t{declaration_count} + 5 * std::size_t{attribute_count})
          arrays.resize(2 * std::size_t{declaration_count} + 5 * std::size_t{attribute_count});
        if (tokens.size() < std::size_t{declaration_count} + attribute_count)
          tokens.resize(std::size_t{declaration_count} + attribute_count);
        const xmlChar** declarations = arrays.data();
        const xmlChar** attributes = arrays.data() + 2 * std::size_t{declaration_count};
        for (std::uint32_t i = 0; i < declaration_count; ++i) {
          tokens[i] = cursor.NextNumber();
          const SaxRecording::Name name = recording.NameOf(tokens[i]);
          declarations[2 * i] = name.second;
          declarations[2 * i + 1] = name.third;
        }
        for (std::uint32_t i = 0; i < attribute_count; ++i) {
          tokens[declaration_count + i] = cursor.NextNumber();
          const SaxRecording::Name name = recording.NameOf(tokens[declaration_count + i]);
          const std::uint32_t size = cursor.NextNumber();
          const xmlChar* value = cursor.NextBytes(size);
          const xmlChar** a = attributes + 5 * std::size_t{i};
          a[0] = name.first;
          a[1] = name.second;
          a[2] = name.third;
          a[3] = value;
          a[4] = value + size;
        }
        const ElementName& name = names.Name(id, widen(id));
        state.attributes.Bind(static_cast<int>(declaration_count), declaration_count ? declarations : nullptr,
                              static_cast<int>(attribute_count), attribute_count ? attributes : nullptr,
                              recording.TokenSpace(), id, tokens.data());
        hr = content_->startElement(name.uri, name.local_name, name.qname, state.attributes);
        break;
      }
      case SaxRecording::kEndElement: {
        if (open == 0) return E_FAIL;  // never written so
        const std::uint32_t id = state.open_tokens[open--];
        if (content_->SkipsElement(false)) {
          hr = content_->skippedElement(false);
          break;
        }
        const ElementName& name = names.Name(id, widen(id));
        hr = content_->endElement(name.uri, name.local_name, name.qname);
        break;
      }
      case SaxRecording::kCharacters: {
        const std::uint32_t size = cursor.NextNumber();
        const xmlChar* text = cursor.NextBytes(size);
        if (content_->WantsCharacters()) hr = content_->characters(Widen(text, size, &state.text));
        break;
      }
      default:
        return E_FAIL;  // never written so
    }
    if (Failed(hr)) return hr;
  }
  const SaxRecording::Outcome& ending = recording.Ending();
  if (ending.out_of_memory) ThrowFilterError(FILTER_OUT_OF_MEMORY);
  if (!ending.has_error) return S_OK;
  TellFatalError(ending.error_message.data(), ending.error_message.size(), ending.error_code, ending.error_line,
                 ending.error_column);
  return E_FAIL;
}

}  // namespace platform
