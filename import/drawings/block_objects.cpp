// Edits of a finished host text block: anchored-object records and the
// block's string list.
#include "import/drawings/block_objects.h"

#include <cstring>

#include "foundation/entry/error.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/util/byte_cursor.h"
#include "foundation/util/le_bytes.h"

namespace {

constexpr std::size_t kAreaSizeAt = 0;     // u32 of HOST_TABLE_HEADER
constexpr std::size_t kSectionFlagsAt = 20;  // u16 of HOST_TABLE_HEADER

// Where the parts of a block that an edit changes lie.
struct BlockPlace {
  // Places are kept as offsets, not pointers, so they can still be applied to the data pointer
  // that a resize returns.
  std::size_t header = 0;   // offset of HOST_TABLE_HEADER
  std::size_t section = 0;  // offset of the section (or where it would stand)
  bool present = false;
  std::uint32_t area = 0;  // table area size
  std::uint32_t block_size = 0;
};

// Takes every position and size from the attached block before the edit. For a missing section the
// offset relies on Attached asking for absent sections to be placed, and it becomes the insertion
// point.
BlockPlace Locate(const CFHostBlock& block, HostSection section) {
  BlockPlace place;
  place.header = static_cast<std::size_t>(block.TableHeader().RecordBytes() - block.Block());
  place.section = static_cast<std::size_t>(block.Section(section) - block.Block());
  place.present = block.HasSection(section);
  place.area = block.TableAreaSize();
  place.block_size = block.BlockSize();
  return place;
}

// Replaces `old_bytes` bytes at `at` by `new_bytes` zero bytes, moving what
// follows; the table area size follows the change. Returns the data.
std::uint8_t* ResizeAt(CFByteBuffer& buffer, const BlockPlace& place, std::size_t at, std::uint64_t old_bytes,
                       std::uint64_t new_bytes) {
  const std::uint64_t size = buffer.Size();
  // The replaced range must end inside the block, but the buffer may be longer than the block;
  // bytes after the block move along with the tail.
  if (at + old_bytes > place.block_size || place.block_size > size) ThrowFilterError(FILTER_INTERNAL);
  const std::uint64_t new_size = size - old_bytes + new_bytes;
  // Unsigned arithmetic: removing more than the area holds wraps to a huge value, which the next
  // check rejects. Area 10 with 14 bytes out and 2 in fails this way.
  const std::uint64_t new_area = std::uint64_t{place.area} - old_bytes + new_bytes;
  if (new_size > 0xFFFFFFFFu || new_area > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  const std::size_t tail_from = at + static_cast<std::size_t>(old_bytes);
  const std::size_t tail = static_cast<std::size_t>(size) - tail_from;
  std::uint8_t* data;
  // Growing needs the room before the tail moves, while shrinking must move the tail before the
  // end is cut off. With size 100, at 40, old 20 and new 5, the 40 tail bytes go from 60 to 45 and
  // the size becomes 85.
  if (new_bytes >= old_bytes) {
    data = buffer.Resize(static_cast<std::uint32_t>(new_size));
    std::memmove(data + at + new_bytes, data + tail_from, tail);
  } else {
    data = buffer.Data();
    std::memmove(data + at + new_bytes, data + tail_from, tail);
    data = buffer.Resize(static_cast<std::uint32_t>(new_size));
  }
  std::memset(data + at, 0, static_cast<std::size_t>(new_bytes));
  // Uses the header offset taken before the move, so the header must lie before `at`.
  le::PutU32(data, place.header + kAreaSizeAt, static_cast<std::uint32_t>(new_area));
  return data;
}

void SetSectionFlag(std::uint8_t* data, const BlockPlace& place, HostSection section, bool on) {
  std::uint16_t flags = le::U16(data, place.header + kSectionFlagsAt);
  flags = on ? static_cast<std::uint16_t>(flags | section) : static_cast<std::uint16_t>(flags & ~section);
  le::PutU16(data, place.header + kSectionFlagsAt, flags);
}

CFHostBlock Attached(const CFByteBuffer& buffer) {
  CFHostBlock block;
  block.Attach(buffer.Data(), buffer.Size(), CFHostBlock::kPlaceAbsentSections | CFHostBlock::kCollectStrings);
  return block;
}

}  // namespace

std::size_t AddHostObjectRecord(CFByteBuffer& buffer, std::uint32_t size) {
  // Returns before the buffer is touched; 0 cannot be mistaken for a record, since real offsets
  // are at least 2.
  if (size <= HOST_ANCHORED_OBJECT<const std::uint8_t>::kSize) return 0;
  const CFHostBlock block = Attached(buffer);
  const BlockPlace place = Locate(block, kSectionAnchoredObjects);
  if (place.present) {
    const std::uint32_t count = block.AnchoredObjects().size() + 1;
    if (count > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
    // Skips the 2-byte count and the existing records: a section at 200 with 130 bytes of records
    // gives 332. It is read before ResizeAt, after which the attached block no longer matches the
    // buffer.
    const std::size_t at = place.section + 2 + block.AnchoredObjects().bytes();
    std::uint8_t* data = ResizeAt(buffer, place, at, 0, size);
    le::PutU16(data, place.section, static_cast<std::uint16_t>(count));
    return at;
  }
  // The section starts with its count word, hence 2 extra bytes; the sum is 64-bit so that a size
  // near the 32-bit limit cannot wrap.
  std::uint8_t* data = ResizeAt(buffer, place, place.section, 0, std::uint64_t{size} + 2);
  le::PutU16(data, place.section, 1);
  SetSectionFlag(data, place, kSectionAnchoredObjects, true);
  return place.section + 2;
}

std::uint32_t LoadBlockStrings(const CFByteBuffer& buffer, CFStringPool& pool) {
  const CFHostBlock block = Attached(buffer);
  for (const std::u16string& s : block.Strings()) pool.Add(s);
  return static_cast<std::uint32_t>(block.Strings().size());
}

void RewriteBlockStrings(CFByteBuffer& buffer, const CFStringPool& pool) {
  const CFHostBlock block = Attached(buffer);
  const BlockPlace place = Locate(block, kSectionStrings);
  const std::uint64_t old_bytes = place.present ? 2 + std::uint64_t{block.StringList().size()} : 0;
  const std::uint64_t new_bytes = pool.Count() != 0 ? 2 + pool.TotalBytes() : 0;
  // Checked before ResizeAt, so too many strings leave the buffer unchanged.
  if (pool.Count() > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  std::uint8_t* data = ResizeAt(buffer, place, place.section, old_bytes, new_bytes);
  SetSectionFlag(data, place, kSectionStrings, pool.Count() != 0);
  // An empty pool leaves no section, not even a count word, so writing here would overwrite
  // whatever followed it.
  if (pool.Count() == 0) return;
  CFByteWriter out(data + place.section, static_cast<std::size_t>(new_bytes));
  out.PutU16(static_cast<std::uint16_t>(pool.Count()));
  pool.WriteStrings(out);
  out.Finish();
}

std::uint32_t AddBlockObjectName(CFByteBuffer& buffer, std::u16string_view name) {
  CFStringPool pool;
  const std::uint32_t before = LoadBlockStrings(buffer, pool);
  const std::uint32_t id = pool.Add(name);
  // The section is rewritten only when the pool's count differs from the block's: with 3 strings
  // before and 4 after, the list is written again.
  if (pool.Count() != before) RewriteBlockStrings(buffer, pool);
  return id;
}
