// The font choice for every character appended to a story: its script slot,
// its font, and the code page and character set that the host will use for
// it. A run never mixes fonts or character sets: a change closes the
// character run so far.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"
#include "platform/codepage.h"
#include "platform/fonts.h"

namespace {

// Picks, for one UTF-16 unit at a time, the font slot, font, code page and character set, and ends
// the pending run when that choice changes. SelectFontForChar drives it: the run's properties are
// resolved into slots, a cheap test decides whether selection_ still holds, and otherwise a full
// choice is made and stored there. selection_ thus carries over from one character to the next,
// which lets a run stay with the code page already in use. InitCodePages has to run first, as the
// choice for ANSI fonts masks with the bits it computes.
constexpr std::uint32_t kTraditionalChinese = 1028;
constexpr std::uint32_t kSimplifiedChinese = 2052;
constexpr std::uint8_t kBig5Charset = 136;
constexpr std::uint8_t kGb2312Charset = 134;
// Below this code unit every code page of the table holds a character the
// same way, so that the previous selection stands for it.
constexpr char16_t kFirstCodePageSensitive = 160;

constexpr int kSlotAscii = FONT_SLOT_ASCII;
constexpr int kSlotEastAsia = FONT_SLOT_EAST_ASIA;
constexpr int kSlotHighAnsi = FONT_SLOT_HIGH_ANSI;
constexpr int kSlotComplex = FONT_SLOT_COMPLEX;
constexpr int kComplexMarker = 2;

// The class of a Latin-1 character for an East Asian font: 1 East Asian,
// 2 East Asian in a Chinese run, 0 not.
int Latin1Class(char16_t c) {
  switch (c) {
    case 161: case 164: case 167: case 168: case 170: case 173: case 175:
    case 176: case 177: case 178: case 179: case 180:
    case 182: case 183: case 184: case 185: case 186:
    case 188: case 189: case 190: case 191:
    case 215: case 247:
      return 1;
    case 224: case 225: case 232: case 233: case 234: case 236: case 237:
    case 242: case 243: case 249: case 250: case 252:
      return 2;
    default:
      return 0;
  }
}

// The csb bits of the code pages of the table that the system can convert.
// Asking costs the system a converter each time, and the answer does not
// change while the process runs: it is asked once.
std::uint32_t SupportedCodePageBits() {
  static const std::uint32_t bits = [] {
    std::uint32_t supported = 0;
    for (const CODE_PAGE_ROW& row : kCodePageRows) {
      if (platform::IsValidCodePage(row.code_page)) supported |= row.csb;
    }
    return supported;
  }();
  return bits;
}

}  // namespace

// Gives 0 for a code page outside the table, so that masking the result with supported_csb_ treats
// it like one the system cannot convert.
std::uint32_t CsbOfCodePage(std::uint32_t code_page) {
  for (const CODE_PAGE_ROW& row : kCodePageRows) {
    if (row.code_page == code_page) return row.csb;
  }
  return 0;
}

