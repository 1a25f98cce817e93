/*
 * Turns language text into an id by trying hex, then decimal, then the tag table, whose fallback
 * id makes both functions return true on every path.
 */
#include "foundation/util/language_ids.h"

#include "foundation/util/number_parsers.h"
#include "foundation/vocabulary/value_tables.h"

bool ParseLanguage(std::u16string_view text, std::uint32_t* out) {
  // Hex wins over decimal: "1033" gives 0x1033.
  if (ParseHex(text, out, 4)) return true;
  if (!text.empty() && text[0] >= u'0' && text[0] <= u'9') {
    const std::int32_t value = ParseInt(text, true);
    if (value != 0) {
      *out = static_cast<std::uint32_t>(value);
      return true;
    }
  }
  return LanguageTagToLcid(text, out);
}

bool LanguageTagToLcid(std::u16string_view tag, std::uint32_t* out) {
  const int row = FindLanguageTagNoCase(tag);
  *out = row < 0 ? kNoLanguage : kLanguageTags[row].value;
  return true;
}
