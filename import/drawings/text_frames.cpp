// Text frames: the frame's story becomes an embedded host document block,
// sized once against the content through the host window, and goes into the
// anchor's text block as an anchored record or, for a frame in line with
// the text, as an in-text object record behind a new object character (the
// block edits of block_objects.h).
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
// The parts add up as 14 + 4 + 4 + 48 + 2 = 72; the story blocks, styles and strings come on top.
constexpr std::uint32_t kFrameFraming = 72;  // header, u32 0, info size word and header, closing u16
constexpr std::uint32_t kDocInfoHeader = 48;
constexpr unsigned kFrameSizeMessage = 0x800;
constexpr std::size_t kFrameSizeRequest = 72;
// Saturates instead of wrapping, so an edge pushed past the int range stops at its limit.
int Clamp(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Turns 16.16 opacity into its 0 to 255 opposite: 0x10000 gives 0, 0x4000 gives 191 and 0 gives
// 255. The early return also keeps the unsigned subtraction from wrapping.
std::uint16_t Transparency(std::uint32_t opacity) {
  if (opacity >= 0x10000) return 0;
  return static_cast<std::uint16_t>(platform::MulDiv(static_cast<int>(0x10000 - opacity), 255, 0x10000));
}

}  // namespace

// Needs 4 + 48 bytes plus the styles and strings at `out`, and returns the byte after them. The
// leading size word does not count itself. Only four header fields are set here, so the caller
// must supply zeroed memory for the rest.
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

// Grows the frame to the right and downwards, never shrinking it, until insets, border and content
// fit. CommitTextFrame must have filled and locked frame_block_ first, because the host measures
// that memory.
void CFImport::FitFrameToContent(SHAPE_RECORD& shape) {
  const std::int64_t w = std::int64_t{shape.right} - shape.left;
  const std::int64_t h = std::int64_t{shape.bottom} - shape.top;
  // Border allowance for both sides together: two pixels in twips, 30 at 96 dpi, or twice the
  // stroke weight if that is more.
  std::int64_t c = dpi_x_ > 0 ? 2880 / dpi_x_ : 0;
  if ((shape.flags & kShapeStroked) && 2 * std::int64_t{shape.stroke_weight} > c) c = 2 * std::int64_t{shape.stroke_weight};
  // `a` is the width left for content and `gx` the growth. With w = 200, insets of 144 each and c
  // = 30, a is -118, so gx becomes 118 and a becomes 0.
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
      // The address is stored byte by byte, low byte first, always filling eight bytes whatever
      // the pointer size.
      for (int i = 0; i < 8; ++i) request[18 + i] = static_cast<std::uint8_t>(std::uint64_t{address} >> (8 * i));
      le::PutU16(request, 34, 10);
      // SendMessage returns only after the window has handled the message, so the request can live
      // on the stack. The size is asked for only when this first message returns nonzero.
      if (platform::SendMessageA(host_window_, kFrameSizeMessage, 0, reinterpret_cast<std::intptr_t>(request)) != 0) {
        platform::MINMAXINFO info{};
        platform::SendMessageA(host_window_, platform::kWmGetMinMaxInfo, 0, reinterpret_cast<std::intptr_t>(&info));
        // The content's size in pixels, one more, in twips.
        const auto twips = [](std::int32_t pixels, int dpi) -> std::int64_t {
          // -1 means no usable measurement and leaves the growth as it is. The maximum value is
          // refused because pixels + 1 would overflow. 99 pixels at 96 dpi give 1500 twips.
          if (pixels <= 0 || pixels == std::numeric_limits<std::int32_t>::max() || dpi <= 0) return -1;
          return platform::MulDiv(pixels + 1, 1440, dpi);
        };
        const std::int64_t cw = twips(info.ptMinTrackSize.x, dpi_x_);
        // Leaves one twip to spare: continuing with a = 0 and gx = 118, content of 500 makes gx
        // 619, and the new width of 819 less 288 and 30 is 501.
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
    // The wrap distance gives up what the frame gained, so surrounding text keeps its place until
    // the distance is used up: 180 less 118 leaves 62, while a growth of 619 leaves 0.
    shape.wrap_right = Clamp(std::max<std::int64_t>(0, shape.wrap_right - gx));
  }
  if (gy > 0) {
    shape.bottom = Clamp(shape.bottom + gy);
    shape.wrap_bottom = Clamp(std::max<std::int64_t>(0, shape.wrap_bottom - gy));
  }
}