// The bounds ascend and are exclusive, so each test covers only what the earlier ones left over; a
// new range has to go in at its numeric place. Unit 20013 falls through to the test against 40880
// and is East Asian whatever the hint, while 8217 stops at 10176 and is East Asian only with the
// hint.
int FontSlotOfChar(char16_t c, const RUN_FONT_SLOTS& slots) {
  const bool e = slots.east_asia_hint;
  const int east_asia_when_e = e ? kSlotEastAsia : kSlotHighAnsi;
  const int chinese_when_e = e && slots.chinese ? kSlotEastAsia : kSlotHighAnsi;
  if (c < 128) return kSlotAscii;
  if (c < 160) return kSlotHighAnsi;
  if (c < 256) {
    if (!e) return kSlotHighAnsi;
    // With the hint, 176 is East Asian in any run, 233 only in a Chinese one, and 228 in none.
    const int kind = Latin1Class(c);
    if (kind == 1) return kSlotEastAsia;
    if (kind == 2) return slots.chinese ? kSlotEastAsia : kSlotHighAnsi;
    return kSlotHighAnsi;
  }
  if (c < 688) return e && slots.chinese_latin ? kSlotEastAsia : kSlotHighAnsi;
  if (c < 1280) return east_asia_when_e;
  if (c < 1424) return kSlotHighAnsi;
  if (c < 1984) return kSlotAscii;
  if (c < 4352) return kSlotHighAnsi;
  if (c < 4608) return kSlotEastAsia;
  if (c < 7680) return kSlotHighAnsi;
  if (c < 7936) return chinese_when_e;
  if (c < 8192) return kSlotHighAnsi;
  if (c < 10176) return east_asia_when_e;
  if (c < 11904) return kSlotHighAnsi;
  if (c < 12032) return east_asia_when_e;
  if (c < 12256) return kSlotEastAsia;
  if (c < 12272) return kSlotHighAnsi;
  if (c < 12704) return kSlotEastAsia;
  if (c < 12800) return kSlotHighAnsi;
  if (c < 19904) return kSlotEastAsia;
  if (c < 19968) return kSlotHighAnsi;
  if (c < 40880) return kSlotEastAsia;
  if (c < 40960) return kSlotHighAnsi;
  if (c < 42192) return kSlotEastAsia;
  if (c < 44032) return kSlotHighAnsi;
  if (c < 55216) return kSlotEastAsia;
  if (c < 55296) return kSlotHighAnsi;
  // Surrogates: both halves of a pair get the same slot, so a pair is not split between two fonts.
  if (c < 57344) return kSlotEastAsia;
  if (c < 63744) return east_asia_when_e;
  if (c < 64256) return kSlotEastAsia;
  if (c < 64285) return east_asia_when_e;
  if (c < 65024) return kSlotAscii;
  if (c < 65072) return kSlotHighAnsi;
  if (c < 65136) return kSlotEastAsia;
  if (c < 65279) return kSlotAscii;
  if (c == 65279) return kSlotHighAnsi;
  if (c < 65520) return kSlotEastAsia;
  return kSlotHighAnsi;
}

// Needs ansi_code_page_ to be set. A system code page that is outside the table or not convertible
// leaves system_csb_ at 0, which switches off the preference for it in PickCodePageForChar.
void CFImport::InitCodePages() {
  supported_csb_ = SupportedCodePageBits();
  system_csb_ = CsbOfCodePage(ansi_code_page_) & supported_csb_;
}

RUN_FONT_SLOTS CFImport::ResolveRunFonts() const {
  RUN_FONT_SLOTS slots;
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    // A theme index outside the table means that the slot names its font directly.
    const int theme = run_.theme_fonts[slot];
    slots.fonts[slot] = theme >= 0 && theme < kThemeFontCount ? theme_fonts_[theme] : run_.fonts[slot];
  }
  if ((run_.flags & (kRunComplexScript | kRunRightToLeft)) != 0) {
    slots.fixed_slot = kSlotComplex;
    slots.complex_marker = kComplexMarker;
  } else if (slots.fonts[kSlotEastAsia] == default_font_index_ &&
             slots.fonts[kSlotAscii] == slots.fonts[kSlotHighAnsi]) {
    // With ASCII and high ANSI both on font 3 and East Asia still on the default font, every
    // character takes font 3, Chinese ones included, instead of dropping to the default.
    slots.fixed_slot = kSlotAscii;
  }
  slots.east_asia_hint = run_.font_hint == FONT_HINT_EAST_ASIA;
  slots.chinese = run_.east_asian_language == kTraditionalChinese || run_.east_asian_language == kSimplifiedChinese;
  slots.chinese_latin = slots.chinese;
  const int east_asia = slots.fonts[kSlotEastAsia];
  // In a run that is not Chinese, the East Asian font's own character set decides for units 256 to
  // 687. The index is checked here because nothing has validated it yet; ChooseFontForChar throws
  // later if a bad one is really chosen.
  if (slots.east_asia_hint && !slots.chinese && east_asia >= 0 && static_cast<std::size_t>(east_asia) < fonts_.size()) {
    const std::uint8_t charset = fonts_[static_cast<std::size_t>(east_asia)].entry.Format().CharSet();
    slots.chinese_latin = charset == kBig5Charset || charset == kGb2312Charset;
  }
  // low_font is the one font that units below 160 can get, since they use only the ASCII and high
  // ANSI slots. It is set only when the slot makes no difference, and lets KeepsSelection skip the
  // slot lookup.
  if (slots.fixed_slot >= 0) {
    slots.low_font = slots.fonts[slots.fixed_slot];
  } else if (slots.fonts[kSlotAscii] == slots.fonts[kSlotHighAnsi]) {
    slots.low_font = slots.fonts[kSlotAscii];
  }
  return slots;
}

