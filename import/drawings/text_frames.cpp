// Text frames: the frame's story becomes an embedded host document block,
// sized once against the content through the host window, and goes into the
// anchor's text block as an anchored record or, for a frame in line with
// the text, as an in-text object record behind a new object character.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "foundation/entry/error.h"
#include "foundation/hostblock/block_records.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "import/drawings/block_objects.h"
#include "import/drawings/drawing_helpers.h"
#include "import/reader/import_filter.h"
#include "platform/codepage.h"
#include "platform/global_memory.h"
#include "platform/window_messages.h"

namespace {

constexpr std::uint32_t kLongPrefix = HOST_ANCHORED_OBJECT<const std::uint8_t>::kSize;
constexpr std::uint32_t kFrameHeader = 14;
constexpr std::uint32_t kFrameFraming = 72;  // header, u32 0, info size word and header, closing u16
constexpr std::uint32_t kDocInfoHeader = 48;
constexpr unsigned kFrameSizeMessage = 0x800;
constexpr std::size_t kFrameSizeRequest = 72;
// The characters a text block holds besides its terminator: its 16-bit
// positions reach the terminator at 65535.
constexpr std::uint32_t kMaxBlockCharacters = 0xFFFF - 1;

int Clamp(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::uint16_t Transparency(std::uint32_t opacity) {
  if (opacity >= 0x10000) return 0;
  return static_cast<std::uint16_t>(platform::MulDiv(static_cast<int>(0x10000 - opacity), 255, 0x10000));
}

void Bump(std::uint8_t* p, std::size_t at) { le::PutU16(p, at, static_cast<std::uint16_t>(le::U16(p, at) + 1)); }

// Over `count` records of `stride` bytes from `records`, with start and end
// positions in the u16 at `start` and `end`: the first that ends at or after
// `p` ends one later, and every later one starts and ends one later. False
// when none ends at or after `p`.
bool ShiftRanges(std::uint8_t* records, std::uint32_t count, std::size_t stride, std::size_t start, std::size_t end,
                 std::uint32_t p) {
  bool ended = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* record = records + stride * i;
    if (ended) {
      Bump(record, start);
      Bump(record, end);
    } else if (le::U16(record, end) >= p) {
      Bump(record, end);
      ended = true;
    }
  }
  return ended;
}

// Inserts `count` zero bytes at `at` of `bytes`.
void InsertZeros(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t count) {
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
}

// Whether the paragraph's block can take one more character.
bool HasRoomForOneMore(const PARAGRAPH_RECORD& record) {
  CFHostBlock block;
  block.Attach(record.block.Data(), record.block.Size());
  return block.TextLength() + 1 <= kMaxBlockCharacters;
}

}  // namespace

std::uint8_t* CFImport::WriteFrameDocInfo(const HOST_DOC_INFO_RECORD& info, std::uint8_t* out) {
  const std::uint32_t styles = info.styles.Size();
  const std::uint32_t strings = info.strings.Size();
  le::PutU32(out, 0, kDocInfoHeader + styles + strings);
  HOST_DOC_INFO header(out + 4);
  header.SetHeaderSize(kDocInfoHeader);
  header.SetStyleCount(info.Header().StyleCount());
  header.SetStringCount(info.Header().StringCount());
  header.SetStringBytes(strings);
  std::uint8_t* at = out + 4 + kDocInfoHeader;
  if (styles) std::memcpy(at, info.styles.Data(), styles);
  at += styles;
  if (strings) std::memcpy(at, info.strings.Data(), strings);
  return at + strings;
}

