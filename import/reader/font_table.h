// The import's font table and the state of the font choice: an entry per
// face (and character set) that the document uses, the code pages that the
// choice may give a character, and the selection made for the previous
// character.
#pragma once

#include <cstdint>

#include "foundation/hostblock/char_format.h"

// The Unicode and code-page signature of a font, as the platform reports it.
struct FONT_SIGNATURE {
  std::uint32_t usb[4] = {};  // Unicode subset bits
  std::uint32_t csb[2] = {};  // code-page bits
};

// One entry of the import's font table. Only `entry` is the host's format;
// the rest serves the font choice.
struct FONT_TABLE_ENTRY {
  FONT_ENTRY entry;
  FONT_SIGNATURE signature;
  bool signature_known = false;  // some usb and some csb bit are set
  int theme_slot = -1;           // set by the theme reader for the fonts it adds
  int reserved = -1;
};

// The choice made for one character: its script slot, its font and the code
// page and character set that the host will use for it.
struct CHARACTER_SELECTION {
  int slot = 0;
  int complex_marker = 0;  // 2 for a complex-script run
  int font_index = -1;     // 0-based into the font table, -1 none yet
  std::uint32_t code_page = 0;
  std::uint32_t csb = 0;
  std::uint8_t charset = 0;        // chosen
  std::uint8_t entry_charset = 0;  // the entry's own
};

// An entry of the character-set cache.
struct CHARSET_CACHE_ENTRY {
  std::uint32_t code_page = 0;
  std::uint32_t csb = 0;
  std::uint8_t charset = 0;
};

// Values of a font entry that the import starts from.
inline constexpr std::int16_t kDefaultFontHeight = -200;
inline constexpr std::uint8_t kDefaultFontQuality = 2;
inline constexpr std::uint8_t kDefaultFontPitchAndFamily = 0x12;  // variable pitch, roman
inline constexpr std::uint8_t kSymbolCharset = 2;
