// A memo of a few short texts and the value looked up for each: the
// property readers see the same few attribute values (font faces, language
// tags) run after run, and a remembered value costs one or two comparisons
// rather than a table search or a hash of the text. Nothing is allocated;
// longer texts are never remembered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <class Value, std::size_t kMaxUnits, std::size_t kEntries>
class CFTextMemo {
 public:
  // The value remembered for `text`, null when there is none.
  const Value* Find(std::u16string_view text) const {
    if (text.size() > kMaxUnits) return nullptr;
    for (const Entry& entry : entries_) {
      if (entry.length == text.size() && std::memcmp(entry.text, text.data(), text.size() * sizeof(char16_t)) == 0)
        return &entry.value;
    }
    return nullptr;
  }

  // Remembers `value` for `text` in place of the oldest entry.
  void Remember(std::u16string_view text, const Value& value) {
    if (text.size() > kMaxUnits) return;
    Entry& entry = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    std::memcpy(entry.text, text.data(), text.size() * sizeof(char16_t));
    entry.length = text.size();
    entry.value = value;
  }

  void Clear() {
    for (Entry& entry : entries_) entry.length = kUnused;
  }

 private:
  static constexpr std::size_t kUnused = kMaxUnits + 1;
  struct Entry {
    std::size_t length = kUnused;
    Value value{};
    char16_t text[kMaxUnits];
  };
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};
