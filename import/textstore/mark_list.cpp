#include "import/textstore/mark_list.h"

#include <cstring>

#include "foundation/entry/error.h"

namespace {

constexpr std::uint32_t kEntrySize = MARK_ENTRY<const std::uint8_t>::kSize;

// The size of the entry at `at`, checked against the list's bytes.
std::uint64_t EntrySizeAt(const std::uint8_t* data, std::uint64_t at, std::uint64_t bytes) {
  if (at + kEntrySize > bytes) ThrowFilterError(FILTER_INTERNAL);
  const std::uint64_t size = MARK_ENTRY(data + at).RecordSize();
  if (at + size > bytes) ThrowFilterError(FILTER_INTERNAL);
  return size;
}

}  // namespace

std::uint8_t* CFMarkList::WritableData() {
  if (buffer_.RefCount() > 1) buffer_.Resize(buffer_.Size());  // copy a shared block before writing
  return buffer_.Data();
}

std::int64_t CFMarkList::OffsetOf(std::uint16_t id) const {
  const std::uint8_t* data = buffer_.Data();
  std::uint64_t at = 0;
  for (std::uint32_t i = 0; i < count_; ++i) {
    const std::uint64_t size = EntrySizeAt(data, at, buffer_.Size());
    if (MARK_ENTRY(data + at).Id() == id) return static_cast<std::int64_t>(at);
    at += size;
  }
  return -1;
}

MARK_ENTRY<const std::uint8_t> CFMarkList::Find(std::uint16_t id) const {
  const std::int64_t at = OffsetOf(id);
  return at < 0 ? MARK_ENTRY<const std::uint8_t>() : MARK_ENTRY(buffer_.Data() + at);
}

MARK_ENTRY<std::uint8_t> CFMarkList::Add(const MARK_DESCRIPTOR& mark) {
  const auto id = static_cast<std::uint16_t>(mark.id);
  if (const std::int64_t found = OffsetOf(id); found >= 0) return MARK_ENTRY(WritableData() + found);
  const std::uint32_t copy = mark.copy_bytes != 0 ? mark.copy_bytes : mark.data_length;
  if (copy > mark.data_length || (copy != 0 && mark.data == nullptr)) ThrowFilterError(FILTER_INTERNAL);

  const std::uint32_t at = buffer_.Size();
  const std::uint64_t size = std::uint64_t{at} + kEntrySize + mark.data_length;
  if (size > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  unsigned flags = CFByteBuffer::kZeroBeyond;
  std::uint8_t* data = buffer_.Resize(static_cast<std::uint32_t>(size), flags);
  std::memset(data + at, 0, static_cast<std::size_t>(size - at));
  MARK_ENTRY entry(data + at);
  entry.SetId(id);
  entry.SetKind(static_cast<std::uint8_t>(mark.kind));
  entry.SetValue(static_cast<std::uint32_t>(mark.value));
  if (mark.data_length != 0) {
    entry.SetDataLength(mark.data_length);
    if (copy != 0) std::memcpy(entry.Data(), mark.data, copy);
  }
  ++count_;
  return entry;
}

bool CFMarkList::RemoveId(std::uint16_t id) {
  if (OffsetOf(id) < 0) return false;
  std::uint8_t* data = WritableData();
  const std::uint64_t bytes = buffer_.Size();
  std::uint64_t read = 0;
  std::uint64_t write = 0;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < count_; ++i) {
    const std::uint64_t size = EntrySizeAt(data, read, bytes);
    if (MARK_ENTRY(data + read).Id() != id) {
      if (write != read) std::memmove(data + write, data + read, static_cast<std::size_t>(size));
      write += size;
      ++kept;
    }
    read += size;
  }
  count_ = kept;
  unsigned flags = CFByteBuffer::kZeroBeyond;
  buffer_.Resize(static_cast<std::uint32_t>(write), flags);
  return true;
}

void CFMarkList::Clear() {
  buffer_.Release();
  count_ = 0;
}
