// Writing a text store as one host text block: the text, the eight record
// tables and the optional sections, sized exactly in advance and written
// through a checked cursor into the new PARAGRAPH_RECORD's buffer.
#include <array>
#include <cstring>
#include <utility>

#include "foundation/entry/error.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/hostblock/string_pool.h"
#include "import/textstore/text_store.h"

namespace {

constexpr std::uint32_t kRunRecord = HOST_RUN<const std::uint8_t>::kSize;                         // 20
constexpr std::uint32_t kExtensionRecord = HOST_RUN_EXTENSION<const std::uint8_t>::kSize;         // 18
constexpr std::uint32_t kParagraphRecord = HOST_PARAGRAPH<const std::uint8_t>::kSize;             // 6
constexpr std::uint32_t kCharFormatRecord = HOST_CHAR_FORMAT<const std::uint8_t>::kSize;          // 50
constexpr std::uint32_t kCharFormatExtension = FONT_ENTRY::kSize - FONT_ENTRY::kExtensionOffset;  // 80
constexpr std::uint32_t kParaFormatRecord = HOST_PARA_FORMAT<const std::uint8_t>::kSize;          // 62
constexpr std::uint32_t kListRecord = HOST_LIST_DESCRIPTOR<const std::uint8_t>::kSize;            // 32
constexpr std::uint32_t kTableRecord = HOST_TABLE<const std::uint8_t>::kSize;                     // 12
constexpr std::uint32_t kCellRecord = HOST_CELL<const std::uint8_t>::kSize;                       // 18
constexpr std::uint32_t kSectionBreakRecord = HOST_SECTION_BREAK<const std::uint8_t>::kSize;      // 22
constexpr std::uint32_t kTableHeader = HOST_TABLE_HEADER<const std::uint8_t>::kSize;              // 22
constexpr std::uint32_t kObjectExtension = HOST_OBJECT_EXTENSION<const std::uint8_t>::kSize;      // 42

// A value for a 16-bit field of a host record: CFError 9 when it does not
// fit (positions, counts and indexes cannot be saturated without pointing
// somewhere else).
std::uint16_t U16Field(std::uint64_t value) {
  if (value > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  return static_cast<std::uint16_t>(value);
}

// A 1-based index into a pool of `size` entries (0 allowed where a record
// may refer to nothing).
std::uint16_t IndexField(std::uint32_t index, std::uint32_t size, bool allow_zero) {
  // The index is 1-based, so index == size names the last entry and is valid. The narrowing below
  // loses nothing because the callers' pool sizes have already passed U16Field during planning.
  if (index > size || (index == 0 && !allow_zero)) ThrowFilterError(FILTER_INTERNAL);
  return static_cast<std::uint16_t>(index);
}

// The extension of a run or paragraph: its style number, then zeros.
void PutStyleExtension(CFByteWriter& out, std::uint16_t style) {
  out.PutU16(style);
  out.PutZeros(kExtensionRecord - 2);
}

}  // namespace

// What a block will hold beyond the store's own vectors, worked out before
// its size is known.
struct CFTextStore::BlockPlan {
  // Positions are 1-based, so L is also the position of the terminator. With 100 characters, T is
  // 100 and the terminator stands at 101.
  std::uint32_t length = 0;  // L: text units with the terminator
  std::uint32_t chars = 0;   // T = L - 1
  std::uint16_t flags = 0;
  // Starts at zero, and a count left at zero tells the header that the table is not in its usual
  // place, as happens to the tables when they go into the level 3 section.
  std::uint16_t counts[kHostTableCount] = {};

  // Section breaks of the block, {page format, first, last}, and the section
  // ranges that stay for the blocks after it.
  std::vector<std::array<std::uint16_t, 3>> breaks;
  // Already renumbered for the next block, whose position 1 is position T + 1 of this one.
  std::vector<SECTION_RANGE> ranges_after;

  // List strings: the block's string list and, per paragraph format, its
  // prefix and suffix ids in it.
  CFStringPool strings;
  std::vector<std::array<std::uint16_t, 2>> list_ids;

