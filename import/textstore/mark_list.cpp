/*
 * Keeps mark records in one contiguous byte block beside an index of whole ids and offsets. The
 * two change together: offsets ascend without gaps, and an entry's size follows from where the
 * next one begins. Appending goes through Grow, while filtering and reordering go through Rebuild,
 * which fills a new block. After CopyById two lists can share a block, so code that writes in
 * place resizes the buffer first to get its own copy.
 */
#include "import/textstore/mark_list.h"

#include <algorithm>
#include <cstring>

#include "foundation/entry/error.h"

namespace {

constexpr std::uint32_t kEntrySize = MARK_ENTRY<const std::uint8_t>::kSize;

}  // namespace

std::vector<std::uint32_t> MarkIdsOfRuns(std::span<const CHARACTER_RUN> runs) {
  std::vector<std::uint32_t> ids;
  std::uint32_t previous = 0;
  for (const CHARACTER_RUN& run : runs) {
    const std::uint32_t id = run.format.mark_id;
    // Skipping equal neighbours keeps the sort small; a mark that returns after a gap is collected
    // again and removed by unique. Runs with 7, 7, 0, 7, 3 collect 7, 7, 3 and give 3, 7.
    if (id != 0 && id != previous) ids.push_back(id);
    previous = id;
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::int64_t CFMarkList::IndexOf(std::uint32_t id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id) return static_cast<std::int64_t>(i);
  }
  return -1;
}

// The index must be below Count, and sizes are taken before bytes or offsets move. With offsets 0
// and 14 and 40 bytes in the buffer, the sizes are 14 and 26.
std::uint32_t CFMarkList::SizeAt(std::uint32_t index) const {
  const std::uint32_t end = index + 1 < Count() ? entries_[index + 1].offset : buffer_.Size();
  return end - entries_[index].offset;
}

// Callers note the buffer size beforehand and record the new entry afterwards. The resize can move
// the block, so pointers to earlier entries must not be kept across it.
std::uint8_t* CFMarkList::Grow(std::uint32_t bytes) {
  const std::uint32_t at = buffer_.Size();
  // Summed in 64 bits so that the check sees an overflow, not a wrapped size.
  const std::uint64_t size = std::uint64_t{at} + bytes;
  CheckedSize32(size);
  // The block at least doubles when it grows, so that adding entry after
  // entry copies each byte a bounded number of times. A block shared with
  // another list is copied by the resize before the new bytes are written.
  if (size > buffer_.Capacity()) buffer_.SetGrowStep(std::max<std::uint32_t>(at, 256));
  unsigned flags = CFByteBuffer::kZeroBeyond;
  std::uint8_t* data = buffer_.Resize(static_cast<std::uint32_t>(size), flags);
  return data + at;
}

MARK_ENTRY<const std::uint8_t> CFMarkList::Find(std::uint32_t id) const {
  const std::int64_t index = IndexOf(id);
  return index < 0 ? MARK_ENTRY<const std::uint8_t>() : EntryAt(static_cast<std::uint32_t>(index));
}

MARK_ENTRY<std::uint8_t> CFMarkList::Add(const MARK_DESCRIPTOR& mark) {
  // An id above max_id_ cannot be present, which spares the search. An entry that is found is
  // returned as it stands, and the descriptor's other fields are ignored.
  if (const std::int64_t found = mark.id > max_id_ ? -1 : IndexOf(mark.id); found >= 0) {
    if (buffer_.RefCount() > 1) buffer_.Resize(buffer_.Size());  // copy a shared block before handing it out
    return MARK_ENTRY(buffer_.Data() + entries_[static_cast<std::size_t>(found)].offset);
  }
  const std::uint32_t copy = mark.copy_bytes != 0 ? mark.copy_bytes : mark.data_length;
  if (copy > mark.data_length || (copy != 0 && mark.data == nullptr)) ThrowFilterError(FILTER_INTERNAL);
  if (mark.data_length > 0xFFFFFFFFu - kEntrySize) ThrowFilterError(FILTER_INTERNAL);

  const std::uint32_t at = buffer_.Size();
  std::uint8_t* bytes = Grow(kEntrySize + mark.data_length);
  entries_.push_back({mark.id, at});
  max_id_ = std::max(max_id_, mark.id);
  // Clears the data past the copied part: with data_length 12 and copy_bytes 10, the last two
  // bytes stay zero as a UTF-16 terminator.
  std::memset(bytes, 0, kEntrySize + std::size_t{mark.data_length});
  MARK_ENTRY entry(bytes);
  entry.SetId(static_cast<std::uint16_t>(mark.id));
  entry.SetKind(static_cast<std::uint8_t>(mark.kind));
  entry.SetValue(static_cast<std::uint32_t>(mark.value));
  if (mark.data_length != 0) {
    entry.SetDataLength(mark.data_length);
    if (copy != 0) std::memcpy(entry.Data(), mark.data, copy);
  }
  return entry;
}

void CFMarkList::AppendCopy(const CFMarkList& source, std::uint32_t index) {
  // Growing this list could move the bytes being copied, so it cannot be its own source. Duplicate
  // ids are accepted, which lets CopyById keep several entries with one id.
  if (&source == this || index >= source.Count()) ThrowFilterError(FILTER_INTERNAL);
  const std::uint32_t size = source.SizeAt(index);
  const std::uint32_t at = buffer_.Size();
  std::uint8_t* bytes = Grow(size);
  std::memcpy(bytes, source.buffer_.Data() + source.entries_[index].offset, size);
  entries_.push_back({source.entries_[index].id, at});
  max_id_ = std::max(max_id_, source.entries_[index].id);
}

