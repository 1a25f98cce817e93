// Font-table entries: their faces, their defaults, and the normalisation of
// face names and character sets (special faces, character-set suffixes).
#include <algorithm>
#include <cstring>

#include "foundation/util/le_bytes.h"
#include "import/reader/font_table.h"

namespace {

// Reads, writes and normalises the face and format of font-table entries, whose face lies in the
// entry's record as little-endian UTF-16 units. FaceOf copies the face out, and NormalizeFontName
// works on that copy: it first applies the rule of a special face, then strips one character-set
// suffix, and writes the face back through SetWideFace only if it changed. The entry must
// therefore be filled in before it is normalised. No state is kept outside the entry.
constexpr std::size_t kWideFaceAt = FONT_ENTRY::kExtensionOffset + HOST_CHAR_FORMAT_EXTENSION<std::uint8_t>::kWideFaceOffset;
constexpr std::size_t kWideFaceBytes = 2 * kFaceCapacity;

constexpr std::uint8_t kShiftJisCharset = 128;
constexpr std::uint8_t kRussianCharset = 204;
constexpr std::uint8_t kOldShiftJisCharset = 78;
constexpr std::uint8_t kOemCharset = 255;
constexpr std::uint8_t kUnspecifiedSymbolCharset = 254;
constexpr int kMaxWeight = 900;
constexpr std::uint8_t kPitchMask = 0x03;

enum FaceMatch { MATCH_EXACT, MATCH_PREFIX, MATCH_RESTRICTED_PREFIX };

enum FaceAction {
  ACTION_SYMBOL_FIXED,     // the symbol rule with fixed pitch
  ACTION_SYMBOL_VARIABLE,  // the symbol rule with variable pitch
  ACTION_MODERN,           // pitch and family 0x30
  ACTION_NO_SHIFT_JIS,     // character set 128 becomes 0
  ACTION_RUSSIAN,          // an unspecified character set becomes 204
  ACTION_SHIFT_JIS,        // character set 128
  ACTION_ROMAN,            // pitch and family 0x12
  ACTION_WINGDINGS_CASE,   // "WingDings" becomes "Wingdings"; symbol rule (variable)
  ACTION_WINGDINGS,        // face "Wingdings"; symbol rule (variable)
  ACTION_ZAPF_DINGBATS,    // face "ZapfDingbats"; symbol rule (variable)
};

struct SPECIAL_FACE {
  std::u16string_view name;
  FaceMatch match;
  FaceAction action;
};

// The comparison is case-sensitive, hence the separate rows for "WingDings" and "Wingdings". The
// first match wins, so a new row must not overlap an existing one: "Courier" can stand beside
// "Courier New" only because both match exactly.
constexpr SPECIAL_FACE kSpecialFaces[] = {
    {u"Bookshelf Symbol ", MATCH_PREFIX, ACTION_SYMBOL_VARIABLE},
    {u"Courier", MATCH_EXACT, ACTION_MODERN},
    {u"Courier New", MATCH_EXACT, ACTION_NO_SHIFT_JIS},
    {u"ER Kurier 1251", MATCH_EXACT, ACTION_RUSSIAN},
    {u"MS LineDraw", MATCH_EXACT, ACTION_SYMBOL_FIXED},
    {u"MS Mincho", MATCH_EXACT, ACTION_SHIFT_JIS},
    {u"MT Extra", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"Marlett", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"Monotype Sorts", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"QmFntB", MATCH_PREFIX, ACTION_SYMBOL_VARIABLE},
    {u"QmFntN", MATCH_PREFIX, ACTION_SYMBOL_VARIABLE},
    {u"Russian Baltica", MATCH_EXACT, ACTION_RUSSIAN},
    {u"StarBats", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"StarMath", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"Symbol", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"Times New Roman", MATCH_EXACT, ACTION_ROMAN},
    {u"Webdings", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"WingDings", MATCH_PREFIX, ACTION_WINGDINGS_CASE},
    {u"Wingdings", MATCH_RESTRICTED_PREFIX, ACTION_SYMBOL_VARIABLE},
    {u"Wingdings-Regular", MATCH_EXACT, ACTION_WINGDINGS},
    {u"Zapf Dingbats", MATCH_EXACT, ACTION_ZAPF_DINGBATS},
    {u"ZapfDingbats", MATCH_EXACT, ACTION_SYMBOL_VARIABLE},
    {u"\uFF2D\uFF33 \u660E\u671D", MATCH_EXACT, ACTION_SHIFT_JIS},  // "MS Mincho" in full-width letters
};

struct CHARSET_SUFFIX {
  std::u16string_view suffix;
  int charset;  // -1: the character set stays
};

// The leading space belongs to the suffix and goes with it: "Arial Cyr" becomes "Arial" with
// character set 204.
constexpr CHARSET_SUFFIX kCharsetSuffixes[] = {
    {u" Baltic", 186},      {u" CE", 238},         {u" Cyr", 204},         {u" Greek", 161},
    {u" Tur", 162},         {u" Western", -1},     {u" (Arabic)", 178},    {u" (Hebrew)", 177},
    {u" (Thai)", 222},      {u" (Vietnamese)", 163},
};

bool IsDigit19(char16_t c) { return c >= u'1' && c <= u'9'; }

// Whether the row matches the face. No face matches two rows.
bool MatchesRow(std::u16string_view face, const SPECIAL_FACE& row) {
  if (row.match == MATCH_EXACT) return face == row.name;
  if (!face.starts_with(row.name)) return false;
  if (row.match == MATCH_PREFIX) return true;
  const std::u16string_view rest = face.substr(row.name.size());
  // Accepts "Wingdings", "Wingdings2" and "Wingdings 3", but not "Wingdings 0" or
  // "Wingdings-Regular", which has its own row. The size test guards the read of rest[1].
  return rest.empty() || IsDigit19(rest[0]) || (rest.size() > 1 && rest[0] == u' ' && IsDigit19(rest[1]));
}

// The rows are few and a search in their order would miss a face such as
// "Wingdings2", which sorts after "Wingdings-Regular" but matches the row
// "Wingdings": every row is tried.
const SPECIAL_FACE* FindSpecialFace(std::u16string_view face) {
  for (const SPECIAL_FACE& row : kSpecialFaces) {
    if (MatchesRow(face, row)) return &row;
  }
  return nullptr;
}

// These values leave the character set open for a face rule to fill in; a definite one, such as
// 204 on "Symbol", is kept.
bool IsUnspecified(std::uint8_t charset) {
  return charset == kAnsiCharset || charset == kUnspecifiedSymbolCharset || charset == kOemCharset;
}

}  // namespace

