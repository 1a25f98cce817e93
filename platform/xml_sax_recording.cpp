/*
 * Appends the events of a parse to one growing byte stream and interns their names beside it, as
 * ids that the stream refers to. Begin must come before the first FindName or stable AddName,
 * because it makes the hash table they probe. Finish drops what only writing needs and turns
 * string offsets into addresses, from which names are read back. Until then names are held as
 * offsets, since strings_ moves as it grows.
 */
#include "platform/xml_sax_recording.h"

#include "platform/virtual_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace platform {
namespace {

// Multiplicative: the high half of the sum takes in every bit of the three
// addresses (whose low bits are mostly alignment).
std::size_t HashOf(const SaxRecording::NameKey& key) {
  const std::uint64_t h = reinterpret_cast<std::uintptr_t>(key.first) * 0x9E3779B97F4A7C15ull +
                          reinterpret_cast<std::uintptr_t>(key.second) * 0xC2B2AE3D27D4EB4Full +
                          reinterpret_cast<std::uintptr_t>(key.third) * 0x165667B19E3779F9ull;
  // Callers mask off the low bits, so the well-mixed high half is moved down to where they look.
  return static_cast<std::size_t>(h >> 32);
}

// Token spaces are numbered for the whole process, so that no two
// recordings (on any thread) share one.
std::uint64_t NewTokenSpace() {
  static std::atomic<std::uint64_t> last{0};
  // Relaxed order is enough: only the uniqueness of the number matters, and the atomic addition
  // gives that.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Compares addresses, not text: the same name at other addresses is another key with its own id,
// though its strings are stored once.
bool SameKey(const SaxRecording::NameKey& a, const SaxRecording::NameKey& b) {
  return a.first == b.first && a.second == b.second && a.third == b.third;
}

}  // namespace

SaxRecording::~SaxRecording() { FreeStream(); }

// Leaves size_ and capacity_ as they were, so a caller that goes on using the object must set
// them.
void SaxRecording::FreeStream() {
  FreeBlock(stream_, capacity_, stream_mapped_);
  stream_ = nullptr;
  stream_mapped_ = false;
}

// The default member initializers have run by now, so the assignment starts from an empty object.
SaxRecording::SaxRecording(SaxRecording&& other) noexcept { *this = std::move(other); }

SaxRecording& SaxRecording::operator=(SaxRecording&& other) noexcept {
  if (this == &other) return *this;
  FreeStream();
  // The source forgets the block, so that only one destructor frees it.
  stream_ = std::exchange(other.stream_, nullptr);
  stream_mapped_ = std::exchange(other.stream_mapped_, false);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  character_bytes_ = std::exchange(other.character_bytes_, 0);
  character_events_ = std::exchange(other.character_events_, 0);
  strings_ = std::move(other.strings_);
  string_offsets_ = std::move(other.string_offsets_);
  names_ = std::move(other.names_);
  names_out_ = std::move(other.names_out_);
  table_ = std::move(other.table_);
  table_used_ = std::exchange(other.table_used_, 0);
  outcome_ = std::move(other.outcome_);
  token_space_ = std::exchange(other.token_space_, 0);
  complete_ = std::exchange(other.complete_, false);
  // A short string keeps its text in the object itself, which has moved.
  if (complete_) MakeNameAddresses();
  return *this;
}

void SaxRecording::MakeNameAddresses() {
  auto at = [this](std::uint32_t offset) {
    return offset == kNoString ? nullptr : reinterpret_cast<const unsigned char*>(strings_.data()) + offset;
  };
  // After a move these are still the addresses in the source's strings.
  names_out_.clear();
  names_out_.reserve(names_.size());
  for (const Interned& name : names_) {
    names_out_.push_back({at(name.strings[0]), at(name.strings[1]), at(name.strings[2])});
  }
}

void SaxRecording::Clear() { *this = SaxRecording(); }

std::size_t SaxRecording::MemoryBytes() const {
  return capacity_ + strings_.capacity() + names_.capacity() * sizeof(Interned) +
         names_out_.capacity() * sizeof(Name) + table_.capacity() * sizeof(Slot);
}

// The table size must be a power of two, as lookups mask the hash with size - 1; GrowTable keeps
// it so by doubling.
void SaxRecording::Begin() {
  Clear();
  token_space_ = NewTokenSpace();
  // Names are few; the table never needs to grow for an ordinary document.
  table_.assign(256, Slot{});
}

void SaxRecording::Grow(std::size_t bytes) {
  // Keeping the total within a quarter of the size_t range stops the doubling below from
  // overflowing.
  if (bytes > (static_cast<std::size_t>(-1) >> 2) - size_) throw std::bad_alloc();
  std::size_t capacity = capacity_ ? 2 * capacity_ : 64 * 1024;
  while (capacity - size_ < bytes) capacity *= 2;
  // A large recording has a mapping of its own, so that large pages can
  // back nearly all of it.
  void* grown = ReallocateBlock(stream_, capacity_, capacity, &stream_mapped_);
  if (!grown) throw std::bad_alloc();
  stream_ = static_cast<unsigned char*>(grown);
  capacity_ = capacity;
}

// Seven bits a byte, lowest first; the top bit says that more follow.
void SaxRecording::PutLongNumber(std::uint32_t value) {
  if (capacity_ - size_ < 5) Grow(5);
  size_ = static_cast<std::size_t>(WriteNumber(stream_ + size_, value) - stream_);
}

// Reads 0xAC 0x02 as 0x2C + (2 << 7) = 300. Nothing checks for the end of the stream, so reads
// must follow the order of the writes.
std::uint32_t SaxRecording::Cursor::NextLongNumber() {
  std::uint32_t value = 0;
  for (int shift = 0;; shift += 7) {
    const unsigned char byte = *at_++;
    value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

void SaxRecording::AddCharacters(const unsigned char* text, std::size_t size) {
  if (size > 0xFFFFFFFFu) throw std::bad_alloc();
  // One byte for the event, up to five for the length, then the text.
  if (capacity_ - size_ < size + 6) Grow(size + 6);
  unsigned char* at = stream_ + size_;
  *at++ = kCharacters;
  at = WriteNumber(at, static_cast<std::uint32_t>(size));
  Copy(at, text, size);
  size_ = static_cast<std::size_t>(at - stream_) + size;
  character_bytes_ += size;
  ++character_events_;
}

void SaxRecording::Finish(Outcome outcome) {
  outcome_ = std::move(outcome);
  // What was reserved for growth and never written is given back.
  if (capacity_ > size_ && size_ > 0) {
    // When shrinking fails, the larger block simply stays in use.
    if (void* shrunk = ReallocateBlock(stream_, capacity_, size_, &stream_mapped_)) {
      stream_ = static_cast<unsigned char*>(shrunk);
      capacity_ = size_;
    }
  }
  // FindName and AddName depend on these, so neither may be called again before the next Begin.
  table_ = {};
  table_used_ = 0;
  string_offsets_ = {};
  MakeNameAddresses();
  // Set last: if making the addresses throws, the recording still counts as incomplete.
  complete_ = true;
}

// Null gives kNoString, while an empty string is stored and gets an offset, so the two stay
// distinct.
std::uint32_t SaxRecording::StringAt(const unsigned char* text) {
  if (text == nullptr) return kNoString;
  std::string key(reinterpret_cast<const char*>(text));
  const auto found = string_offsets_.find(key);
  if (found != string_offsets_.end()) return found->second;
  if (strings_.size() >= kNoString - key.size() - 1) throw std::bad_alloc();
  const auto offset = static_cast<std::uint32_t>(strings_.size());
  strings_.append(key).push_back('\0');
  string_offsets_.emplace(std::move(key), offset);
  return offset;
}

// Linear probing ends at the first unused slot; AddName keeps at least half of the slots unused,
// so there is one to find.
std::uint32_t SaxRecording::FindName(const NameKey& key) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = HashOf(key) & mask;; i = (i + 1) & mask) {
    const Slot& slot = table_[i];
    if (!slot.used) return kNoString;
    if (SameKey(slot.key, key)) return slot.id;
  }
}

// Does not look for an existing entry: a caller that wants one id for a stable name asks FindName
// first.
std::uint32_t SaxRecording::AddName(const NameKey& key, bool stable) {
  if (names_.size() >= kNoString) throw std::bad_alloc();
  names_.push_back({{StringAt(key.first), StringAt(key.second), StringAt(key.third)}});
  const auto id = static_cast<std::uint32_t>(names_.size() - 1);
  // The addresses of an unstable name may hold other text later, and a lookup by them would then
  // give the wrong id.
  if (!stable) return id;
  // With 256 slots, the 129th stable name doubles the table before it goes in.
  if (2 * (table_used_ + 1) > table_.size()) GrowTable();
  const std::size_t mask = table_.size() - 1;
  std::size_t i = HashOf(key) & mask;
  while (table_[i].used) i = (i + 1) & mask;
  table_[i] = Slot{key, id, true};
  ++table_used_;
  return id;
}

void SaxRecording::GrowTable() {
  std::vector<Slot> old = std::move(table_);
  table_.assign(old.size() * 2, Slot{});
  const std::size_t mask = table_.size() - 1;
  for (const Slot& slot : old) {
    if (!slot.used) continue;
    // The wider mask can change a slot's place: a hash ending in 0x1FF sat at 255 of 256 and
    // belongs at 511 of 512.
    std::size_t i = HashOf(slot.key) & mask;
    while (table_[i].used) i = (i + 1) & mask;
    table_[i] = slot;
  }
}


}  // namespace platform
