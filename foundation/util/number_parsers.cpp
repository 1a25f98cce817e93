// Numbers, flags and lengths read from attribute text.
#include "foundation/util/number_parsers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>

#include "foundation/vocabulary/value_tables.h"

namespace {

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

constexpr bool IsHexDigit(char16_t c) {
  return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Converts `count` digits of `base` (already checked) with std::from_chars;
// leading zeros are passed over first. False when the value does not fit U
// (`*value` is then the largest U).
template <class U>
bool ConvertDigits(const char16_t* digits, std::size_t count, int base, U* value) {
  // Stripping zeros makes the length check below count significant digits only, so a long
  // zero-padded number still converts.
  while (count > 0 && *digits == u'0') {
    ++digits;
    --count;
  }
  *value = 0;
  // An empty run and a run of zeros both succeed with 0; callers that must tell them apart look at
  // the digit count.
  if (count == 0) return true;
  constexpr std::size_t kMaxDigits = std::numeric_limits<U>::digits;  // enough for base 2
  // In any base from 2 up, more significant digits than U has bits cannot fit. The check also
  // keeps the copy below inside `narrow`.
  if (count > kMaxDigits) {
    *value = std::numeric_limits<U>::max();
    return false;
  }
  char narrow[kMaxDigits];
  for (std::size_t i = 0; i < count; ++i) narrow[i] = static_cast<char>(digits[i]);
  // std::from_chars takes only char, hence the narrowed copy. On overflow it leaves the value
  // unmodified, so the maximum is stored by hand.
  const std::from_chars_result result = std::from_chars(narrow, narrow + count, *value, base);
  if (result.ec != std::errc()) {
    *value = std::numeric_limits<U>::max();
    return false;
  }
  return true;
}

// Reads the run of decimal digits at `*pos` (moving past all of them) into
// `*value`. Returns the number of digits; `*fits` tells whether the value
// fits U (else `*value` is U's largest value).
template <class U>
std::size_t ReadDecimal(std::u16string_view text, std::size_t* pos, U* value, bool* fits) {
  const std::size_t start = *pos;
  std::size_t end = start;
  while (end < text.size() && IsDigit(text[end])) ++end;
  *pos = end;
  *fits = ConvertDigits(text.data() + start, end - start, 10, value);
  // Leading zeros are counted as well, so 0 here means that no digit was present.
  return end - start;
}

// Skips blanks, takes one optional sign and reads the digits; whatever follows is ignored, so
// "12pt" gives 12. Text without a number gives 0, the same as a real zero.
template <class S>
S ParseSigned(std::u16string_view text, bool saturate) {
  using U = std::make_unsigned_t<S>;
  constexpr S kMax = std::numeric_limits<S>::max();
  constexpr S kMin = std::numeric_limits<S>::min();
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') {
    negative = text[i] == u'-';
    ++i;
  }
  U value;
  bool fits;
  if (ReadDecimal(text, &i, &value, &fits) == 0) return 0;
  // Without saturation, a value too large even for the unsigned type gives -1, whatever its sign.
  if (!fits) return saturate ? (negative ? kMin : kMax) : S{-1};
  if (negative) {
    // kMax + 1 is the magnitude of kMin, so exactly that value is still allowed through and
    // negates to kMin.
    if (saturate && value > static_cast<U>(kMax) + 1) return kMin;
    return static_cast<S>(static_cast<U>(0) - value);  // modular: the 32-bit (64-bit) pattern
  }
  // For 32 bits, "3000000000" gives 2147483647 with saturation; without it the bit pattern is kept
  // and the result is -1294967296.
  if (saturate && value > static_cast<U>(kMax)) return kMax;
  return static_cast<S>(value);
}

int FindOnOffWord(std::u16string_view text) { return FindValueName(text, kOnOffWords); }

// The largest magnitude of a 32-bit result of that sign.
constexpr std::uint64_t MagnitudeLimit(bool negative) { return negative ? 0x80000000u : 0x7FFFFFFFu; }

std::int32_t SignedResult(std::uint64_t magnitude, bool negative) {
  const std::uint64_t limited = magnitude < MagnitudeLimit(negative) ? magnitude : MagnitudeLimit(negative);
  // Negating in 64 bits lets the magnitude 0x80000000 become the smallest 32-bit value without
  // overflow.
  return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(limited) : static_cast<std::int64_t>(limited));
}

