// Edits of a finished host text block that the commit of anchored objects
// makes: anchored-object records, in-text object records behind new object
// characters, and the block's string list. The edits of one paragraph
// record are gathered while its objects are written and made at once, so
// that a block of many objects is rewritten once, not once per object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "foundation/hostblock/string_pool.h"
#include "foundation/util/byte_buffer.h"

// Adds `count` anchored-object records (`records`, back to back) at the end
// of the block's anchored-object section, creating the section (flag 0x40)
// where it stands in the block when it is missing.
void AddHostObjectRecords(CFByteBuffer& block, std::span<const std::uint8_t> records, std::uint32_t count);

// Adds the block's strings (section 0x100) to `pool`; returns their number.
std::uint32_t LoadBlockStrings(const CFByteBuffer& block, CFStringPool& pool);

// Replaces the block's string section by the strings of `pool`: created
// when missing, removed (flag cleared) when the pool is empty.
void RewriteBlockStrings(CFByteBuffer& block, const CFStringPool& pool);

// One object character to insert, with its in-text record.
struct INLINE_INSERTION {
  std::uint32_t position = 0;  // 1-based, in the block before any insertion
  std::uint16_t name_id = 0;   // in the block's string list
  std::uint16_t transparency = 0;
  std::size_t record_at = 0;  // of its record among the gathered bytes
  std::uint32_t record_size = 0;
  std::size_t offset = 0;  // of its record in the block, once inserted
};

// Inserts object characters with their in-text records into the block in
// one pass. Each character goes where its position says (several at one
// position in their order); the runs, paragraphs, cells of every group of
// tables and section breaks that hold or follow it grow or move with it, as
// one insertion at a time would make them; its record joins the object
// table after the records of the object characters before it, and its
// entry of the object-extension section (made when the block has none and
// an entry needs a name or a transparency) after theirs. The text stays
// within the block's 16-bit positions (CFError 9 otherwise). `records`
// holds the records; each insertion's offset in the block is filled in.
void InsertObjectCharacters(CFByteBuffer& block, std::vector<INLINE_INSERTION>& insertions,
                            std::span<const std::uint8_t> records);

// The edits of one paragraph record's block, made by Apply. The pointers
// handed out stay valid until the next call of an Add function.
class CFBlockObjectEdits {
 public:
  // The block is read, not changed, until Apply.
  explicit CFBlockObjectEdits(const CFByteBuffer& block);

  // The 1-based id of `name` in the block's string list, to which it is
  // added.
  std::uint32_t AddName(std::u16string_view name);

  // A zero-filled anchored record of `size` bytes; null for a size of 60 or
  // less (no record).
  std::uint8_t* AddAnchored(std::uint32_t size);

  // Whether the block can take one more object character: its positions
  // reach the terminator at 65535 at most.
  bool HasRoomForCharacter() const;
  // A zero-filled in-text record of `size` bytes (20 or more) behind a new
  // object character at `position` (clamped to the text and its end), its
  // data size set; the character's extension entry takes `name_id` and
  // `transparency`.
  std::uint8_t* AddInline(std::uint32_t size, std::int64_t position, std::uint16_t name_id,
                          std::uint16_t transparency);
  // The offset in the block of the `index`th in-text record added, once
  // applied.
  std::size_t InlineOffset(std::size_t index) const { return insertions_.at(index).offset; }

  // Makes the edits: the object characters and their records first; then
  // the anchored records, whose anchor positions follow the characters
  // inserted before them; then the string list, when it grew.
  void Apply(CFByteBuffer& block);

 private:
  const CFByteBuffer& block_;
  std::uint32_t characters_ = 0;  // of the block's text, its terminator besides
  CFStringPool strings_;
  bool strings_loaded_ = false;
  std::uint32_t strings_before_ = 0;
  std::vector<std::uint8_t> anchored_;
  std::vector<std::size_t> anchored_at_;
  std::vector<std::uint8_t> inline_bytes_;
  std::vector<INLINE_INSERTION> insertions_;
};
