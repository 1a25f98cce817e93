/*
 * Draws relationship numbers from a process-wide counter, formats them as text and keeps them per
 * owner behind a checked index.
 */
#include "foundation/package/relationship_id.h"

#include <atomic>

namespace {

// Shared by every export of the process.
std::atomic<std::uint32_t> g_relationship_ids{0};

constexpr std::uint32_t kMinimumDigits = 5;

}  // namespace

// fetch_add gives the old value, hence the + 1; relaxed order is enough because only the number
// itself must be unique.
std::uint32_t NextRelationshipId() { return g_relationship_ids.fetch_add(1, std::memory_order_relaxed) + 1; }

RelationshipIdText::RelationshipIdText(std::uint32_t number) {
  // Ten digits hold the largest 32-bit number; with "rId" that makes 13 of the 16 units in text_.
  char16_t digits[10];
  std::uint32_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + number % 10);
    number /= 10;
  } while (number);
  text_[0] = u'r';
  text_[1] = u'I';
  text_[2] = u'd';
  length_ = 3;
  // Digits were collected last first: 42 gives three zeros, then "4" and "2", so "rId00042".
  for (std::uint32_t fill = count; fill < kMinimumDigits; ++fill) text_[length_++] = u'0';
  while (count) text_[length_++] = digits[--count];
}

CFRIdOwner::CFRIdOwner(int count) {
  if (count <= 0) throw ErrBadIDCount{};
  ids_.assign(static_cast<std::size_t>(count), 0);
}

std::size_t CFRIdOwner::Checked(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= ids_.size()) throw ErrBadIDIndex{};
  return static_cast<std::size_t>(index);
}

std::uint32_t CFRIdOwner::GetIdNumber(int index) const { return ids_[Checked(index)]; }

void CFRIdOwner::SetIdNumber(int index, std::uint32_t number) { ids_[Checked(index)] = number; }
