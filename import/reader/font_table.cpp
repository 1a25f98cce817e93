// The import's font table: the reading of the font-table part (w:fonts) and
// the operations that find a face in the table or add it.
#include <algorithm>
#include <utility>

#include "foundation/entry/error.h"
#include "foundation/util/number_parsers.h"
#include "import/reader/import_filter.h"

namespace {

constexpr std::size_t kCharsetDigits = 2;
constexpr std::size_t kSignatureDigits = 8;
// One byte holds both values: the family in the high four bits and the pitch in the low two. The
// default 0x12 is roman (0x10) with variable pitch (2).
constexpr std::uint8_t kFamilyMask = 0xF0;
constexpr std::uint8_t kPitchMask = 0x03;

// The font table's default face.
constexpr std::u16string_view kDefaultFace = u"Times New Roman";

// Exactly `digits` hexadecimal digits.
bool ReadHexValue(std::u16string_view text, std::size_t digits, std::uint32_t* out) {
  // The length must match exactly, so for a character set "EE" gives 238 while "E" and "0EE" are
  // refused.
  return text.size() == digits && ParseHex(text, out, digits);
}

// The family bits of a w:family value, -1 for "auto" and for a word that is
// not known.
int FamilyBits(std::u16string_view value) {
  if (value == u"decorative") return 0x50;
  if (value == u"modern") return 0x30;
  if (value == u"roman") return 0x10;
  if (value == u"script") return 0x40;
  if (value == u"swiss") return 0x20;
  return -1;
}

// The pitch of a w:pitch value, -1 for a word that is not known.
int PitchBits(std::u16string_view value) {
  if (value == u"default") return 0;
  if (value == u"fixed") return 1;
  if (value == u"variable") return 2;
  return -1;
}

}  // namespace

// ---- The font-table part ----------------------------------------------------------

void CFImport::ReadFontTable() {
  // The default face is looked up or added after the part has been read, so an entry that the
  // document gives for it is used if its character set fits. This also runs when there is no
  // font-table part, so the table has at least one entry afterwards and every slot of the run
  // defaults has a font.
  RequireIdlePartState();
  const std::u16string& name = StandardPart(STANDARD_FONT_TABLE).name;
  Part part;
  if (!name.empty() && Package().GetPart(name, &part)) {
    SetPartState(PART_FONT_TABLE);
    InstallRootHandler(&CFImport::HandleFontsRoot);
    ParsePart(part);
  }
  // The working entry still holds the last w:font that was read, so it is cleared before it is
  // used for the default face.
  ResetFontTableEntry(working_font_);
  working_font_.entry.Format().SetPitchAndFamily(kDefaultFontPitchAndFamily);
  SetFontFaceFromString(working_font_, kDefaultFace);
  default_font_index_ = FindOrAddCurrentFont();
  for (int& font : run_defaults_.fonts) font = default_font_index_;
}

void CFImport::HandleFontsRoot() {
  // The flag lets only the first w:fonts root through.
  if (CurrentKey() != WordKey(EL_fonts) || (ParseFlags() & kParseRootSeen) != 0) return;
  SetParseFlags(kParseRootSeen);
  PushChildHandler(&CFImport::HandleFontElement);
}

void CFImport::HandleFontElement() {
  if (CurrentKey() != WordKey(EL_font)) return;
  ResetFontTableEntry(working_font_);
  if (FindAttribute(AT_name)) SetFontFaceFromString(working_font_, Attributes().value());
  // A w:font without a name, or with an empty one, ends here, before its end handler is installed,
  // so it never reaches the table.
  if (FaceOf(working_font_.entry).size == 0) return;  // skipped with its children
  PushHandlers(&CFImport::HandleFontChild, &CFImport::EndFontElement);
}

void CFImport::HandleFontChild() {
  HOST_CHAR_FORMAT<std::uint8_t> format = working_font_.entry.Format();
  std::uint32_t value = 0;
  // The family or the pitch; the other bits stay.
  const auto set_bits = [&format](int bits, std::uint8_t mask) {
    // The mask clears only the bits being replaced, so w:family and w:pitch may come in either
    // order. With 0x20 (swiss) in place, "variable" gives (0x20 & ~0x03) | 2 = 0x22. An unknown
    // word arrives as -1 and changes nothing.
    if (bits >= 0) format.SetPitchAndFamily(static_cast<std::uint8_t>((format.PitchAndFamily() & ~mask) | bits));
  };
  switch (CurrentKey()) {
    case WordKey(EL_charset):
      if (FindAttribute(AT_val) && ReadHexValue(Attributes().value(), kCharsetDigits, &value))
        format.SetCharSet(static_cast<std::uint8_t>(value));
      return;
    case WordKey(EL_family):
      if (FindAttribute(AT_val)) set_bits(FamilyBits(Attributes().value()), kFamilyMask);
      return;
    case WordKey(EL_pitch):
      if (FindAttribute(AT_val)) set_bits(PitchBits(Attributes().value()), kPitchMask);
      return;
    case WordKey(EL_sig): {
      FONT_SIGNATURE& signature = working_font_.signature;
      while (NextAttribute()) {
        std::uint32_t* field = nullptr;
        switch (Attributes().id()) {
          case AT_usb0:
          case AT_usb1:
          case AT_usb2:
          case AT_usb3:
            // The index is the distance from the first id, so the ids usb0 to usb3 must be
            // consecutive, as must csb0 and csb1.
            field = &signature.usb[Attributes().id() - AT_usb0];
            break;
          case AT_csb0:
          case AT_csb1:
            field = &signature.csb[Attributes().id() - AT_csb0];
            break;
          default:
            continue;
        }
        // A value that is not exactly eight hexadecimal digits leaves its field as it was, and the
        // other attributes are still read.
        if (ReadHexValue(Attributes().value(), kSignatureDigits, &value)) *field = value;
      }
      return;
    }
    default:
      return;
  }
}

