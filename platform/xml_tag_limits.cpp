#include "platform/xml_tag_limits.h"

#include <emmintrin.h>

#include <array>
#include <cstring>

namespace platform {
namespace {

// The set bits of a mask. The build targets processors without a bit-count
// instruction, where the compiler's builtin is a library call.
inline std::uint32_t BitCount(std::uint64_t mask) {
  mask = mask - ((mask >> 1) & 0x5555555555555555ull);
  mask = (mask & 0x3333333333333333ull) + ((mask >> 2) & 0x3333333333333333ull);
  mask = (mask + (mask >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::uint32_t>((mask * 0x0101010101010101ull) >> 56);
}

// The bytes that matter inside a start tag.
constexpr auto kTagMarks = [] {
  std::array<bool, 256> table{};
  table['"'] = table['\''] = table['='] = table['>'] = true;
  return table;
}();

// The first of '"', '\'', '=' and '>' in [at, size), or size: sixteen bytes
// at a time while they last.
std::size_t NextTagMark(const std::uint8_t* data, std::size_t at, std::size_t size) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i greater = _mm_set1_epi8('>');
  while (at + 16 <= size) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, apostrophe)),
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, equals), _mm_cmpeq_epi8(bytes, greater)));
    const int mask = _mm_movemask_epi8(marks);
    if (mask != 0) return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    at += 16;
  }
  while (at < size && !kTagMarks[data[at]]) ++at;
  return at;
}

// The position of the first `byte` in [at, size), or size.
std::size_t Find(const std::uint8_t* data, std::size_t at, std::size_t size, std::uint8_t byte) {
  const void* found = at < size ? std::memchr(data + at, byte, size - at) : nullptr;
  return found == nullptr ? size : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
}

}  // namespace

XmlTagLimits::XmlTagLimits(bool utf8) : units_(utf8 ? Units::kBytes : Units::kUndecided) {}

// The parser's own detection from the first four bytes: a byte-order mark or
// the units of "<?" (or of '<' alone for UCS-4).
bool XmlTagLimits::Decide(const std::uint8_t* data, std::size_t size, std::size_t* used) {
  while (head_size_ < 4 && *used < size) head_[head_size_++] = data[(*used)++];
  if (head_size_ < 4) return true;  // more bytes needed (a shorter document is never scanned)
  const std::uint8_t* h = head_;
  if ((h[0] == 0 && h[1] == 0 && h[2] == 0 && h[3] == 0x3C) || (h[0] == 0 && h[1] == 0 && h[2] == 0xFE && h[3] == 0xFF)) {
    units_ = Units::kUcs4Be;
  } else if ((h[0] == 0x3C && h[1] == 0 && h[2] == 0 && h[3] == 0) ||
             (h[0] == 0xFF && h[1] == 0xFE && h[2] == 0 && h[3] == 0)) {
    units_ = Units::kUcs4Le;
  } else if ((h[0] == 0x3C && h[1] == 0 && h[2] == 0x3F && h[3] == 0) || (h[0] == 0xFF && h[1] == 0xFE)) {
    units_ = Units::kUtf16Le;
  } else if ((h[0] == 0 && h[1] == 0x3C && h[2] == 0 && h[3] == 0x3F) || (h[0] == 0xFE && h[1] == 0xFF)) {
    units_ = Units::kUtf16Be;
  } else if (h[0] == 0x4C && h[1] == 0x6F && h[2] == 0xA7 && h[3] == 0x94) {
    verdict_ = Verdict::kUnknownEncoding;
    return false;
  } else {
    units_ = Units::kBytes;
  }
  // The held bytes are the document's first units.
  std::uint8_t head[4];
  std::memcpy(head, head_, 4);
  head_size_ = 0;
  return Feed(head, 4) == 4;
}

std::size_t XmlTagLimits::Feed(const std::uint8_t* data, std::size_t size) {
  if (verdict_ != Verdict::kWithinBounds) return 0;
  std::size_t at = 0;
  if (units_ == Units::kUndecided) {
    if (!Decide(data, size, &at)) return 0;
    if (units_ == Units::kUndecided) return size;
  }
  if (units_ == Units::kBytes) return FeedBytes(data, size, at);

  const std::size_t width = units_ == Units::kUtf16Le || units_ == Units::kUtf16Be ? 2 : 4;
  const bool little = units_ == Units::kUtf16Le || units_ == Units::kUcs4Le;
  std::size_t unit_start = at;
  while (at < size) {
    partial_[partial_size_++] = data[at++];
    if (partial_size_ < width) continue;
    std::uint32_t unit = 0;
    for (std::size_t i = 0; i < width; ++i) unit |= std::uint32_t{partial_[little ? i : width - 1 - i]} << (8 * i);
    partial_size_ = 0;
    if (!Step(unit < 0x80 ? unit : 0x80)) return unit_start;
    unit_start = at;
  }
  return size;
}