// A non-negative double truncated to a magnitude (NaN gives 0).
std::uint64_t TruncatedMagnitude(double x) {
  if (!(x > 0)) return 0;
  // Converting a double that is too large for the integer type is undefined, so big values stop
  // here; SignedResult then clamps them.
  if (x >= 4294967296.0) return 4294967296u;  // beyond every limit
  return static_cast<std::uint64_t>(x);
}

// (v * multiplier + addend) / divisor without overflow; divisor > 0.
std::uint64_t MulAddDiv(std::uint64_t v, std::uint64_t multiplier, std::uint64_t addend, std::uint64_t divisor) {
  using Wide = unsigned __int128;
  // A 64-bit product can exceed 64 bits before the division brings it down, so the arithmetic is
  // done in 128 bits.
  const Wide r = (static_cast<Wide>(v) * multiplier + addend) / divisor;
  return r > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                       : static_cast<std::uint64_t>(r);
}

// The magnitude in twips of an integral length `v` in `unit`.
std::uint64_t IntegerTwips(std::uint64_t v, int unit, std::uint64_t dpi, std::uint64_t base) {
  // An inch is 1440 twips. Where a division is needed, half the divisor is added first to round to
  // nearest: 1 cm is (144000 + 127) / 254 = 567, and 12700 EMU is (12700 + 317) / 635 = 20. The
  // percent case takes hundredths of `base`: 150 of a base of 240 gives 360.
  switch (unit) {
    case UNIT_PERCENT:
    case UNIT_EM:
    case UNIT_EX:
      return base == 0 ? 0 : MulAddDiv(v, base, 50, 100);
    case UNIT_CM:
      return MulAddDiv(v, 144000, 127, 254);
    case UNIT_IN:
      return MulAddDiv(v, 1440, 0, 1);
    case UNIT_MM:
      return MulAddDiv(v, 14400, 127, 254);
    case UNIT_PC:
      return MulAddDiv(v, 240, 0, 1);
    case UNIT_PT:
      return MulAddDiv(v, 20, 0, 1);
    case UNIT_PX:
      return dpi == 0 ? 0 : MulAddDiv(v, 1440, dpi / 2, dpi);
    case UNIT_EMU:
      return MulAddDiv(v, 1, 317, 635);
    case UNIT_PLAIN:
      return v;
    default:
      return 0;
  }
}

// The magnitude in twips of a fractional length `x` (not negative) in `unit`.
std::uint64_t FractionalTwips(double x, int unit, double dpi, double base) {
  // Mirrors IntegerTwips for fractions, but inches, picas and points are truncated, not rounded:
  // 10.53 points is 210.6 and gives 210.
  switch (unit) {
    case UNIT_PERCENT:
    case UNIT_EM:
    case UNIT_EX:
      return base == 0 ? 0 : TruncatedMagnitude(base * x / 100 + 0.5);
    case UNIT_CM:
      return TruncatedMagnitude(x * 144000 / 254 + 0.5);
    case UNIT_IN:
      return TruncatedMagnitude(x * 1440);
    case UNIT_MM:
      return TruncatedMagnitude(x * 14400 / 254 + 0.5);
    case UNIT_PC:
      return TruncatedMagnitude(x * 240);
    case UNIT_PT:
      return TruncatedMagnitude(x * 20);
    case UNIT_PX:
      return dpi == 0 ? 0 : TruncatedMagnitude(x * 1440 / dpi + 0.5);
    case UNIT_EMU:
      return TruncatedMagnitude(x / 635 + 0.5);
    case UNIT_PLAIN:
      return TruncatedMagnitude(x + 0.5);
    default:
      return 0;
  }
}

