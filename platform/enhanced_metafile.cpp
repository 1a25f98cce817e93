/*
 * Turns an enhanced metafile held in memory into the bytes of a 16-bit Windows metafile, record by
 * record. SetEnhMetaFileBits checks the input and copies it into a handle; GetWinMetaFileBits
 * walks that copy and gives each record to a Converter, which writes a counterpart through a
 * MetafileRecorder, passes the record over, or counts it as left out. The Converter carries state
 * between records: the recorder slots of objects made so far, the character set for narrowing
 * later text, and whether a clip was set. Handles must come from SetEnhMetaFileBits, because later
 * functions read fixed header offsets without checking lengths again. The caller owns the handle
 * and the device context, and returns them through DeleteEnhMetaFile and ReleaseDC.
 */
#include "platform/enhanced_metafile.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/metafile.h"
#include "platform/screen.h"

namespace platform {
namespace {

// The metafile holds the bytes 20 45 4D 46, which U32 reads lowest first as 0x464D4520.
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
// Covers every header field read below, the last of which (the handle count) ends at offset 58.
constexpr std::size_t kMinHeaderBytes = 88;

// Enhanced-metafile record types.
enum EmfRecord : std::uint32_t {
  kHeaderRecord = 1,
  kPolygon = 3,
  kPolyline = 4,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExt = 9,
  kSetWindowOrg = 10,
  kSetViewportExt = 11,
  kSetViewportOrg = 12,
  kSetBrushOrg = 13,
  kEndOfFile = 14,
  kSetMapperFlags = 16,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetRop2 = 20,
  kSetStretchBltMode = 21,
  kSetTextAlign = 22,
  kSetColorAdjustment = 23,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kMoveTo = 27,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kSaveDc = 33,
  kRestoreDc = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kSelectPalette = 48,
  kCreatePalette = 49,
  kRealizePalette = 52,
  kLineTo = 54,
  kSetArcDirection = 57,
  kSetMiterLimit = 58,
  kComment = 70,
  kExtSelectClipRgn = 75,
  kStretchDiBits = 81,
  kExtCreateFont = 82,
  kExtTextOutA = 83,
  kExtTextOutW = 84,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolylineTo16 = 89,
  kPolyPolyline16 = 90,
  kPolyPolygon16 = 91,
  kExtCreatePen = 95,
  kSetIcmMode = 98,
  kSetLayout = 115,
};

// Windows-metafile functions.
constexpr std::uint16_t kWmfSetWindowOrg = 0x020B;
constexpr std::uint16_t kWmfSetWindowExt = 0x020C;
constexpr std::uint16_t kWmfSetStretchBltMode = 0x0107;
constexpr std::uint16_t kWmfSetBkColor = 0x0201;
constexpr std::uint16_t kWmfSetBkMode = 0x0102;
constexpr std::uint16_t kWmfSetRop2 = 0x0104;
constexpr std::uint16_t kWmfSetPolyFillMode = 0x0106;
constexpr std::uint16_t kWmfSetTextAlign = 0x012E;
constexpr std::uint16_t kWmfSetTextColor = 0x0209;
constexpr std::uint16_t kWmfSaveDc = 0x001E;
constexpr std::uint16_t kWmfRestoreDc = 0x0127;
constexpr std::uint16_t kWmfMoveTo = 0x0214;
constexpr std::uint16_t kWmfLineTo = 0x0213;
constexpr std::uint16_t kWmfPolygon = 0x0324;
constexpr std::uint16_t kWmfPolyline = 0x0325;
constexpr std::uint16_t kWmfPolyPolygon = 0x0538;
constexpr std::uint16_t kWmfEllipse = 0x0418;
constexpr std::uint16_t kWmfRoundRect = 0x061C;
constexpr std::uint16_t kWmfExcludeClipRect = 0x0415;
constexpr std::uint16_t kWmfIntersectClipRect = 0x0416;
constexpr std::uint16_t kWmfExtTextOut = 0x0A32;
constexpr std::uint16_t kWmfCreatePen = 0x02FA;
constexpr std::uint16_t kWmfCreateFont = 0x02FB;
constexpr std::uint16_t kWmfCreateBrush = 0x02FC;

// The fixed part of the record: the last field read, the target height, takes bytes 76 to 79.
constexpr std::size_t kStretchDiBitsBytes = 80;
// Set in a selected handle when the other bits number a stock object: 0x80000005 is stock object
// 5, the hollow brush.
constexpr std::uint32_t kStockObject = 0x80000000u;
constexpr std::uint32_t kRegionCopy = 5;
constexpr std::uint32_t kWorldIdentity = 1;
// Only opaque and clipped are carried into the written record. Glyph indexes make the record be
// left out, and paired advances change the step through the advance array.
constexpr std::uint32_t kTextOpaque = 0x2, kTextClipped = 0x4, kTextGlyphIndexes = 0x10, kTextPairedDx = 0x2000;
constexpr std::uint32_t kBrushSolid = 0, kBrushNull = 1, kBrushHatched = 2;
// The low four bits of a pen style give the line pattern. Patterns 0 to 6 are carried over; 7
// (user-defined dashes) and 8 (alternate pixels) lie beyond the last plain style and are refused.
constexpr std::uint32_t kPenNull = 5, kPenStyleMask = 0xF, kPenLastPlainStyle = 6;
constexpr std::size_t kFaceNameUnits = 32;
constexpr std::uint8_t kSymbolCharset = 2;

// Assembled from bytes, so neither the alignment of `p` nor the processor's byte order matters.
// Each byte is widened before its shift, since a byte promoted to int could overflow when moved up
// by 24. The length is not checked here: callers compare the record size first.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
// The bytes FE FF give 0xFFFE, which narrows to -2.
std::int16_t I16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | p[1] << 8); }
// Copies the bit pattern with memcpy, because reading an integer through a float pointer would
// break the aliasing rules.
float F32(const std::uint8_t* p) {
  const std::uint32_t bits = U32(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Takes 64 bits so that unsigned fields and computed widths are tested before any narrowing: 65536
// fails here, whereas cast straight to 16 bits it would pass as 0.
bool Fits16(std::int64_t v) { return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max(); }
template <typename... T>
bool AllFit16(T... v) {
  return (Fits16(v) && ...);
}
std::int16_t S16(std::int64_t v) { return static_cast<std::int16_t>(v); }
// Keeps the low 16 bits, which serves signed coordinates (-2 becomes 0xFFFE) as well as the halves
// of a 32-bit colour. Neither this nor S16 tests the range, so coordinates go through AllFit16
// first.
std::uint16_t W(std::int64_t v) { return static_cast<std::uint16_t>(v); }

// The code page of a font's character set; 0 for the symbol set, whose
// characters are taken by their low byte.
unsigned CodePageOfCharset(std::uint8_t charset) {
  switch (charset) {
    case kSymbolCharset:
      return 0;
    case 128:
      return 932;
    case 129:
      return 949;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    // Takes in character set 0 and every number not listed, so an unknown set is treated as
    // Western text rather than refused.
    default:
      return CP_WINDOWS_1252;
  }
}

// UTF-16 text in the code page of `charset`; false when a character has no
// form there.
bool NarrowText(const char16_t* text, std::size_t count, std::uint8_t charset, std::string& out) {
  out.clear();
  if (count == 0) return true;
  const unsigned code_page = CodePageOfCharset(charset);
  if (code_page == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      const char16_t c = text[i];
      // Symbol characters may come as plain bytes or in the private range F000 to F0FF: 0x0041 and
      // 0xF041 both give the byte 0x41. Anything else, such as 0x0141, fails the whole text.
      if (c >= 0x100 && (c < 0xF000 || c > 0xF0FF)) return false;
      out.push_back(static_cast<char>(c & 0xFF));
    }
    return true;
  }
  // Keeps both the count and a result of up to four bytes per unit within an int.
  if (count > static_cast<std::size_t>(std::numeric_limits<int>::max() / 4)) return false;
  const int n = static_cast<int>(count);
  // The first call only measures; the second fills a buffer of exactly that size and must report
  // the same length.
  const int bytes = WideCharToMultiByte(code_page, 0, text, n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  out.resize(static_cast<std::size_t>(bytes));
  bool used_default = false;
  if (WideCharToMultiByte(code_page, 0, text, n, out.data(), bytes, nullptr, &used_default) != bytes) return false;
  // A replaced character counts as failure, so the caller can leave the text out instead of
  // writing substitutes.
  return !used_default;
}

// The records of the metafile, each checked to lie within its bytes.
template <typename Visit>
bool WalkRecords(const std::vector<std::uint8_t>& bits, std::size_t limit, Visit visit) {
  // `limit` must not exceed the size of `bits`. Both callers pass the total length from the
  // header, which is also the size of the stored copy.
  std::size_t at = 0;
  while (at < limit) {
    if (limit - at < 8) return false;
    const std::uint32_t type = U32(bits.data() + at), size = U32(bits.data() + at + 4);
    // The size is compared with the bytes left, so `at` never moves past the limit. The minimum of
    // 8 also guarantees progress: a size of 0 would otherwise loop forever on the same record.
    if (size < 8 || size % 4 != 0 || size > limit - at) return false;
    // Records are visited as they are reached, so a damaged later record shows up only after the
    // earlier ones were handed on. SetEnhMetaFileBits therefore makes a full pass with an empty
    // visitor before it gives out a handle.
    visit(type, bits.data() + at, static_cast<std::size_t>(size));
    at += size;
    // The end record is itself visited, and bytes after it are ignored. Reaching the limit exactly
    // without one also counts as success.
    if (type == kEndOfFile) break;
  }
  return true;
}

// One conversion: each record is written as its Windows-metafile record,
// passed over, or left out (and counted).
class Converter {
 public:
  Converter(const ENHMETAHEADER& header, int map_mode) {
    wmf_.SetMapMode(static_cast<std::uint16_t>(map_mode));
    // The bounds include their last row and column, hence the 1: left 10 and right 109 make a
    // width of 100. The arithmetic is in 64 bits because the difference of two 32-bit bounds can
    // overflow.
    const std::int64_t width = static_cast<std::int64_t>(header.bounds[2]) - header.bounds[0] + 1;
    const std::int64_t height = static_cast<std::int64_t>(header.bounds[3]) - header.bounds[1] + 1;
    // Gives the metafile a starting window taken from the bounds, which window records met later
    // can replace. Bounds that do not fit 16 bits write no window here, and the conversion goes
    // on.
    if (AllFit16(header.bounds[0], header.bounds[1], width, height)) {
      wmf_.SetWindowOrg(S16(header.bounds[0]), S16(header.bounds[1]));
      wmf_.SetWindowExt(S16(width), S16(height));
    }
  }

  // The single place where a refused record is counted; converters only return false.
  void Visit(std::uint32_t type, const std::uint8_t* r, std::size_t size) {
    if (!Convert(type, r, size)) ++left_out_;
  }
  std::vector<std::uint8_t> Close() { return wmf_.Close(); }
  std::size_t LeftOut() const { return left_out_; }

 private:
  // A font object of the metafile and the character set its text is in.
  struct Object {
    // The number the recorder gave the object. Select and Delete translate the enhanced metafile's
    // handle into it.
    std::uint16_t slot;
    std::uint8_t charset;
  };

  bool Convert(std::uint32_t type, const std::uint8_t* r, std::size_t size);
  // A record of one 32-bit value at offset 8, and that value.
  static bool Value(const std::uint8_t* r, std::size_t size, std::uint32_t& value) {
    if (size < 12) return false;
    value = U32(r + 8);
    return true;
  }
  // For modes that are one word in the metafile. A value above 0xFFFF is refused rather than cut,
  // since its low word could name a different mode.
  bool Mode(std::uint16_t function, const std::uint8_t* r, std::size_t size) {
    std::uint32_t value = 0;
    if (!Value(r, size, value) || value > 0xFFFF) return false;
    const std::uint16_t word = static_cast<std::uint16_t>(value);
    wmf_.Write(function, {&word, 1});
    return true;
  }
  bool Colour(std::uint16_t function, const std::uint8_t* r, std::size_t size) {
    std::uint32_t colour = 0;
    if (!Value(r, size, colour)) return false;
    // Low word first: the colour 0x00FF8040 becomes 0x8040, 0x00FF.
    const std::uint16_t words[] = {W(colour), W(colour >> 16)};
    wmf_.Write(function, words);
    return true;
  }
  // A point (PointL at `r + 8`) as the words y, x.
  bool Point(std::uint16_t function, const std::uint8_t* r, std::size_t size) {
    if (size < 16 || !AllFit16(I32(r + 8), I32(r + 12))) return false;
    // The metafile stores parameters last to first, so y at offset 12 goes before x at offset 8.
    // Window origins and extents, moves and lines share this layout.
    const std::uint16_t words[] = {W(I32(r + 12)), W(I32(r + 8))};
    wmf_.Write(function, words);
    return true;
  }
  // A box (RectL at `r + 8`) as the words bottom, right, top, left after
  // `before`.
  bool Box(std::uint16_t function, const std::uint8_t* r, std::size_t size, std::vector<std::uint16_t> before = {}) {
    // `before` holds parameters that precede the box in the metafile's reversed order, such as the
    // corner size of a rounded rectangle.
    if (size < 24 || !AllFit16(I32(r + 8), I32(r + 12), I32(r + 16), I32(r + 20))) return false;
    for (const int at : {20, 16, 12, 8}) before.push_back(W(I32(r + at)));
    wmf_.Write(function, before);
    return true;
  }
  // `count` points of 8 bytes (or 4 for the 16-bit records) at `p`, as x, y
  // words appended to `out`; false when one does not fit.
  static bool AppendPoints(const std::uint8_t* p, std::uint64_t count, bool short_points,
                           std::vector<std::uint16_t>& out) {
    // The caller must already have checked that `count` points lie within the record. After a
    // false return `out` holds the points before the failing one, and callers drop it.
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* point = p + i * (short_points ? 4 : 8);
      const std::int64_t x = short_points ? I16(point) : I32(point);
      const std::int64_t y = short_points ? I16(point + 2) : I32(point + 4);
      if (!AllFit16(x, y)) return false;
      out.push_back(W(x));
      out.push_back(W(y));
    }
    return true;
  }
  bool Poly(std::uint32_t type, const std::uint8_t* r, std::size_t size, bool short_points);
  bool PolyPoly(std::uint32_t type, const std::uint8_t* r, std::size_t size, bool short_points);
  bool Text(const std::uint8_t* r, std::size_t size, bool wide);
  bool CreateFont(const std::uint8_t* r, std::size_t size);
  bool CreatePen(const std::uint8_t* r, std::size_t size, bool extended);
  bool CreateBrush(const std::uint8_t* r, std::size_t size);
  bool Select(const std::uint8_t* r, std::size_t size);
  bool Delete(const std::uint8_t* r, std::size_t size);
  bool StretchDib(const std::uint8_t* r, std::size_t size);
  // The object the metafile's handle `index` now names: an earlier one of
  // that handle is deleted first.
  void Keep(std::uint32_t index, std::uint16_t slot, std::uint8_t charset);
  // A stock object made as an object of the metafile, once; false for
  // those without such a form. The default palette is passed over.
  bool SelectStock(std::uint32_t stock);

  MetafileRecorder wmf_;
  std::unordered_map<std::uint32_t, Object> objects_;  // by handle of the enhanced metafile
  // Kept apart from objects_ because stock number 5 and an ordinary handle 5 can be in use
  // together.
  std::unordered_map<std::uint32_t, Object> stock_;    // stock objects made, by number
  std::uint8_t charset_ = 0;                           // of the selected font
  // Set by the box clips and not cleared again during a conversion, not even by a restore.
  bool clipped_ = false;
  std::size_t left_out_ = 0;
  // A member so that its storage is reused from one bitmap record to the next.
  std::vector<std::uint8_t> dib_;
};

bool Converter::Convert(std::uint32_t type, const std::uint8_t* r, std::size_t size) {
  switch (type) {
    // Nothing drawn changes with these.
    case kHeaderRecord:
    case kEndOfFile:
    case kSetViewportExt:
    case kSetViewportOrg:
    case kSetBrushOrg:
    case kSetMapperFlags:
    case kSetColorAdjustment:
    case kSelectPalette:
    case kCreatePalette:
    case kRealizePalette:
    case kSetArcDirection:
    case kSetMiterLimit:
    case kComment:
    case kSetIcmMode:
      return true;
    case kSetLayout: {
      std::uint32_t layout = 0;
      // Layout 0 is the ordinary left-to-right one, so leaving it unwritten changes nothing;
      // mirrored layouts are left out.
      return Value(r, size, layout) && layout == 0;
    }
    case kSetMapMode: {
      // The metafile keeps its own mapping; text, isotropic and anisotropic
      // logical units are the ones it takes.
      std::uint32_t mode = 0;
      return Value(r, size, mode) && (mode == 1 || mode == 7 || mode == 8);
    }
    case kSetWorldTransform:
    case kModifyWorldTransform: {
      if (size < 32) return false;
      // With this mode the matrix is ignored and the transform reset. As no other transform is
      // ever accepted, the reset has nothing to undo.
      if (type == kModifyWorldTransform && size >= 36 && U32(r + 32) == kWorldIdentity) return true;
      const float identity[6] = {1, 0, 0, 1, 0, 0};
      for (int i = 0; i < 6; ++i) {
        // Every record has coordinates written untransformed, so only the exact identity passes.
        // Multiplying by it also changes nothing, which lets both record types share the test; a
        // NaN compares unequal and is refused.
        if (F32(r + 8 + 4 * i) != identity[i]) return false;
      }
      return true;
    }
    case kSetWindowOrg:
      return Point(kWmfSetWindowOrg, r, size);
    case kSetWindowExt:
      return Point(kWmfSetWindowExt, r, size);
    case kSetStretchBltMode:
      return Mode(kWmfSetStretchBltMode, r, size);
    case kSetBkMode:
      return Mode(kWmfSetBkMode, r, size);
    case kSetPolyFillMode:
      return Mode(kWmfSetPolyFillMode, r, size);
    case kSetRop2:
      return Mode(kWmfSetRop2, r, size);
    case kSetTextAlign:
      return Mode(kWmfSetTextAlign, r, size);
    case kSetTextColor:
      return Colour(kWmfSetTextColor, r, size);
    case kSetBkColor:
      return Colour(kWmfSetBkColor, r, size);
    case kSaveDc:
      wmf_.Write(kWmfSaveDc, {});
      return true;
    case kRestoreDc: {
      std::uint32_t value = 0;
      // The value is signed, and relative restores are negative: 0xFFFFFFFF is -1 and goes out as
      // 0xFFFF. Mode would refuse it for exceeding 0xFFFF.
      if (!Value(r, size, value) || !Fits16(static_cast<std::int32_t>(value))) return false;
      const std::uint16_t word = W(static_cast<std::int32_t>(value));
      wmf_.Write(kWmfRestoreDc, {&word, 1});
      return true;
    }
    case kMoveTo:
      return Point(kWmfMoveTo, r, size);
    case kLineTo:
      return Point(kWmfLineTo, r, size);
    case kRectangle:
      if (size < 24 || !AllFit16(I32(r + 8), I32(r + 12), I32(r + 16), I32(r + 20))) return false;
      // The recorder takes left, top, right, bottom, the order of the enhanced record, unlike the
      // reversed words Box builds.
      wmf_.Rectangle(S16(I32(r + 8)), S16(I32(r + 12)), S16(I32(r + 16)), S16(I32(r + 20)));
      return true;
    case kEllipse:
      return Box(kWmfEllipse, r, size);
    case kRoundRect:
      // The corner size follows the box at offsets 24 and 28. It is checked here because Box tests
      // only the four box values; reversed, its height and width precede the box.
      if (size < 32 || !AllFit16(I32(r + 24), I32(r + 28))) return false;
      return Box(kWmfRoundRect, r, size, {W(I32(r + 28)), W(I32(r + 24))});
    case kIntersectClipRect:
    case kExcludeClipRect:
      if (!Box(type == kIntersectClipRect ? kWmfIntersectClipRect : kWmfExcludeClipRect, r, size)) return false;
      // Set only once the clip was really written, since the region record below relies on it.
      clipped_ = true;
      return true;
    case kExtSelectClipRgn:
      // Only the return to no clipping, while none was set, changes nothing.
      return size >= 16 && U32(r + 8) == 0 && U32(r + 12) == kRegionCopy && !clipped_;
    case kPolygon:
    case kPolyline:
    case kPolylineTo:
      return Poly(type, r, size, false);
    case kPolygon16:
    case kPolyline16:
    case kPolylineTo16:
      return Poly(type, r, size, true);
    case kPolyPolyline:
    case kPolyPolygon:
      return PolyPoly(type, r, size, false);
    case kPolyPolyline16:
    case kPolyPolygon16:
      return PolyPoly(type, r, size, true);
    case kExtTextOutA:
    case kExtTextOutW:
      return Text(r, size, type == kExtTextOutW);
    case kExtCreateFont:
      return CreateFont(r, size);
    case kCreatePen:
    case kExtCreatePen:
      return CreatePen(r, size, type == kExtCreatePen);
    case kCreateBrushIndirect:
      return CreateBrush(r, size);
    case kSelectObject:
      return Select(r, size);
    case kDeleteObject:
      return Delete(r, size);
    case kStretchDiBits:
      return StretchDib(r, size);
    default:
      // Also reached by record types unknown to the enum, so an unfamiliar record is counted
      // instead of ending the conversion.
      return false;  // no Windows-metafile form here
  }
}

bool Converter::Poly(std::uint32_t type, const std::uint8_t* r, std::size_t size, bool short_points) {
  // Bounds, the number of points, the points.
  if (size < 28) return false;
  const std::uint64_t count = U32(r + 24);
  // Dividing the space left avoids a product: a 68-byte record has 40 bytes of points, enough for
  // 5 long or 10 short ones.
  if (count > (size - 28) / (short_points ? 4 : 8)) return false;
  std::vector<std::uint16_t> words;
  if (type == kPolylineTo || type == kPolylineTo16) {
    // A line from the current position through every point.
    if (!AppendPoints(r + 28, count, short_points, words)) return false;
    // All points were converted before the first line is written, so a point out of range leaves
    // the whole record out rather than half a path. There is no limit on the count either, as each
    // point becomes a record of its own.
    for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
      // `words` holds x, y pairs, while a line record wants y first.
      const std::uint16_t point[] = {words[i + 1], words[i]};
      wmf_.Write(kWmfLineTo, point);
    }
    return true;
  }
  // The metafile's count of points is a signed 16-bit number.
  if (count > 0x7FFF) return false;
  words.push_back(W(count));
  if (!AppendPoints(r + 28, count, short_points, words)) return false;
  wmf_.Write(type == kPolygon || type == kPolygon16 ? kWmfPolygon : kWmfPolyline, words);
  return true;
}

