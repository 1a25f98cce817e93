/*
 * Lays out a small compound file in memory and makes the streams and bitmaps that tests put into
 * one. Build first packs the small streams into the mini stream, then counts the sectors of each
 * part, hands out sector numbers in file order, and only then writes header, FAT, directory and
 * data at the offsets those numbers give. The streams have to be added before Build, which also
 * refreshes the public offsets. The free functions at the end return plain byte vectors and share
 * no state with the builder.
 */
#include "support/compound_file_builder.h"

#include <cstring>

namespace testsupport {
namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kMini = 64;
constexpr std::uint32_t kCutoff = 4096;
// Ends a sector chain, and also stands for the start of a stream that has no sectors.
constexpr std::uint32_t kEnd = 0xFFFFFFFEu;
constexpr std::uint32_t kFatSector = 0xFFFFFFFDu;
// Marks an unused FAT slot; in directory entries the same value means no sibling or no child.
constexpr std::uint32_t kFree = 0xFFFFFFFFu;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Append32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  Put32(b, b.size() - 4, v);
}
// Rounds up to whole units: 65 bytes in units of 64 give 2, and 0 bytes give 0.
std::uint32_t Units(std::size_t bytes, std::uint32_t unit) { return static_cast<std::uint32_t>((bytes + unit - 1) / unit); }

}  // namespace

void CompoundFileBuilder::SetClassId(const std::uint8_t (&id)[16]) { std::memcpy(class_id_, id, 16); }

void CompoundFileBuilder::AddStream(std::u16string name, std::vector<std::uint8_t> bytes) {
  streams_.push_back({std::move(name), std::move(bytes)});
}

std::vector<std::uint8_t> CompoundFileBuilder::Build() {
  // Mini stream: the small streams back to back in 64-byte units.
  std::vector<std::uint8_t> mini;
  std::vector<std::uint32_t> mini_fat;
  // Empty streams keep this kEnd; the others get their first sector below.
  stream_sectors.assign(streams_.size(), kEnd);
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    const Stream& s = streams_[i];
    // A stream of exactly kCutoff bytes already counts as big and gets sectors of its own.
    if (s.bytes.empty() || s.bytes.size() >= kCutoff) continue;
    const std::uint32_t first = static_cast<std::uint32_t>(mini_fat.size());
    const std::uint32_t n = Units(s.bytes.size(), kMini);
    // Each slot names the next unit of the stream: 130 bytes starting at unit 2 take three units,
    // with slots 3, 4 and kEnd.
    for (std::uint32_t k = 0; k < n; ++k) mini_fat.push_back(k + 1 < n ? first + k + 1 : kEnd);
    stream_sectors[i] = first;
    mini.insert(mini.end(), s.bytes.begin(), s.bytes.end());
    // Padding to a whole unit keeps the position in the mini stream equal to the index in
    // mini_fat, which the next stream's start relies on.
    mini.resize(static_cast<std::size_t>(first + n) * kMini);
  }
  const std::uint32_t entries = static_cast<std::uint32_t>(streams_.size()) + 1;
  // An entry takes 128 bytes, four to a sector: five streams and the root make 6 entries, 768
  // bytes, 2 sectors.
  const std::uint32_t dir_sectors = Units(entries * 128, kSector);
  const std::uint32_t mini_fat_sectors = Units(mini_fat.size() * 4, kSector);
  const std::uint32_t mini_sectors = Units(mini.size(), kSector);
  std::uint32_t big_sectors = 0;
  for (const Stream& s : streams_) {
    if (s.bytes.size() >= kCutoff) big_sectors += Units(s.bytes.size(), kSector);
  }
  const std::uint32_t rest = dir_sectors + mini_fat_sectors + mini_sectors + big_sectors;
  // The FAT has to describe its own sectors too. One sector holds 128 slots, so 127 other sectors
  // need one FAT sector and 128 need two.
  std::uint32_t fat_sectors = 1;
  while (fat_sectors * (kSector / 4) < fat_sectors + rest) ++fat_sectors;
  const std::uint32_t total = fat_sectors + rest;

  std::vector<std::uint32_t> fat(fat_sectors * (kSector / 4), kFree);
  std::uint32_t next = 0;
  // Takes the next n sectors as one consecutive chain and returns the first; for n = 0 it takes
  // nothing and returns kEnd.
  auto chain = [&](std::uint32_t n) {
    const std::uint32_t first = next;
    for (std::uint32_t k = 0; k < n; ++k) fat[next + k] = k + 1 < n ? next + k + 1 : kEnd;
    next += n;
    return n ? first : kEnd;
  };
  // The FAT must be handed out first: the header list and fat_at below count on it starting at
  // sector 0.
  for (std::uint32_t k = 0; k < fat_sectors; ++k) fat[next++] = kFatSector;
  const std::uint32_t dir_first = chain(dir_sectors);
  const std::uint32_t mini_fat_first = chain(mini_fat_sectors);
  const std::uint32_t mini_first = chain(mini_sectors);
  std::vector<std::uint32_t> big_first(streams_.size(), kEnd);
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (streams_[i].bytes.size() >= kCutoff) big_first[i] = stream_sectors[i] = chain(Units(streams_[i].bytes.size(), kSector));
  }

  // One sector more than the total, because the header fills the first 512 bytes. The zero fill
  // also supplies the fields not written below.
  std::vector<std::uint8_t> file((static_cast<std::size_t>(total) + 1) * kSector);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(file.data(), signature, 8);
  Put16(file, 24, 0x3E);
  Put16(file, 26, 3);
  Put16(file, 28, 0xFFFE);
  // Sector sizes are stored as powers of two, 2^9 = 512 here and 2^6 = 64 next, and must agree
  // with kSector and kMini.
  Put16(file, 30, 9);
  Put16(file, 32, 6);
  Put32(file, 44, fat_sectors);
  Put32(file, 48, dir_first);
  Put32(file, 56, kCutoff);
  Put32(file, 60, mini_fat_sectors ? mini_fat_first : kEnd);
  Put32(file, 64, mini_fat_sectors);
  Put32(file, 68, kEnd);
  // The header holds 109 FAT sector numbers; as the FAT starts at sector 0, slot k simply holds k.
  for (std::uint32_t k = 0; k < 109; ++k) Put32(file, 76 + 4 * k, k < fat_sectors ? k : kFree);

  auto sector_at = [](std::uint32_t s) { return (static_cast<std::size_t>(s) + 1) * kSector; };
  fat_at = sector_at(0);
  for (std::size_t i = 0; i < fat.size(); ++i) Put32(file, fat_at + 4 * i, fat[i]);

  directory_at = sector_at(dir_first);
  auto entry = [&](std::uint32_t index, std::u16string_view name, std::uint8_t type, std::uint32_t child,
                   std::uint32_t right, std::uint32_t start, std::uint32_t size) {
    const std::size_t at = directory_at + 128 * index;
    for (std::size_t k = 0; k < name.size(); ++k) Put16(file, at + 2 * k, name[k]);
    // The length is in bytes and counts the terminating zero: "Root Entry" gives 22. The name
    // field ends at offset 64, so a name may have at most 31 units.
    Put16(file, at + 64, static_cast<std::uint32_t>((name.size() + 1) * 2));
    file[at + 66] = type;
    file[at + 67] = 1;
    // No entry has a left sibling; the streams hang together through their right siblings alone.
    Put32(file, at + 68, kFree);
    Put32(file, at + 72, right);
    Put32(file, at + 76, child);
    Put32(file, at + 116, start);
    Put32(file, at + 120, size);
  };
  // The root's start and size describe the mini stream, and its child is the first stream.
  entry(0, u"Root Entry", 5, streams_.empty() ? kFree : 1, kFree, mini.empty() ? kEnd : mini_first,
        static_cast<std::uint32_t>(mini.size()));
  std::memcpy(file.data() + directory_at + 80, class_id_, 16);
  for (std::uint32_t i = 0; i < streams_.size(); ++i) {
    // Stream i is entry i + 1 and points right to entry i + 2; with three streams the links are 2,
    // 3 and none.
    entry(i + 1, streams_[i].name, 2, kFree, i + 2 < entries ? i + 2 : kFree, stream_sectors[i],
          static_cast<std::uint32_t>(streams_[i].bytes.size()));
  }
  // Fills up the last directory sector. A zero left in these fields would name entry 0, the root.
  for (std::uint32_t k = dir_sectors * 4; k > entries; --k) {
    // unused entries: no siblings, no child
    const std::size_t at = directory_at + 128 * (k - 1);
    Put32(file, at + 68, kFree), Put32(file, at + 72, kFree), Put32(file, at + 76, kFree);
  }
  for (std::size_t i = 0; i < mini_fat.size(); ++i) Put32(file, sector_at(mini_fat_first) + 4 * i, mini_fat[i]);
  if (!mini.empty()) std::memcpy(file.data() + sector_at(mini_first), mini.data(), mini.size());
  for (std::size_t i = 0; i < streams_.size(); ++i) {
    if (big_first[i] != kEnd)
      std::memcpy(file.data() + sector_at(big_first[i]), streams_[i].bytes.data(), streams_[i].bytes.size());
  }
  return file;
}

