// Language ids (Windows LCIDs) from the text of a language attribute.
#pragma once

#include <cstdint>
#include <string_view>

// Four leading hex digits are the id ("0409" gives 1033); else text that
// starts with a decimal digit gives its non-zero decimal value; else the tag
// (LanguageTagToLcid). Always succeeds.
bool ParseLanguage(std::u16string_view text, std::uint32_t* out);

// The id of a language tag such as "en-US", in any letter case; kNoLanguage
// (1024) for a tag that is not in the table. Always succeeds.
bool LanguageTagToLcid(std::u16string_view tag, std::uint32_t* out);