bool Converter::PolyPoly(std::uint32_t type, const std::uint8_t* r, std::size_t size, bool short_points) {
  // Bounds, the number of figures, the number of points, each figure's
  // number of points, the points.
  if (size < 32) return false;
  const std::uint64_t figures = U32(r + 24), total = U32(r + 28);
  const std::uint64_t point_bytes = short_points ? 4 : 8;
  // The order matters: only after `figures` is known to fit can 4 * figures be subtracted without
  // wrapping below zero.
  if (figures > (size - 32) / 4 || total > (size - 32 - 4 * figures) / point_bytes) return false;
  const std::uint8_t* counts = r + 32;
  const std::uint8_t* points = counts + 4 * figures;
  std::uint64_t sum = 0;
  for (std::uint64_t i = 0; i < figures; ++i) {
    const std::uint64_t n = U32(counts + 4 * i);
    // Keeps `sum` at or below `total`, whose points were shown to lie within the record, so each
    // figure's points do too. The counts may add up to less than `total`; the points beyond them
    // go unused.
    if (n > 0x7FFF || n > total - sum) return false;
    sum += n;
  }
  const bool polygons = type == kPolyPolygon || type == kPolyPolygon16;
  std::vector<std::uint16_t> words;
  if (polygons) {
    // One record: the number of polygons, their numbers of points, the
    // points.
    if (figures > 0x7FFF) return false;
    // Two polygons of 3 and 4 points give the words 2, 3, 4 and then 14 coordinate words.
    words.push_back(W(figures));
    for (std::uint64_t i = 0; i < figures; ++i) words.push_back(W(U32(counts + 4 * i)));
    if (!AppendPoints(points, sum, short_points, words)) return false;
    wmf_.Write(kWmfPolyPolygon, words);
    return true;
  }
  // A polyline for each figure.
  std::uint64_t first = 0;
  for (std::uint64_t i = 0; i < figures; ++i) {
    const std::uint64_t n = U32(counts + 4 * i);
    // Starts the words afresh with this figure's count, dropping those of the figure before.
    words.assign(1, W(n));
    if (!AppendPoints(points + first * point_bytes, n, short_points, words)) return false;
    wmf_.Write(kWmfPolyline, words);
    first += n;
  }
  return true;
}

