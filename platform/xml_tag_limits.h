// A bound on the attributes of a start tag, checked on the bytes before the
// XML parser sees them.
//
// The parser compares every attribute of a start tag with the attributes
// before it: a single tag with a hundred thousand attributes costs it
// minutes. The scanner follows the markup (text, start and end tags with
// their quoted values, comments, CDATA sections, processing instructions
// and other declarations) just closely enough to count the attributes of
// each start tag, namespace declarations included, and stops the input at
// the first tag with too many. Ordinary documents stay far below the bound.
// (How many namespace declarations are in scope the reader counts from the
// parser's events, which tell it per element.)
//
// For bytes the scanner takes two roads. Mostly it only counts the '='
// between one '<' and the next, sixty-four bytes at a time: no '<' can stand
// inside a tag, so a tag's attributes are among them. Where a stretch holds
// more '=' than a tag may have attributes, the stretch is read again from
// its '<' by the markup rules (the bytes since its '<' are kept for that,
// up to kKeptStretch; a longer stretch that comes to hold too many '='
// counts as a tag with too many attributes).
//
// The document's code units are found as the parser finds them, from its
// first four bytes: UTF-16 and UCS-4 in either byte order, otherwise bytes
// (UTF-8 and every encoding that keeps ASCII in single bytes). Input whose
// markup characters are not ASCII at all (EBCDIC) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class XmlTagLimits {
 public:
  // At most this many attributes (namespace declarations included) on one
  // element.
  static constexpr std::uint32_t kMaxAttributes = 512;
  static constexpr std::size_t kKeptStretch = 64 * 1024;

  enum class Verdict { kWithinBounds, kTooManyAttributes, kUnknownEncoding };

  // `utf8` when the input is known to be UTF-8 text (no detection).
  explicit XmlTagLimits(bool utf8 = false);

  // Scans the next piece of the document. Returns how many of its bytes lie
  // before the refused tag's last attribute (all of them while everything
  // is within bounds); once the bound is passed, Result() says why and
  // nothing more is accepted.
  std::size_t Feed(const std::uint8_t* data, std::size_t size);
  Verdict Result() const { return verdict_; }

 private:
  enum class Units : std::uint8_t { kUndecided, kBytes, kUtf16Le, kUtf16Be, kUcs4Le, kUcs4Be };
  enum class State : std::uint8_t {
    kText,
    kMarkupStart,  // after '<'
    kBang,         // after "<!"
    kComment,
    kCdata,
    kDeclaration,  // "<!" other than a comment or CDATA, and end tags, to '>'
    kProcessingInstruction,
    kTag,          // inside a start tag, outside its values
    kValue,
  };

  bool Decide(const std::uint8_t* data, std::size_t size, std::size_t* used);
  std::size_t FeedBytes(const std::uint8_t* data, std::size_t size, std::size_t at);
  // Counts '=' from `at`; returns where a stretch came to hold more than a
  // tag may, or size. `stretch` is where the current stretch's '<' lies in
  // this piece (size: in an earlier piece, or none yet).
  std::size_t CountEquals(const std::uint8_t* data, std::size_t size, std::size_t at, std::size_t* stretch,
                          bool* markup);
  // The markup rules from `at` to the next '<' after the current markup;
  // returns its position, size, or (refused) where the tag was refused.
  std::size_t ReadMarkup(const std::uint8_t* data, std::size_t size, std::size_t at);
  void KeepStretch(const std::uint8_t* data, std::size_t size, std::size_t from, std::size_t stretch);
  // One code unit (markup characters are ASCII; others are passed as 0x80).
  bool Step(std::uint32_t unit);
  bool CountAttribute();

  Units units_ = Units::kUndecided;
  State state_ = State::kText;
  Verdict verdict_ = Verdict::kWithinBounds;
  std::uint8_t head_[4] = {};  // the first bytes, until the units are known
  std::size_t head_size_ = 0;
  std::uint8_t partial_[4] = {};  // a code unit split between pieces
  std::size_t partial_size_ = 0;
  std::uint32_t quote_ = 0;  // the quote that ends the current value
  std::uint32_t run_ = 0;    // '-' or ']' seen in a row, '?' just seen
  std::uint32_t tag_attributes_ = 0;

  // Bytes only.
  std::uint32_t equals_ = 0;        // '=' since the last '<'
  bool reading_markup_ = false;     // the current stretch is read by the markup rules
  bool stretch_seen_ = false;       // a '<' has come
  bool stretch_lost_ = false;       // the kept bytes of the stretch passed kKeptStretch
  bool after_lt_ = false;           // the last byte counted was '<'
  std::vector<std::uint8_t> kept_;  // the stretch's bytes from its '<', from earlier pieces
};

}  // namespace platform