// Elements are added without a search, so a face listed for several character sets gets several
// entries.
void CFImport::EndFontElement() { AddCurrentFont(); }

// ---- Find and add -----------------------------------------------------------------

void CFImport::AppendFont(const FONT_TABLE_ENTRY& font) {
  // The face index is brought up to date together with the table, because the find operations read
  // the index instead of the table. If a new face arrives with character sets 0, 238 and 0 at
  // indexes 3, 4 and 5, then `first` is 3, `last_ansi` is 5, and the first by character set are 3
  // for 0 and 4 for 238.
  const int index = static_cast<int>(fonts_.size());
  fonts_.push_back(font);
  const std::uint8_t charset = font.entry.Format().CharSet();
  const FONT_FACE face = FaceOf(font.entry);
  auto found = faces_.find(face.View());
  if (found == faces_.end()) found = faces_.emplace(std::u16string(face.View()), FACE_ENTRIES{}).first;
  FACE_ENTRIES& entries = found->second;
  if (entries.first < 0) entries.first = index;
  if (charset == kAnsiCharset) entries.last_ansi = index;
  if (entries.FirstOfCharset(charset) < 0) entries.first_by_charset.emplace_back(charset, index);
}

void CFImport::AddCurrentFont() {
  // The name is normalised first because the probe asks for the normalised face and AppendFont
  // files the entry under the face and character set it then has. A signature from the document
  // takes precedence over the installed font's.
  NormalizeFontName(working_font_);
  working_font_.signature_known = IsSignatureKnown(working_font_.signature);
  if (!working_font_.signature_known) ProbeInstalledFont(working_font_);
  AppendFont(working_font_);
}

int CFImport::FindOrAddCurrentFont() {
  // The face and character set are compared as they stand in the working entry. Normalisation
  // happens only if the entry has to be added.
  const auto found = faces_.find(FaceOf(working_font_.entry).View());
  const int index = found != faces_.end() ? found->second.FirstOfCharset(working_font_.entry.Format().CharSet()) : -1;
  if (index < 0) {
    AddCurrentFont();
    return static_cast<int>(fonts_.size()) - 1;
  }
  HOST_CHAR_FORMAT<std::uint8_t> format = fonts_[static_cast<std::size_t>(index)].entry.Format();
  // A zero byte means that the found entry has neither pitch nor family, so it takes both from the
  // working entry. Any other value is kept.
  if (format.PitchAndFamily() == 0) format.SetPitchAndFamily(working_font_.entry.Format().PitchAndFamily());
  return index;
}

int CFImport::FindOrAddFontByName(std::u16string_view face) {
  // Entries hold at most 31 characters of a face, whoever adds them: a
  // longer name is looked up as it is kept.
  face = face.substr(0, std::min(face.size(), kFaceLimit));
  const int found = FindFontByFace(0, fonts_.size(), face);
  if (found >= 0) return found;
  // Normalisation can change the face under which an entry is filed, so the asked name may not be
  // found in the face index. This map remembers such names; without it each call with the same
  // name would add another entry.
  if (const auto named = named_faces_.find(face); named != named_faces_.end()) return named->second;

  // The working entry may be in use by the caller, so it is put back once the new font has been
  // added.
  const FONT_TABLE_ENTRY saved = working_font_;
  ResetFontTableEntry(working_font_);
  SetFontFaceFromString(working_font_, face);
  AddCurrentFont();
  working_font_ = saved;
  const int index = static_cast<int>(fonts_.size()) - 1;
  named_faces_.try_emplace(std::u16string(face), index);
  return index;
}

int CFImport::FindFontForFace(const char16_t* characters, std::size_t count) {
  const FONT_TABLE_ENTRY saved = working_font_;
  ResetFontTableEntry(working_font_);
  SetWideFace(working_font_.entry, std::u16string_view(characters, count), kFaceLimit);
  NormalizeFontName(working_font_);
  const std::uint8_t charset = working_font_.entry.Format().CharSet();

  // Of the entries with the face: the first of the symbol or the normalised
  // character set, else the last ANSI one, else the first.
  int chosen = -1;
  if (const auto found = faces_.find(FaceOf(working_font_.entry).View()); found != faces_.end()) {
    const FACE_ENTRIES& entries = found->second;
    const int symbol = entries.FirstOfCharset(kSymbolCharset);
    const int own = entries.FirstOfCharset(charset);
    chosen = symbol < 0 ? own : own < 0 ? symbol : std::min(symbol, own);
    if (chosen < 0) chosen = entries.last_ansi >= 0 ? entries.last_ansi : entries.first;
  }
  if (chosen < 0) {
    AddCurrentFont();
    chosen = static_cast<int>(fonts_.size()) - 1;
  }
  working_font_ = saved;
  return chosen + 1;
}

int CFImport::FindFontByFace(std::size_t first, std::size_t last, std::u16string_view face) const {
  last = std::min(last, fonts_.size());
  // The face index answers only for the whole table. A narrower range is walked, since the first
  // entry of a face may lie outside it.
  if (first == 0 && last == fonts_.size()) {
    const auto found = faces_.find(face);
    return found != faces_.end() ? found->second.first : -1;
  }
  for (std::size_t i = first; i < last; ++i) {
    if (HasFace(fonts_[i].entry, face)) return static_cast<int>(i);
  }
  return -1;
}

const FONT_TABLE_ENTRY& CFImport::FontAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= fonts_.size()) ThrowFilterError(FILTER_INTERNAL);
  return fonts_[static_cast<std::size_t>(index)];
}
