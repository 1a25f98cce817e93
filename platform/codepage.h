// Code pages: 8-bit text to UTF-16 and back, and scaled integer arithmetic.
//
// UTF-8 (65001) and Windows-1252 are converted by hand; 1252 uses the
// filter's fixed table, in which the five bytes that Windows-1252 leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the code points of the
// same value. Every other code page goes through the system's converter: the
// C library's iconv on Linux, MultiByteToWideChar and WideCharToMultiByte
// (without best-fit mappings) on Windows.
#pragma once

#include <cstdint>

namespace platform {

// Code page numbers with a meaning of their own.
constexpr unsigned CP_ACP = 0;         // the system's ANSI code page (GetACP)
constexpr unsigned CP_OEMCP = 1;       // the OEM code page, 437
constexpr unsigned CP_MACCP = 2;       // the Macintosh code page, 10000
constexpr unsigned CP_THREAD_ACP = 3;  // the ANSI code page as well
constexpr unsigned CP_WINDOWS_1252 = 1252;
constexpr unsigned CP_UTF8 = 65001;

// The ANSI code page that SetAnsiCodePage chose; otherwise the system's on
// Windows, and 1252 on Linux.
unsigned GetACP();

// Makes `code_page` the system's ANSI code page; false (and no change) when
// it cannot be converted.
bool SetAnsiCodePage(unsigned code_page);

// True when text in `code_page` can be converted both ways. The pseudo code
// pages 0 to 3 are not code pages of their own and give false.
bool IsValidCodePage(unsigned code_page);

// Widens `bytes` bytes of `text` (-1: up to and including its NUL) into
// `out`, which has room for `units` code units. With `units` 0 nothing is
// written and the number of units needed is returned. Returns the number of
// units written; 0 on failure (unknown code page, no input, too small an
// output). A sequence that the code page does not map becomes U+FFFD. The
// flags of both conversions are accepted and have no effect.
int MultiByteToWideChar(unsigned code_page, unsigned flags, const char* text, int bytes, char16_t* out, int units);

// Narrows `count` code units of `text` (-1: up to and including its NUL)
// into `out`, which has room for `bytes` bytes; with `bytes` 0 the size
// needed is returned. A character that the code page cannot hold becomes
// `default_char` (or "?" when it is null) and sets `*used_default` when that
// is given; for UTF-8 a lone surrogate becomes U+FFFD. Returns the number of
// bytes written, 0 on failure.
int WideCharToMultiByte(unsigned code_page, unsigned flags, const char16_t* text, int count, char* out, int bytes,
                        const char* default_char, bool* used_default);

// number x numerator / denominator, with a 64-bit product, rounded half away
// from zero; -1 for a zero denominator or a result that does not fit in 32
// bits.
int MulDiv(int number, int numerator, int denominator);

}  // namespace platform
