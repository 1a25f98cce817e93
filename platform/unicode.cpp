/*
 * Converts text between UTF-16 and UTF-8 without ever reporting an error. The Append functions add
 * to the end of the caller's string and the To functions wrap them with an empty one. AppendUtf16
 * leaves the decoding to Utf8ToUtf16, which writes through a bare pointer and so relies on room
 * made beforehand.
 */
#include "platform/unicode.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void AppendUtf8(std::u16string_view text, std::string* out) {
  // One byte per unit is exact for ASCII and only a lower bound otherwise; the string grows by
  // itself beyond that.
  out->reserve(out->size() + text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t c = text[i];
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
      continue;
    }
    if (IsHighSurrogate(static_cast<char16_t>(c)) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The low half is consumed here,
      // so the loop must skip it.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (IsHighSurrogate(static_cast<char16_t>(c)) || IsLowSurrogate(static_cast<char16_t>(c))) {
      c = kReplacement;
    }
    if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

std::string ToUtf8(std::u16string_view text) {
  std::string out;
  AppendUtf8(text, &out);
  return out;
}

std::size_t Utf8ToUtf16(std::string_view text, char16_t* out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t o = 0;
  std::size_t i = 0;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    std::uint64_t word;
    // The mask tests the top bit of eight bytes at once. The memcpy makes the load valid at any
    // alignment.
    if (n - i >= 8 && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080u) == 0)) {
      for (int k = 0; k < 8; ++k) out[o + k] = s[i + k];
      o += 8;
      i += 8;
      continue;
    }
    const unsigned char b = s[i];
    if (b < 0x80) {
      out[o++] = b;
      ++i;
      continue;
    }
    std::uint32_t c;
    std::size_t length;
    std::uint32_t minimum;
    if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, length = 2, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, length = 3, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, length = 4, minimum = 0x10000;
    } else {
      out[o++] = kReplacement;
      ++i;
      continue;
    }
    std::size_t k = 1;
    // Stops at the first byte that is not a continuation, which is then decoded afresh: E2 82 41
    // gives one U+FFFD and "A".
    for (; k < length && i + k < n && (s[i + k] & 0xC0) == 0x80; ++k) c = (c << 6) | (s[i + k] & 0x3F);
    // The minimum rejects overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach.
    if (k < length || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // A malformed sequence counts as one replacement for its lead byte and
      // the continuation bytes that followed it.
      out[o++] = kReplacement;
      i += k;
      continue;
    }
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      // 0x1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
      out[o++] = static_cast<char16_t>(0xD800 + (c >> 10));
      out[o++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out[o++] = static_cast<char16_t>(c);
    }
  }
  return o;
}

void AppendUtf16(std::string_view text, std::u16string* out) {
  const std::size_t start = out->size();
  // One unit per byte is the worst case, reached by ASCII; the second resize trims what was not
  // used.
  out->resize(start + text.size());
  const std::size_t count = Utf8ToUtf16(text, out->data() + start);
  out->resize(start + count);
}

std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  AppendUtf16(text, &out);
  return out;
}

}  // namespace platform
