/*
 * Parses a compound file that the caller keeps in memory and copies its streams out on request.
 * Open does the groundwork in a fixed order: header checks, the sector table fat_, the directory
 * found by following fat_, and last the mini stream with mini_fat_, so each step can rely on the
 * one before. The queries then work on what Open stored, while ReadStream fetches content through
 * ReadChain, which Open uses as well. Entries are handled as indices into entries_, with the root
 * at 0.
 */
#include "platform/compound_file.h"

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::size_t kHeaderBytes = 512;
constexpr std::uint32_t kHeaderTableEntries = 109;  // sector-table sectors named in the header
// Numbers above this one are markers, such as kEndOfChain, and name no sector.
constexpr std::uint32_t kLastRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kEntryBytes = 128;
constexpr std::uint32_t kMiniSectorShift = 6;

// Values are put together byte by byte, low byte first, so neither the alignment of p nor the
// host's byte order matters.
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Folds a to z only; other letters have to match exactly.
char16_t Fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

bool CompoundFile::HasRootClassId() const {
  return std::any_of(std::begin(root_class_id_), std::end(root_class_id_), [](std::uint8_t b) { return b != 0; });
}

bool CompoundFile::Open(const std::uint8_t* bytes, std::size_t size) {
  *this = CompoundFile();
  // The size is tested first because the header fields read below reach up to byte 512 (76 + 4 x
  // 109).
  if (!bytes || size < kHeaderBytes || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return false;
  if (U16(bytes + 28) != 0xFFFE) return false;
  const std::uint16_t major = U16(bytes + 26);
  const std::uint16_t shift = U16(bytes + 30);
  // Version 3 goes with 512-byte sectors (1 << 9) and version 4 with 4096-byte ones (1 << 12);
  // other pairs are refused.
  if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return false;
  if (U16(bytes + 32) != kMiniSectorShift) return false;
  bytes_ = bytes;
  size_ = size;
  sector_shift_ = shift;
  const std::size_t sector = std::size_t{1} << shift;
  // The header takes up one whole sector whatever the sector size, so a file no longer than that
  // has no sector 0.
  if (size_ <= sector) return false;
  // Rounds up to count a partial last sector: 1300 bytes with 512-byte sectors give (1300 - 512 +
  // 511) / 512 = 2.
  sector_count_ = static_cast<std::uint32_t>(std::min<std::size_t>((size_ - sector + sector - 1) / sector, 0xFFFFFFF0u));
  mini_cutoff_ = U32(bytes + 56);

  // The sector table: its sectors are named by the header, then by the
  // chain of extension sectors.
  const std::uint32_t table_sectors = U32(bytes + 44);
  // This bound also keeps the reserve below in proportion to the file's size.
  if (table_sectors == 0 || table_sectors > sector_count_) return false;
  std::vector<std::uint32_t> table_list;
  table_list.reserve(table_sectors);
  for (std::uint32_t i = 0; i < kHeaderTableEntries && table_list.size() < table_sectors; ++i)
    table_list.push_back(U32(bytes + 76 + 4 * i));
  std::uint32_t extension = U32(bytes + 68);
  // The last number of an extension sector links to the next one, so a 512-byte sector names 127
  // table sectors, not 128.
  const std::uint32_t per_extension = static_cast<std::uint32_t>(sector / 4 - 1);
  for (std::uint32_t steps = 0; table_list.size() < table_sectors; ++steps) {
    // Counting the steps ends a chain of extension sectors that runs in a circle.
    if (steps >= sector_count_ || extension >= sector_count_) return false;
    const std::uint64_t at = (static_cast<std::uint64_t>(extension) + 1) << shift;
    if (at + sector > size_) return false;
    const std::uint8_t* p = bytes_ + at;
    for (std::uint32_t i = 0; i < per_extension && table_list.size() < table_sectors; ++i)
      table_list.push_back(U32(p + 4 * i));
    extension = U32(p + 4 * per_extension);
  }
  const std::size_t per_sector = sector / 4;
  // The table's sectors are joined in list order, so that fat_[s] is the successor of sector s.
  fat_.reserve(table_list.size() * per_sector);
  for (const std::uint32_t s : table_list) {
    if (s >= sector_count_) return false;
    const std::uint64_t at = (static_cast<std::uint64_t>(s) + 1) << shift;
    if (at + sector > size_) return false;
    for (std::size_t i = 0; i < per_sector; ++i) fat_.push_back(U32(bytes_ + at + 4 * i));
  }

  // The directory.
  std::vector<std::uint8_t> directory;
  {
    // The directory's length is found by walking its chain once; ReadChain then copies that many
    // whole sectors. The step count stops a circular chain.
    std::vector<std::uint32_t> chain;
    std::uint32_t s = U32(bytes + 48);
    for (std::uint32_t steps = 0; s != kEndOfChain; ++steps) {
      if (steps >= sector_count_ || s > kLastRegularSector || s >= fat_.size()) return false;
      chain.push_back(s);
      s = fat_[s];
    }
    if (chain.empty() || !ReadChain(fat_, chain.front(), static_cast<std::uint64_t>(chain.size()) << shift, false,
                                    directory))
      return false;
  }
  const std::size_t count = directory.size() / kEntryBytes;
  entries_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = directory.data() + i * kEntryBytes;
    Entry& e = entries_[i];
    const std::uint16_t name_bytes = U16(p + 64);
    // The stored length is in bytes and includes the terminator: 22 bytes give 22 / 2 - 1 = 10
    // units. The maximum of 64 gives 31, which fits name; lengths out of range leave the name
    // empty.
    e.name_length = name_bytes >= 2 && name_bytes <= 64 ? static_cast<std::uint16_t>(name_bytes / 2 - 1) : 0;
    for (unsigned k = 0; k < e.name_length; ++k) e.name[k] = static_cast<char16_t>(U16(p + 2 * k));
    e.type = p[66];
    e.left = U32(p + 68);
    e.right = U32(p + 72);
    e.child = U32(p + 76);
    e.start = U32(p + 116);
    // Version 3 takes just the low 32 bits of the size; the upper half is ignored.
    e.size = major == 3 ? U32(p + 120) : (static_cast<std::uint64_t>(U32(p + 124)) << 32 | U32(p + 120));
    std::memcpy(e.properties, p + 80, sizeof e.properties);
    if (i == 0) std::memcpy(root_class_id_, p + 80, sizeof root_class_id_);
  }
  if (entries_.empty() || entries_[0].type != kTypeRoot) return false;

  // The mini stream and its table.
  const Entry& root = entries_[0];
  // The root entry's start and size describe the mini stream. It has to be loaded before any small
  // stream can be read, as ReadChain takes mini sectors from this copy.
  if (root.size != 0 && !ReadChain(fat_, root.start, root.size, false, mini_stream_)) return false;
  const std::uint32_t mini_table_sectors = U32(bytes + 64);
  // Without a mini table mini_fat_ stays empty, and reading a non-empty small stream then fails in
  // ReadChain.
  if (mini_table_sectors != 0 && !LoadTable(U32(bytes + 60), mini_table_sectors, mini_fat_)) return false;
  return true;
}

