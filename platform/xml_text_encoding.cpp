/*
 * Turns UTF-16 text into escaped UTF-8, and numbers into decimal text, in buffers that the caller
 * has already sized. EncodeXml picks one of three tables, built at compile time, by its mode; an
 * ASCII unit is looked up there, while a wider unit is encoded by its range and has no escapes.
 * The number formatters work on their own and return a length without ending the text with a null.
 * The tables are the only shared data and are constant, so calls with separate buffers don't
 * affect each other.
 */
#include "platform/xml_text_encoding.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// What happens to an ASCII unit: kept, dropped, or replaced by kEscapes[n].
constexpr std::uint8_t kKeep = 0;
constexpr std::uint8_t kDrop = 1;

struct Escape {
  char text[kXmlBytesPerUnit];  // padded, so that a fixed-size copy serves all
  std::uint8_t length;
};

// Indexed by the action codes in the tables, so the first two entries stay empty for kKeep and
// kDrop. "&quot;" is spelled out by character because its six bytes fill the array and leave no
// room for a literal's null.
constexpr Escape kEscapes[] = {
    {}, {}, {"&amp;", 5}, {"&lt;", 4}, {"&gt;", 4}, {{'&', 'q', 'u', 'o', 't', ';'}, 6},
    {"&#9;", 4}, {"&#10;", 5}, {"&#13;", 5},
};

using AsciiTable = std::array<std::uint8_t, 128>;

constexpr AsciiTable MakeTable(XmlEscape mode) {
  AsciiTable table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kDrop;
  table['\t'] = table['\n'] = table['\r'] = kKeep;
  if (mode == XmlEscape::kName) return table;
  table['&'] = 2;
  table['<'] = 3;
  if (mode == XmlEscape::kText) {
    table['>'] = 4;
  } else {
    table['"'] = 5;
    table['\t'] = 6;
    table['\n'] = 7;
    table['\r'] = 8;
  }
  return table;
}

// Must follow the order of XmlEscape, whose value is the index.
constexpr AsciiTable kTables[] = {MakeTable(XmlEscape::kName), MakeTable(XmlEscape::kText),
                                  MakeTable(XmlEscape::kAttribute)};

inline std::uint8_t* PutThreeBytes(std::uint32_t c, std::uint8_t* out) {
  out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
  out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
  return out + 3;
}

}  // namespace

std::uint8_t* EncodeXml(std::u16string_view text, XmlEscape mode, std::uint8_t* out) {
  const AsciiTable& table = kTables[static_cast<int>(mode)];
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p < end) {
    const std::uint32_t c = *p++;
    if (c < 0x80) {
      const std::uint8_t action = table[c];
      if (action == kKeep) {
        *out++ = static_cast<std::uint8_t>(c);
      } else if (action != kDrop) {
        // Six bytes are copied even for "&lt;", and the next unit overwrites the surplus. The
        // output therefore needs its full room per unit even where the escapes are short.
        std::memcpy(out, kEscapes[action].text, kXmlBytesPerUnit);
        out += kEscapes[action].length;
      }
    } else if (c < 0x800) {
      out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
      out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
      out += 2;
    } else if (c - 0xD800 < 0x800) {
      if (c < 0xDC00 && p < end && static_cast<std::uint32_t>(*p) - 0xDC00 < 0x400) {
        // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80.
        const std::uint32_t scalar = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(*p++) - 0xDC00);
        out[0] = static_cast<std::uint8_t>(0xF0 | (scalar >> 18));
        out[1] = static_cast<std::uint8_t>(0x80 | ((scalar >> 12) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | ((scalar >> 6) & 0x3F));
        out[3] = static_cast<std::uint8_t>(0x80 | (scalar & 0x3F));
        out += 4;
      } else {
        out = PutThreeBytes(0xFFFD, out);
      }
    } else if (c < 0xFFFE) {
      out = PutThreeBytes(c, out);
    }
  }
  return out;
}

std::size_t FormatXmlInt(std::int32_t value, char* out) {
  return static_cast<std::size_t>(std::to_chars(out, out + kXmlNumberRoom, value).ptr - out);
}

std::size_t FormatXmlFloat(float value, char* out) {
  auto put = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  };
  if (std::isnan(value)) return put("NaN");
  if (std::isinf(value)) return put(value < 0 ? "-INF" : "INF");
  if (value == 0) return put("0");

  // d.dddddde+XX: the seven significant digits, correctly rounded.
  char scientific[32];
  const char* const stop =
      std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific, 6).ptr;
  const char* s = scientific;
  char* o = out;
  if (*s == '-') *o++ = *s++;
  char digits[7];
  int count = 0;
  for (; *s != 'e'; ++s)
    if (*s != '.') digits[count++] = *s;
  int exponent = 0;
  // from_chars accepts a minus but no plus, so "e+07" is read from the 0 and "e-02" from the
  // minus.
  std::from_chars(s + (s[1] == '+' ? 2 : 1), stop, exponent);
  while (count > 1 && digits[count - 1] == '0') --count;

  // For 0.05 the exponent is -2 and whole is -1: one zero follows the point, then the 5.
  const int whole = exponent + 1;  // digits before the point
  if (whole <= 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = whole; i < 0; ++i) *o++ = '0';
    for (int i = 0; i < count; ++i) *o++ = digits[i];
  } else {
    // 12345678 has become 1.234568e+07: seven digits with whole at 8, so one zero pads it to
    // 12345680.
    for (int i = 0; i < whole; ++i) *o++ = i < count ? digits[i] : '0';
    if (whole < count) {
      *o++ = '.';
      for (int i = whole; i < count; ++i) *o++ = digits[i];
    }
  }
  return static_cast<std::size_t>(o - out);
}

}  // namespace platform