// Fraction digits beyond these do not change a double, and exponents beyond
// this bound give 0 or the saturated result anyway.
constexpr std::size_t kMaxFractionDigits = 18;
constexpr std::uint32_t kMaxExponent = 9999;

}  // namespace

std::int32_t ParseInt(std::u16string_view text, bool saturate) { return ParseSigned<std::int32_t>(text, saturate); }

std::int64_t ParseInt64(std::u16string_view text, bool saturate) { return ParseSigned<std::int64_t>(text, saturate); }

// `negative` must be set only for a value below zero; when it is clear, the bits are written as
// unsigned, so -1 in base 16 gives sixteen "f". `out` needs room for up to 66 units: a sign, 64
// binary digits and the NUL, which the returned length leaves out.
std::size_t FormatInt(std::int64_t value, char16_t* out, int base, bool negative) {
  if (base < 2 || base > 36) base = 10;
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  std::size_t n = 0;
  if (negative) {
    out[n++] = u'-';
    // Unsigned negation gives the right magnitude even for the smallest 64-bit value, which has no
    // positive counterpart.
    magnitude = 0 - magnitude;
  }
  char narrow[64];
  const std::to_chars_result result = std::to_chars(narrow, narrow + sizeof narrow, magnitude, base);
  for (const char* p = narrow; p != result.ptr; ++p) out[n++] = static_cast<char16_t>(*p);
  out[n] = 0;
  return n;
}

// Checks and converts just the first `digits` characters; later ones are ignored, and `*out` is
// untouched when the result is false.
bool ParseHex(std::u16string_view text, std::uint32_t* out, std::size_t digits) {
  if (digits == 0 || text.size() < digits) return false;
  for (std::size_t i = 0; i < digits; ++i) {
    if (!IsHexDigit(text[i])) return false;
  }
  ConvertDigits(text.data(), digits, 16, out);  // saturates beyond 8 digits
  return true;
}

// Reads a fraction into units of 1/65536, capped at 65536. "32768f" gives the units directly,
// while "0.5" and ".5" both come to 32768.
bool ParseFixedFraction(std::u16string_view text, std::uint32_t* out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i == text.size()) return false;
  if (text[i] != u'.') {
    std::uint64_t whole;
    bool fits;
    if (ReadDecimal(text, &i, &whole, &fits) == 0) return false;
    if (i < text.size() && text[i] == u'f') {
      *out = static_cast<std::uint32_t>(whole < 65536 ? whole : 65536);
      return true;
    }
    // Any whole part of 1 or more is already at the cap, so "1.5" gives 65536 without its decimals
    // being read.
    if (whole != 0) {
      *out = 65536;
      return true;
    }
    if (i == text.size() || text[i] != u'.') {
      *out = 0;
      return true;
    }
  }
  ++i;  // the "."
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  // A "." needs a digit after it: "0." is refused although "0" is accepted.
  if (i == start) return false;
  // Nine digits are exact in 32 bits; later ones are below the result's step.
  const std::size_t count = i - start < 9 ? i - start : 9;
  std::uint32_t fraction;
  ConvertDigits(text.data() + start, count, 10, &fraction);
  // For ".25" the scale is 100, and (65536 * 25 + 50) / 100 gives 16384. The product stays below
  // 2^47, so 64 bits are enough.
  std::uint64_t scale = 1;
  for (std::size_t k = 0; k < count; ++k) scale *= 10;
  *out = static_cast<std::uint32_t>((std::uint64_t{65536} * fraction + scale / 2) / scale);  // rounded
  return true;
}