bool Converter::Text(const std::uint8_t* r, std::size_t size, bool wide) {
  // Bounds, graphics mode, scales, then the text: reference point, number
  // of characters, offset of the string, options, rectangle, offset of the
  // advances.
  if (size < 76) return false;
  // Offsets count from the start of the record, those of the string and the advances included.
  const std::int32_t x = I32(r + 36), y = I32(r + 40);
  const std::uint64_t chars = U32(r + 44), string_at = U32(r + 48), dx_at = U32(r + 72);
  const std::uint32_t options = U32(r + 52);
  // Glyph indexes are numbers within one font, not characters, so no code page can turn them into
  // text.
  if ((options & kTextGlyphIndexes) != 0 || chars > 0x7FFF || !AllFit16(x, y)) return false;
  const std::uint64_t unit = wide ? 2 : 1;
  // An empty string may carry any offset, as it is never read; it can still draw its opaque
  // rectangle.
  if (chars != 0 && (string_at > size || chars * unit > size - string_at)) return false;
  std::string text;
  if (wide) {
    std::u16string units(static_cast<std::size_t>(chars), u'\0');
    for (std::uint64_t i = 0; i < chars; ++i)
      units[i] = static_cast<char16_t>(r[string_at + 2 * i] | r[string_at + 2 * i + 1] << 8);
    // The metafile stores text as bytes, so UTF-16 is narrowed with charset_ as earlier selections
    // left it. Text with a character the code page lacks is left out entirely.
    if (!NarrowText(units.data(), units.size(), charset_, text)) return false;
  } else if (chars != 0) {
    text.assign(reinterpret_cast<const char*>(r + string_at), static_cast<std::size_t>(chars));
  }
  // Checked again after narrowing, because a double-byte code page can lengthen the text: 20000
  // characters may become 40000 bytes.
  if (text.size() > 0x7FFF) return false;

  const std::uint16_t wmf_options = static_cast<std::uint16_t>(options & (kTextOpaque | kTextClipped));
  std::vector<std::uint16_t> words = {W(y), W(x), W(text.size()), wmf_options};
  // The rectangle belongs to the record only when an option asks for it; a reader would otherwise
  // take its words for the string.
  if (wmf_options != 0) {
    const std::int32_t box[4] = {I32(r + 56), I32(r + 60), I32(r + 64), I32(r + 68)};
    if (!AllFit16(box[0], box[1], box[2], box[3])) return false;
    for (const std::int32_t v : box) words.push_back(W(v));
  }
  // Two bytes to a word, the first in the low half, with a zero filling an odd end: "abc" becomes
  // 0x6261, 0x0063.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto low = static_cast<std::uint8_t>(text[i]);
    const auto high = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : std::uint8_t{0};
    words.push_back(static_cast<std::uint16_t>(low | high << 8));
  }
  // The advances, one for each byte of text: kept when the text has a byte
  // for each character.
  const std::uint64_t step = (options & kTextPairedDx) != 0 ? 8 : 4;
  // Advances are optional: when they are absent, out of bounds or do not match the bytes one to
  // one, the text is still written without them.
  if (dx_at != 0 && text.size() == chars && dx_at <= size && chars * step <= size - dx_at) {
    std::vector<std::uint16_t> advances;
    for (std::uint64_t i = 0; i < chars; ++i) {
      const std::int32_t advance = I32(r + dx_at + i * step);
      // Stopping early leaves fewer advances than characters, so the test after the loop drops
      // them all instead of writing a partial array.
      if (!Fits16(advance)) break;
      advances.push_back(W(advance));
    }
    if (advances.size() == chars) words.insert(words.end(), advances.begin(), advances.end());
  }
  wmf_.Write(kWmfExtTextOut, words);
  return true;
}