// Returns true only when a record was written. The frame is built and fitted before either kind of
// record is made, since both take the shape's final rectangle.
bool CFImport::CommitTextFrame(SHAPE_RECORD& shape, CFBlockObjectEdits& edits) {
  if (shape.story_first <= 0 || shape.story_count <= 0) return false;
  const auto first = static_cast<std::size_t>(shape.story_first) - 1;
  const auto count = static_cast<std::size_t>(shape.story_count);
  // The count is compared with what remains after `first`, so the sum cannot overflow.
  if (first >= text_box_story_.size() || count > text_box_story_.size() - first) return false;
  if (text_box_story_[first].block.Size() == 0) return false;

  const std::uint32_t name = AddObjectName(edits, shape.name_id);
  shape.flags |= kShapeFrameNamePooled;

  std::uint64_t blocks = 0;
  for (std::size_t i = first; i < first + count; ++i) blocks += text_box_story_[i].block.Size();
  const std::uint64_t total = blocks + doc_info_.styles.Size() + doc_info_.strings.Size() + kFrameFraming;
  // The frame header holds the block count in 16 bits.
  if (count > 0xFFFF) ThrowFilterError(FILTER_INTERNAL);
  // Checked with the long prefix included, so that size + kLongPrefix below still fits 32 bits.
  const std::uint32_t size = CheckedSize32(total + kLongPrefix) - kLongPrefix;

  // Zeroed memory matters: header bytes 8 to 13, the unset info fields and the closing u16 are
  // never written.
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
  // Skips the zero u32 and the size word that WriteFrameDocInfo puts at `at + 4`, so both address
  // the same header.
  HOST_DOC_INFO info(at + 8);
  WriteFrameDocInfo(doc_info_, at + 4);
  info.SetLeftMargin(static_cast<std::int16_t>(shape.inset_left));
  info.SetTopMargin(static_cast<std::int16_t>(shape.inset_top));
  info.SetRightMargin(static_cast<std::int16_t>(shape.inset_right));
  info.SetBottomMargin(static_cast<std::int16_t>(shape.inset_bottom));
  info.SetBackground(shape.fill_color);
  if (shape.flags & kShapeStroked) info.SetFrameStrokeWeight(static_cast<std::uint16_t>(shape.stroke_weight));

  FitFrameToContent(shape);
  // Opacity 0 makes Transparency return 255 for an in-text frame without fill.
  if ((shape.flags & kShapeFilled) == 0 && (feature_mask_ & kFeatureTransparentFrames)) shape.opacity = 0;

  bool written = false;
  // A nested frame, at level 2 or deeper, is anchored even if it is marked inline.
  if ((shape.flags & kShapeInline) && shape.level < 2 && edits.HasRoomForCharacter()) {
    shape.flags |= kShapeInTextObject;
    HOST_INLINE_OBJECT object(edits.AddInline(size + HOST_INLINE_OBJECT<std::uint8_t>::kSize, shape.text_position,
                                              PoolIdToU16(name), Transparency(shape.opacity)));
    object.SetKind(kObjectTextFrame);
    object.SetScaleX(100);
    object.SetScaleY(100);
    object.SetWidth(drawing::SaturateU16(std::int64_t{shape.right} - shape.left));
    object.SetHeight(drawing::SaturateU16(std::int64_t{shape.bottom} - shape.top));
    object.SetDataSize(size);
    std::memcpy(object.Data(), frame_block_.Pointer(), size);
    written = true;
  } else if (std::uint8_t* record = edits.AddAnchored(size + kLongPrefix)) {
    // Anchored; also a frame in line whose block has no room for its object
    // character.
    WriteAnchoredPrefix(record, shape, kObjectTextFrame, name, size);
    std::memcpy(record + kLongPrefix, frame_block_.Pointer(), size);
    written = true;
  }
  // The record holds its own copy by now, so the shared buffer can be released for the next frame.
  frame_block_.Unlock();
  frame_block_.Free();
  // Emptying the first block makes a second commit of the same story return false at the size
  // check above.
  text_box_story_[first].block.Resize(0);
  return written;
}
