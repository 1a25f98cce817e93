// CFWideFormatter: builds the UTF-16 texts of part names, ids and attribute
// values from pieces and numbers, in one buffer that is reused. Numbers are
// written in decimal (or upper-case hexadecimal), padded on the left with
// the fill character up to a width that applies to the next number only.
// Nothing depends on a locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CFWideFormatter {
 public:
  // Empties the text and sets the fill character; no width.
  void Reset(char16_t fill);

  // The width of the next number (0: as wide as it needs).
  CFWideFormatter& Width(unsigned width) {
    width_ = width;
    return *this;
  }
  CFWideFormatter& Append(std::u16string_view text);
  CFWideFormatter& Append(char16_t c);
  CFWideFormatter& AppendInt(std::int64_t value);
  CFWideFormatter& AppendUnsigned(std::uint64_t value);
  // `digits` upper-case hexadecimal digits of the low bits of `value`.
  CFWideFormatter& AppendHex(std::uint64_t value, unsigned digits);

  std::u16string_view View() const { return text_; }
  const std::u16string& Text() const { return text_; }

 private:
  void AppendDigits(const char16_t* digits, unsigned count, bool negative);

  std::u16string text_;
  char16_t fill_ = u' ';
  unsigned width_ = 0;
};

// Decimal digits of a number in a small buffer of its own, for attribute
// values: no allocation.
class DecimalText {
 public:
  explicit DecimalText(std::int64_t value);
  std::u16string_view View() const { return {text_ + start_, sizeof text_ / sizeof text_[0] - start_}; }
  operator std::u16string_view() const { return View(); }

 private:
  char16_t text_[24];
  unsigned start_;
};
