// Code pages: the conversions that are the same on every system.
#include "platform/codepage.h"

#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/codepage_backend.h"
#include "platform/unicode.h"

namespace platform {
namespace {

// 0: the system's.
std::atomic<unsigned> g_ansi_code_page{0};

// Bytes 0x80 to 0x9F of the fixed 1252 table; every other byte stands for
// the code point of its own value.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+20AC comes out for 0x80, while 0x7F and 0xA0 keep their own value. The parameter is unsigned
// because a plain char may be negative, so callers cast before they pass a byte.
inline char16_t Widen1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b; }

// The 1252 byte of `c`, or -1 when the table has none.
int Narrow1252(char16_t c) {
  // The range 0x80 to 0x9F is left to the search below: U+0080 is in no slot of the table and
  // gives -1, while U+0081 is found at index 1 and gives 0x81.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (k1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

// Turns the pseudo code pages into real numbers before Widen and Narrow compare them. One step is
// enough, since SetAnsiCodePage refuses 0 to 3 and so cannot make GetACP return one of them.
unsigned Resolve(unsigned code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
      return GetACP();
    case CP_OEMCP:
      return 437;
    case CP_MACCP:
      return 10000;
    default:
      return code_page;
  }
}

// Copies a converted result into the caller's buffer with the sizing rules
// of both conversions.
template <class C>
int Deliver(const std::basic_string<C>& result, C* out, int room) {
  if (result.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return 0;
  const int n = static_cast<int>(result.size());
  // The size query is answered before `out` is looked at, so a null buffer is fine with `room` 0.
  // A buffer that is too small gets nothing at all, not a shortened result.
  if (room == 0) return n;
  if (n > room || !out) return 0;
  std::memcpy(out, result.data(), result.size() * sizeof(C));
  return n;
}

// A negative count stands for NUL-terminated text. The + 1 makes the NUL part of the input, so it
// is converted and counted too: "ab" with -1 measures 3.
template <class C>
std::size_t MeasureInput(const C* text, int count) {
  if (count >= 0) return static_cast<std::size_t>(count);
  return std::char_traits<C>::length(text) + 1;
}

// Expects `out` to be empty: the 1252 branch sizes it and writes from index 0, while the system's
// converter appends.
bool Widen(unsigned code_page, std::string_view text, std::u16string* out) {
  if (code_page == CP_WINDOWS_1252) {
    out->resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) (*out)[i] = Widen1252(static_cast<unsigned char>(text[i]));
    return true;
  }
  if (code_page == CP_UTF8) {
    AppendUtf16(text, out);
    return true;
  }
  return SystemWiden(code_page, text, out);
}

// Sets `*used_default` but does not clear it, so the caller starts it at false. The UTF-8 branch
// uses neither it nor `substitute`.
bool Narrow(unsigned code_page, std::u16string_view text, std::string_view substitute, std::string* out,
            bool* used_default) {
  if (code_page == CP_UTF8) {
    AppendUtf8(text, out);
    return true;
  }
  if (code_page == CP_WINDOWS_1252) {
    out->reserve(text.size());
    for (const char16_t c : text) {
      const int b = Narrow1252(c);
      if (b >= 0) {
        out->push_back(static_cast<char>(b));
      } else {
        out->append(substitute);
        *used_default = true;
      }
    }
    return true;
  }
  return SystemNarrow(code_page, text, substitute, out, used_default);
}

}  // namespace

unsigned GetACP() {
  // Relaxed order is enough because the number stands alone: no other data is published along with
  // it.
  const unsigned chosen = g_ansi_code_page.load(std::memory_order_relaxed);
  return chosen != 0 ? chosen : SystemAnsiCodePage();
}

bool SetAnsiCodePage(unsigned code_page) {
  // The check also keeps 0 out of the variable, where it means that nothing was chosen.
  if (!IsValidCodePage(code_page)) return false;
  g_ansi_code_page.store(code_page, std::memory_order_relaxed);
  return true;
}

bool IsValidCodePage(unsigned code_page) {
  if (code_page <= CP_THREAD_ACP) return false;
  if (code_page == CP_WINDOWS_1252 || code_page == CP_UTF8) return true;
  return SystemHasCodePage(code_page);
}

int MultiByteToWideChar(unsigned code_page, unsigned, const char* text, int bytes, char16_t* out, int units) {
  if (!text || bytes == 0 || bytes < -1 || units < 0) return 0;
  const std::string_view input(text, MeasureInput(text, bytes));
  const unsigned cp = Resolve(code_page);
  // A size query (`units` 0) takes the general path below, where Deliver answers it.
  if (cp == CP_WINDOWS_1252 && units != 0) {
    // The common case needs no intermediate copy: one unit per byte.
    if (input.size() > static_cast<std::size_t>(units) || !out) return 0;
    for (std::size_t i = 0; i < input.size(); ++i) out[i] = Widen1252(static_cast<unsigned char>(input[i]));
    return static_cast<int>(input.size());
  }
  std::u16string result;
  if (!Widen(cp, input, &result)) return 0;
  return Deliver(result, out, units);
}

int WideCharToMultiByte(unsigned code_page, unsigned, const char16_t* text, int count, char* out, int bytes,
                        const char* default_char, bool* used_default) {
  if (!text || count == 0 || count < -1 || bytes < 0) return 0;
  const std::u16string_view input(text, MeasureInput(text, count));
  bool defaulted = false;
  std::string result;
  // Just one byte of `default_char` is read, so it needs no terminator.
  if (!Narrow(Resolve(code_page), input, default_char ? std::string_view(default_char, 1) : "?", &result, &defaulted))
    return 0;
  // Stored before Deliver, so a size query or too small a buffer still reports it; the failures
  // above leave it untouched.
  if (used_default) *used_default = defaulted;
  return Deliver(result, out, bytes);
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t quotient = product / denominator;
  const std::int64_t remainder = product % denominator;
  const std::int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  const std::int64_t divisor = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
  // Division truncates toward zero, so a remainder of half the divisor or more moves the quotient
  // one step away from zero: 5 x 1 / 2 has quotient 2 and remainder 1, and gives 3. The sign is
  // taken from the operands because the quotient may be 0: -1 x 1 / 2 gives -1.
  if (twice >= divisor) quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  // INT_MIN x 1 / -1 is one more than INT_MAX and ends here.
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}

}  // namespace platform
