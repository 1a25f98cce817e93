// The import's font table and the state of the font choice: an entry per
// face (and character set) that the document uses, the code pages that the
// choice may give a character, and the selection made for the previous
// character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

// What the font choice needs of the current run properties, resolved once
// for a piece of text: the font of each slot (theme fonts resolved), the
// slot that every character takes when the run fixes one, and the inputs of
// the choice by character.
struct RUN_FONT_SLOTS {
  int fonts[4] = {};
  int fixed_slot = -1;     // -1: the slot depends on the character
  int complex_marker = 0;  // 2 for a complex-script run
  bool east_asia_hint = false;
  bool chinese = false;        // the East Asian language is 1028 or 2052
  bool chinese_latin = false;  // for 256..687: as `chinese`, or the eastAsia font is a Chinese one
  // The font of every code unit below 160, -1 when it depends on the unit.
  int low_font = -1;
};

// Values of a font entry that the import starts from.
inline constexpr std::int16_t kDefaultFontHeight = -200;
inline constexpr std::uint8_t kDefaultFontQuality = 2;
inline constexpr std::uint8_t kDefaultFontPitchAndFamily = 0x12;  // variable pitch, roman
inline constexpr std::uint8_t kSymbolCharset = 2;
inline constexpr std::uint8_t kAnsiCharset = 0;
inline constexpr std::uint8_t kMacintoshCharset = 77;
// The chosen character set after the styles hand-over: nothing chosen yet.
inline constexpr std::uint8_t kCharsetNotChosen = 255;
inline constexpr std::uint32_t kAnsiCodePage = 1252;
inline constexpr std::uint32_t kMacCodePage = 10000;
inline constexpr std::uint32_t kMacCsb = 0xFFFFFFFF;
// Faces of the font table: at most 31 characters from the document.
inline constexpr std::size_t kFaceLimit = kFaceCapacity - 1;

// A row of the code pages that the font choice knows, in the order of
// preference.
struct CODE_PAGE_ROW {
  std::uint32_t code_page;
  std::uint32_t csb;
  std::uint8_t charset;
};
inline constexpr CODE_PAGE_ROW kCodePageRows[] = {
    {1252, 0x1, 0},        {1250, 0x2, 238},      {1251, 0x4, 204},      {1253, 0x8, 161},
    {1254, 0x10, 162},     {1255, 0x20, 177},     {1256, 0x40, 178},     {1257, 0x80, 186},
    {1258, 0x100, 163},    {874, 0x10000, 222},   {932, 0x20000, 128},   {936, 0x40000, 134},
    {949, 0x80000, 129},   {950, 0x100000, 136},  {1361, 0x200000, 130},
};

// The csb bit of a code page of the table, 0 for another.
std::uint32_t CsbOfCodePage(std::uint32_t code_page);

// The OR of the csb bits of the code pages of the table that hold `c`
// (1252 to 1258, 874 and 932 alone are known), for 160 to 1791, 3584 to
// 3711, 8192 to 8399, the numero sign and the trade mark sign; 0 for any
// other code unit.
std::uint32_t CodePageBitsOfChar(char16_t c);

// The slot (0 ascii, 1 eastAsia, 2 hAnsi) that code unit `c` takes in a run
// that fixes none.
int FontSlotOfChar(char16_t c, const RUN_FONT_SLOTS& slots);

// ---- Entries ----------------------------------------------------------------

// The UTF-16 face of an entry, held without allocation.
struct FONT_FACE {
  char16_t units[kFaceCapacity] = {};
  std::size_t size = 0;
  std::u16string_view View() const { return std::u16string_view(units, size); }
};
FONT_FACE FaceOf(const FONT_ENTRY& entry);
// Whether the entry's UTF-16 face is exactly `face`.
bool HasFace(const FONT_ENTRY& entry, std::u16string_view face);
// Writes at most `limit` (up to kFaceCapacity) characters of `face`,
// NUL-padded, as the entry's UTF-16 face.
void SetWideFace(FONT_ENTRY& entry, std::u16string_view face, std::size_t limit);

// All bytes zero, then height -200, weight 400, quality 2, no signature and
// both trailing fields -1.
void ResetFontTableEntry(FONT_TABLE_ENTRY& font);
// At most 31 characters of `face` as the entry's UTF-16 face.
void SetFontFaceFromString(FONT_TABLE_ENTRY& font, std::u16string_view face);
// Character set, weight, the special faces and the character-set suffixes
// of face names.
void NormalizeFontName(FONT_TABLE_ENTRY& font);
// Asks the installed fonts for the entry's face; when the font made has
// exactly that face, its signature becomes the entry's.
void ProbeInstalledFont(FONT_TABLE_ENTRY& font);
// Some usb and some csb bit are set.
bool IsSignatureKnown(const FONT_SIGNATURE& signature);

// Maps keyed by face and looked up by string view.
struct FACE_HASH {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view face) const { return std::hash<std::u16string_view>{}(face); }
};
template <class Value>
using FACE_MAP = std::unordered_map<std::u16string, Value, FACE_HASH, std::equal_to<>>;

// The entries of one face in the font table, so that the find operations
// need not walk the table: the first, the last with the ANSI character set,
// and the first of each character set (in the order met).
struct FACE_ENTRIES {
  int first = -1;
  int last_ansi = -1;
  std::vector<std::pair<std::uint8_t, int>> first_by_charset;

  // The first entry of the character set, -1 none.
  int FirstOfCharset(std::uint8_t charset) const {
    for (const auto& [own, index] : first_by_charset) {
      if (own == charset) return index;
    }
    return -1;
  }
};
