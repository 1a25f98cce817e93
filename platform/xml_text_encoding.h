// UTF-16 to UTF-8 for XML markup, with the escaping of text and attribute
// values, and the text forms of numbers in attribute values.
//
// Characters that XML 1.0 forbids never reach the output: C0 controls other
// than TAB, LF and CR, and U+FFFE and U+FFFF, are dropped; an unpaired
// surrogate becomes U+FFFD. Everything else (U+007F to U+009F included) is
// written as its UTF-8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

enum class XmlEscape : std::uint8_t {
  kName,       // names and processing instructions: nothing is escaped
  kText,       // character data: & < > as entity references
  kAttribute,  // attribute values in double quotes: & < " as entity references,
               // TAB LF CR as character references (&#9; &#10; &#13;)
};

// The most bytes that one UTF-16 unit can produce ("&quot;").
inline constexpr std::size_t kXmlBytesPerUnit = 6;

// Writes `text` to `out`, which must have room for kXmlBytesPerUnit bytes per
// unit of `text`; returns the end of what was written. A surrogate pair must
// not be split between two calls.
std::uint8_t* EncodeXml(std::u16string_view text, XmlEscape mode, std::uint8_t* out);

// Room that the number formatters below need.
inline constexpr std::size_t kXmlNumberRoom = 64;

// Decimal form of `value` ("-2147483648" at the longest); returns the length.
std::size_t FormatXmlInt(std::int32_t value, char* out);

// Plain decimal form of `value`: at most 7 significant digits, rounded from
// the float's exact binary value to nearest with ties to even, never an
// exponent, no trailing zeros after the point and no point without a
// fraction (0.4980392, 1, 0.5, 1234567, 12345680). Zero of either sign is
// "0"; infinities and NaN take the XML Schema forms "INF", "-INF", "NaN".
// Returns the length (at most kXmlNumberRoom).
std::size_t FormatXmlFloat(float value, char* out);

}  // namespace platform