void Converter::Keep(std::uint32_t index, std::uint16_t slot, std::uint8_t charset) {
  // The erase is needed as well as the delete record, because emplace would leave an existing
  // entry untouched and the handle would go on naming the deleted slot.
  if (const auto earlier = objects_.find(index); earlier != objects_.end()) {
    wmf_.DeleteObject(earlier->second.slot);
    objects_.erase(earlier);
  }
  objects_.emplace(index, Object{slot, charset});
}

bool Converter::CreateFont(const std::uint8_t* r, std::size_t size) {
  // The handle, then the logical font: height, width, escapement,
  // orientation, weight, eight bytes of style, character set and pitch,
  // the face name in 32 UTF-16 units.
  if (size < 12 + 92) return false;
  // The part read is 92 bytes: five 32-bit numbers, eight single bytes from offset 20, and 64
  // bytes of face name from offset 28.
  const std::uint8_t* font = r + 12;
  std::vector<std::uint16_t> words;
  for (int i = 0; i < 5; ++i) {
    const std::int32_t v = I32(font + 4 * i);
    if (!Fits16(v)) return false;
    words.push_back(W(v));
  }
  // The eight style bytes pass through unchanged, packed two to a word.
  for (int i = 0; i < 8; i += 2) words.push_back(static_cast<std::uint16_t>(font[20 + i] | font[21 + i] << 8));
  const std::uint8_t charset = font[23];
  std::u16string face;
  for (std::size_t i = 0; i < kFaceNameUnits; ++i) {
    const char16_t c = static_cast<char16_t>(font[28 + 2 * i] | font[29 + 2 * i] << 8);
    if (c == 0) break;
    face.push_back(c);
  }
  std::string name;
  // A symbol font's name is ordinary text, so it is narrowed as character set 0 rather than by low
  // bytes. If the font's own code page cannot hold the name, the Western one is tried, and failing
  // that the name stays empty and the font is still made.
  if (!NarrowText(face.data(), face.size(), charset == kSymbolCharset ? 0 : charset, name) &&
      !NarrowText(face.data(), face.size(), 0, name))
    name.clear();
  // The name field is always 32 bytes, zero-filled. Clearing the last byte keeps it terminated, so
  // at most 31 bytes of the name survive.
  name.resize(kFaceNameUnits, '\0');
  name.back() = '\0';
  for (std::size_t i = 0; i < name.size(); i += 2)
    words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(name[i]) |
                                               static_cast<std::uint8_t>(name[i + 1]) << 8));
  // The font is created before Keep runs, so when the handle was in use the old object's deletion
  // follows the new one's creation. The record comes to 25 words: 5 numbers, 4 of style bytes and
  // 16 of name.
  Keep(U32(r + 8), wmf_.CreateObject(kWmfCreateFont, words), charset);
  return true;
}

