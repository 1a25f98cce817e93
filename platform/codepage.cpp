/*
 * Converts text between byte code pages and UTF-16 with the calling rules of the Windows functions
 * of the same names. Both directions check their arguments, resolve the pseudo code pages, convert
 * into a temporary string and let Deliver apply the sizing rules. 1252 and UTF-8 do without iconv,
 * and widening 1252 into a real buffer writes straight to it. The ANSI code page is one atomic
 * shared by the whole process, so SetAnsiCodePage affects later calls made with CP_ACP or
 * CP_THREAD_ACP.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/unicode.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

std::atomic<unsigned> g_ansi_code_page{CP_WINDOWS_1252};

// Bytes 0x80 to 0x9F of the fixed 1252 table; every other byte stands for
// the code point of its own value.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

inline char16_t Widen1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : b; }

// The 1252 byte of `c`, or -1 when the table has none.
int Narrow1252(char16_t c) {
  // Outside 0x80 to 0x9F a code point up to 0xFF is its own byte. The rest is looked up backwards
  // in the table: U+20AC is found at index 0 and gives 0x80, while U+0080 is not in it and gives
  // -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (k1252High[i] == c) return 0x80 + i;
  }
  return -1;
}

// Replaces a pseudo code page by a real one. One step is enough, because SetAnsiCodePage refuses
// the pseudo values and GetACP therefore cannot return one.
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

// The iconv name of a Windows code page.
std::string IconvName(unsigned code_page) {
  struct Name {
    unsigned code_page;
    const char* name;
  };
  static constexpr Name kNames[] = {
      {708, "ISO-8859-6"},    {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"}, {12000, "UTF-32LE"},
      {12001, "UTF-32BE"},    {20127, "US-ASCII"},    {20866, "KOI8-R"},       {20932, "EUC-JP"},
      {21866, "KOI8-U"},      {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},
      {28594, "ISO-8859-4"},  {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},
      {28598, "ISO-8859-8"},  {28599, "ISO-8859-9"},  {28603, "ISO-8859-13"},  {28605, "ISO-8859-15"},
      {50220, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {51932, "EUC-JP"},       {51936, "EUC-CN"},
      {51949, "EUC-KR"},      {54936, "GB18030"},     {65000, "UTF-7"},
  };
  for (const Name& n : kNames) {
    if (n.code_page == code_page) return n.name;
  }
  char name[16];
  std::snprintf(name, sizeof name, "CP%03u", code_page);
  return name;
}

// An iconv descriptor that closes itself.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Valid()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

constexpr const char* kWide = "UTF-16LE";

// Runs `in` through iconv into `out`. An input sequence that cannot be
// converted is skipped by `skip(position)` bytes and `substitute` is
// appended in its place. False when iconv fails otherwise.
template <class Out, class Skip>
bool RunIconv(iconv_t cd, const char* in, std::size_t size, Out* out, std::string_view substitute, Skip skip) {
  alignas(4) char buffer[1024];
  char* input = const_cast<char*>(in);
  std::size_t left = size;
  auto flush = [&](char* end) {
    const std::size_t produced = static_cast<std::size_t>(end - buffer);
    out->append(reinterpret_cast<const typename Out::value_type*>(buffer), produced / sizeof(typename Out::value_type));
  };
  while (true) {
    char* output = buffer;
    std::size_t room = sizeof buffer;
    // Once the input is used up, one more call with null input lets a stateful encoding such as
    // ISO-2022-JP write its closing shift sequence. Empty input goes straight to that call.
    const bool finishing = left == 0;
    const std::size_t r =
        finishing ? ::iconv(cd, nullptr, nullptr, &output, &room) : ::iconv(cd, &input, &left, &output, &room);
    // Saved before flush, because the append may allocate and change errno.
    const int error = errno;
    flush(output);
    if (r != static_cast<std::size_t>(-1)) {
      if (finishing) return true;
      continue;
    }
    // A full buffer is no failure: flush has taken its contents, and iconv has moved input and
    // left past what it converted, so the next round resumes there.
    if (error == E2BIG) continue;
    // EILSEQ marks a sequence that cannot be converted, EINVAL one cut off at the end of the
    // input; both get the substitute.
    if (finishing || (error != EILSEQ && error != EINVAL)) return false;
    const std::size_t n = skip(static_cast<std::size_t>(input - in));
    input += n;
    left -= n;
    out->append(reinterpret_cast<const typename Out::value_type*>(substitute.data()),
                substitute.size() / sizeof(typename Out::value_type));
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

// Copies a converted result into the caller's buffer with the sizing rules
// of both conversions.
template <class C>
int Deliver(const std::basic_string<C>& result, C* out, int room) {
  if (result.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return 0;
  const int n = static_cast<int>(result.size());
  // Room 0 asks for the size needed: nothing is written, and out may be null.
  if (room == 0) return n;
  // A buffer that is too small gets nothing rather than a part: 5 units with room for 4 return 0.
  if (n > room || !out) return 0;
  std::memcpy(out, result.data(), result.size() * sizeof(C));
  return n;
}

template <class C>
std::size_t MeasureInput(const C* text, int count) {
  // A count of -1 means terminated text. The terminator is measured too, so it is converted and
  // included in the returned length: two characters measure 3.
  if (count >= 0) return static_cast<std::size_t>(count);
  return std::char_traits<C>::length(text) + 1;
}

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
  Converter converter(kWide, IconvName(code_page));
  if (!converter.Valid()) return false;
  static constexpr char16_t kSubstitute[] = {kReplacement};
  // One bad byte gives one U+FFFD and conversion is tried again at the very next byte, so good
  // text after a broken multibyte character is kept.
  return RunIconv(converter.Get(), text.data(), text.size(), out,
                  std::string_view(reinterpret_cast<const char*>(kSubstitute), 2), [](std::size_t) { return 1; });
}

// Sets used_default to true but does not clear it, so the caller must start it at false. The UTF-8
// path leaves it alone and ignores the substitute.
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
  Converter converter(IconvName(code_page), kWide);
  if (!converter.Valid()) return false;
  // The wide side is handed to iconv as the little-endian bytes it is.
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  auto skip = [&](std::size_t at) -> std::size_t {
    *used_default = true;
    // iconv counts bytes and text counts units: byte offset 6 is unit 3. A surrogate pair is
    // skipped whole, 4 bytes, so that one character gives one substitute; a lone surrogate takes
    // 2.
    const std::size_t unit = at / 2;
    const bool pair = unit + 1 < text.size() && text[unit] >= 0xD800 && text[unit] <= 0xDBFF &&
                      text[unit + 1] >= 0xDC00 && text[unit + 1] <= 0xDFFF;
    // A trailing odd byte cannot occur: the input is whole units.
    return pair ? 4 : 2;
  };
  return RunIconv(converter.Get(), bytes.data(), bytes.size(), out, substitute, skip);
}

}  // namespace

unsigned GetACP() { return g_ansi_code_page.load(std::memory_order_relaxed); }

bool SetAnsiCodePage(unsigned code_page) {
  if (!IsValidCodePage(code_page)) return false;
  g_ansi_code_page.store(code_page, std::memory_order_relaxed);
  return true;
}

bool IsValidCodePage(unsigned code_page) {
  if (code_page <= CP_THREAD_ACP) return false;
  if (code_page == CP_WINDOWS_1252 || code_page == CP_UTF8) return true;
  const std::string name = IconvName(code_page);
  return Converter(kWide, name).Valid() && Converter(name, kWide).Valid();
}

int MultiByteToWideChar(unsigned code_page, unsigned, const char* text, int bytes, char16_t* out, int units) {
  if (!text || bytes == 0 || bytes < -1 || units < 0) return 0;
  const std::string_view input(text, MeasureInput(text, bytes));
  const unsigned cp = Resolve(code_page);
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
  // Just the first byte of default_char is used, so it needs no terminator.
  if (!Narrow(Resolve(code_page), input, default_char ? std::string_view(default_char, 1) : "?", &result, &defaulted))
    return 0;
  // Reported even when Deliver then returns 0 or just the size; a failed conversion leaves the
  // caller's flag untouched.
  if (used_default) *used_default = defaulted;
  return Deliver(result, out, bytes);
}

// Computes number * numerator / denominator in 64 bits, rounded to nearest with halves away from
// zero. For 7 * 1 / 2 the quotient is 3 and the remainder 1; twice 1 reaches the divisor 2, so the
// result is 4. A zero denominator or a result that does not fit an int gives -1, which a caller
// cannot tell from a true -1.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t quotient = product / denominator;
  const std::int64_t remainder = product % denominator;
  const std::int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  const std::int64_t divisor = denominator < 0 ? -static_cast<std::int64_t>(denominator) : denominator;
  // The direction comes from the signs of the operands, because the truncated quotient may be 0
  // and have none: -1 * 1 / 2 truncates to 0 and must become -1.
  if (twice >= divisor) quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
  if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min()) return -1;
  return static_cast<int>(quotient);
}

}  // namespace platform
