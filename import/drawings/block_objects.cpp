// Edits of a finished host text block: anchored-object records, object
// characters with their in-text records, and the block's string list.
#include "import/drawings/block_objects.h"

#include <algorithm>
#include <cstring>

#include "foundation/entry/error.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/util/byte_cursor.h"
#include "foundation/util/le_bytes.h"
#include "import/drawings/drawing_helpers.h"

namespace {

constexpr std::size_t kAreaSizeAt = 0;       // u32 of HOST_TABLE_HEADER
constexpr std::size_t kSectionFlagsAt = 20;  // u16 of HOST_TABLE_HEADER
constexpr std::size_t kTextAt = 4;           // after the text word
constexpr std::uint32_t kLongPrefix = HOST_ANCHORED_OBJECT<const std::uint8_t>::kSize;
constexpr std::uint32_t kShortPrefix = HOST_INLINE_OBJECT<const std::uint8_t>::kSize;
constexpr std::size_t kRunBytes = HOST_RUN<const std::uint8_t>::kSize;
constexpr std::size_t kRunExtensionBytes = 18;
constexpr std::size_t kExtensionBytes = HOST_OBJECT_EXTENSION<const std::uint8_t>::kSize;
constexpr std::size_t kParagraphBytes = 6;
// The characters a text block holds besides its terminator: its 16-bit
// positions reach the terminator at 65535.
constexpr std::uint32_t kMaxBlockCharacters = 0xFFFF - 1;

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
  if (at + old_bytes > place.block_size || place.block_size > size) ThrowFilterError(FILTER_INTERNAL);
  const std::uint64_t new_size = size - old_bytes + new_bytes;
  const std::uint64_t new_area = std::uint64_t{place.area} - old_bytes + new_bytes;
  CheckedSize32(new_size);
  CheckedSize32(new_area);
  const std::size_t tail_from = at + static_cast<std::size_t>(old_bytes);
  const std::size_t tail = static_cast<std::size_t>(size) - tail_from;
  std::uint8_t* data;
  if (new_bytes >= old_bytes) {
    data = buffer.Resize(static_cast<std::uint32_t>(new_size));
    std::memmove(data + at + new_bytes, data + tail_from, tail);
  } else {
    data = buffer.Data();
    std::memmove(data + at + new_bytes, data + tail_from, tail);
    data = buffer.Resize(static_cast<std::uint32_t>(new_size));
  }
  std::memset(data + at, 0, static_cast<std::size_t>(new_bytes));
  le::PutU32(data, place.header + kAreaSizeAt, static_cast<std::uint32_t>(new_area));
  return data;
}

void SetSectionFlag(std::uint8_t* data, std::size_t header, HostSection section, bool on) {
  std::uint16_t flags = le::U16(data, header + kSectionFlagsAt);
  flags = on ? static_cast<std::uint16_t>(flags | section) : static_cast<std::uint16_t>(flags & ~section);
  le::PutU16(data, header + kSectionFlagsAt, flags);
}

CFHostBlock Attached(const CFByteBuffer& buffer) {
  CFHostBlock block;
  block.Attach(buffer.Data(), buffer.Size(), CFHostBlock::kPlaceAbsentSections | CFHostBlock::kCollectStrings);
  return block;
}

void AddU16(std::uint8_t* p, std::size_t at, std::uint64_t n) {
  const std::uint64_t v = le::U16(p, at) + n;
  if (v > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  le::PutU16(p, at, static_cast<std::uint16_t>(v));
}

// Over `count` records of `stride` bytes from `records`, with start and end
// positions in the u16 at `start` and `end`, for the sorted insertion
// positions `positions` of which `before` more lie before the first
// record: each insertion belongs to the first record that ends at or after
// it (the last one takes those beyond every end when `last_takes_rest`,
// otherwise they belong to none). A record ends one later for each
// insertion that belongs to it or to an earlier record, and starts one
// later for each that belongs to an earlier one.
void ShiftRanges(std::uint8_t* records, std::uint32_t count, std::size_t stride, std::size_t start, std::size_t end,
                 std::span<const std::uint32_t> positions, std::uint64_t before, bool last_takes_rest) {
  std::size_t next = 0;
  std::uint64_t earlier = before;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* record = records + stride * i;
    const std::uint32_t last = le::U16(record, end);
    std::uint64_t own = 0;
    while (next < positions.size() && positions[next] <= last) ++own, ++next;
    if (last_takes_rest && i + 1 == count) own += positions.size() - next;
    AddU16(record, start, earlier);
    earlier += own;
    AddU16(record, end, earlier);
  }
}