bool Converter::CreatePen(const std::uint8_t* r, std::size_t size, bool extended) {
  std::uint32_t style = 0, colour = 0;
  std::int64_t width = 0;
  if (!extended) {
    // The handle, style, width (a point), colour.
    if (size < 28) return false;
    style = U32(r + 12);
    width = I32(r + 16);
    colour = U32(r + 24);
  } else {
    // The handle, a bitmap's offsets and sizes, then style, width, brush
    // style, colour, hatch and the user style's entries.
    if (size < 52) return false;
    style = U32(r + 28);
    // Read as unsigned here, unlike the plain pen's width, so 0xFFFFFFFF is a huge width that the
    // range test refuses and not -1.
    width = U32(r + 32);
    colour = U32(r + 40);
    const std::uint32_t brush = U32(r + 36);
    // A patterned or hatched line has no counterpart, but the brush does not matter when the pen
    // draws nothing anyway.
    if (brush != kBrushSolid && !(brush == kBrushNull || (style & kPenStyleMask) == kPenNull)) return false;
    // A null brush draws no line, which the metafile can express only as the null pen style.
    if (brush == kBrushNull) style = (style & ~kPenStyleMask) | kPenNull;
  }
  if ((style & kPenStyleMask) > kPenLastPlainStyle || !Fits16(width)) return false;
  // The width is a point whose y is written as 0. Style bits above the low word are dropped: the
  // geometric solid style 0x00010000 goes out as 0.
  const std::uint16_t words[] = {W(style), W(width), 0, W(colour), W(colour >> 16)};
  Keep(U32(r + 8), wmf_.CreateObject(kWmfCreatePen, words), 0);
  return true;
}

