#include "foundation/hostblock/string_pool.h"

std::uint32_t CFStringPool::Add(std::u16string_view s) {
  // Binary search over the ordered index: lo and hi bound the place of s.
  std::ptrdiff_t lo = -1;
  std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(index_.size());
  while (hi - lo > 1) {
    const std::ptrdiff_t mid = (lo + hi) / 2;
    const std::uint32_t position = index_[static_cast<std::size_t>(mid)];
    const int order = s.compare(strings_[position]);
    if (order == 0) return position + 1;
    if (order < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  if (s.empty()) return 0;
  const auto position = static_cast<std::uint32_t>(strings_.size());
  index_.reserve(index_.size() + 1);  // so that the insertion below cannot fail
  strings_.emplace_back(s);
  index_.insert(index_.begin() + hi, position);
  total_bytes_ += 2 * static_cast<std::uint64_t>(s.size()) + 2;
  return position + 1;
}

std::uint32_t CFStringPool::AddChars(const char16_t* chars, std::size_t count) {
  if (!chars || count == 0) return 0;
  return Add(std::u16string_view(chars, count));
}

void CFStringPool::WriteStrings(CFByteWriter& out) const {
  for (const std::u16string& s : strings_) out.PutUtf16(s, true);
}
