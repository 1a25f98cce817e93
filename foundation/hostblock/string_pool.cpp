#include "foundation/hostblock/string_pool.h"

std::uint32_t CFStringPool::Add(std::u16string_view s) {
  if (s.empty()) return 0;
  const auto found = ids_.find(s);
  if (found != ids_.end()) return found->second;
  const auto id = static_cast<std::uint32_t>(strings_.size() + 1);
  // The index first: when the list cannot grow, the entry goes again and the
  // pool is as it was.
  const auto entry = ids_.emplace(std::u16string(s), id).first;
  try {
    strings_.emplace_back(s);
  } catch (...) {
    ids_.erase(entry);
    throw;
  }
  total_bytes_ += 2 * static_cast<std::uint64_t>(s.size()) + 2;
  return id;
}

std::uint32_t CFStringPool::AddChars(const char16_t* chars, std::size_t count) {
  if (!chars || count == 0) return 0;
  return Add(std::u16string_view(chars, count));
}

void CFStringPool::WriteStrings(CFByteWriter& out) const {
  for (const std::u16string& s : strings_) out.PutUtf16(s, true);
}