bool Converter::CreateBrush(const std::uint8_t* r, std::size_t size) {
  // The handle, style, colour, hatch.
  if (size < 24) return false;
  const std::uint32_t style = U32(r + 12), colour = U32(r + 16), hatch = U32(r + 20);
  // Only solid, null and hatched brushes can be described by these four words; pattern brushes
  // need a bitmap.
  if ((style != kBrushSolid && style != kBrushNull && style != kBrushHatched) || hatch > 0xFFFF) return false;
  const std::uint16_t words[] = {W(style), W(colour), W(colour >> 16), W(hatch)};
  Keep(U32(r + 8), wmf_.CreateObject(kWmfCreateBrush, words), 0);
  return true;
}

bool Converter::SelectStock(std::uint32_t stock) {
  constexpr std::uint32_t kDefaultPalette = 15;
  if (stock == kDefaultPalette) return true;
  if (stock >= 10) charset_ = 0;
  // Repeated selections reuse the slot made the first time, so a stock object costs one creation
  // however often it is selected.
  if (const auto made = stock_.find(stock); made != stock_.end()) {
    wmf_.SelectObject(made->second.slot);
    return true;
  }
  std::uint16_t slot = 0;
  if (stock <= 5) {
    // White, light grey, grey, dark grey, black and the hollow brush.
    constexpr std::uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    // Index 5 lies past the grey table, so the hollow brush takes colour 0 instead.
    const std::uint32_t colour = stock < 5 ? kGreys[stock] : 0;
    const std::uint16_t words[] = {W(stock == 5 ? kBrushNull : kBrushSolid), W(colour), W(colour >> 16), 0};
    slot = wmf_.CreateObject(kWmfCreateBrush, words);
  } else if (stock <= 8) {
    // The white, black and hollow pens.
    const std::uint32_t colour = stock == 6 ? 0xFFFFFF : 0;
    // The words run style, width x, width y, colour low, colour high; a width of 0 is the thinnest
    // line.
    const std::uint16_t words[] = {W(stock == 8 ? kPenNull : 0), 0, 0, W(colour), W(colour >> 16)};
    slot = wmf_.CreateObject(kWmfCreatePen, words);
  } else if (stock >= 10 && stock <= 17) {
    // The system's fonts: its face at its default size.
    std::vector<std::uint16_t> words(9 + 16, 0);
    // The first nine words match CreateFont's numbers and style bytes; the other 16 are the face
    // name. "Sy" fills words[9] as 0x7953, and the zeros after "System" terminate it.
    words[4] = 400;  // weight
    const char face[] = "System";
    for (std::size_t i = 0; i + 1 < sizeof face; ++i)
      words[9 + i / 2] |= static_cast<std::uint16_t>(static_cast<std::uint8_t>(face[i]) << (8 * (i % 2)));
    slot = wmf_.CreateObject(kWmfCreateFont, words);
  } else {
    return false;
  }
  // Remembered only after creation, and never erased, so the slot stays valid for the rest of the
  // conversion.
  stock_.emplace(stock, Object{slot, 0});
  wmf_.SelectObject(slot);
  return true;
}