CHARACTER_SELECTION CFImport::ChooseFontForChar(const RUN_FONT_SLOTS& slots, char16_t c) {
  CHARACTER_SELECTION next;
  next.slot = slots.fixed_slot >= 0 ? slots.fixed_slot : FontSlotOfChar(c, slots);
  next.complex_marker = slots.complex_marker;
  next.font_index = slots.fonts[next.slot];
  if (next.font_index < 0 || static_cast<std::size_t>(next.font_index) >= fonts_.size())
    ThrowFilterError(FILTER_INTERNAL);
  const FONT_TABLE_ENTRY& font = fonts_[static_cast<std::size_t>(next.font_index)];
  next.entry_charset = font.entry.Format().CharSet();

  // A character set other than ANSI settles the code page by itself, so the same font keeps its
  // result for any character. An ANSI font can need another code page from unit 160 on, and is
  // then worked out anew.
  if (next.font_index == selection_.font_index && next.entry_charset == selection_.entry_charset &&
      (next.entry_charset != kAnsiCharset || c < kFirstCodePageSensitive)) {
    next.code_page = selection_.code_page;
    next.csb = selection_.csb;
    next.charset = selection_.charset;
  } else if (next.entry_charset != kAnsiCharset) {
    CodePageForCharset(next);
  } else {
    // The ANSI code page is the starting point, and stays when the font's signature is unknown or
    // no usable code page holds the character.
    next.code_page = kAnsiCodePage;
    next.csb = CsbOfCodePage(kAnsiCodePage);
    next.charset = kAnsiCharset;
    if (font.signature_known) PickCodePageForChar(next, c, supported_csb_ & font.signature.csb[0]);
  }
  return next;
}

std::uint32_t CFImport::SelectFontForChar(char16_t c) {
  const RUN_FONT_SLOTS slots = ResolveRunFonts();
  if (KeepsSelection(slots, c)) {
    KeepSelectionFor(slots, c);
  } else {
    const CHARACTER_SELECTION next = ChooseFontForChar(slots, c);
    // The flush comes before the assignment, so that selection_ still describes the characters of
    // the closing run during the call.
    if (ChangesSelection(next)) FlushCharacterFormat(false);
    selection_ = next;
  }
  // Bits 0 to 15 hold the character, 16 to 23 the chosen character set, 24 to 31 the font's own:
  // 0x0416 with 204 chosen for an ANSI font gives 0x00CC0416.
  return c | static_cast<std::uint32_t>(selection_.charset) << 16 |
         static_cast<std::uint32_t>(selection_.entry_charset) << 24;
}

// The slot can differ though the font is the same, so it is brought up to date without closing the
// run.
void CFImport::KeepSelectionFor(const RUN_FONT_SLOTS& slots, char16_t c) {
  selection_.slot = slots.fixed_slot >= 0 ? slots.fixed_slot : FontSlotOfChar(c, slots);
  selection_.complex_marker = slots.complex_marker;
}

