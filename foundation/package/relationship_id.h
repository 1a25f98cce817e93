// Relationship ids: numbers drawn from one process-wide counter and written
// "rId" + at least five digits.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/entry/heap.h"

// The next relationship id: the counter + 1, which becomes the counter. The
// counter is 0 when the library is loaded and is never reset, so ids rise
// across calls; drawing is atomic, so exports on several threads never get
// the same number.
std::uint32_t NextRelationshipId();

// "rId" followed by the number in decimal, at least five digits, filled with
// "0" on the left (1 gives "rId00001"). Holds its text; nothing allocates.
class RelationshipIdText {
 public:
  explicit RelationshipIdText(std::uint32_t number);
  std::u16string_view View() const { return {text_, length_}; }
  operator std::u16string_view() const { return View(); }

 private:
  char16_t text_[16];
  std::uint32_t length_;
};

inline RelationshipIdText FormatRelationshipId(std::uint32_t number) { return RelationshipIdText(number); }

// The relationship ids of one owner (a relationship owns one, a picture item
// one, an OLE item two). All start as 0.
class CFRIdOwner {
 public:
  // An index outside the owner's ids (also: an owner without ids).
  struct ErrBadIDIndex {};
  // An owner made with no ids.
  struct ErrBadIDCount {};

  // `count` ids, all 0; a count of 0 or less throws ErrBadIDCount.
  explicit CFRIdOwner(int count);

  int Count() const { return static_cast<int>(ids_.size()); }
  // The text of the index-th id; ErrBadIDIndex for an index outside 0..Count-1.
  RelationshipIdText GetId(int index) const { return FormatRelationshipId(GetIdNumber(index)); }
  std::uint32_t GetIdNumber(int index) const;
  void SetIdNumber(int index, std::uint32_t number);

 private:
  std::size_t Checked(int index) const;

  std::vector<std::uint32_t, FilterAllocator<std::uint32_t>> ids_;
};