bool Converter::Select(const std::uint8_t* r, std::size_t size) {
  std::uint32_t index = 0;
  if (!Value(r, size, index)) return false;
  if ((index & kStockObject) != 0) return SelectStock(index & ~kStockObject);
  const auto found = objects_.find(index);
  // A handle whose creation was left out is missing here, so selecting it is counted too.
  if (found == objects_.end()) return false;
  wmf_.SelectObject(found->second.slot);
  charset_ = found->second.charset;
  return true;
}

bool Converter::Delete(const std::uint8_t* r, std::size_t size) {
  std::uint32_t index = 0;
  if (!Value(r, size, index)) return false;
  // Deleting an object that was never made (or a stock one) changes nothing.
  if (const auto found = objects_.find(index); found != objects_.end()) {
    wmf_.DeleteObject(found->second.slot);
    objects_.erase(found);
  }
  return true;
}

bool Converter::StretchDib(const std::uint8_t* r, std::size_t size) {
  if (size < kStretchDiBitsBytes) return false;
  const std::int32_t x = I32(r + 24), y = I32(r + 28), sx = I32(r + 32), sy = I32(r + 36);
  const std::int32_t sw = I32(r + 40), sh = I32(r + 44), w = I32(r + 72), h = I32(r + 76);
  // Held in 64 bits so the end of each part cannot wrap: 0xFFFFFFF0 + 0x20 stays 0x100000010 and
  // fails the test, where 32 bits would give 0x10.
  const std::uint64_t info_at = U32(r + 48), info_size = U32(r + 52);
  const std::uint64_t bits_at = U32(r + 56), bits_size = U32(r + 60);
  const std::uint32_t usage = U32(r + 64), rop = U32(r + 68);
  if (info_size < 40 || info_at + info_size > size || bits_at + bits_size > size || usage > 0xFFFF ||
      !AllFit16(x, y, sx, sy, sw, sh, w, h))
    return false;
  // The enhanced record may keep the bitmap's header and its pixels apart, while the metafile
  // wants them as one block, header and colours first.
  dib_.assign(r + info_at, r + info_at + info_size);
  dib_.insert(dib_.end(), r + bits_at, r + bits_at + bits_size);
  wmf_.StretchDib(S16(x), S16(y), S16(w), S16(h), S16(sx), S16(sy), S16(sw), S16(sh), dib_.data(), dib_.size(),
                  static_cast<std::uint16_t>(usage), rop);
  return true;
}

}  // namespace

