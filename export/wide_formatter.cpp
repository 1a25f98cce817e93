/*
 * Turns 64-bit integers into UTF-16 digits. Digits are produced from the last to the first in a
 * stack array, and AppendDigits then adds sign, fill and digits to the shared text and uses up the
 * pending width, which text appends leave alone.
 */
#include "export/wide_formatter.h"

namespace {

// Writes the digits of `magnitude` backwards, ending at `end`; returns the
// first digit's position.
char16_t* PutDecimal(std::uint64_t magnitude, char16_t* end) {
  // Testing after the first pass makes zero come out as one digit, "0".
  do {
    *--end = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return end;
}

std::uint64_t Magnitude(std::int64_t value) {
  // Negating after the cast to unsigned keeps the lowest int64 defined: its magnitude, 2^63, does
  // not fit the signed type.
  return value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

void CFWideFormatter::Reset(char16_t fill) {
  text_.clear();
  fill_ = fill;
  width_ = 0;
}

CFWideFormatter& CFWideFormatter::Append(std::u16string_view text) {
  text_.append(text);
  return *this;
}

CFWideFormatter& CFWideFormatter::Append(char16_t c) {
  text_.push_back(c);
  return *this;
}

void CFWideFormatter::AppendDigits(const char16_t* digits, unsigned count, bool negative) {
  const unsigned used = count + (negative ? 1 : 0);
  if (negative) text_.push_back(u'-');
  // The sign precedes the fill and counts toward the width: -5 at width 4 with fill '0' gives
  // -005.
  if (width_ > used) text_.append(width_ - used, fill_);
  text_.append(digits, count);
  width_ = 0;
}

CFWideFormatter& CFWideFormatter::AppendInt(std::int64_t value) {
  char16_t buffer[24];
  char16_t* end = buffer + 24;
  const char16_t* first = PutDecimal(Magnitude(value), end);
  AppendDigits(first, static_cast<unsigned>(end - first), value < 0);
  return *this;
}

CFWideFormatter& CFWideFormatter::AppendUnsigned(std::uint64_t value) {
  char16_t buffer[24];
  char16_t* end = buffer + 24;
  const char16_t* first = PutDecimal(value, end);
  AppendDigits(first, static_cast<unsigned>(end - first), false);
  return *this;
}

CFWideFormatter& CFWideFormatter::AppendHex(std::uint64_t value, unsigned digits) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  // The cap keeps the buffer index in range and the shift at 60 or less.
  if (digits > 16) digits = 16;
  char16_t buffer[16];
  for (unsigned i = 0; i < digits; ++i) buffer[digits - 1 - i] = kHex[(value >> (4 * i)) & 0xF];
  AppendDigits(buffer, digits, false);
  return *this;
}

DecimalText::DecimalText(std::int64_t value) {
  char16_t* end = text_ + sizeof text_ / sizeof text_[0];
  char16_t* first = PutDecimal(Magnitude(value), end);
  if (value < 0) *--first = u'-';
  start_ = static_cast<unsigned>(first - text_);
}
