// The flush of the character format: the text appended since the previous
// flush becomes a character run of the current text store, with the host
// character format made from the current run properties and the font that
// the font choice made current.
#include <algorithm>

#include "foundation/entry/error.h"
#include "import/reader/import_filter.h"

namespace {

constexpr int kMaxBaselineOffset = 960;  // twips either way
constexpr std::uint8_t kMacCharset = 77;
constexpr std::uint8_t kCharsetResetByStyles = 255;
constexpr int kDefaultParagraphFontBuiltin = 65;

std::uint8_t UnderlineByte(int kind) {
  switch (kind) {
    case UNDERLINE_DOUBLE:
      return kUnderlineDouble;
    case UNDERLINE_SINGLE:
    case UNDERLINE_THICK:
      return kUnderlineSingle;
    case UNDERLINE_WORDS:
      return kUnderlineSingle | kUnderlineWords;
    default:
      return 0;
  }
}

// A luma of at most 60 on a 0..255 scale.
bool IsDark(COLORREF color) {
  const std::uint32_t r = color & 0xFF;
  const std::uint32_t g = (color >> 8) & 0xFF;
  const std::uint32_t b = (color >> 16) & 0xFF;
  return ((r * 5036060u + g * 9886846u + b * 1920103u) & 0xFF000000u) <= 0x3C000000u;
}

}  // namespace

void CFImport::FlushCharacterFormat(bool force) {
  const std::uint32_t length = store_->TextLength();
  if (length == store_->FlushPosition()) {
    if (!force) return;
    const bool empty_story = length == 0 && store_->CharacterRuns().empty();
    if (current_mark_ == 0 && !empty_story) return;
  }
  if (saved_mark_ != 0) RestoreOpenMark();
  if ((StateFlags() & kStateParagraphEndWritten) != 0) return;
  store_->SetFlushPosition(length);

  FONT_ENTRY font = FontAt(selection_.font_index >= 0 ? selection_.font_index : default_font_index_).entry;
  HOST_CHAR_FORMAT<std::uint8_t> format = font.Format();
  std::uint8_t charset = format.CharSet();
  if (charset == 0 && selection_.charset != kCharsetResetByStyles) charset = selection_.charset;
  if (charset == kMacCharset) charset = 0;
  format.SetCharSet(charset);

  const bool complex = (run_.flags & kRunComplexScript) != 0;
  const bool bold = (run_.flags & (complex ? kRunComplexBold : kRunBold)) != 0;
  const bool italic = (run_.flags & (complex ? kRunComplexItalic : kRunItalic)) != 0;
  const std::int64_t size = complex ? run_.complex_size : run_.size;  // half points
  format.SetWeight(bold ? kWeightBold : kWeightNormal);
  format.SetItalic(italic ? 1 : 0);
  format.SetHeight(static_cast<std::int16_t>(std::clamp<std::int64_t>(-size * 10, INT16_MIN, INT16_MAX)));
  format.SetUnderline(UnderlineByte(run_.underline));
  format.SetStrikeOut((run_.flags & (kRunStrike | kRunDoubleStrike)) != 0 ? 1 : 0);

  CHARACTER_RUN run{};
  if ((StateFlags() & kStateStylesRead) == 0) {
    // Runs in a row mostly share their format: the pool entry of the
    // previous flush is tried before the pool is searched.
    const CFInternPool<FONT_ENTRY>& pool = store_->CharacterFormats();
    const std::uint32_t last = last_char_format_;
    const bool same = last != 0 && last <= pool.Size() && pool.Records()[last - 1] == font;
    const std::uint32_t index = same ? last : store_->AddCharacterFormat(font);
    last_char_format_ = index;
    run.format.index = index;
  }

  if (run_.position != 0 || run_.vertical_align != VERT_ALIGN_BASELINE) {
    std::int64_t offset = static_cast<std::int64_t>(run_.position) * 10;
    if (run_.vertical_align == VERT_ALIGN_SUPERSCRIPT) offset += size * 10 / 4;
    if (run_.vertical_align == VERT_ALIGN_SUBSCRIPT) offset -= size * 10 / 4;
    run.format.baseline =
        static_cast<std::int16_t>(std::clamp<std::int64_t>(offset, -kMaxBaselineOffset, kMaxBaselineOffset));
  }

  run.format.text_colour = run_.color == kAutoColor ? kRunAutoTextColour : run_.color;
  run.format.background =
      run_.highlight != kAutoColor ? run_.highlight : ResolveShadingColor(run_.shading, kRunNoBackground);
  if (run.format.text_colour == kRunAutoTextColour && (StateFlags() & kStateBuildingStyle) == 0 &&
      (run.format.background & 0xFF000000u) == 0 && IsDark(run.format.background))
    run.format.text_colour = kRunWhiteText;

  run.format.mark_id = current_mark_;
  run.format.mark_sub_kind = current_mark_sub_kind_;
  run.format.mark_kind = static_cast<std::uint8_t>(current_mark_kind_);

  const bool own_style = run_.style > 0 && static_cast<std::size_t>(run_.style) <= styles_.size() &&
                         styles_[run_.style - 1].builtin != kDefaultParagraphFontBuiltin;
  run.format.char_style = own_style ? styles_[run_.style - 1].host_number : ParagraphHostStyleNumber();

  if ((StateFlags() & kStateStylesRead) == 0) {
    store_->AppendCharRun(run);
  } else {
    // The style builder takes the format of its host style record from here.
    style_font_ = font;
    style_run_format_ = run.format;
  }
}
