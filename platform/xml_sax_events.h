// The event interfaces between an event-driven XML reader, its consumers and
// the event-driven XML writer: a content handler, an error handler and an
// element's attribute list read by index.
//
// All strings are counted UTF-16 views; none is terminated. Every event
// returns a status: S_OK to go on, a failure (Failed(hr)) to end the parse.
#pragma once

#include <cstdint>

#include <string_view>

#include "platform/win_types.h"

namespace platform {

// The attributes of one element, read by index (0 to getLength() - 1). An
// index outside that range gives empty views.
//
// Each accessor may hand out a view of a buffer of its own; see the class that
// implements the list for how long a view stays valid. The reader's list
// (SaxReader) keeps a view until the next call of the same accessor or the
// end of the startElement call, whichever comes first, so that a URI, a local
// name, a qualified name and a value can be held at the same time.
class SaxAttributes {
 public:
  virtual int getLength() const = 0;
  virtual std::u16string_view getURI(int index) const = 0;
  virtual std::u16string_view getLocalName(int index) const = 0;
  virtual std::u16string_view getQName(int index) const = 0;
  virtual std::u16string_view getValue(int index) const = 0;

  // Name tokens, so that a consumer can map names to what it made of them
  // by a number rather than by their text. A list that gives tokens has a
  // token space other than 0, which no other parse in the process shares
  // (each played recording shares the space of the parse that recorded it):
  // within one space, equal tokens stand for equal names (the same URI,
  // local name and qualified name), whether of attributes, declarations or
  // elements. Without a space every token is kNoNameToken. (Plain members,
  // set by the list through SetNameTokens: they are read for every element
  // and attribute.)
  static constexpr std::uint32_t kNoNameToken = 0xFFFFFFFFu;
  std::uint64_t NameTokenSpace() const { return token_space_; }
  // The token of attribute `index`; kNoNameToken outside the list.
  std::uint32_t getNameToken(int index) const {
    return static_cast<std::uint32_t>(index) < token_count_ ? tokens_[index] : kNoNameToken;
  }
  // The token of the name of the element that carries the list.
  std::uint32_t ElementNameToken() const { return element_token_; }

 protected:
  ~SaxAttributes() = default;
  // `tokens` (one an attribute, in index order) stay the list's until the
  // next call; space 0 gives no tokens.
  void SetNameTokens(std::uint64_t space, std::uint32_t element_token, const std::uint32_t* tokens,
                     std::uint32_t count) {
    token_space_ = space;
    element_token_ = space != 0 ? element_token : kNoNameToken;
    tokens_ = space != 0 ? tokens : nullptr;
    token_count_ = space != 0 && tokens != nullptr ? count : 0;
  }

 private:
  std::uint64_t token_space_ = 0;
  const std::uint32_t* tokens_ = nullptr;
  std::uint32_t token_count_ = 0;
  std::uint32_t element_token_ = kNoNameToken;
};

// Receives the structure of a document. Views are valid only during the call
// that receives them; `attributes` too.
class SaxContentHandler {
 public:
  virtual HRESULT startDocument() = 0;
  virtual HRESULT endDocument() = 0;
  // An element without a namespace has an empty `uri`; `qname` is the name as
  // written (prefix:local or local).
  virtual HRESULT startElement(std::u16string_view uri, std::u16string_view local_name,
                               std::u16string_view qname, const SaxAttributes& attributes) = 0;
  virtual HRESULT endElement(std::u16string_view uri, std::u16string_view local_name,
                             std::u16string_view qname) = 0;
  // Character data arrives in pieces of any size; consecutive calls continue
  // the same text.
  virtual HRESULT characters(std::u16string_view text) = 0;
  // Asked before each piece of character data: false lets the reader leave
  // the piece out (and spare its conversion) where characters would do
  // nothing with it.
  virtual bool WantsCharacters() const { return true; }
  // Asked before each element start (`start`) and end: true where the
  // handler would do no more than count the element, as inside a subtree
  // that it skips. The reader then calls skippedElement in place of
  // startElement or endElement, and spares the conversion of the element's
  // names and attributes.
  virtual bool SkipsElement(bool /*start*/) const { return false; }
  virtual HRESULT skippedElement(bool /*start*/) { return S_OK; }

 protected:
  ~SaxContentHandler() = default;
};

// Codes of SaxFatalError that the reader gives for what it refuses by itself;
// every other code is the XML parser's own error number (a positive value).
constexpr int kSaxDocumentTypeRefused = -1;  // a document type declaration
constexpr int kSaxTooDeep = -2;              // elements nested beyond kSaxMaxDepth
constexpr int kSaxUnreadable = -3;           // the parser failed without a message
constexpr int kSaxTooManyAttributes = -4;    // too many attributes on an element, or declarations in scope
constexpr int kSaxTooManyNames = -5;         // more distinct names than kSaxMaxDistinctNames

// Elements may nest this deep (the root element has depth 1).
constexpr int kSaxMaxDepth = 256;
// At most this many namespace declarations on an element and its ancestors.
constexpr std::uint32_t kSaxMaxDeclarationsInScope = 512;
// At most this many distinct names in one document: element and attribute
// names, namespace prefixes and URIs, processing-instruction targets (each
// distinct string counts once).
constexpr std::uint32_t kSaxMaxDistinctNames = 1u << 16;

struct SaxFatalError {
  std::u16string_view message;  // the parser's text, without a final newline
  int code;                     // see above
  int line;                     // 1-based; 0 when unknown
  int column;                   // 1-based; 0 when unknown
};

// Told once, just before a parse fails on malformed or refused content, why
// the document cannot be read. No content event follows it. Its status is
// ignored: the parse fails in any case.
class SaxErrorHandler {
 public:
  virtual HRESULT fatalError(const SaxFatalError& error) = 0;

 protected:
  ~SaxErrorHandler() = default;
};

}  // namespace platform
