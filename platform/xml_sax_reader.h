// The event-driven XML reader: parses one document and reports it to a
// SaxContentHandler, namespace-aware, on the calling thread, inside Parse*.
//
// Events: startDocument; startElement (URI, local name, qualified name, the
// attributes); characters in pieces (CDATA sections included, white space
// included); endElement; endDocument. Comments and processing instructions
// are not reported.
//
// Attributes: an element's namespace declarations come first, in the order
// written, then its ordinary attributes in the order written. A declaration
// xmlns:p="u" is reported with an empty URI, an empty local name, the
// qualified name "xmlns:p" and the value "u"; a default declaration xmlns="u"
// the same way with the qualified name "xmlns". An ordinary attribute has its
// namespace URI (empty when unprefixed), local name, qualified name
// (prefix:local or local) and value. The list converts a name or value only
// when asked for it; a view it returns stays valid until the next call of the
// same accessor on the list or until startElement returns, whichever is first.
//
// The reader never loads anything: a document type declaration anywhere ends
// the parse as a fatal error (so no entity can be declared, expanded or
// fetched), only the five predefined entities and character references are
// known, the network is off, and elements nest at most kSaxMaxDepth deep.
// A document may hold at most kSaxMaxDistinctNames distinct names: the
// parser keeps every name it meets in a table of its own whose look-ups slow
// down as it fills, so that a few megabytes of names that all differ would
// take it minutes; the parse ends at the element or processing instruction
// that passes the bound.
// Nothing is printed; the parser's messages reach the error handler only.
//
// Result of Parse*:
// - S_OK: the document was read to its end.
// - the failure a handler returned: that event ended the parse; no fatal
//   error is reported.
// - E_FAIL: the document is malformed or was refused; the error handler's
//   fatalError was called once, after the last content event.
// - throws: the exception that a handler threw (passed on unchanged once the
//   parser has been released), or CFError 3 when the parser ran out of
//   memory.
//
// Each Parse* call uses a parser of its own, so readers on different threads
// never share state. Called again from inside one of this reader's own
// events, Parse* returns E_FAIL at once; a nested document takes a reader of
// its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/win_types.h"
#include "platform/xml_sax_events.h"

namespace platform {

class SaxRecording;

// A document handed to the reader in pieces as they become available.
class SaxByteSource {
 public:
  // The next piece, valid until the next call; empty at the end.
  virtual std::span<const std::uint8_t> NextPiece() noexcept = 0;

 protected:
  ~SaxByteSource() = default;
};

class SaxReader {
 public:
  // `content` must not be null; without `errors` fatal errors are not told.
  SaxReader(SaxContentHandler* content, SaxErrorHandler* errors);
  SaxReader(const SaxReader&) = delete;
  SaxReader& operator=(const SaxReader&) = delete;

  // The parser is fed this many bytes at a time (0 counts as 1).
  void SetChunkSize(std::size_t bytes) { chunk_size_ = bytes == 0 ? 1 : bytes; }

  // A document as stored: its encoding is found from its byte order mark or
  // its XML declaration, UTF-8 when it has neither.
  HRESULT ParseBytes(std::span<const std::uint8_t> bytes);
  // The same, and every event also goes into `recording` (its old content is
  // dropped). A handler that fails ends the delivery, with the same result,
  // but the parse goes on to record the rest of the document.
  HRESULT ParseBytes(std::span<const std::uint8_t> bytes, SaxRecording* recording);
  // The same for a document read from `source` while it is parsed, fed to
  // the parser piece by piece (split at the chunk size); a source that gives
  // pieces of the chunk size gives the parser the chunks of the document held
  // whole. The recording may be null.
  HRESULT ParseStream(SaxByteSource& source, SaxRecording* recording);

  // Delivers the events of a complete recording to this reader's handlers as
  // a new parse of the recorded document would, with the same result (also a
  // handler's failure, the fatal error at the end, or CFError 3 for a parser
  // that ran out of memory); a handler's exception passes out at once. An
  // incomplete recording gives E_FAIL with no event.
  HRESULT Play(const SaxRecording& recording);

  // A document held as text. An encoding named in its XML declaration is
  // ignored, and a leading byte order mark is dropped.
  HRESULT ParseText(std::u16string_view text);

  static constexpr std::size_t kDefaultChunkSize = 64 * 1024;

 private:
  HRESULT Run(SaxByteSource& source, bool is_utf8_text, SaxRecording* recording);
  void TellFatalError(const char* message, std::size_t size, int code, int line, int column);

  SaxContentHandler* content_;
  SaxErrorHandler* errors_;
  std::size_t chunk_size_ = kDefaultChunkSize;
  bool busy_ = false;
};

}  // namespace platform