// Only the null window, meaning the whole screen, is supported. The result is null for any other
// window or when memory runs out, and otherwise belongs to the caller until ReleaseDC.
HDC GetDC(HWND window) {
  if (window) return nullptr;
  DeviceContext* dc = new (std::nothrow) DeviceContext;
  if (dc) GetScreenResolution(&dc->horizontal_dpi, &dc->vertical_dpi);
  return dc;
}

// Frees what GetDC allocated and returns 1; a null context frees nothing and returns 0.
int ReleaseDC(HWND, HDC dc) {
  delete dc;
  return dc ? 1 : 0;
}

HENHMETAFILE SetEnhMetaFileBits(std::size_t size, const std::uint8_t* bits) {
  // The size test comes first, since the reads after it reach offset 44.
  if (!bits || size < kMinHeaderBytes || U32(bits) != kHeaderRecord || U32(bits + 40) != kSignature) return nullptr;
  const std::uint32_t header_size = U32(bits + 4), total = U32(bits + 48);
  // Bytes beyond the total the header states are allowed but not copied, so the stored copy has
  // exactly that length.
  if (header_size < kMinHeaderBytes || header_size > total || total > size) return nullptr;
  EnhMetafile* metafile = new (std::nothrow) EnhMetafile;
  if (!metafile) return nullptr;
  try {
    metafile->bits.assign(bits, bits + total);
  } catch (const std::bad_alloc&) {
    delete metafile;
    return nullptr;
  }
  // A handle is given out only when the whole chain of records holds together, which lets the
  // conversion ignore the result of its own walk.
  if (!WalkRecords(metafile->bits, total, [](std::uint32_t, const std::uint8_t*, std::size_t) {})) {
    delete metafile;
    return nullptr;
  }
  return metafile;
}

bool GetEnhMetaFileHeader(HENHMETAFILE metafile, ENHMETAHEADER* header) {
  if (!metafile || !header) return false;
  // Reads without a length test, relying on the 88 bytes that SetEnhMetaFileBits requires.
  const std::uint8_t* p = metafile->bits.data();
  for (int i = 0; i < 4; ++i) {
    header->bounds[i] = I32(p + 8 + 4 * i);
    header->frame[i] = I32(p + 24 + 4 * i);
  }
  header->bytes = U32(p + 48);
  header->records = U32(p + 52);
  header->handles = static_cast<std::uint16_t>(p[56] | p[57] << 8);
  return true;
}

// Returns the length of the converted metafile, or 0 on failure. `reference` only has to be
// non-null; the conversion takes nothing from it.
std::size_t GetWinMetaFileBits(HENHMETAFILE metafile, std::size_t size, std::uint8_t* out, int map_mode, HDC reference) {
  if (!metafile || !reference) return 0;
  std::vector<std::uint8_t> wmf;
  try {
    ENHMETAHEADER header;
    GetEnhMetaFileHeader(metafile, &header);
    Converter converter(header, map_mode);
    WalkRecords(metafile->bits, header.bytes,
                [&](std::uint32_t type, const std::uint8_t* r, std::size_t bytes) { converter.Visit(type, r, bytes); });
    // Stored on the handle even when the caller asks only for the length, and replaced by each
    // conversion.
    metafile->left_out = converter.LeftOut();
    wmf = converter.Close();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // With no buffer the call gives the length to allocate. The usual pair of calls converts twice,
  // since the bytes are not kept; a buffer that is too small is left untouched and gives 0.
  if (!out) return wmf.size();
  if (wmf.size() > size) return 0;
  std::memcpy(out, wmf.data(), wmf.size());
  return wmf.size();
}

// The count from the latest conversion, so it is meaningful after GetWinMetaFileBits has run.
std::size_t RecordsLeftOut(HENHMETAFILE metafile) { return metafile ? metafile->left_out : 0; }

// Frees the copied bits with the handle; null is accepted and returns false.
bool DeleteEnhMetaFile(HENHMETAFILE metafile) {
  delete metafile;
  return metafile != nullptr;
}

}  // namespace platform