bool CompoundFile::LoadTable(std::uint32_t first, std::uint32_t count, std::vector<std::uint32_t>& table) const {
  if (count > sector_count_) return false;
  std::vector<std::uint8_t> bytes;
  if (!ReadChain(fat_, first, static_cast<std::uint64_t>(count) << sector_shift_, false, bytes)) return false;
  table.resize(bytes.size() / 4);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = U32(bytes.data() + 4 * i);
  return true;
}

// Copies the first min(size, limit) bytes of a chain: 1000 bytes with limit 600 and 512-byte
// sectors take two steps, of 512 and 88 bytes. The full size is still checked against the space.
// On failure `out` may already be resized and partly filled.
bool CompoundFile::ReadChain(const std::vector<std::uint32_t>& table, std::uint32_t first, std::uint64_t size,
                             bool mini, std::vector<std::uint8_t>& out, std::uint64_t limit) const {
  const std::uint32_t shift = mini ? kMiniSectorShift : sector_shift_;
  const std::uint64_t unit = std::uint64_t{1} << shift;
  const std::uint64_t space = mini ? mini_stream_.size() : size_;
  // A stream can be no larger than the bytes that could hold it, and its
  // chain passes no sector twice.
  if (size > space) return false;
  const std::uint64_t kept = std::min(size, limit);
  out.resize(static_cast<std::size_t>(kept));
  std::vector<bool> seen(table.size());
  std::uint32_t s = first;
  for (std::uint64_t at = 0; at < kept; at += unit) {
    // An end marker met here means that the chain is shorter than the size asked for. The link
    // after the last sector needed is not examined.
    if (s > kLastRegularSector || s >= table.size() || seen[s]) return false;
    seen[s] = true;
    const std::uint64_t n = std::min(unit, kept - at);
    // File sectors start after the header, mini sectors at the front of the mini stream: number 3
    // is at (3 + 1) x 512 = 2048 in one and at 3 x 64 = 192 in the other.
    const std::uint64_t from = mini ? static_cast<std::uint64_t>(s) << shift : (static_cast<std::uint64_t>(s) + 1) << shift;
    if (from + n > space) return false;
    std::memcpy(out.data() + at, (mini ? mini_stream_.data() : bytes_) + from, static_cast<std::size_t>(n));
    s = table[s];
  }
  return true;
}

