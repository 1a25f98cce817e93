/*
 * Builds, copies and frees Windows metafiles and palettes as plain heap objects, without calling
 * the drawing interface. A recorder appends records to one byte vector behind 18 reserved bytes;
 * Close fills these in last, since the file size, the largest record and the object-table size are
 * known only then. Record heads are written by BeginRecord, which also tracks the largest record.
 * Palettes and other objects share one slot table, and a slot's index is the number that select
 * and delete records carry. Handles are raw owning pointers, so each failure path after an
 * allocation has to free what it made.
 */
#include "platform/metafile.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

namespace platform {
namespace {

// The same length as kHeaderWords, in bytes instead of words; the two must change together.
constexpr std::size_t kHeaderBytes = 18;
constexpr std::uint16_t kHeaderWords = 9;
constexpr std::uint16_t kVersion = 0x0300;
constexpr std::uint16_t kMemoryMetafile = 1;

constexpr std::uint16_t kSetWindowOrg = 0x020B;
constexpr std::uint16_t kSetWindowExt = 0x020C;
constexpr std::uint16_t kSetStretchBltMode = 0x0107;
constexpr std::uint16_t kRectangle = 0x041B;
constexpr std::uint16_t kStretchDib = 0x0F43;
constexpr std::uint16_t kSetMapMode = 0x0103;
constexpr std::uint16_t kCreatePalette = 0x00F7;
constexpr std::uint16_t kSelectPalette = 0x0234;
constexpr std::uint16_t kRealizePalette = 0x0035;
constexpr std::uint16_t kDeleteObject = 0x01F0;
constexpr std::uint16_t kSelectObject = 0x012D;
constexpr std::uint16_t kEndOfFile = 0;

std::uint16_t Word(std::int16_t v) { return static_cast<std::uint16_t>(v); }

// Overwrites four bytes in place, low byte first, so the vector must already reach at + 4. Close
// uses it on the reserved header.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | static_cast<std::uint32_t>(Get16(p + 2)) << 16; }

}  // namespace

HMETAFILE SetMetaFileBitsEx(std::size_t size, const std::uint8_t* bits) {
  // A memory or disk metafile, a 9-word header, version 1 or 3, and a size
  // in words that the bytes hold.
  if (!bits || size < kHeaderBytes) return nullptr;
  const std::uint16_t type = Get16(bits), words = Get16(bits + 2), version = Get16(bits + 4);
  if ((type != 1 && type != 2) || words != kHeaderWords || (version != 0x100 && version != kVersion)) return nullptr;
  // The count is widened to 64 bits before it is doubled: 0x80000000 words would wrap to 0 bytes
  // in 32 bits and pass the size test.
  const std::uint64_t total = Get32(bits + 6);
  if (total < kHeaderWords || total * 2 > size) return nullptr;
  Metafile* metafile = new (std::nothrow) Metafile;
  if (!metafile) return nullptr;
  try {
    // Only the counted bytes are kept: with a total of 100 words and a size of 260, 200 bytes are
    // copied and the last 60 are dropped.
    metafile->bits.assign(bits, bits + total * 2);
  } catch (const std::bad_alloc&) {
    delete metafile;
    return nullptr;
  }
  return metafile;
}

bool DeleteMetaFile(HMETAFILE metafile) {
  delete metafile;
  return metafile != nullptr;
}

HPALETTE CreatePalette(std::uint16_t version, const PaletteEntry* entries, std::size_t count) {
  // The upper limit is what the 16-bit entry count of a palette record can hold.
  if (!entries || count == 0 || count > 0xFFFF) return nullptr;
  LogicalPalette* palette = new (std::nothrow) LogicalPalette;
  if (!palette) return nullptr;
  try {
    palette->version = version;
    palette->entries.assign(entries, entries + count);
  } catch (const std::bad_alloc&) {
    delete palette;
    return nullptr;
  }
  return palette;
}

HPALETTE DefaultPalette() {
  // Built once, on the first call, and kept for the life of the process. DeleteObject recognises
  // the stock palette by this address, so it must stay the same for every caller.
  static LogicalPalette* const stock = [] {
    static constexpr std::uint8_t kColors[20][3] = {
        {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
        {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
        {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
        {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    auto* p = new LogicalPalette;
    for (const auto& c : kColors) p->entries.push_back({c[0], c[1], c[2], 0});
    return p;
  }();
  return stock;
}

bool DeleteObject(HPALETTE palette) {
  if (!palette) return false;
  // Deleting the stock palette reports success but frees nothing, because other callers hold the
  // same pointer.
  if (palette != DefaultPalette()) delete palette;
  return true;
}

// Reserves the header as zero bytes, so that records start at byte 18 and Close can write to fixed
// offsets.
MetafileRecorder::MetafileRecorder() : bytes_(kHeaderBytes) {}

void MetafileRecorder::PutU16(std::uint16_t v) {
  bytes_.push_back(static_cast<std::uint8_t>(v));
  bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

// `words` is the length of the whole record, including the three words written here (two of size,
// one of function). The caller must append exactly words - 3 more: SetWindowOrg passes 5 and adds
// y and x.
void MetafileRecorder::BeginRecord(std::uint64_t words, std::uint16_t function) {
  if (words > largest_) largest_ = words;
  PutU16(static_cast<std::uint16_t>(words));
  PutU16(static_cast<std::uint16_t>(words >> 16));
  PutU16(function);
}

void MetafileRecorder::Record(std::uint16_t function, std::initializer_list<std::uint16_t> words) {
  BeginRecord(3 + words.size(), function);
  for (const std::uint16_t w : words) PutU16(w);
}

// Parameters are recorded in the reverse order of the drawing call's.
void MetafileRecorder::SetWindowOrg(std::int16_t x, std::int16_t y) { Record(kSetWindowOrg, {Word(y), Word(x)}); }
void MetafileRecorder::SetWindowExt(std::int16_t x, std::int16_t y) { Record(kSetWindowExt, {Word(y), Word(x)}); }
void MetafileRecorder::SetStretchBltMode(std::uint16_t mode) { Record(kSetStretchBltMode, {mode}); }
void MetafileRecorder::SetMapMode(std::uint16_t mode) { Record(kSetMapMode, {mode}); }
void MetafileRecorder::RealizePalette() { Record(kRealizePalette, {}); }

void MetafileRecorder::Write(std::uint16_t function, std::span<const std::uint16_t> words) {
  BeginRecord(3 + static_cast<std::uint64_t>(words.size()), function);
  for (const std::uint16_t w : words) PutU16(w);
}

// Slots are reused lowest first, as a player of the metafile numbers its objects, so the recorded
// indexes match. With slots 0 to 2 taken and 1 freed, the next object gets 1 and the table size
// stays 3. The table never shrinks, so object_slots_ is its peak. `owner` must not be null, or the
// slot would still count as free.
std::uint16_t MetafileRecorder::TakeSlot(const void* owner) {
  auto slot = std::find(objects_.begin(), objects_.end(), nullptr);
  if (slot == objects_.end()) slot = objects_.insert(objects_.end(), nullptr);
  *slot = owner;
  object_slots_ = std::max(object_slots_, objects_.size());
  return static_cast<std::uint16_t>(slot - objects_.begin());
}

std::uint16_t MetafileRecorder::CreateObject(std::uint16_t function, std::span<const std::uint16_t> words) {
  Write(function, words);
  // The recorder's own address marks the slot as taken without matching any palette, so
  // SelectPalette and DeletePalette pass over it.
  return TakeSlot(this);
}

void MetafileRecorder::SelectObject(std::uint16_t slot) { Record(kSelectObject, {slot}); }

void MetafileRecorder::DeleteObject(std::uint16_t slot) {
  if (slot < objects_.size()) objects_[slot] = nullptr;
  Record(kDeleteObject, {slot});
}

void MetafileRecorder::SelectPalette(HPALETTE palette) {
  // Null marks a free slot, so a search for a null palette would find one and select it.
  if (!palette) return;
  // Palettes are told apart by address, not content: a palette changed after its first selection
  // is not recorded again until DeletePalette has released its slot.
  auto slot = std::find(objects_.begin(), objects_.end(), static_cast<const void*>(palette));
  if (slot == objects_.end()) {
    const std::uint16_t taken = TakeSlot(palette);
    // Computed again from the index, because TakeSlot may have grown the vector and made the old
    // iterator invalid.
    slot = objects_.begin() + taken;
    // Start (the version), the number of entries, then red, green, blue and
    // flags of each entry.
    const std::size_t n = std::min<std::size_t>(palette->entries.size(), 0xFFFF);
    // Three head words, two for version and count, then two per entry: 20 entries make 45 words.
    BeginRecord(3 + 2 + 2 * static_cast<std::uint64_t>(n), kCreatePalette);
    PutU16(palette->version);
    PutU16(static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      const PaletteEntry& e = palette->entries[i];
      bytes_.insert(bytes_.end(), {e.red, e.green, e.blue, e.flags});
    }
  }
  Record(kSelectPalette, {static_cast<std::uint16_t>(slot - objects_.begin())});
}

void MetafileRecorder::DeletePalette(HPALETTE palette) {
  auto slot = std::find(objects_.begin(), objects_.end(), static_cast<const void*>(palette));
  // The null test matters here too, since the search would otherwise stop at a free slot and
  // record a deletion for it.
  if (!palette || slot == objects_.end()) return;
  *slot = nullptr;
  Record(kDeleteObject, {static_cast<std::uint16_t>(slot - objects_.begin())});
}

void MetafileRecorder::Rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  Record(kRectangle, {Word(bottom), Word(right), Word(top), Word(left)});
}

void MetafileRecorder::StretchDib(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                                  std::int16_t source_x, std::int16_t source_y, std::int16_t source_width,
                                  std::int16_t source_height, const std::uint8_t* dib, std::size_t size,
                                  std::uint16_t usage, std::uint32_t rop) {
  // Rounded up to whole words: a 41-byte bitmap takes 21 words, so its record has 3 + 11 + 21 =
  // 35. The 11 are two for the raster operation, one for the usage and eight coordinates.
  const std::uint64_t dib_words = (static_cast<std::uint64_t>(size) + 1) / 2;
  BeginRecord(3 + 11 + dib_words, kStretchDib);
  PutU16(static_cast<std::uint16_t>(rop));
  PutU16(static_cast<std::uint16_t>(rop >> 16));
  PutU16(usage);
  PutU16(Word(source_height));
  PutU16(Word(source_width));
  PutU16(Word(source_y));
  PutU16(Word(source_x));
  PutU16(Word(height));
  PutU16(Word(width));
  PutU16(Word(y));
  PutU16(Word(x));
  bytes_.insert(bytes_.end(), dib, dib + size);
  // The padding byte makes the data as long as the record's size says and keeps later records on
  // word boundaries.
  if (size % 2) bytes_.push_back(0);
}

std::vector<std::uint8_t> MetafileRecorder::Close() {
  // The end record comes before the count, which includes it: a recorder with no drawing gives 9 +
  // 3 = 12 words, 24 bytes.
  Record(kEndOfFile, {});
  const std::uint64_t words = bytes_.size() / 2;
  // No record is longer than the file, so this test also covers largest_ and the 32-bit sizes
  // already written by BeginRecord.
  if (words > 0xFFFFFFFFu) return {};
  bytes_[0] = kMemoryMetafile, bytes_[1] = 0;
  bytes_[2] = kHeaderWords, bytes_[3] = 0;
  bytes_[4] = static_cast<std::uint8_t>(kVersion), bytes_[5] = static_cast<std::uint8_t>(kVersion >> 8);
  Put32(bytes_, 6, static_cast<std::uint32_t>(words));
  bytes_[10] = static_cast<std::uint8_t>(object_slots_), bytes_[11] = static_cast<std::uint8_t>(object_slots_ >> 8);
  Put32(bytes_, 12, static_cast<std::uint32_t>(largest_));
  bytes_[16] = bytes_[17] = 0;  // no parameters
  // The buffer is moved out, header space included, so a recorder can be closed only once.
  return std::move(bytes_);
}

HMETAFILE MetafileRecorder::CloseMetaFile() {
  Metafile* metafile = new (std::nothrow) Metafile;
  if (!metafile) return nullptr;
  try {
    metafile->bits = Close();
  } catch (const std::bad_alloc&) {
    // Leaves the bits empty, so that running out of memory and an oversized metafile share the
    // exit below.
    metafile->bits.clear();
  }
  if (metafile->bits.empty()) {
    delete metafile;
    return nullptr;
  }
  return metafile;
}

}  // namespace platform