// The cells of every table of `tables`: a table whose first cell starts
// after an insertion moves whole; one that holds it (up to its last cell's
// end) gives it to its first cell that ends at or after it.
void ShiftTableCells(std::uint8_t* tables, std::uint32_t count, std::span<const std::uint32_t> positions) {
  std::uint8_t* at = tables;
  for (std::uint32_t t = 0; t < count; ++t) {
    HOST_TABLE table(at);
    const std::uint32_t cells = table.CellCount();
    at += static_cast<std::size_t>(table.RecordSize());
    if (cells == 0) continue;
    const std::uint32_t first = table.Cell(0).TextStart(), last = table.Cell(cells - 1).TextEnd();
    const auto from = std::lower_bound(positions.begin(), positions.end(), first);
    const auto to = std::upper_bound(from, positions.end(), last);
    ShiftRanges(table.Cell(0).RecordBytes(), cells, HOST_CELL<const std::uint8_t>::kSize, 0, 2,
                positions.subspan(static_cast<std::size_t>(from - positions.begin()), static_cast<std::size_t>(to - from)),
                static_cast<std::uint64_t>(from - positions.begin()), false);
  }
}

void Append(std::vector<std::uint8_t>& out, const std::uint8_t* from, std::size_t size) {
  out.insert(out.end(), from, from + size);
}

}  // namespace