void CFImport::FitFrameToContent(SHAPE_RECORD& shape) {
  const std::int64_t w = std::int64_t{shape.right} - shape.left;
  const std::int64_t h = std::int64_t{shape.bottom} - shape.top;
  std::int64_t c = dpi_x_ > 0 ? 2880 / dpi_x_ : 0;
  if ((shape.flags & kShapeStroked) && 2 * std::int64_t{shape.stroke_weight} > c) c = 2 * std::int64_t{shape.stroke_weight};
  std::int64_t a = w - shape.inset_right - shape.inset_left - c;
  std::int64_t gx = a < 0 ? -a : 0;
  a = std::max<std::int64_t>(a, 0);
  std::int64_t b = h - shape.inset_bottom - shape.inset_top - c;
  std::int64_t gy = b < 0 ? -b : 0;
  b = std::max<std::int64_t>(b, 0);

  try {
    void* frame = frame_block_.Pointer();
    if (host_window_ != nullptr && frame != nullptr) {
      std::uint8_t request[kFrameSizeRequest] = {};
      le::PutU16(request, 0, static_cast<std::uint16_t>(host_version_));
      std::memset(request + 2, 0xFF, 8);
      const auto address = reinterpret_cast<std::uintptr_t>(frame);
      for (int i = 0; i < 8; ++i) request[18 + i] = static_cast<std::uint8_t>(std::uint64_t{address} >> (8 * i));
      le::PutU16(request, 34, 10);
      if (platform::SendMessageA(host_window_, kFrameSizeMessage, 0, reinterpret_cast<std::intptr_t>(request)) != 0) {
        platform::MINMAXINFO info{};
        platform::SendMessageA(host_window_, platform::kWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
        // The content's size in pixels, one more, in twips.
        const auto twips = [](std::int32_t pixels, int dpi) -> std::int64_t {
          if (pixels <= 0 || pixels == std::numeric_limits<std::int32_t>::max() || dpi <= 0) return -1;
          return platform::MulDiv(pixels + 1, 1440, dpi);
        };
        const std::int64_t cw = twips(info.ptMinTrackSize.x, dpi_x_);
        if (cw >= 0 && cw >= a) gx += cw - a + 1;
        const std::int64_t ch = twips(info.ptMinTrackSize.y, dpi_y_);
        if (ch >= 0 && ch >= b) gy += ch - b + 1;
      }
    }
  } catch (...) {
    // The frame keeps the size its insets gave.
  }
  if (gx > 0) {
    shape.right = Clamp(shape.right + gx);
    shape.wrap_right = Clamp(std::max<std::int64_t>(0, shape.wrap_right - gx));
  }
  if (gy > 0) {
    shape.bottom = Clamp(shape.bottom + gy);
    shape.wrap_bottom = Clamp(std::max<std::int64_t>(0, shape.wrap_bottom - gy));
  }
}

bool CFImport::CommitTextFrame(SHAPE_RECORD& shape, PARAGRAPH_RECORD& record) {
  if (shape.story_first <= 0 || shape.story_count <= 0) return false;
  const auto first = static_cast<std::size_t>(shape.story_first) - 1;
  const auto count = static_cast<std::size_t>(shape.story_count);
  if (first >= text_box_story_.size() || count > text_box_story_.size() - first) return false;
  if (text_box_story_[first].block.Size() == 0) return false;

  const std::uint32_t name = AddObjectName(record, shape.name_id);
  shape.flags |= kShapeFrameNamePooled;

  std::uint64_t blocks = 0;
  for (std::size_t i = first; i < first + count; ++i) blocks += text_box_story_[i].block.Size();
  const std::uint64_t total = blocks + doc_info_.styles.Size() + doc_info_.strings.Size() + kFrameFraming;
  if (total > 0xFFFFFFFFu - kLongPrefix || count > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  const auto size = static_cast<std::uint32_t>(total);

  frame_block_.Alloc(size, GMEM_MOVEABLE | GMEM_ZEROINIT);
  auto* frame = static_cast<std::uint8_t*>(frame_block_.Lock());
  le::PutU16(frame, 0, static_cast<std::uint16_t>(host_version_));
  le::PutU16(frame, 2, static_cast<std::uint16_t>(count));
  le::PutU32(frame, 4, kFrameHeader);
  std::uint8_t* at = frame + kFrameHeader;
  for (std::size_t i = first; i < first + count; ++i) {
    const CFByteBuffer& block = text_box_story_[i].block;
    if (block.Size()) std::memcpy(at, block.Data(), block.Size());
    at += block.Size();
  }
  le::PutU32(at, 0, 0);
  HOST_DOC_INFO info(at + 8);
  WriteFrameDocInfo(doc_info_, at + 4);
  info.SetLeftMargin(static_cast<std::int16_t>(shape.inset_left));
  info.SetTopMargin(static_cast<std::int16_t>(shape.inset_top));
  info.SetRightMargin(static_cast<std::int16_t>(shape.inset_right));
  info.SetBottomMargin(static_cast<std::int16_t>(shape.inset_bottom));
  info.SetBackground(shape.fill_color);
  if (shape.flags & kShapeStroked) info.SetFrameStrokeWeight(static_cast<std::uint16_t>(shape.stroke_weight));

  FitFrameToContent(shape);
  if ((shape.flags & kShapeFilled) == 0 && (feature_mask_ & kFeatureTransparentFrames)) shape.opacity = 0;

  bool written = false;
  if ((shape.flags & kShapeInline) && shape.level < 2 && HasRoomForOneMore(record)) {
    shape.flags |= kShapeInTextObject;
    const std::size_t offset = InsertInlineObject(record, size + 20, shape.text_position, name, shape.opacity);
    HOST_INLINE_OBJECT object(record.block.Data() + offset);
    object.SetKind(kObjectTextFrame);
    object.SetScaleX(100);
    object.SetScaleY(100);
    object.SetWidth(drawing::SaturateU16(std::int64_t{shape.right} - shape.left));
    object.SetHeight(drawing::SaturateU16(std::int64_t{shape.bottom} - shape.top));
    object.SetDataSize(size);
    std::memcpy(object.Data(), frame_block_.Pointer(), size);
    written = true;
  } else if (const std::size_t offset = AddHostObjectRecord(record.block, size + kLongPrefix); offset != 0) {
    // Anchored; also a frame in line whose block has no room for its object
    // character.
    WriteAnchoredPrefix(record.block.Data() + offset, shape, kObjectTextFrame, name, size);
    std::memcpy(record.block.Data() + offset + kLongPrefix, frame_block_.Pointer(), size);
    written = true;
  }
  frame_block_.Unlock();
  frame_block_.Free();
  text_box_story_[first].block.Resize(0);
  return written;
}

std::size_t CFImport::InsertInlineObject(PARAGRAPH_RECORD& record, std::uint32_t size, std::int32_t position,
                                         std::uint32_t name_id, std::uint32_t opacity) {
  const std::uint16_t transparency = Transparency(opacity);
  CFHostBlock block;
  block.Attach(record.block.Data(), record.block.Size(), CFHostBlock::kPlaceAbsentSections);
  if (block.CharSize() != 2) ThrowFilterError(FILTER_INTERNAL);
  std::vector<std::uint8_t> bytes(block.Block(), block.Block() + block.BlockSize());
  std::uint8_t* b = bytes.data();
  const auto offset_of = [&](const std::uint8_t* p) { return static_cast<std::size_t>(p - block.Block()); };

  const std::uint32_t chars = block.TextLength();
  std::uint32_t p = position < 1 ? 1u : static_cast<std::uint32_t>(position);
  if (p > chars + 1) p = chars + 1;
  if (chars + 1 > kMaxBlockCharacters) ThrowFilterError(FILTER_INTERNAL);

  // Character runs.
  const std::uint32_t runs = block.Count(kRunTable);
  const std::size_t runs_at = offset_of(block.Run(0).RecordBytes());
  bool contained = false;
  for (std::uint32_t r = 0; r < runs; ++r) {
    const std::size_t at = runs_at + 20 * std::size_t{r};
    const std::uint32_t start = le::U16(b, at + 2), length = le::U16(b, at + 4);
    if (contained) {
      Bump(b, at + 2);
    } else if (p >= start && p < start + length) {
      Bump(b, at + 4);
      contained = true;
    }
  }
  bool new_run = false;
  std::uint8_t run_copy[20] = {};
  if (!contained) {
    const std::size_t last = runs_at + 20 * std::size_t{runs - 1};
    if (le::U16(b, last + 12) == 0) {
      Bump(b, last + 4);
    } else {
      new_run = true;
      std::memcpy(run_copy, b + last, 20);
      le::PutU16(run_copy, 2, static_cast<std::uint16_t>(p));
      le::PutU16(run_copy, 4, 1);
      le::PutU16(run_copy, 12, 0);
      run_copy[14] = run_copy[15] = 0;
      if (runs + 1 > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
    }
  }

  // Paragraphs.
  const std::uint32_t paragraphs = block.Count(kParagraphTable);
  const std::size_t paragraphs_at = offset_of(block.Paragraph(0).RecordBytes());
  if (!ShiftRanges(b + paragraphs_at, paragraphs, 6, 2, 4, p)) Bump(b, paragraphs_at + 6 * std::size_t{paragraphs - 1} + 4);

  // Tables of every level.
  for (const HostRecordList<HOST_TABLE>& tables : {block.Tables(), block.Level2Tables(), block.Level3Tables()}) {
    if (!tables.empty()) ShiftTableCellPositions(b + offset_of(tables.data()), tables.size(), p);
  }

  // Section breaks.
  if (block.HasSection(kSectionBreaks) && block.SectionBreakCount() != 0) {
    ShiftRanges(b + offset_of(block.SectionBreak(0).RecordBytes()), block.SectionBreakCount(),
                HOST_SECTION_BREAK<const std::uint8_t>::kSize, 2, 4, p);
  }

  // The object table: the new record follows the k object characters
  // before the insertion point.
  const std::u16string_view text = block.Text();
  const auto k = static_cast<std::uint32_t>(std::count(text.begin(), text.begin() + (p - 1), drawing::kObjectCode));
  const std::uint32_t objects = block.Count(kObjectTable);
  if (objects + 1 > 0xFFFF || k > objects) ThrowFilterError(FILTER_INTERNAL);
  std::size_t object_at;
  {
    const std::uint8_t* base = block.Objects().data();
    std::size_t at = base ? offset_of(base) : 0;
    if (!base) {
      // No object table yet: it stands after the paragraph formats.
      at = offset_of(block.ParaFormat(block.Count(kParaFormatTable) - 1).RecordBytes()) +
           HOST_PARA_FORMAT<const std::uint8_t>::kSize;
    }
    std::uint32_t i = 0;
    for (const auto object : block.Objects()) {
      if (i++ == k) break;
      at += static_cast<std::size_t>(object.RecordSize());
    }
    object_at = at;
  }

  // The object-extension section.
  const bool had_extensions = block.HasSection(kSectionObjectExtensions) && objects != 0;
  const bool extensions = had_extensions || name_id != 0 || transparency != 0;
  const std::size_t extensions_at = offset_of(block.Section(kSectionObjectExtensions));
  const std::size_t extension_bytes = had_extensions ? 42 : 42 * std::size_t{objects + 1};
  const std::size_t run_extension_at =
      offset_of(block.Section(kSectionRunExtensions)) + (block.HasSection(kSectionRunExtensions) ? 18 * std::size_t{runs} : 0);

  // Insertions from the end, so that the offsets above stay right.
  std::uint64_t area_growth = 0;
  if (extensions) {
    InsertZeros(bytes, extensions_at, extension_bytes);
    const std::size_t entry = extensions_at + 42 * std::size_t{k};
    le::PutU16(bytes.data(), entry + 8, static_cast<std::uint16_t>(name_id));
    le::PutU16(bytes.data(), entry + 10, transparency);
    area_growth += extension_bytes;
  }
  if (new_run && block.HasSection(kSectionRunExtensions)) {
    InsertZeros(bytes, run_extension_at, 18);
    std::memcpy(bytes.data() + run_extension_at, bytes.data() + run_extension_at - 18, 18);
    area_growth += 18;
  }
  InsertZeros(bytes, object_at, size);
  le::PutU32(bytes.data(), object_at + 16, size - 20);
  area_growth += size;
  const std::size_t runs_end = runs_at + 20 * std::size_t{runs};
  if (new_run) {
    InsertZeros(bytes, runs_end, 20);
    std::memcpy(bytes.data() + runs_end, run_copy, 20);
    area_growth += 20;
  }
  const std::size_t char_at = 4 + 2 * std::size_t{p - 1};
  InsertZeros(bytes, char_at, 2);
  le::PutU16(bytes.data(), char_at, drawing::kObjectCode);
  le::PutU32(bytes.data(), 0, (chars + 1) | (std::uint32_t{kHostTextUtf16} << 16));

  // The table header, now two bytes further on.
  const std::size_t header = offset_of(block.TableHeader().RecordBytes()) + 2;
  const std::uint64_t area = le::U32(bytes.data(), header) + area_growth;
  if (area > 0xFFFFFFFFu || bytes.size() > 0xFFFFFFFFu) ThrowFilterError(FILTER_INTERNAL);
  le::PutU32(bytes.data(), header, static_cast<std::uint32_t>(area));
  HOST_TABLE_HEADER table_header(bytes.data() + header);
  table_header.SetCount(kObjectTable, static_cast<std::uint16_t>(objects + 1));
  if (new_run) table_header.SetCount(kRunTable, static_cast<std::uint16_t>(runs + 1));
  if (extensions) table_header.SetSectionFlags(static_cast<std::uint16_t>(table_header.SectionFlags() | kSectionObjectExtensions));

  // The block's bytes after its framing (none in a paragraph record) stay.
  const std::size_t trailing = record.block.Size() - block.BlockSize();
  if (trailing) bytes.insert(bytes.end(), record.block.Data() + block.BlockSize(), record.block.Data() + record.block.Size());
  std::memcpy(record.block.Resize(static_cast<std::uint32_t>(bytes.size())), bytes.data(), bytes.size());

  // Anchors after the insertion point move with the text.
  for (ANCHOR_ENTRY& entry : record.anchors) {
    if ((entry.flags & kAnchorDone) || entry.text_position < static_cast<std::int32_t>(p)) continue;
    if (entry.shape <= 0 || static_cast<std::size_t>(entry.shape) > shapes_.size()) continue;
    SHAPE_RECORD& other = shapes_[static_cast<std::size_t>(entry.shape) - 1];
    const bool unwritten_inline_frame = (other.flags & kShapeInTextObject) == 0 && (other.flags & kShapeInline) &&
                                        other.story_count > 0 && other.level < 2;
    if (static_cast<std::int32_t>(p) < other.text_position || unwritten_inline_frame) {
      ++other.text_position;
      ++entry.text_position;
    }
  }
  return object_at + 2 + (new_run ? 20 : 0);
}

void CFImport::ShiftTableCellPositions(std::uint8_t* tables, std::uint32_t count, std::uint32_t position) {
  std::uint8_t* at = tables;
  for (std::uint32_t t = 0; t < count; ++t) {
    HOST_TABLE table(at);
    const std::uint32_t cells = table.CellCount();
    at += static_cast<std::size_t>(table.RecordSize());
    if (cells == 0) continue;
    if (position < table.Cell(0).TextStart()) {
      for (std::uint32_t c = 0; c < cells; ++c) {
        Bump(table.Cell(c).RecordBytes(), 0);
        Bump(table.Cell(c).RecordBytes(), 2);
      }
    } else if (position <= table.Cell(cells - 1).TextEnd()) {
      ShiftRanges(table.Cell(0).RecordBytes(), cells, HOST_CELL<const std::uint8_t>::kSize, 0, 2, position);
    }
  }
}