std::size_t XmlTagLimits::FeedBytes(const std::uint8_t* data, std::size_t size, std::size_t at) {
  const std::size_t from = at;
  std::size_t stretch = size;
  while (at < size) {
    if (reading_markup_) {
      at = ReadMarkup(data, size, at);
      if (verdict_ != Verdict::kWithinBounds) return at;
      if (at == size) return size;
      reading_markup_ = false;  // at the '<' of the next stretch
      stretch_seen_ = true;
      after_lt_ = true;
      equals_ = 0;
      stretch = at++;
      continue;
    }
    bool markup = false;
    const std::size_t suspect = CountEquals(data, size, at, &stretch, &markup);
    if (suspect == size) break;
    reading_markup_ = true;
    if (markup) {
      // "<!" or "<?": read from its '!' or '?' on by the markup rules.
      state_ = State::kMarkupStart;
      at = suspect;
      continue;
    }
    // Too many '=' for a tag: the stretch is read again by the markup rules.
    state_ = State::kMarkupStart;
    if (stretch < size) {
      at = stretch + 1;
    } else if (!stretch_seen_) {
      reading_markup_ = false;  // text before the first '<' holds no tag
      equals_ = 0;
      at = suspect + 1;
    } else if (stretch_lost_) {
      verdict_ = Verdict::kTooManyAttributes;
      return suspect;
    } else {
      // The stretch began in an earlier piece: its kept bytes first.
      const std::vector<std::uint8_t> kept = std::move(kept_);
      kept_.clear();
      if (ReadMarkup(kept.data(), kept.size(), 1) != kept.size() || verdict_ != Verdict::kWithinBounds) {
        verdict_ = Verdict::kTooManyAttributes;
        return 0;
      }
      at = from;
    }
  }
  if (!reading_markup_) KeepStretch(data, size, from, stretch);
  return size;
}

// Sixteen bytes a block, four blocks at a time: within a block only the
// stretch that goes on from the block before and the one that goes on into
// the next can be long. A "<!" or "<?" (a comment, CDATA section,
// instruction or declaration, which may hold '<' of their own) ends the
// counting there: such markup is read by the markup rules.
std::size_t XmlTagLimits::CountEquals(const std::uint8_t* data, std::size_t size, std::size_t at,
                                      std::size_t* stretch, bool* markup) {
  const __m128i less = _mm_set1_epi8('<');
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i bang = _mm_set1_epi8('!');
  const __m128i question = _mm_set1_epi8('?');
  struct Masks {
    std::uint64_t lt, eq, opener;
  };
  const auto masks_at = [&](std::size_t from) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    return Masks{static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, less))),
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, equals))),
                 static_cast<std::uint32_t>(_mm_movemask_epi8(
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, bang), _mm_cmpeq_epi8(bytes, question))))};
  };
  // The state in locals (the bytes may alias the members), given back at
  // every exit.
  std::uint32_t equals_now = equals_;
  std::size_t stretch_now = *stretch;
  bool seen = stretch_seen_;
  bool after_lt = after_lt_;
  const auto give_back = [&] {
    equals_ = equals_now;
    *stretch = stretch_now;
    stretch_seen_ = seen;
    after_lt_ = after_lt;
  };
  // Without branches on where the '<' fall, which they would mispredict.
  // `width` bits of masks at `at`: false where the blocks need a closer look
  // (markup opened, or a stretch with too many '='), with nothing changed.
  const auto step = [&](const Masks& m, unsigned width) {
    if ((m.opener & ((m.lt << 1) | (after_lt ? 1u : 0u))) != 0) return false;
    // The stretch that goes on from before needs counting only where it may
    // pass the bound or goes on through the blocks.
    const std::uint64_t before_first = m.lt != 0 ? (m.lt & (0u - m.lt)) - 1 : ~std::uint64_t{0};
    std::uint32_t continued = equals_now;
    if (m.lt == 0 || equals_now + width > kMaxAttributes) {
      continued += BitCount(m.eq & before_first);
      if (continued > kMaxAttributes) return false;
    }
    const unsigned last = 63u - static_cast<unsigned>(__builtin_clzll(m.lt | 1u));
    equals_now = m.lt != 0 ? BitCount(m.eq >> last) : continued;
    stretch_now = m.lt != 0 ? at + last : stretch_now;
    seen = seen || m.lt != 0;
    after_lt = ((m.lt >> (width - 1)) & 1u) != 0;
    return true;
  };
  while (at + 16 <= size) {
    // Four blocks as one 64-bit mask: within 64 bytes only a stretch that
    // goes on from before can pass the bound, so when the four pass, each
    // block would have; otherwise the first block is looked at alone.
    if (at + 64 <= size) {
      const Masks b0 = masks_at(at), b1 = masks_at(at + 16), b2 = masks_at(at + 32), b3 = masks_at(at + 48);
      const Masks all{b0.lt | b1.lt << 16 | b2.lt << 32 | b3.lt << 48, b0.eq | b1.eq << 16 | b2.eq << 32 | b3.eq << 48,
                      b0.opener | b1.opener << 16 | b2.opener << 32 | b3.opener << 48};
      if (step(all, 64)) {
        at += 64;
        continue;
      }
    }
    const Masks block = masks_at(at);
    if ((block.opener & ((block.lt << 1) | (after_lt ? 1u : 0u))) != 0) break;  // the byte loop below finds it
    if (!step(block, 16)) {
      give_back();
      return at;
    }
    at += 16;
  }
  give_back();
  for (; at < size; ++at) {
    const std::uint8_t byte = data[at];
    if (after_lt_ && (byte == '!' || byte == '?')) {
      after_lt_ = false;
      *markup = true;
      return at;
    }
    after_lt_ = byte == '<';
    if (byte == '<') {
      equals_ = 0;
      stretch_seen_ = true;
      *stretch = at;
    } else if (byte == '=' && ++equals_ > kMaxAttributes) {
      return at;
    }
  }
  return size;
}