void AddHostObjectRecords(CFByteBuffer& buffer, std::span<const std::uint8_t> records, std::uint32_t count) {
  if (count == 0) return;
  const CFHostBlock block = Attached(buffer);
  const BlockPlace place = Locate(block, kSectionAnchoredObjects);
  const std::uint64_t total = std::uint64_t{block.AnchoredObjects().size()} + count;
  if (total > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  std::size_t at = place.section;
  std::uint8_t* data;
  if (place.present) {
    at += 2 + block.AnchoredObjects().bytes();
    data = ResizeAt(buffer, place, at, 0, records.size());
  } else {
    data = ResizeAt(buffer, place, at, 0, std::uint64_t{records.size()} + 2);
    SetSectionFlag(data, place.header, kSectionAnchoredObjects, true);
    at += 2;
  }
  le::PutU16(data, place.section, static_cast<std::uint16_t>(total));
  std::memcpy(data + at, records.data(), records.size());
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
  if (pool.Count() > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  std::uint8_t* data = ResizeAt(buffer, place, place.section, old_bytes, new_bytes);
  SetSectionFlag(data, place.header, kSectionStrings, pool.Count() != 0);
  if (pool.Count() == 0) return;
  CFByteWriter out(data + place.section, static_cast<std::size_t>(new_bytes));
  out.PutU16(static_cast<std::uint16_t>(pool.Count()));
  pool.WriteStrings(out);
  out.Finish();
}

void InsertObjectCharacters(CFByteBuffer& buffer, std::vector<INLINE_INSERTION>& insertions,
                            std::span<const std::uint8_t> records) {
  if (insertions.empty()) return;
  CFHostBlock block;
  block.Attach(buffer.Data(), buffer.Size(), CFHostBlock::kPlaceAbsentSections);
  if (block.CharSize() != 2) ThrowFilterError(FILTER_INTERNAL);
  const std::uint8_t* base = block.Block();
  const auto offset_of = [&](const std::uint8_t* p) { return static_cast<std::size_t>(p - base); };
  const std::uint32_t chars = block.TextLength();
  const std::uint64_t n = insertions.size();
  if (chars + n > kMaxBlockCharacters) ThrowFilterError(FILTER_INTERNAL);

  // The insertions by position, those at one position in their order.
  std::vector<std::size_t> order(insertions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (INLINE_INSERTION& insertion : insertions) insertion.position = std::clamp(insertion.position, 1u, chars + 1);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return insertions[a].position < insertions[b].position; });
  std::vector<std::uint32_t> positions(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) positions[i] = insertions[order[i]].position;

  // The fixed-size records change in place, in a copy of the block.
  std::vector<std::uint8_t> bytes(base, base + block.BlockSize());
  std::uint8_t* b = bytes.data();

  // Character runs: a run grows by the insertions it holds and moves by
  // those before it; the others (at the end) go to the last run, or to a
  // run of their own after it when it carries a mark.
  const std::uint32_t runs = block.Count(kRunTable);
  const std::size_t runs_at = offset_of(block.Run(0).RecordBytes());
  std::uint64_t held = 0;
  for (std::uint32_t r = 0; r < runs; ++r) {
    std::uint8_t* run = b + runs_at + kRunBytes * r;
    const std::uint32_t start = le::U16(run, 2), length = le::U16(run, 4);
    const auto from = std::lower_bound(positions.begin(), positions.end(), start);
    const auto to = std::lower_bound(from, positions.end(), start + length);
    AddU16(run, 2, static_cast<std::uint64_t>(from - positions.begin()));
    AddU16(run, 4, static_cast<std::uint64_t>(to - from));
    held += static_cast<std::uint64_t>(to - from);
  }
  const std::uint64_t rest = n - held;
  std::uint8_t* last_run = b + runs_at + kRunBytes * (runs - 1);
  const bool new_run = rest != 0 && HOST_RUN<const std::uint8_t>(last_run).MarkId() != 0;
  std::uint8_t run_copy[kRunBytes] = {};
  if (rest != 0 && !new_run) AddU16(last_run, 4, rest);
  if (new_run) {
    // It starts where the first of its characters stands, now.
    const std::size_t first = static_cast<std::size_t>(held);
    std::memcpy(run_copy, last_run, kRunBytes);
    le::PutU16(run_copy, 2, static_cast<std::uint16_t>(positions[first] + first));
    le::PutU16(run_copy, 4, static_cast<std::uint16_t>(rest));
    le::PutU16(run_copy, 12, 0);
    run_copy[14] = run_copy[15] = 0;
    if (runs + 1 > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  }

  // Paragraphs, tables of every level and section breaks.
  const std::uint32_t paragraphs = block.Count(kParagraphTable);
  ShiftRanges(b + offset_of(block.Paragraph(0).RecordBytes()), paragraphs, kParagraphBytes, 2, 4, positions, 0, true);
  for (const HostRecordList<HOST_TABLE>& tables : {block.Tables(), block.Level2Tables(), block.Level3Tables()}) {
    if (!tables.empty()) ShiftTableCells(b + offset_of(tables.data()), tables.size(), positions);
  }
  if (block.HasSection(kSectionBreaks) && block.SectionBreakCount() != 0) {
    ShiftRanges(b + offset_of(block.SectionBreak(0).RecordBytes()), block.SectionBreakCount(),
                HOST_SECTION_BREAK<const std::uint8_t>::kSize, 2, 4, positions, 0, false);
  }

  // The object table: a new record follows those of the object characters
  // before its own. Each record's key is its character's position.
  const std::u16string_view text = block.Text();
  const std::uint32_t objects = block.Count(kObjectTable);
  if (objects + n > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  std::vector<std::uint32_t> keys;
  keys.reserve(objects);
  for (std::size_t i = 0; i < text.size() && keys.size() < objects; ++i) {
    if (text[i] == drawing::kObjectCode) keys.push_back(static_cast<std::uint32_t>(i + 1));
  }
  // More object characters before an insertion than records: CFError 9.
  std::size_t characters_before_last = 0;
  for (std::size_t i = 0; i + 1 < positions.back() && i < text.size(); ++i)
    characters_before_last += text[i] == drawing::kObjectCode ? 1 : 0;
  if (characters_before_last > objects) ThrowFilterError(FILTER_INTERNAL);
  keys.resize(objects, 0xFFFFFFFFu);  // records without a character stay last
  std::vector<std::size_t> object_at(objects + 1);
  std::size_t objects_at;
  if (const std::uint8_t* first = block.Objects().data()) {
    objects_at = offset_of(first);
  } else {
    // No object table yet: it stands after the paragraph formats.
    objects_at = offset_of(block.ParaFormat(block.Count(kParaFormatTable) - 1).RecordBytes()) +
                 HOST_PARA_FORMAT<const std::uint8_t>::kSize;
  }
  {
    std::size_t at = objects_at, i = 0;
    for (const auto object : block.Objects()) {
      object_at[i++] = at;
      at += static_cast<std::size_t>(object.RecordSize());
    }
    object_at[objects] = at;
  }

  // The object-extension section.
  const bool had_extensions = block.HasSection(kSectionObjectExtensions) && objects != 0;
  bool extensions = had_extensions;
  for (const INLINE_INSERTION& insertion : insertions)
    extensions = extensions || insertion.name_id != 0 || insertion.transparency != 0;
  const std::size_t extensions_at = offset_of(block.Section(kSectionObjectExtensions));
  const bool run_extensions = block.HasSection(kSectionRunExtensions);
  const std::size_t run_extensions_end =
      offset_of(block.Section(kSectionRunExtensions)) + (run_extensions ? kRunExtensionBytes * runs : 0);
  const std::size_t text_end = kTextAt + 2 * (std::size_t{chars} + 1);
  const std::size_t runs_end = runs_at + kRunBytes * runs;
  if (!(text_end <= runs_end && runs_end <= objects_at && object_at[objects] <= run_extensions_end &&
        run_extensions_end <= extensions_at))
    ThrowFilterError(FILTER_INTERNAL);

  // The block again, with what is inserted, in the order of its parts.
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + 2 * n + records.size() + kRunBytes + kRunExtensionBytes +
              kExtensionBytes * (objects + n));
  Append(out, b, kTextAt);
  std::size_t next = 0;
  for (std::uint32_t i = 0; i <= chars; ++i) {
    for (; next < positions.size() && positions[next] == i + 1; ++next) {
      out.push_back(static_cast<std::uint8_t>(drawing::kObjectCode));
      out.push_back(0);
    }
    Append(out, b + kTextAt + 2 * std::size_t{i}, 2);
  }
  Append(out, b + text_end, runs_end - text_end);
  if (new_run) Append(out, run_copy, kRunBytes);
  Append(out, b + runs_end, objects_at - runs_end);
  // Records and extension entries in one order: a new one before the first
  // record whose character is at or after its position.
  std::vector<std::ptrdiff_t> merged;  // >= 0: an existing record; < 0: insertion -1 - i of `order`
  merged.reserve(objects + n);
  next = 0;
  for (std::uint32_t k = 0; k <= objects; ++k) {
    for (; next < positions.size() && (k == objects || positions[next] <= keys[k]); ++next)
      merged.push_back(-1 - static_cast<std::ptrdiff_t>(next));
    if (k < objects) merged.push_back(k);
  }
  for (const std::ptrdiff_t m : merged) {
    if (m >= 0) {
      Append(out, b + object_at[m], object_at[m + 1] - object_at[m]);
      continue;
    }
    INLINE_INSERTION& insertion = insertions[order[static_cast<std::size_t>(-1 - m)]];
    insertion.offset = out.size();
    Append(out, records.data() + insertion.record_at, insertion.record_size);
  }
  Append(out, b + object_at[objects], run_extensions_end - object_at[objects]);
  if (new_run && run_extensions) Append(out, b + run_extensions_end - kRunExtensionBytes, kRunExtensionBytes);
  Append(out, b + run_extensions_end, extensions_at - run_extensions_end);
  std::size_t after_extensions = extensions_at;
  if (extensions) {
    std::uint8_t entry[kExtensionBytes] = {};
    for (const std::ptrdiff_t m : merged) {
      if (m >= 0) {
        std::memset(entry, 0, sizeof entry);
        if (had_extensions) std::memcpy(entry, b + extensions_at + kExtensionBytes * m, kExtensionBytes);
      } else {
        const INLINE_INSERTION& insertion = insertions[order[static_cast<std::size_t>(-1 - m)]];
        std::memset(entry, 0, sizeof entry);
        le::PutU16(entry, 8, insertion.name_id);
        le::PutU16(entry, 10, insertion.transparency);
      }
      Append(out, entry, kExtensionBytes);
    }
    if (had_extensions) after_extensions += kExtensionBytes * objects;
  }
  Append(out, b + after_extensions, bytes.size() - after_extensions);

  // The text word and the table header, which follows the text.
  le::PutU32(out.data(), 0, (chars + static_cast<std::uint32_t>(n)) | (std::uint32_t{kHostTextUtf16} << 16));
  const std::size_t header = offset_of(block.TableHeader().RecordBytes()) + 2 * static_cast<std::size_t>(n);
  const std::uint64_t area = std::uint64_t{le::U32(out.data(), header)} + (out.size() - bytes.size() - 2 * n);
  CheckedSize32(out.size());
  le::PutU32(out.data(), header, CheckedSize32(area));
  HOST_TABLE_HEADER table_header(out.data() + header);
  table_header.SetCount(kObjectTable, static_cast<std::uint16_t>(objects + n));
  if (new_run) table_header.SetCount(kRunTable, static_cast<std::uint16_t>(runs + 1));
  if (extensions) SetSectionFlag(out.data(), header, kSectionObjectExtensions, true);

  // The bytes after the block's framing (none in a paragraph record) stay.
  const std::size_t trailing = buffer.Size() - block.BlockSize();
  if (trailing) Append(out, buffer.Data() + block.BlockSize(), trailing);
  std::memcpy(buffer.Resize(static_cast<std::uint32_t>(out.size())), out.data(), out.size());
}

// ---- The edits of one block ----------------------------------------------------------

CFBlockObjectEdits::CFBlockObjectEdits(const CFByteBuffer& block) : block_(block) {
  CFHostBlock attached;
  attached.Attach(block.Data(), block.Size());
  characters_ = attached.TextLength();
}

std::uint32_t CFBlockObjectEdits::AddName(std::u16string_view name) {
  if (!strings_loaded_) {
    strings_before_ = LoadBlockStrings(block_, strings_);
    strings_loaded_ = true;
  }
  return strings_.Add(name);
}

std::uint8_t* CFBlockObjectEdits::AddAnchored(std::uint32_t size) {
  if (size <= kLongPrefix) return nullptr;
  anchored_at_.push_back(anchored_.size());
  anchored_.resize(anchored_.size() + size, 0);
  return anchored_.data() + anchored_at_.back();
}

bool CFBlockObjectEdits::HasRoomForCharacter() const {
  return characters_ + std::uint64_t{insertions_.size()} + 1 <= kMaxBlockCharacters;
}

std::uint8_t* CFBlockObjectEdits::AddInline(std::uint32_t size, std::int64_t position, std::uint16_t name_id,
                                           std::uint16_t transparency) {
  if (size < kShortPrefix) ThrowFilterError(FILTER_INTERNAL);
  INLINE_INSERTION insertion;
  insertion.position = static_cast<std::uint32_t>(std::clamp<std::int64_t>(position, 1, std::int64_t{characters_} + 1));
  insertion.name_id = name_id;
  insertion.transparency = transparency;
  insertion.record_at = inline_bytes_.size();
  insertion.record_size = size;
  insertions_.push_back(insertion);
  inline_bytes_.resize(inline_bytes_.size() + size, 0);
  std::uint8_t* record = inline_bytes_.data() + insertion.record_at;
  HOST_INLINE_OBJECT<std::uint8_t>(record).SetDataSize(size - kShortPrefix);
  return record;
}

void CFBlockObjectEdits::Apply(CFByteBuffer& block) {
  InsertObjectCharacters(block, insertions_, inline_bytes_);
  if (!anchored_at_.empty()) {
    // An anchor moves with the characters inserted before it.
    std::vector<std::uint32_t> positions;
    positions.reserve(insertions_.size());
    for (const INLINE_INSERTION& insertion : insertions_) positions.push_back(insertion.position);
    std::sort(positions.begin(), positions.end());
    for (const std::size_t at : anchored_at_) {
      HOST_ANCHORED_OBJECT<std::uint8_t> record(anchored_.data() + at);
      const std::uint32_t anchor = record.AnchorPosition();
      const auto before = std::lower_bound(positions.begin(), positions.end(), anchor) - positions.begin();
      record.SetAnchorPosition(drawing::SaturateU16(std::int64_t{anchor} + before));
    }
    AddHostObjectRecords(block, anchored_, static_cast<std::uint32_t>(anchored_at_.size()));
  }
  if (strings_loaded_ && strings_.Count() != strings_before_) RewriteBlockStrings(block, strings_);
}
