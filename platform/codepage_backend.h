// Between the portable part of codepage.h (codepage.cpp, which converts
// UTF-8 and Windows-1252 by hand) and the system's converter of every other
// code page (codepage_linux.cpp, codepage_win32.cpp).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The ANSI code page when no other was chosen.
unsigned SystemAnsiCodePage();

// True when the system converts `code_page` both ways.
bool SystemHasCodePage(unsigned code_page);

// Appends `text` widened to `out`; a sequence that the code page does not map
// becomes U+FFFD. False when the code page cannot be converted.
bool SystemWiden(unsigned code_page, std::string_view text, std::u16string* out);

// Appends `text` narrowed to `out`; a character that the code page cannot
// hold (a surrogate pair is one character) becomes `substitute` and sets
// `*used_default`. False when the code page cannot be converted.
bool SystemNarrow(unsigned code_page, std::u16string_view text, std::string_view substitute, std::string* out,
                  bool* used_default);

}  // namespace platform