  std::uint64_t object_bytes = 0;  // the object table
  std::uint64_t table_bytes = 0;
  std::uint64_t area = 0;  // bytes after the first word of HOST_TABLE_HEADER
};

// Expects the owner's ranges in text order. It gives each range that touches the block a break
// record, stretches the last one over the terminator, and collects what is left in ranges_after.
// The owner's list is only read here; WriteHostBlock replaces it after the block is written.
void CFTextStore::PlanSectionBreaks(BlockPlan* plan, bool final) {
  const std::vector<SECTION_RANGE>& ranges = owner_->SectionRanges();
  const std::uint32_t length = plan->length;
  const std::uint32_t chars = plan->chars;
  // In the final block a section may begin on the terminator itself. In an earlier block position
  // L is really the first character of the next block, so a range starting there is not counted as
  // beginning here.
  const std::uint32_t last_here = final ? length : chars;  // G

  // The ranges that begin in this block, and one that begins the next block
  // with its first character.
  std::size_t counted = 0;
  while (counted < ranges.size() && ranges[counted].first <= last_here) ++counted;
  // Can be true only when the block is not final, since the final block's loop has already counted
  // a range that starts at L.
  const bool next_starts = counted < ranges.size() && ranges[counted].first == length;
  if (counted != 0 || next_starts) plan->flags |= kSectionBreaks;

  const auto add = [&](std::uint32_t section, std::uint32_t first, std::uint32_t last) {
    plan->breaks.push_back({U16Field(section), U16Field(first), U16Field(last)});
  };
  for (std::size_t k = 0; k < counted; ++k) {
    const SECTION_RANGE& r = ranges[k];
    // A last of 0 means that the end is not known yet.
    if (r.last == 0 || r.last > last_here) {
      // Still open: it reaches the end of the block and goes on in the next.
      add(r.section, r.first, length);
      // Example with T = 100 in a block that is not final: a range 40..250 is written as 40..101
      // and carried on as 1..150. An unknown end stays 0.
      plan->ranges_after.push_back({r.section, 1, r.last != 0 ? r.last - chars : 0});
      if (k + 1 != counted || next_starts) ThrowFilterError(FILTER_INTERNAL);  // ranges after an open one
      break;
    }
    // The last range ends on the last character, which would leave the terminator in no section.
    // Either the section that opens the next block takes it, giving 1..100 and 101..101 for T =
    // 100, or this range is stretched to 1..101.
    if (r.last == chars && k + 1 == counted) {
      if (next_starts) {
        add(r.section, r.first, chars);
        add(ranges[counted].section, length, length);
      } else {
        add(r.section, r.first, length);
      }
    } else {
      add(r.section, r.first, r.last);
    }
  }
  // A section starting at L gets its record only beside a range that ends exactly at T. With a gap
  // before it, or no range before it at all, the numbers differ and the block is refused.
  if (plan->breaks.size() != counted + (next_starts ? 1 : 0)) ThrowFilterError(FILTER_INTERNAL);

  for (std::size_t k = counted; k < ranges.size(); ++k) {
    SECTION_RANGE r = ranges[k];
    // Keeps the subtractions below from wrapping around if the ranges are out of order or
    // reversed.
    if (r.first <= chars || (r.last != 0 && r.last < r.first)) ThrowFilterError(FILTER_INTERNAL);
    r.first -= chars;
    if (r.last != 0) r.last -= chars;
    plan->ranges_after.push_back(r);
  }
}

void CFTextStore::PlanListStrings(BlockPlan* plan) {
  if (!(plan->flags & kSectionParaFormatExtensions) || !(owner_->HostFeatureMask() & kFeatureListStrings)) return;
  const CFStringPool& names = owner_->ObjectNamePool();
  // Turns an id in the owner's name pool into one in the block's own string list. Id 0 means no
  // string and stays 0.
  const auto local = [&](std::uint16_t id) -> std::uint16_t {
    if (id == 0) return 0;
    if (id > names.Count()) ThrowFilterError(FILTER_INTERNAL);
    return U16Field(plan->strings.Add(names.String(id)));
  };
  // One pair is stored per paragraph format in pool order, because WriteBlock looks them up by the
  // same index. When this method returns early, list_ids stays empty and the descriptors are
  // written with the ids they already hold.
  plan->list_ids.reserve(para_formats_.Size());
  for (const PARAGRAPH_FORMAT& format : para_formats_.Records()) {
    const HOST_LIST_DESCRIPTOR<const std::uint8_t> list = format.List();
    plan->list_ids.push_back({local(list.PrefixString()), local(list.SuffixString())});
  }
  if (plan->strings.Count() != 0) plan->flags |= kSectionStrings;
}

void CFTextStore::PlanObjects(BlockPlan* plan) {
  if (pictures_.empty()) return;
  plan->counts[kObjectTable] = U16Field(pictures_.size());
  bool named = false;
  plan->object_bytes = owner_->SizeHostObjectTable(pictures_, &named, false);
  if (!named) return;
  plan->flags |= kSectionObjectExtensions;
  // Picture names join the list strings in the same pool, so both must be in it before
  // WriteHostBlock adds up its bytes.
  owner_->PoolPictureNames(pictures_, plan->strings);
  if (plan->strings.Count() != 0) plan->flags |= kSectionStrings;
}

void CFTextStore::PlanTables(BlockPlan* plan) const {
  if (tables_.empty()) return;
  std::uint64_t cells = 0;
  for (const TABLE_DESCRIPTOR& table : tables_) {
    // These calls serve only as range checks, so that a table too large for its 16-bit fields
    // fails before a buffer is taken.
    U16Field(table.rows);
    U16Field(table.columns);
    cells += std::uint64_t{table.rows} * table.columns;
  }
  // Tables of 2 x 3 and 1 x 4 need exactly 10 entries.
  if (cells != cells_.size()) ThrowFilterError(FILTER_INTERNAL);  // the cells are taken in order, table by table

  const std::uint64_t formats = cell_formats_.Size();
  plan->table_bytes = std::uint64_t{kTableRecord} * tables_.size() + std::uint64_t{kCellRecord} * cells +
                      std::uint64_t{HOST_CELL_FORMAT::kPrefixSize} * formats;
  const std::uint32_t features = owner_->HostFeatureMask();
  if (features & kFeatureCellFormatTails) {
    plan->table_bytes += std::uint64_t{HOST_CELL_FORMAT::kTailSize} * formats;
    plan->flags |= kSectionCellFormatTails;
  }
  // With either feature the table records move to a section at the end of the block, headed by a
  // 2-byte count of their own. The table count in the header then stays 0, while the cell formats
  // keep their usual place and count.
  if (features & (kFeatureMergedCells | kFeatureJoinedRows)) {
    plan->table_bytes += 2;
    plan->flags |= kSectionLevel3Tables;
    U16Field(tables_.size());
  } else {
    plan->counts[kTableTable] = U16Field(tables_.size());
  }
  plan->counts[kCellFormatTable] = U16Field(formats);
}

void CFTextStore::WriteHostBlock(std::vector<PARAGRAPH_RECORD>* text_blocks, bool final, CFByteSlab* slab) {
  if (char_runs_.empty() || char_formats_.Empty() || para_runs_.empty() || para_formats_.Empty() || text_.empty() ||
      text_.back() != kStoryEnd) {
    ThrowFilterError(FILTER_INTERNAL);
  }
  BlockPlan plan;
  plan.length = TextLength();
  plan.chars = U16Field(plan.length - 1);
  // Must come before the planning calls: PlanListStrings tests a bit taken from the owner, and the
  // planning steps add their own bits to this word.
  plan.flags = owner_->BlockFlagWord() & kBlockFlagsFromOwner;
  PlanSectionBreaks(&plan, final);
  PlanListStrings(&plan);
  PlanObjects(&plan);
  PlanTables(&plan);

  plan.counts[kRunTable] = U16Field(char_runs_.size());
  plan.counts[kCharFormatTable] = U16Field(char_formats_.Size());
  plan.counts[kParagraphTable] = U16Field(para_runs_.size());
  plan.counts[kParaFormatTable] = U16Field(para_formats_.Size());
  // Both mark lists share one count and are written one after the other, so it is their sum that
  // must fit.
  plan.counts[kMarkTable] = U16Field(std::uint64_t{first_marks_.Count()} + second_marks_.Count());

  const std::uint64_t runs = char_runs_.size();
  const std::uint64_t fonts = char_formats_.Size();
  const std::uint64_t paragraphs = para_runs_.size();
  const std::uint64_t para_formats = para_formats_.Size();
  // The header's first word holds the area size and does not count itself, so 22 - 4 = 18 bytes of
  // the header belong to the area. One run, character format, paragraph and paragraph format, with
  // no marks or options, give 18 + 20 + 50 + 6 + 62 = 156.
  std::uint64_t area = kTableHeader - 4;
  area += plan.object_bytes;
  area += kRunRecord * runs + kCharFormatRecord * fonts + kParagraphRecord * paragraphs +
          kParaFormatRecord * para_formats + plan.table_bytes + first_marks_.Bytes() + second_marks_.Bytes();
  if (plan.flags & kSectionCharFormatExtensions) area += kCharFormatExtension * fonts;
  if (plan.flags & kSectionParaFormatExtensions) area += kListRecord * para_formats;
  if (plan.flags & kSectionRunExtensions) area += kExtensionRecord * runs;
  if (plan.flags & kSectionParagraphExtensions) area += kExtensionRecord * paragraphs;
  // Two breaks take 2 + 2 * 22 = 46 bytes. The check here is what allows WriteBlock to cast the
  // count without testing it again.
  if (plan.flags & kSectionBreaks) area += 2 + std::uint64_t{kSectionBreakRecord} * U16Field(plan.breaks.size());
  if (plan.flags & kSectionStrings) {
    U16Field(plan.strings.Count());
    area += 2 + plan.strings.TotalBytes();
  }
  // Every picture takes an extension record once one of them is named.
  if (plan.flags & kSectionObjectExtensions) area += kObjectExtension * std::uint64_t{pictures_.size()};
  plan.area = area;
  // The first word, the text with its terminator, the area's size word and the area. For L = 101
  // and an area of 156 this is 4 + 202 + 4 + 156 = 366.
  const std::uint64_t size = 4 + 2 * std::uint64_t{plan.length} + 4 + area;
  CheckedSize32(size);

  PARAGRAPH_RECORD record;
  record.anchors = anchors_;
  std::uint8_t* bytes;
  if (slab != nullptr) {
    record.block = slab->Take(static_cast<std::uint32_t>(size));
    bytes = record.block.Data();
  } else {
    unsigned resize_flags = CFByteBuffer::kZeroAll;
    bytes = record.block.Resize(static_cast<std::uint32_t>(size), resize_flags);
  }
  CFByteWriter out(bytes, static_cast<std::size_t>(size));
  // Must put out exactly the bytes added up above: a section added or changed in one place needs
  // the same change in the other, under the same flag.
  WriteBlock(out, plan);
  out.Finish();

  text_blocks->push_back(std::move(record));
  // The order matters: the ranges move on to the next block's numbering only after this block is
  // complete, and Clear comes last because writing reads the store's vectors.
  owner_->SectionRanges() = std::move(plan.ranges_after);
  Clear();
}

void CFTextStore::WriteBlock(CFByteWriter& out, const BlockPlan& plan) {
  const std::uint32_t fonts = char_formats_.Size();
  const std::uint32_t para_formats = para_formats_.Size();

  // T fills the low 16 bits and the encoding goes above them. U16Field has kept T from spilling
  // into the upper half.
  out.PutU32(plan.chars | (kHostTextUtf16 << 16));
  out.PutUtf16(text_, false);  // the terminator is the text's last unit

  HOST_TABLE_HEADER header(out.Take(kTableHeader));
  header.SetSize(static_cast<std::uint32_t>(plan.area));
  for (unsigned t = 0; t < kHostTableCount; ++t) header.SetCount(t, plan.counts[t]);
  header.SetSectionFlags(plan.flags);

  for (const CHARACTER_RUN& run : char_runs_) {
    HOST_RUN host(out.Take(kRunRecord));
    host.SetCharFormat(IndexField(run.format.index, fonts, false));
    host.SetStart(U16Field(run.start));
    host.SetLength(U16Field(run.length));
    host.SetBaseline(run.format.baseline);
    host.SetTextColour(run.format.text_colour);
    host.SetMarkId(U16Field(run.format.mark_id));  // renumbered from 1 by the hand-over
    host.SetMarkSubKind(run.format.mark_sub_kind);
    host.SetMarkKind(run.format.mark_kind);
    host.SetBackground(run.format.background);
  }
  for (const FONT_ENTRY& font : char_formats_.Records()) out.PutBytes(font.RecordBytes(), kCharFormatRecord);
  for (const PARAGRAPH_RUN& paragraph : para_runs_) {
    out.PutU16(IndexField(paragraph.format, para_formats, false));
    out.PutU16(U16Field(paragraph.start));
    out.PutU16(U16Field(paragraph.end));
  }
  for (const PARAGRAPH_FORMAT& format : para_formats_.Records()) out.PutBytes(format.RecordBytes(), kParaFormatRecord);
  // The size was reserved during planning with the same last argument, so a different result would
  // shift everything that follows.
  if (plan.object_bytes != 0 && owner_->WriteHostObjectTable(out, pictures_, false) != plan.object_bytes)
    ThrowFilterError(FILTER_INTERNAL);
  if (!tables_.empty()) {
    if (!(plan.flags & kSectionLevel3Tables)) WriteTables(out);
    WriteCellFormats(out);
  }
  first_marks_.WriteEntries(out);
  second_marks_.WriteEntries(out);

  // From here on the optional sections follow back to back in a fixed order. No offsets are
  // written for them here, so the flag word has to match what is put out.
  if (plan.flags & kSectionCharFormatExtensions) {
    for (const FONT_ENTRY& font : char_formats_.Records()) {
      out.PutBytes(font.RecordBytes() + FONT_ENTRY::kExtensionOffset, kCharFormatExtension);
    }
  }
  if (plan.flags & kSectionParaFormatExtensions) {
    for (std::size_t i = 0; i < para_formats_.Records().size(); ++i) {
      HOST_LIST_DESCRIPTOR list(out.Take(kListRecord));
      // The copy brings along ids that refer to the owner's name pool. If the strings were
      // planned, they are replaced by ids in this block's list.
      std::memcpy(list.RecordBytes(), para_formats_.Records()[i].List().RecordBytes(), kListRecord);
      if (!plan.list_ids.empty()) {
        list.SetPrefixString(plan.list_ids[i][0]);
        list.SetSuffixString(plan.list_ids[i][1]);
      }
    }
  }
  if (plan.flags & kSectionRunExtensions) {
    for (const CHARACTER_RUN& run : char_runs_) PutStyleExtension(out, run.format.char_style);
  }
  if (plan.flags & kSectionParagraphExtensions) {
    for (const PARAGRAPH_RUN& paragraph : para_runs_) PutStyleExtension(out, paragraph.para_style);
  }
  if (plan.flags & kSectionBreaks) {
    out.PutU16(static_cast<std::uint16_t>(plan.breaks.size()));
    for (const std::array<std::uint16_t, 3>& b : plan.breaks) {
      HOST_SECTION_BREAK record(out.Take(kSectionBreakRecord));
      record.SetPageFormat(b[0]);
      record.SetFirst(b[1]);
      record.SetLast(b[2]);
      // The three fields fill the first 6 bytes, and the other 16 are cleared.
      std::memset(record.RecordBytes() + 6, 0, kSectionBreakRecord - 6);
    }
  }
  if (plan.flags & kSectionStrings) {
    out.PutU16(static_cast<std::uint16_t>(plan.strings.Count()));
    plan.strings.WriteStrings(out);
  }
  if (plan.flags & kSectionObjectExtensions) owner_->SetHostObjectNameIds(out, pictures_);
  if (plan.flags & kSectionCellFormatTails) WriteCellFormatTails(out);
  if (plan.flags & kSectionLevel3Tables) {
    out.PutU16(static_cast<std::uint16_t>(tables_.size()));
    WriteTables(out);
  }
}

void CFTextStore::WriteTables(CFByteWriter& out) const {
  const std::uint32_t formats = cell_formats_.Size();
  std::size_t cell = 0;
  for (const TABLE_DESCRIPTOR& table : tables_) {
    out.PutU16(U16Field(table.rows));
    out.PutU16(U16Field(table.columns));
    out.PutZeros(kTableRecord - 4);
    const std::uint64_t count = std::uint64_t{table.rows} * table.columns;
    // The subtraction cannot wrap, as cell never passes the end of cells_. It runs on from one
    // table to the next, so the second table starts where the first one stopped.
    if (count > cells_.size() - cell) ThrowFilterError(FILTER_INTERNAL);
    for (std::uint64_t i = 0; i < count; ++i, ++cell) {
      const CELL_ENTRY& entry = cells_[cell];
      HOST_CELL host(out.Take(kCellRecord));
      host.SetTextStart(U16Field(entry.text_start));
      host.SetTextEnd(U16Field(entry.text_end));
      host.SetLeftEdge(entry.left_edge);
      host.SetWidth(entry.width);
      // A cell may have no format, so 0 is let through here, unlike the formats of runs and
      // paragraphs.
      host.SetCellFormat(IndexField(entry.format, formats, true));
      host.SetMergeFlags(entry.merge_flags);
      le::PutU16(host.RecordBytes(), 16, entry.reserved);
    }
  }
}

void CFTextStore::WriteCellFormats(CFByteWriter& out) const {
  // Agrees with PlanTables, which reserves nothing for cell formats when there are no tables, even
  // if the pool holds some.
  if (tables_.empty()) return;
  for (const HOST_CELL_FORMAT& format : cell_formats_.Records()) {
    out.PutBytes(format.RecordBytes(), HOST_CELL_FORMAT::kPrefixSize);
  }
}

void CFTextStore::WriteCellFormatTails(CFByteWriter& out) const {
  if (tables_.empty()) return;
  // Same pool order as WriteCellFormats, so the tail at a given place completes the prefix at that
  // place.
  for (const HOST_CELL_FORMAT& format : cell_formats_.Records()) {
    out.PutBytes(format.RecordBytes() + HOST_CELL_FORMAT::kPrefixSize, HOST_CELL_FORMAT::kTailSize);
  }
}
