// The Linux backend of codepage.h: code pages through the C library's iconv.
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/codepage_backend.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The iconv name of a Windows code page.
std::string IconvName(unsigned code_page) {
  struct Name {
    unsigned code_page;
    const char* name;
  };
  // The code pages whose iconv name is not simply "CP" and the number; a number that is not listed
  // falls through to that form.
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
  // Pads to three digits: 37 becomes "CP037" and 1250 "CP1250". The longest 32-bit number needs 13
  // bytes with its NUL. No number is refused here; iconv_open decides whether the name exists.
  std::snprintf(name, sizeof name, "CP%03u", code_page);
  return name;
}

// An iconv descriptor that closes itself.
class Converter {
 public:
  // iconv_open takes the target first and reports failure as the value -1, not null, so callers
  // test Valid before they use Get.
  Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Valid()) ::iconv_close(cd_);
  }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Naming the byte order keeps iconv from putting a byte order mark in front of the output.
constexpr const char* kWide = "UTF-16LE";

// Runs `in` through iconv into `out`. An input sequence that cannot be
// converted is skipped by `skip(position)` bytes and `substitute` is
// appended in its place. False when iconv fails otherwise.
template <class Out, class Skip>
bool RunIconv(iconv_t cd, const char* in, std::size_t size, Out* out, std::string_view substitute, Skip skip) {
  // Aligned because flush reads it as units of Out, which may be char16_t.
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
    // Once the input is used up, one more call with null input writes what the converter still
    // holds, such as a return to its initial shift state. The loop succeeds only through that
    // call, and empty input goes straight to it.
    const bool finishing = left == 0;
    const std::size_t r =
        finishing ? ::iconv(cd, nullptr, nullptr, &output, &room) : ::iconv(cd, &input, &left, &output, &room);
    // Saved before flush, whose append may allocate and change errno.
    const int error = errno;
    flush(output);
    if (r != static_cast<std::size_t>(-1)) {
      if (finishing) return true;
      continue;
    }
    // The buffer was full. It has been flushed and iconv has moved `input` and `left` on, so the
    // next turn resumes with an empty one.
    if (error == E2BIG) continue;
    // EILSEQ is an invalid sequence and EINVAL one cut off at the end of the input; both are
    // replaced.
    if (finishing || (error != EILSEQ && error != EINVAL)) return false;
    // `skip` must return at least 1, or the loop would stand still, and at most `left`, which
    // would otherwise wrap around.
    const std::size_t n = skip(static_cast<std::size_t>(input - in));
    input += n;
    left -= n;
    out->append(reinterpret_cast<const typename Out::value_type*>(substitute.data()),
                substitute.size() / sizeof(typename Out::value_type));
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

}  // namespace

unsigned SystemAnsiCodePage() { return CP_WINDOWS_1252; }

bool SystemHasCodePage(unsigned code_page) {
  const std::string name = IconvName(code_page);
  // Both directions are opened, since a converter for one does not prove that the other exists.
  return Converter(kWide, name).Valid() && Converter(name, kWide).Valid();
}

bool SystemWiden(unsigned code_page, std::string_view text, std::u16string* out) {
  Converter converter(kWide, IconvName(code_page));
  if (!converter.Valid()) return false;
  static constexpr char16_t kSubstitute[] = {kReplacement};
  // The substitute is passed as its two bytes, which RunIconv appends as one unit. Skipping a
  // single byte lets the byte after a bad one start a new sequence.
  return RunIconv(converter.Get(), text.data(), text.size(), out,
                  std::string_view(reinterpret_cast<const char*>(kSubstitute), 2), [](std::size_t) { return 1; });
}

bool SystemNarrow(unsigned code_page, std::u16string_view text, std::string_view substitute, std::string* out,
                  bool* used_default) {
  Converter converter(IconvName(code_page), kWide);
  if (!converter.Valid()) return false;
  // The wide side is handed to iconv as the little-endian bytes it is.
  std::string bytes(text.size() * 2, '\0');
  // U+20AC is stored as 0xAC, 0x20, the order that kWide names.
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  auto skip = [&](std::size_t at) -> std::size_t {
    *used_default = true;
    // `at` counts bytes: a surrogate pair in units 3 and 4 fails at byte 6, which is unit 3, and 4
    // bytes are skipped so that the pair gets one substitute. A lone surrogate skips 2.
    const std::size_t unit = at / 2;
    const bool pair = unit + 1 < text.size() && text[unit] >= 0xD800 && text[unit] <= 0xDBFF &&
                      text[unit + 1] >= 0xDC00 && text[unit + 1] <= 0xDFFF;
    // A trailing odd byte cannot occur: the input is whole units.
    return pair ? 4 : 2;
  };
  return RunIconv(converter.Get(), bytes.data(), bytes.size(), out, substitute, skip);
}

}  // namespace platform