FONT_FACE FaceOf(const FONT_ENTRY& entry) {
  FONT_FACE face;
  const std::uint8_t* bytes = entry.RecordBytes() + kWideFaceAt;
  // A face that fills the whole field has no terminating zero, so the capacity ends the loop as
  // well.
  while (face.size < kFaceCapacity) {
    const char16_t c = le::U16(bytes, 2 * face.size);
    if (c == 0) break;
    face.units[face.size++] = c;
  }
  return face;
}

// Compares in place, without a copy. A face longer than the field cannot match, and is refused
// before the loop could read past it.
bool HasFace(const FONT_ENTRY& entry, std::u16string_view face) {
  if (face.size() > kFaceCapacity) return false;
  const std::uint8_t* bytes = entry.RecordBytes() + kWideFaceAt;
  for (std::size_t i = 0; i < face.size(); ++i) {
    if (le::U16(bytes, 2 * i) != face[i]) return false;
  }
  // The stored face must end here too, or "Courier" would match an entry for "Courier New". A face
  // of full capacity has no terminator to check.
  return face.size() == kFaceCapacity || le::U16(bytes, 2 * face.size()) == 0;
}

// Cuts the face to the smallest of its length, `limit` and the capacity. The field is cleared
// first, which supplies the terminator and removes the rest of a longer old face; `face` must
// therefore not view the entry's own bytes.
void SetWideFace(FONT_ENTRY& entry, std::u16string_view face, std::size_t limit) {
  std::uint8_t* bytes = entry.RecordBytes() + kWideFaceAt;
  const std::size_t n = std::min({face.size(), limit, kFaceCapacity});
  std::memset(bytes, 0, kWideFaceBytes);
  for (std::size_t i = 0; i < n; ++i) le::PutU16(bytes, 2 * i, face[i]);
}

void ResetFontTableEntry(FONT_TABLE_ENTRY& font) {
  // Clears everything, signature included, before the defaults go in.
  font = FONT_TABLE_ENTRY{};
  HOST_CHAR_FORMAT<std::uint8_t> format = font.entry.Format();
  format.SetHeight(kDefaultFontHeight);
  format.SetWeight(kWeightNormal);
  format.SetQuality(kDefaultFontQuality);
}

void SetFontFaceFromString(FONT_TABLE_ENTRY& font, std::u16string_view face) {
  SetWideFace(font.entry, face, kFaceLimit);
}