// The bytes of the stretch that goes on into the next piece.
void XmlTagLimits::KeepStretch(const std::uint8_t* data, std::size_t size, std::size_t from, std::size_t stretch) {
  if (stretch < size) {
    kept_.clear();
    stretch_lost_ = false;
    from = stretch;
  }
  if (stretch_lost_) return;
  if (size - from > kKeptStretch - kept_.size()) {
    kept_.clear();
    stretch_lost_ = true;
    return;
  }
  kept_.insert(kept_.end(), data + from, data + size);
}

// Text, end tags and values are passed over with memchr, and inside a start
// tag only quotes, '=' and '>' are looked at. The rarer markup (comments,
// CDATA, instructions, declarations) goes through Step a byte at a time.
std::size_t XmlTagLimits::ReadMarkup(const std::uint8_t* data, std::size_t size, std::size_t at) {
  while (at < size) {
    switch (state_) {
      case State::kText:
        return Find(data, at, size, '<');
      case State::kDeclaration:
        at = Find(data, at, size, '>');
        if (at == size) return size;
        state_ = State::kText;
        ++at;
        break;
      case State::kValue:
        at = Find(data, at, size, static_cast<std::uint8_t>(quote_));
        if (at == size) return size;
        state_ = State::kTag;
        ++at;
        break;
      case State::kTag:
        for (;;) {
          at = NextTagMark(data, at, size);
          if (at == size) return size;
          const std::uint8_t byte = data[at];
          if (byte == '>') {
            state_ = State::kText;
            ++at;
            break;
          }
          if (byte == '=') {
            if (!CountAttribute()) return at;
            ++at;
            continue;
          }
          const std::size_t end = Find(data, at + 1, size, byte);  // a value, passed over
          if (end == size) {
            quote_ = byte;
            state_ = State::kValue;
            return size;
          }
          at = end + 1;
        }
        break;
      default:
        if (!Step(data[at] < 0x80 ? data[at] : 0x80)) return at;
        ++at;
        break;
    }
  }
  return size;
}

bool XmlTagLimits::Step(std::uint32_t unit) {
  switch (state_) {
    case State::kText:
      if (unit == '<') state_ = State::kMarkupStart;
      return true;
    case State::kMarkupStart:
      run_ = 0;
      if (unit == '/') {
        state_ = State::kDeclaration;  // an end tag has no values: it ends at its '>'
      } else if (unit == '!') {
        state_ = State::kBang;
      } else if (unit == '?') {
        state_ = State::kProcessingInstruction;
      } else {
        tag_attributes_ = 0;
        state_ = State::kTag;
      }
      return true;
    case State::kBang:
      state_ = unit == '-' ? State::kComment : unit == '[' ? State::kCdata : State::kDeclaration;
      return true;
    case State::kComment:
    case State::kCdata: {
      const std::uint32_t closer = state_ == State::kComment ? '-' : ']';
      if (unit == '>' && run_ >= 2) {
        state_ = State::kText;
      } else {
        run_ = unit == closer ? run_ + 1 : 0;
      }
      return true;
    }
    case State::kDeclaration:
      if (unit == '>') state_ = State::kText;
      return true;
    case State::kProcessingInstruction:
      if (unit == '>' && run_ != 0) {
        state_ = State::kText;
      } else {
        run_ = unit == '?';
      }
      return true;
    case State::kTag:
      if (unit == '>') {
        state_ = State::kText;
      } else if (unit == '"' || unit == '\'') {
        quote_ = unit;
        state_ = State::kValue;
      } else if (unit == '=') {
        return CountAttribute();
      }
      return true;
    case State::kValue:
      if (unit == quote_) state_ = State::kTag;
      return true;
  }
  return true;
}

bool XmlTagLimits::CountAttribute() {
  if (++tag_attributes_ <= kMaxAttributes) return true;
  verdict_ = Verdict::kTooManyAttributes;
  return false;
}

}  // namespace platform