std::vector<std::uint8_t> CompObjStream(const std::string& prog_id) {
  std::vector<std::uint8_t> b(28, 0);
  Put32(b, 0, 0xFFFE0001u);
  Put32(b, 4, 0x00000A03u);
  const std::string user_type = "Test Object";
  // String lengths count the terminating zero, so "Test Object" is stored as 12.
  Append32(b, static_cast<std::uint32_t>(user_type.size() + 1));
  b.insert(b.end(), user_type.begin(), user_type.end());
  b.push_back(0);
  Append32(b, 0);  // no clipboard format
  Append32(b, static_cast<std::uint32_t>(prog_id.size() + 1));
  b.insert(b.end(), prog_id.begin(), prog_id.end());
  b.push_back(0);
  Append32(b, 0x71B239F4u);  // the Unicode marker that follows
  return b;
}

std::vector<std::uint8_t> PresentationStream(std::uint32_t format, std::uint32_t aspect,
                                             const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  Append32(b, 0xFFFFFFFFu);
  Append32(b, format);
  Append32(b, 4);  // no target device
  Append32(b, aspect);
  Append32(b, 0xFFFFFFFFu);  // index
  Append32(b, 2);            // advise flags
  Append32(b, 0);
  Append32(b, 1000);  // width
  Append32(b, 500);   // height
  Append32(b, static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

std::vector<std::uint8_t> TestDib(std::int32_t width, std::int32_t height, std::uint16_t bits) {
  // Rows are padded to four bytes: 3 pixels of 24 bits take 9 bytes and are stored in 12.
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
  // A negative height means rows from the top down; the number of rows is its magnitude.
  const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
  const std::uint32_t colours = bits <= 8 ? (1u << bits) * 4 : 0;
  std::vector<std::uint8_t> b(40 + colours + row * rows);
  Put32(b, 0, 40);
  Put32(b, 4, static_cast<std::uint32_t>(width));
  Put32(b, 8, static_cast<std::uint32_t>(height));
  Put16(b, 12, 1);
  Put16(b, 14, bits);
  // The pixels get a pattern that depends on their position, so shifted data shows; a colour table
  // stays zero.
  for (std::size_t i = 40 + colours; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
  return b;
}

}  // namespace testsupport