// True only where the code page in use holds without a new choice. A negative font index means
// that nothing has been selected yet.
bool CFImport::KeepsSelection(const RUN_FONT_SLOTS& slots, char16_t c) const {
  if (selection_.font_index < 0) return false;
  int font = slots.low_font;
  if (c >= kFirstCodePageSensitive || font < 0)
    font = slots.fonts[slots.fixed_slot >= 0 ? slots.fixed_slot : FontSlotOfChar(c, slots)];
  return font == selection_.font_index && (c < kFirstCodePageSensitive || selection_.entry_charset != kAnsiCharset);
}

void CFImport::CodePageForCharset(CHARACTER_SELECTION& selection) {
  const std::uint8_t charset = selection.entry_charset;
  selection.charset = charset;
  // An entry with code page 0 is no answer and is passed over. Symbol entries are inserted at the
  // front, so this search from the back reaches them last.
  for (auto cached = charset_cache_.rbegin(); cached != charset_cache_.rend(); ++cached) {
    if (cached->charset == charset && cached->code_page != 0) {
      selection.code_page = cached->code_page;
      selection.csb = cached->csb;
      return;
    }
  }

  // The system's code page is the fallback for a character set with no translation, or with one
  // that is outside the table or not convertible.
  std::uint32_t code_page = ansi_code_page_;
  std::uint32_t csb = 0;
  unsigned translated = 0;
  if (charset == kSymbolCharset) {
    code_page = kAnsiCodePage;
  } else if (charset == kMacintoshCharset) {
    // The state flag limits the probe to one attempt, even when it fails.
    if ((StateFlags() & kStateMacProbed) == 0) {
      SetStateFlags(kStateMacProbed);
      if (platform::IsValidCodePage(kMacCodePage)) mac_code_page_ = kMacCodePage;
    }
    code_page = mac_code_page_;
    csb = kMacCsb;
  } else if (platform::CodePageOfCharset(charset, &translated) && (CsbOfCodePage(translated) & supported_csb_) != 0) {
    code_page = translated;
  }
  // The Macintosh bits were set above and must not be replaced by a table lookup.
  if (charset != kMacintoshCharset) csb = CsbOfCodePage(code_page);
  selection.code_page = code_page;
  selection.csb = csb;

  const CHARSET_CACHE_ENTRY entry{code_page, csb, charset};
  if (charset == kSymbolCharset) {
    charset_cache_.insert(charset_cache_.begin(), entry);
  } else {
    charset_cache_.push_back(entry);
  }
}

// Narrows the character's code pages to those in `mask`, then prefers the one in use, the one
// already in `selection`, the system's, and last the first matching table row. Units below 160
// leave `selection` as it is.
void CFImport::PickCodePageForChar(CHARACTER_SELECTION& selection, char16_t c, std::uint32_t mask) {
  if (c < kFirstCodePageSensitive) return;
  const std::uint32_t bits = CodePageBitsOfChar(c) & mask;
  if (bits == 0) return;
  // Staying with the previous code page avoids a needless new run, but only within the same font,
  // as another font may not support it.
  if ((bits & selection_.csb) != 0 && selection.font_index == selection_.font_index) {
    selection.code_page = selection_.code_page;
    selection.csb = selection_.csb;
    selection.charset = selection_.charset;
    return;
  }
  if ((bits & selection.csb) != 0) return;
  // With bits 6 and system_csb_ 4, only the row with bit 4 qualifies; with system_csb_ 8, the
  // first row with bit 2 or 4 wins.
  const std::uint32_t candidates = (bits & system_csb_) != 0 ? system_csb_ : bits;
  for (const CODE_PAGE_ROW& row : kCodePageRows) {
    if ((candidates & row.csb) == 0) continue;
    selection.code_page = row.code_page;
    selection.csb = row.csb;
    selection.charset = row.charset;
    return;
  }
}
