// Numbers, flags and lengths read from attribute text. Every parser is
// tolerant: text that does not parse gives a stated default or reports that
// it did not parse, never an error. Digits are converted with
// std::from_chars / std::to_chars (never by the locale), and arithmetic
// that could leave the result's range saturates at it rather than wrapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Decimal integer: leading spaces and tabs skipped, one optional sign, digits
// up to the first other character (the rest is ignored); no digits give 0.
// A value beyond 4294967295 gives INT_MAX / INT_MIN with `saturate`, else -1.
// With `saturate` the result is clamped to the int range; without it a value
// is returned as its 32-bit pattern (4294967295 gives -1), the form that
// character references use.
std::int32_t ParseInt(std::u16string_view text, bool saturate);
// The same over 64 bits.
std::int64_t ParseInt64(std::u16string_view text, bool saturate);

// Writes `value` in `base` (2 to 36, letters a-z above 9; another base counts
// as 10) and a NUL: with `negative`, a minus sign and the digits of the
// value negated; without it, the digits of the value's 64-bit pattern. `out`
// must hold kFormatIntBufferSize units. Returns the units before the NUL.
inline constexpr std::size_t kFormatIntBufferSize = 66;  // sign, 64 binary digits, NUL
std::size_t FormatInt(std::int64_t value, char16_t* out, int base, bool negative);

// The first `digits` characters as hexadecimal digits (either case): false
// when `digits` is 0, the text is shorter or one is no hex digit. More than 8
// digits saturate at 0xFFFFFFFF.
bool ParseHex(std::u16string_view text, std::uint32_t* out, std::size_t digits);

// A VML fraction as a 16.16 fixed-point value: "32768f" (a count of
// 1/65536, at most 65536), "0.5", ".25", "2" (a whole number means 1.0), "0".
bool ParseFixedFraction(std::u16string_view text, std::uint32_t* out);

// A length in twips. `default_unit` is a LengthUnit (value_tables.h): a unit
// row, UNIT_NONE, UNIT_PLAIN (a number whose unit suffix is ignored) or
// UNIT_EMU; a unit written after the number takes its place except for
// UNIT_PLAIN. `dpi` serves pixels, `base` percentages and em / ex.
std::int32_t ParseLength(std::u16string_view text, int dpi, int base, int default_unit);

// "1", "on", "true" give true, "0", "off", "false" false; any other text is
// not parsed (false returned, `out` unchanged).
bool ParseOnOff(std::u16string_view text, bool* out);
// "1" and "true" give true, "0" and "false" false; anything else (also "on"
// and "off") is not parsed.
bool ParseBool(std::u16string_view text, bool* out);
