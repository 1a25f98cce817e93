// The export font list: the fonts that the document uses, each once, in
// the order in which they were first met; writers refer to a font by its
// 1-based index.
#include "export/export_filter.h"

namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameFace(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

bool IsEastAsianSet(std::uint8_t set) { return set == 128 || set == 129 || set == 134 || set == 136; }

// The character set kept for a face met again with `met`.
std::uint8_t MergedCharSet(std::uint8_t stored, std::uint8_t met) {
  if (met == 0 || IsEastAsianSet(met)) return (stored == 1 || stored == 2 || IsEastAsianSet(stored)) ? stored : met;
  if (met == 1 || met == 2) return met;
  return stored;
}

// The 1-based index of the entry's face in `fonts`, added when new; 0 for
// an entry without a face.
std::uint32_t FindOrAddFont(std::vector<FONT_ENTRY>& fonts, const FONT_ENTRY& entry) {
  const std::u16string face = entry.Extension().WideFace();
  if (face.empty()) return 0;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (!SameFace(fonts[i].Extension().WideFace(), face)) continue;
    HOST_CHAR_FORMAT<std::uint8_t> stored = fonts[i].Format();
    stored.SetCharSet(MergedCharSet(stored.CharSet(), entry.Format().CharSet()));
    return static_cast<std::uint32_t>(i + 1);
  }
  fonts.push_back(entry);
  return static_cast<std::uint32_t>(fonts.size());
}

}  // namespace

std::uint32_t CFExport::AddFont(std::u16string_view face, std::uint8_t pitch_and_family, std::uint8_t char_set) {
  FONT_ENTRY entry;
  entry.Format().SetPitchAndFamily(pitch_and_family);
  entry.Format().SetCharSet(char_set);
  entry.Extension().SetWideFace(face);
  return FindOrAddFont(Root().fonts_, entry);
}
