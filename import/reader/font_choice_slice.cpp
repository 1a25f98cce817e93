// A thin slice of the font table and the font choice, enough for the text
// of the main road: the font table holds the document's default font (Times
// New Roman) and the faces that symbols name, and every character takes the
// font of the run's ASCII slot with that font's own character set. The
// reading of the font-table part, the normalisation of faces and character
// sets, the probe of installed fonts and the choice of slot, code page and
// character set per character replace these functions when the font import
// lands.
#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

namespace {

// A font-table entry with the import's defaults and `face`.
FONT_TABLE_ENTRY DefaultFontEntry(std::u16string_view face) {
  FONT_TABLE_ENTRY font;
  HOST_CHAR_FORMAT<std::uint8_t> format = font.entry.Format();
  format.SetHeight(kDefaultFontHeight);
  format.SetWeight(kWeightNormal);
  format.SetQuality(kDefaultFontQuality);
  font.entry.Extension().SetWideFace(face);
  return font;
}

}  // namespace

// Slice: the font-table part is not read; the default entry is added and
// becomes the font of the four slots of the document's default run
// properties.
void CFImport::ReadFontTable() {
  working_font_ = DefaultFontEntry(u"Times New Roman");
  working_font_.entry.Format().SetPitchAndFamily(kDefaultFontPitchAndFamily);
  fonts_.push_back(working_font_);
  default_font_index_ = static_cast<int>(fonts_.size()) - 1;
  faces_.emplace(u"Times New Roman", default_font_index_);
  for (int& font : run_defaults_.fonts) font = default_font_index_;
}

// Slice: the entry with exactly this face (at most 31 characters), added
// with the defaults when there is none; 1-based.
int CFImport::FindFontForFace(const char16_t* characters, std::size_t count) {
  const std::u16string face(characters, count < kFaceCapacity ? count : kFaceCapacity - 1);
  const auto [entry, added] = faces_.emplace(face, static_cast<int>(fonts_.size()));
  if (added) fonts_.push_back(DefaultFontEntry(face));
  return entry->second + 1;
}

// Slice: the entry with this face, added with the defaults when there is
// none; 0-based.
int CFImport::FindOrAddFontByName(std::u16string_view face) { return FindFontForFace(face.data(), face.size()) - 1; }

int CFImport::FindFontByFace(std::size_t first, std::size_t last, std::u16string_view face) const {
  for (std::size_t i = first; i < last && i < fonts_.size(); ++i) {
    if (fonts_[i].entry.Extension().WideFace() == face) return static_cast<int>(i);
  }
  return -1;
}

// Slice: the ASCII slot's font (or its theme font) with its own character
// set; a change of font or character set closes the run so far.
std::uint32_t CFImport::SelectFontForChar(char16_t c) {
  const int theme = run_.theme_fonts[FONT_SLOT_ASCII];
  const int index = theme >= 0 && theme < kThemeFontCount ? theme_fonts_[theme] : run_.fonts[FONT_SLOT_ASCII];
  const std::uint8_t charset = FontAt(index).entry.Format().CharSet();
  if (index != selection_.font_index || charset != selection_.charset) FlushCharacterFormat(false);
  selection_.slot = FONT_SLOT_ASCII;
  selection_.complex_marker = 0;
  selection_.font_index = index;
  selection_.charset = charset;
  selection_.entry_charset = charset;
  return c | static_cast<std::uint32_t>(charset) << 16 | static_cast<std::uint32_t>(charset) << 24;
}

const FONT_TABLE_ENTRY& CFImport::FontAt(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= fonts_.size()) ThrowFilterError(FILTER_INTERNAL);
  return fonts_[static_cast<std::size_t>(index)];
}
