// UTF-16 and UTF-8, converted by hand. Unpaired surrogates and malformed
// UTF-8 become U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 form of `text` to `out`.
void AppendUtf8(std::u16string_view text, std::string* out);
std::string ToUtf8(std::u16string_view text);

// Appends the UTF-16 form of UTF-8 `text` to `out`.
void AppendUtf16(std::string_view text, std::u16string* out);
std::u16string ToUtf16(std::string_view text);

// Converts UTF-8 into `out`, which must have room for `text.size()` units
// (UTF-16 never needs more units than UTF-8 has bytes); returns the count.
std::size_t Utf8ToUtf16(std::string_view text, char16_t* out);

}  // namespace platform
