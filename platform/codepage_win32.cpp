// The Windows backend of codepage.h: code pages through the system's
// converter. What the system maps is the system's; where it does not, the
// filter's rules hold as on every system: a byte sequence that the code page
// does not map becomes U+FFFD, a character that it cannot hold becomes the
// default character (best-fit mappings are never used), and a surrogate pair
// is one character. Splitting text into characters for these rules is done
// for the code pages of one- and two-byte characters; the others (UTF-7,
// GB18030, the stateful ISO-2022 forms) keep the system's own replacements.
#include "platform/codepage.h"

#include <climits>
#include <string>
#include <string_view>

#include "platform/codepage_backend.h"

#include <windows.h>

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The longest character of the code page in bytes; 0 when it is unknown.
unsigned CharacterBytes(unsigned code_page) {
  CPINFO info;
  return ::GetCPInfo(code_page, &info) ? info.MaxCharSize : 0;
}

// MultiByteToWideChar of `text` appended to `out`; false when the system
// refuses it (with `strict`, also for a sequence that it does not map).
bool WidenAll(unsigned code_page, bool strict, std::string_view text, std::u16string* out) {
  const int bytes = static_cast<int>(text.size());
  const DWORD flags = strict ? MB_ERR_INVALID_CHARS : 0;
  const int units = ::MultiByteToWideChar(code_page, flags, text.data(), bytes, nullptr, 0);
  if (units <= 0) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(units));
  return ::MultiByteToWideChar(code_page, flags, text.data(), bytes, reinterpret_cast<wchar_t*>(out->data() + at),
                               units) == units;
}

// WideCharToMultiByte of `text` appended to `out`, with `substitute` for
// what the code page cannot hold; `*defaulted` tells whether it was used.
// Code pages that take no flags and no default character are converted
// with the system's own.
bool NarrowAll(unsigned code_page, std::u16string_view text, std::string_view substitute, std::string* out,
               bool* defaulted) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  const std::string fallback(substitute);
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* default_char = fallback.c_str();
  BOOL used = FALSE;
  BOOL* used_out = &used;
  int bytes = ::WideCharToMultiByte(code_page, flags, wide, units, nullptr, 0, default_char, used_out);
  if (bytes <= 0 && ::GetLastError() == ERROR_INVALID_FLAGS) {
    flags = 0;
    default_char = nullptr;
    used_out = nullptr;
    bytes = ::WideCharToMultiByte(code_page, flags, wide, units, nullptr, 0, nullptr, nullptr);
  }
  if (bytes <= 0) return false;
  const std::size_t at = out->size();
  out->resize(at + static_cast<std::size_t>(bytes));
  if (::WideCharToMultiByte(code_page, flags, wide, units, out->data() + at, bytes, default_char, used_out) != bytes)
    return false;
  *defaulted = used != FALSE;
  return true;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

unsigned SystemAnsiCodePage() { return ::GetACP(); }

bool SystemHasCodePage(unsigned code_page) { return ::IsValidCodePage(code_page) != FALSE; }

bool SystemWiden(unsigned code_page, std::string_view text, std::u16string* out) {
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX) || !SystemHasCodePage(code_page)) return false;
  const std::size_t at = out->size();
  if (WidenAll(code_page, true, text, out)) return true;
  out->resize(at);
  const unsigned longest = CharacterBytes(code_page);
  if (::GetLastError() != ERROR_NO_UNICODE_TRANSLATION || longest == 0 || longest > 2)
    return WidenAll(code_page, false, text, out);
  // Character by character: what does not convert is replaced, and the
  // next character starts at the byte after its first.
  for (std::size_t i = 0; i < text.size();) {
    const bool pair = longest == 2 && i + 1 < text.size() &&
                      ::IsDBCSLeadByteEx(code_page, static_cast<BYTE>(text[i])) != FALSE;
    if (WidenAll(code_page, true, text.substr(i, pair ? 2 : 1), out)) {
      i += pair ? 2 : 1;
    } else {
      out->push_back(kReplacement);
      ++i;
    }
  }
  return true;
}

bool SystemNarrow(unsigned code_page, std::u16string_view text, std::string_view substitute, std::string* out,
                  bool* used_default) {
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX) || !SystemHasCodePage(code_page)) return false;
  const std::size_t at = out->size();
  bool defaulted = false;
  if (!NarrowAll(code_page, text, substitute, out, &defaulted)) return false;
  if (!defaulted) return true;
  *used_default = true;
  const unsigned longest = CharacterBytes(code_page);
  if (longest == 0 || longest > 2) return true;
  // Character by character, so that a surrogate pair gets one substitute.
  out->resize(at);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t units = IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
    const std::size_t before = out->size();
    bool replaced = false;
    if (!NarrowAll(code_page, text.substr(i, units), substitute, out, &replaced)) return false;
    if (replaced) {
      out->resize(before);
      out->append(substitute);
    }
    i += units;
  }
  return true;
}

}  // namespace platform