// Returns twips, clamped to 32 bits. The text is read as sign, whole digits, fraction, exponent
// and unit, in that order, and leading spaces are not skipped. For example "-1.5in" gives -2160.
std::int32_t ParseLength(std::u16string_view text, int dpi, int base, int default_unit) {
  if (text.empty()) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == u'-' || text[0] == u'+') {
    negative = text[0] == u'-';
    ++i;
  }
  std::uint64_t whole;
  bool fits;
  const std::size_t whole_digits = ReadDecimal(text, &i, &whole, &fits);  // a huge value saturates
  const bool dot = i < text.size() && text[i] == u'.';
  if (!dot && (whole_digits == 0 || whole == 0)) return 0;

  std::uint64_t fraction = 0;
  std::uint64_t fraction_scale = 1;
  if (dot) {
    ++i;
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // Eighteen digits also keep both the fraction and its power of ten within 64 bits.
    const std::size_t count = i - start < kMaxFractionDigits ? i - start : kMaxFractionDigits;
    ConvertDigits(text.data() + start, count, 10, &fraction);
    for (std::size_t k = 0; k < count; ++k) fraction_scale *= 10;
  }

  bool has_exponent = false;
  bool exponent_negative = false;
  std::uint32_t exponent = 0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    // Looks ahead with its own index, because an "e" may start a unit instead: in "2em" no digit
    // follows, so `i` stays on the "e" for the unit lookup.
    std::size_t j = i + 1;
    bool sign_negative = false;
    if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) {
      sign_negative = text[j] == u'-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      // An exponent too long for 32 bits saturates, so the cap on the next line covers it and
      // `fits` need not be checked.
      ReadDecimal(text, &j, &exponent, &fits);
      if (exponent > kMaxExponent) exponent = kMaxExponent;
      has_exponent = true;
      exponent_negative = sign_negative;
      i = j;
    }
  }

  int unit = default_unit;
  // With UNIT_PLAIN as the default, trailing text is ignored. Otherwise it replaces the default
  // unit, and a name that is not found makes the length 0.
  if (i < text.size() && default_unit != UNIT_PLAIN) unit = FindValueName(text.substr(i), kUnitNames);

  // The sign of a percentage base carries into the result.
  if (base < 0) negative = !negative;
  // Widening before the negation keeps the smallest int from overflowing.
  const std::uint64_t base_magnitude = base < 0 ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(base))
                                                : static_cast<std::uint64_t>(base);
  const std::uint64_t dpi_value = dpi > 0 ? static_cast<std::uint64_t>(dpi) : 0;

  std::uint64_t twips;
  // Whole numbers stay in exact integer arithmetic. "10.0pt" comes this way too, as its fraction
  // is 0.
  if (fraction == 0 && !has_exponent) {
    twips = IntegerTwips(whole, unit, dpi_value, base_magnitude);
  } else {
    double x = static_cast<double>(whole) + static_cast<double>(fraction) / static_cast<double>(fraction_scale);
    // A large exponent makes the power infinite, and zero times infinity would be NaN, so zero is
    // left alone.
    if (has_exponent && x != 0) {
      const double power = std::pow(10.0, static_cast<double>(exponent));
      x = exponent_negative ? x / power : x * power;
    }
    twips = FractionalTwips(x, unit, static_cast<double>(dpi_value), static_cast<double>(base_magnitude));
  }
  return SignedResult(twips, negative);
}

// A word outside the six cases returns false and leaves `*out` unchanged, so a caller can set its
// default beforehand.
bool ParseOnOff(std::u16string_view text, bool* out) {
  switch (FindOnOffWord(text)) {
    case ONOFF_1:
    case ONOFF_ON:
    case ONOFF_TRUE:
      *out = true;
      return true;
    case ONOFF_0:
    case ONOFF_OFF:
    case ONOFF_FALSE:
      *out = false;
      return true;
    default:
      return false;
  }
}

bool ParseBool(std::u16string_view text, bool* out) {
  // The same word lookup as ParseOnOff, but ONOFF_ON and ONOFF_OFF have no case here and are
  // refused.
  switch (FindOnOffWord(text)) {
    case ONOFF_1:
    case ONOFF_TRUE:
      *out = true;
      return true;
    case ONOFF_0:
    case ONOFF_FALSE:
      *out = false;
      return true;
    default:
      return false;
  }
}