std::vector<std::uint32_t> CompoundFile::RootChildren() const { return Children(0); }

const std::uint8_t* CompoundFile::Properties(std::uint32_t entry) const {
  // An index out of range yields 36 zero bytes instead of null, so callers can copy without a
  // test.
  static constexpr std::uint8_t kNone[kPropertyBytes] = {};
  return entry < entries_.size() ? entries_[entry].properties : kNone;
}

std::vector<std::uint32_t> CompoundFile::Children(std::uint32_t storage) const {
  // In-order walk of the storage's tree of children; an index that is out
  // of range or seen before is passed over, so a damaged tree still ends.
  std::vector<std::uint32_t> children;
  if (storage >= entries_.size() || (entries_[storage].type != kTypeRoot && entries_[storage].type != kTypeStorage))
    return children;
  std::vector<bool> seen(entries_.size());
  std::vector<std::uint32_t> stack;
  std::uint32_t at = entries_[storage].child;
  seen[storage] = true;
  auto usable = [&](std::uint32_t i) { return i < entries_.size() && !seen[i]; };
  // Goes left as far as possible, emits the node on top of the stack, then turns to its right.
  // With B as child, A on its left and C on its right, the result is A, B, C. The explicit stack
  // keeps a deep tree off the call stack.
  while (usable(at) || !stack.empty()) {
    while (usable(at)) {
      seen[at] = true;
      stack.push_back(at);
      at = entries_[at].left;
    }
    const std::uint32_t node = stack.back();
    stack.pop_back();
    children.push_back(node);
    at = entries_[node].right;
  }
  return children;
}

std::vector<std::uint32_t> CompoundFile::RootStreams() const {
  std::vector<std::uint32_t> streams = RootChildren();
  std::erase_if(streams, [this](std::uint32_t i) { return entries_[i].type != kTypeStream; });
  return streams;
}

// The view points into entries_ and is valid until the object is opened again or destroyed.
std::u16string_view CompoundFile::Name(std::uint32_t entry) const {
  if (entry >= entries_.size()) return {};
  return {entries_[entry].name, entries_[entry].name_length};
}

std::uint64_t CompoundFile::StreamSize(std::uint32_t entry) const {
  return entry < entries_.size() && entries_[entry].type == kTypeStream ? entries_[entry].size : 0;
}

std::uint32_t CompoundFile::FindRootStream(std::u16string_view name) const {
  for (const std::uint32_t i : RootStreams()) {
    const std::u16string_view own = Name(i);
    if (own.size() == name.size() &&
        std::equal(own.begin(), own.end(), name.begin(), [](char16_t a, char16_t b) { return Fold(a) == Fold(b); }))
      return i;
  }
  return kNoEntry;
}

// The table is chosen by the stream's full size, not by `limit`: with a cutoff of 4096, a stream
// of 4095 bytes is in the mini stream and one of 4096 in sectors of its own. An empty stream
// succeeds before its start sector is looked at.
bool CompoundFile::ReadStream(std::uint32_t entry, std::vector<std::uint8_t>& out, std::uint64_t limit) const {
  out.clear();
  if (entry >= entries_.size() || entries_[entry].type != kTypeStream) return false;
  const Entry& e = entries_[entry];
  if (e.size == 0) return true;
  if (e.size < mini_cutoff_) return ReadChain(mini_fat_, e.start, e.size, true, out, limit);
  return ReadChain(fat_, e.start, e.size, false, out, limit);
}

}  // namespace platform
