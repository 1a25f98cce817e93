// The prefixes by which the filter recognises object names that it wrote
// itself. Both are compared as exact code units at the start of a name.
//  - "_qm_ignore" marks a shape that the export wrote for its own purposes
//    and that the import skips.
//  - "_qm_id_" begins a name that the export made unique:
//    "_qm_id_" + decimal number + "_" + the object's own name; the import
//    strips it again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CFStringPool;

inline constexpr std::u16string_view kIgnoredObjectPrefix = u"_qm_ignore";
inline constexpr std::u16string_view kIdObjectPrefix = u"_qm_id_";

// The host feature that lets imported objects keep their names.
inline constexpr std::uint32_t kHostFeatureObjectNames = 0x100;

// True for a name that begins with the prefix (and so is longer than it
// less one character).
bool IsIgnoredObjectName(std::u16string_view name);
bool IsIdObjectName(std::u16string_view name);

// Puts "_qm_ignore" in front of `name`.
void MakeIgnoredObjectName(std::u16string& name);
// Puts "_qm_id_" + `number` in decimal + "_" in front of `name`.
void MakeIdObjectName(std::u16string& name, std::uint32_t number);

// For a name that begins with "_qm_id_": removes everything up to and
// including the first "_" at or after position 7 (only the prefix when there
// is none) and returns true. Any other name is left alone: false.
bool StripIdObjectName(std::u16string& name);

// The import's object-name id after reading a name: a non-zero id into
// `names` (the import's object-name pool) becomes 0 when the host lacks
// kHostFeatureObjectNames in `host_features`. Otherwise a name that begins
// with "_qm_id_" is stripped (StripIdObjectName) and the id becomes that of
// the rest in the pool (added when new; 0 when the rest is empty); any other
// name keeps its id. An id beyond the pool names nothing and becomes 0.
void NormalizeObjectNameId(std::uint32_t& name_id, CFStringPool& names, std::uint32_t host_features);
