// The styleIds of the built-in styles with the host's built-in style numbers.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/vocabulary/vocabulary_types.h"

inline constexpr int kBuiltInStyleCount = 247;
// {styleId, built-in style number}, sorted by styleId.
extern const NAMED_VALUE kBuiltInStyles[kBuiltInStyleCount];

// The built-in style number of a styleId (case-sensitive), -1 when it is not
// a built-in style.
int LookupBuiltInStyle(std::u16string_view style_id);

// The styleId of built-in style `number`, empty when no built-in style has
// that number.
std::u16string_view BuiltInStyleId(std::uint32_t number);