void CFMarkList::SetIdAt(std::uint32_t index, std::uint32_t id) {
  if (index >= Count()) ThrowFilterError(FILTER_INTERNAL);
  if (buffer_.RefCount() > 1) buffer_.Resize(buffer_.Size());
  entries_[index].id = id;
  max_id_ = std::max(max_id_, id);
  MARK_ENTRY(buffer_.Data() + entries_[index].offset).SetId(static_cast<std::uint16_t>(id));
}

// In place, from the end: the entry removed is mostly a recent one, and
// only the entries after it move.
bool CFMarkList::RemoveId(std::uint32_t id) {
  bool removed = false;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].id != id) continue;
    const std::uint32_t offset = entries_[i].offset;
    const std::uint32_t size = SizeAt(static_cast<std::uint32_t>(i));
    const std::uint32_t total = buffer_.Size();
    if (size != 0) {
      unsigned flags = 0;
      std::uint8_t* data = buffer_.Resize(total, flags);  // a shared block is copied first
      // Removing the middle one of entries at 0, 14 and 40 in 60 bytes moves the last 20 bytes to
      // 14; the later offset drops by 26 and the buffer shrinks to 34.
      std::memmove(data + offset, data + offset + size, total - offset - size);
      flags = 0;
      buffer_.Resize(total - size, flags);
      for (std::size_t j = i + 1; j < entries_.size(); ++j) entries_[j].offset -= size;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    removed = true;
  }
  return removed;
}

// The indexes must be distinct, which keeps the total within the old 32-bit size. The old block is
// only read, so a list sharing it is unaffected.
void CFMarkList::Rebuild(const std::vector<std::uint32_t>& order) {
  std::uint64_t bytes = 0;
  for (const std::uint32_t i : order) bytes += SizeAt(i);
  CFByteBuffer rebuilt;
  std::vector<ENTRY_PLACE> places;
  places.reserve(order.size());
  if (bytes != 0) {
    unsigned flags = CFByteBuffer::kDropOld;
    std::uint8_t* out = rebuilt.Resize(static_cast<std::uint32_t>(bytes), flags);
    std::uint32_t at = 0;
    for (const std::uint32_t i : order) {
      const std::uint32_t size = SizeAt(i);
      std::memcpy(out + at, buffer_.Data() + entries_[i].offset, size);
      places.push_back({entries_[i].id, at});
      at += size;
    }
  }
  buffer_ = std::move(rebuilt);
  entries_ = std::move(places);
}

void CFMarkList::Clear() {
  buffer_.Release();
  entries_.clear();
  max_id_ = 0;
}

void CFMarkList::CopyById(CFMarkList* target, const CFMarkList& source, std::uint32_t id) {
  // Handled before Clear, which would empty the source as well.
  if (target == &source) {
    if (id != 0) target->RemoveUnless([id](std::uint32_t entry) { return entry == id; });
    return;
  }
  target->Clear();
  if (id == 0) {
    target->buffer_ = source.buffer_;  // shared until either list writes
    target->entries_ = source.entries_;
    target->max_id_ = source.max_id_;
    return;
  }
  for (std::uint32_t i = 0; i < source.Count(); ++i) {
    if (source.entries_[i].id == id) target->AppendCopy(source, i);
  }
}

void CFMarkList::TakeFrom(CFMarkList* source) {
  if (source == this) return;
  buffer_ = std::move(source->buffer_);
  entries_ = std::move(source->entries_);
  max_id_ = source->max_id_;
  source->Clear();
}

void CFMarkList::SortByRuns(const std::vector<CHARACTER_RUN>& runs) {
  if (entries_.empty()) return;
  // The entries' indexes by id (and by place for equal ids), so that each
  // group of runs finds its entries by a binary search.
  std::vector<std::uint32_t> by_id(entries_.size());
  for (std::uint32_t i = 0; i < by_id.size(); ++i) by_id[i] = i;
  std::sort(by_id.begin(), by_id.end(), [&](std::uint32_t a, std::uint32_t b) {
    return entries_[a].id != entries_[b].id ? entries_[a].id < entries_[b].id : a < b;
  });
  std::vector<bool> placed(entries_.size(), false);
  std::vector<std::uint32_t> order;
  order.reserve(entries_.size());
  std::uint32_t previous = 0;
  for (const CHARACTER_RUN& run : runs) {
    const std::uint32_t id = run.format.mark_id;
    // An unmarked run resets previous, so an id that returns after a gap is looked up again and
    // stopped by placed. Entries with ids 5, 3, 5 and runs with 5, 0, 3, 5 give the order 0, 2, 1.
    if (id == 0 || id == previous) {
      previous = id;
      continue;
    }
    previous = id;
    auto at = std::lower_bound(by_id.begin(), by_id.end(), id,
                               [&](std::uint32_t entry, std::uint32_t value) { return entries_[entry].id < value; });
    for (; at != by_id.end() && entries_[*at].id == id; ++at) {
      if (placed[*at]) break;  // a mark whose runs come back: its entries are placed already
      placed[*at] = true;
      order.push_back(*at);
    }
  }
  // The sizes are compared too, because dropping trailing entries leaves the others at their old
  // indexes.
  bool unchanged = order.size() == entries_.size();
  for (std::uint32_t i = 0; unchanged && i < order.size(); ++i) unchanged = order[i] == i;
  if (!unchanged) Rebuild(order);
}

void CFMarkList::WriteEntries(CFByteWriter& out) const {
  // All ids are checked before any byte is written, so a failure here leaves the writer untouched.
  for (const ENTRY_PLACE& entry : entries_) {
    if (entry.id > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  }
  out.PutBytes(buffer_.Data(), buffer_.Size());
}
