// Object-name prefixes.
#include "foundation/util/object_names.h"

#include <charconv>

#include "foundation/hostblock/string_pool.h"

// Marks object names with a prefix and later recognises and removes it. StripIdObjectName undoes
// MakeIdObjectName: the number ends at the first underscore after the prefix, so underscores in
// the object's own name survive ("_qm_id_12_a_b" gives "a_b"). NormalizeObjectNameId applies this
// to a pooled name and changes the caller's id, leaving the pooled string as it was.
bool IsIgnoredObjectName(std::u16string_view name) { return name.starts_with(kIgnoredObjectPrefix); }

bool IsIdObjectName(std::u16string_view name) { return name.starts_with(kIdObjectPrefix); }

void MakeIgnoredObjectName(std::u16string& name) { name.insert(0, kIgnoredObjectPrefix); }

void MakeIdObjectName(std::u16string& name, std::uint32_t number) {
  // Ten characters are enough for 4294967295, and std::to_chars writes no NUL, so the length comes
  // from the end pointer.
  char digits[10];
  const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const std::size_t count = static_cast<std::size_t>(end - digits);
  std::u16string prefix;
  prefix.reserve(kIdObjectPrefix.size() + count + 1 + name.size());
  prefix.append(kIdObjectPrefix);
  for (std::size_t i = 0; i < count; ++i) prefix.push_back(static_cast<char16_t>(digits[i]));
  prefix.push_back(u'_');
  prefix.append(name);
  name = std::move(prefix);
}

bool StripIdObjectName(std::u16string& name) {
  if (!IsIdObjectName(name)) return false;
  const std::size_t underscore = name.find(u'_', kIdObjectPrefix.size());
  name.erase(0, underscore == std::u16string::npos ? kIdObjectPrefix.size() : underscore + 1);
  return true;
}

void NormalizeObjectNameId(std::uint32_t& name_id, CFStringPool& names, std::uint32_t host_features) {
  if (name_id == 0) return;
  // Ids count from 1, so one equal to Count() is still valid.
  if (!(host_features & kHostFeatureObjectNames) || name_id > names.Count()) {
    name_id = 0;
    return;
  }
  if (!IsIdObjectName(names.String(name_id))) return;
  // A copy: adding to the pool may move the strings it holds.
  std::u16string rest = names.String(name_id);
  StripIdObjectName(rest);
  name_id = names.Add(rest);
}
