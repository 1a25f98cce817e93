// Small operations on UTF-16 strings that several parts of the filter share:
// measuring and copying strings that the host supplied without trusting
// them, replacing and case-folding units, trimming spaces, upper-casing one
// character, decoding character references.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The longest host string the filter reads, in code units (1 Mi). A longer
// one, or one that runs on for that long without its NUL, counts as
// unreadable: no path or title the host gives is anywhere near it, and it
// bounds what a missing terminator can make the filter read and keep.
inline constexpr int kMaxHostStringLength = 1 << 20;

// The length in code units of a NUL-terminated string that the host
// supplied; -1 for a null pointer, for a string that runs into memory that
// cannot be read before its NUL, and for one longer than
// kMaxHostStringLength. The string is read in small pieces through the
// platform's bounded read and never faults; its address need not be even.
int SafeWideLength(const char16_t* text);

// Copies such a string into `out` (emptied first). False, with `out` empty,
// where SafeWideLength gives -1. The string is read only once, so what is
// copied is what was measured.
bool ReadHostWideString(const char16_t* text, std::u16string* out);

// Replaces every unit equal to `from` by `to` (turns "/" into "\" and back).
void ReplaceChar(std::u16string& text, char16_t from, char16_t to);

// a-z become A-Z (MakeUpperAscii) or A-Z become a-z (MakeLowerAscii);
// nothing else changes. True when anything changed.
bool MakeUpperAscii(std::u16string& text);
bool MakeLowerAscii(std::u16string& text);

// Removes U+0020 at both ends (tabs and other blanks stay); returns the new
// length.
std::uint32_t TrimSpaces(std::u16string& text);

// The upper-case form of one code unit: U+0000 to U+0060 are returned as
// they are, a-z directly upper-cased, and every other unit mapped by the
// simple (one to one) upper-case mapping of Unicode (upper_case_table.h),
// which leaves a unit without an upper-case form of its own as it is. No
// locale is consulted.
char16_t CharToUpper(char16_t c);

// The character of a reference "&name;" given the name between "&" and ";":
// 0 for an empty name; for "#" and only decimal digits, the number when it
// lies in 32..65535 and "X" otherwise (however many digits); 0 for "#"
// followed by anything else or by nothing (hexadecimal references "#x41"
// included); for any other name its character in the character-entity
// table, 0 when it is not there.
char16_t DecodeCharRef(std::u16string_view name);
