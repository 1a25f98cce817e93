// The export font list: the fonts that the document uses, each once, in
// the order in which they were first met; writers refer to a font by its
// 1-based index. The list is written as the font-table part.
#include "export/export_filter.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/codepage.h"

namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Faces compare without regard to the case of ASCII letters.
std::u16string FoldedFace(std::u16string_view face) {
  std::u16string folded(face);
  for (char16_t& c : folded) c = FoldAscii(c);
  return folded;
}

bool IsEastAsianSet(std::uint8_t set) { return set == 128 || set == 129 || set == 134 || set == 136; }

// The character set kept for a face met again with `met`.
std::uint8_t MergedCharSet(std::uint8_t stored, std::uint8_t met) {
  if (met == 0 || IsEastAsianSet(met)) return (stored == 1 || stored == 2 || IsEastAsianSet(stored)) ? stored : met;
  if (met == 1 || met == 2) return met;
  return stored;
}

// The 1-based index of the entry's face in `fonts`, added when new; 0 for
// an entry without a face. `index` holds the index of every face of `fonts`.
std::uint32_t FindOrAddFont(std::vector<FONT_ENTRY>& fonts, std::unordered_map<std::u16string, std::uint32_t>& index,
                            const FONT_ENTRY& entry) {
  const std::u16string face = entry.Extension().WideFace();
  if (face.empty()) return 0;
  const auto [found, added] = index.try_emplace(FoldedFace(face), static_cast<std::uint32_t>(fonts.size() + 1));
  if (!added) {
    HOST_CHAR_FORMAT<std::uint8_t> stored = fonts[found->second - 1].Format();
    stored.SetCharSet(MergedCharSet(stored.CharSet(), entry.Format().CharSet()));
    return found->second;
  }
  try {
    fonts.push_back(entry);
  } catch (...) {
    index.erase(found);
    throw;
  }
  return found->second;
}

constexpr char16_t kW[] = u"w";

// w:family of the family bits (pitch and family >> 4).
constexpr std::u16string_view kFamilyNames[] = {u"auto", u"roman", u"swiss", u"modern", u"script", u"decorative"};
// w:pitch of the pitch bits (pitch and family & 3).
constexpr std::u16string_view kPitchNames[] = {u"default", u"fixed", u"variable", u"default"};

std::u16string_view FamilyName(std::uint8_t pitch_and_family) {
  const std::size_t family = pitch_and_family >> 4;
  return family < std::size(kFamilyNames) ? kFamilyNames[family] : kFamilyNames[0];
}

}  // namespace

std::uint32_t CFExport::AddFont(std::u16string_view face, std::uint8_t pitch_and_family, std::uint8_t char_set) {
  FONT_ENTRY entry;
  entry.Format().SetPitchAndFamily(pitch_and_family);
  entry.Format().SetCharSet(char_set);
  entry.Extension().SetWideFace(face);
  return FindOrAddFont(Root().fonts_, Root().font_by_face_, entry);
}

std::uint32_t CFExport::AddHostFont(HOST_CHAR_FORMAT<const std::uint8_t> format,
                                    HOST_CHAR_FORMAT_EXTENSION<const std::uint8_t> extension) {
  FONT_ENTRY entry;
  entry.Format().SetCharSet(format.CharSet());
  entry.Format().SetPitchAndFamily(format.PitchAndFamily());
  if (extension) {
    entry.Extension().SetWideFace(extension.WideFace());
  } else {
    // The 8-bit face in the system's code page, at most 31 units wide.
    const std::string_view face = format.Face();
    char16_t wide[kFaceCapacity - 1];
    const int units = face.empty() ? 0
                                   : platform::MultiByteToWideChar(platform::CP_ACP, 0, face.data(),
                                                                   static_cast<int>(face.size()), wide, kFaceCapacity - 1);
    entry.Extension().SetWideFace(std::u16string_view(wide, units > 0 ? static_cast<std::size_t>(units) : 0));
  }
  return FindOrAddFont(Root().fonts_, Root().font_by_face_, entry);
}

void CFExport::CollectFonts() {
  block_fonts_.clear();
  const std::uint32_t count = block_.Count(kCharFormatTable);
  block_fonts_.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    block_fonts_.push_back(AddHostFont(block_.CharFormat(i), block_.CharFormatExtension(i)));
}

void CFExport::WriteFontTable() {
  if (fonts_.empty()) return;
  CFDocumentWriter* document = CreatePart(u"/word/fontTable.xml", CT_fontTable, nullptr);
  if (!document) return;
  CFElementWriter* root = document->CreateRoot(EL_fonts, NS_w);
  for (const FONT_ENTRY& font : fonts_) {
    const HOST_CHAR_FORMAT<const std::uint8_t> format = font.Format();
    CFElementWriter* element = root->AddChild(EL_font, NS_w);
    element->SetAttr(AT_name, kW, font.Extension().WideFace());
    static constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
    const char16_t charset[2] = {kHexDigits[format.CharSet() >> 4], kHexDigits[format.CharSet() & 0xF]};
    element->AddChild(EL_charset, NS_w)->SetAttr(AT_val, kW, std::u16string_view(charset, 2));
    element->AddChild(EL_family, NS_w)->SetAttr(AT_val, kW, FamilyName(format.PitchAndFamily()));
    element->AddChild(EL_pitch, NS_w)->SetAttr(AT_val, kW, kPitchNames[format.PitchAndFamily() & 0x3]);
  }
  root->Finish();
}