// Both halves must have a bit set: Unicode ranges without code pages, or the reverse, count as
// unknown.
bool IsSignatureKnown(const FONT_SIGNATURE& signature) {
  const bool usb = (signature.usb[0] | signature.usb[1] | signature.usb[2] | signature.usb[3]) != 0;
  return usb && (signature.csb[0] | signature.csb[1]) != 0;
}

void NormalizeFontName(FONT_TABLE_ENTRY& font) {
  HOST_CHAR_FORMAT<std::uint8_t> format = font.entry.Format();
  const std::uint8_t given = format.CharSet();
  std::uint8_t charset = given;
  // Old values are folded first, so that the rules below meet only the current ones: 78 becomes
  // 128, while 254 and 255 become 0.
  if (charset == kOldShiftJisCharset) charset = kShiftJisCharset;
  if (charset == kUnspecifiedSymbolCharset || charset == kOemCharset) charset = kAnsiCharset;
  // 900 is still accepted; -1 and 901 become 0.
  if (format.Weight() < 0 || format.Weight() > kMaxWeight) format.SetWeight(0);

  FONT_FACE face = FaceOf(font.entry);
  // Without a face no rule can apply, but the folded character set is still stored.
  if (face.size == 0) {
    format.SetCharSet(charset);
    return;
  }

  bool face_changed = false;
  std::uint8_t pitch_and_family = format.PitchAndFamily();
  // Fills in the pitch only when its two low bits are empty and keeps the family: 0x10 with pitch
  // 2 becomes 0x12, while 0x11 stays.
  const auto symbol_rule = [&](std::uint8_t pitch) {
    if ((pitch_and_family & kPitchMask) == 0) pitch_and_family |= pitch;
    if (IsUnspecified(given)) charset = kSymbolCharset;
  };
  // There is no bounds check: `with` has to fit into face.units, as both names used below do.
  const auto replace_face = [&](std::u16string_view with) {
    std::copy(with.begin(), with.end(), face.units);
    face.size = with.size();
    face_changed = true;
  };
  // The lookup sees the face with its suffix still on, so "Courier New Baltic" gets only the
  // suffix rule, not that of "Courier New".
  if (const SPECIAL_FACE* row = FindSpecialFace(face.View())) {
    switch (row->action) {
      case ACTION_SYMBOL_FIXED:
        symbol_rule(1);
        break;
      case ACTION_SYMBOL_VARIABLE:
        symbol_rule(2);
        break;
      case ACTION_MODERN:
        pitch_and_family = 0x30;
        break;
      case ACTION_NO_SHIFT_JIS:
        if (charset == kShiftJisCharset) charset = kAnsiCharset;
        break;
      case ACTION_RUSSIAN:
        if (IsUnspecified(given)) charset = kRussianCharset;
        break;
      case ACTION_SHIFT_JIS:
        charset = kShiftJisCharset;
        break;
      case ACTION_ROMAN:
        pitch_and_family = kDefaultFontPitchAndFamily;
        break;
      case ACTION_WINGDINGS_CASE: {
        constexpr std::u16string_view kWingdings = u"Wingdings";
        // Overwrites the first nine units and leaves the size alone, so that the rest of the name
        // survives: "WingDings 2" becomes "Wingdings 2".
        std::copy(kWingdings.begin(), kWingdings.end(), face.units);
        face_changed = true;
        symbol_rule(2);
        break;
      }
      case ACTION_WINGDINGS:
        replace_face(u"Wingdings");
        symbol_rule(2);
        break;
      case ACTION_ZAPF_DINGBATS:
        replace_face(u"ZapfDingbats");
        symbol_rule(2);
        break;
    }
  }

  for (const CHARSET_SUFFIX& row : kCharsetSuffixes) {
    // A face that consists of the suffix alone is left as it is, since stripping it would leave an
    // empty name.
    if (face.size <= row.suffix.size() || !face.View().ends_with(row.suffix)) continue;
    face.size -= row.suffix.size();
    face_changed = true;
    // " Western" names no character set, so the one found so far stays, except that "MS Mincho
    // Western" ends as "MS Mincho" with 128.
    if (row.charset >= 0) {
      charset = static_cast<std::uint8_t>(row.charset);
    } else if (face.View() == u"MS Mincho") {
      charset = kShiftJisCharset;
    }
    break;
  }

  // Stored only after both tables, so that a suffix overrides the special face: "Bookshelf Symbol
  // 7 Greek" ends with 161, not the symbol character set.
  format.SetCharSet(charset);
  format.SetPitchAndFamily(pitch_and_family);
  // The full capacity is the limit because the face came from this field and has not grown, so
  // nothing is cut off.
  if (face_changed) SetWideFace(font.entry, face.View(), kFaceCapacity);
}
