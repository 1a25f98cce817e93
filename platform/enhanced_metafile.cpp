/*
 * Checks an enhanced metafile's bytes, keeps a copy and replays the records it can express into a
 * MetafileRecorder to get a Windows metafile. SetEnhMetaFileBits is the gate: it checks the header
 * and the record chain once, and GetEnhMetaFileHeader and Convert then read fixed offsets relying
 * on that. GetWinMetaFileBits converts afresh on each call, so asking for the size and then for
 * the bytes does the work twice. Metafiles and device contexts are plain heap objects that the
 * caller must release once.
 */
#include "platform/enhanced_metafile.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/metafile.h"
#include "platform/screen.h"

namespace platform {
namespace {

constexpr std::uint32_t kHeaderRecord = 1;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kMinHeaderBytes = 88;
constexpr std::uint32_t kSetWindowExt = 9;
constexpr std::uint32_t kSetWindowOrg = 10;
constexpr std::uint32_t kEndOfFile = 14;
constexpr std::uint32_t kSetStretchBltMode = 21;
constexpr std::uint32_t kRectangle = 43;
constexpr std::uint32_t kStretchDiBits = 81;
// The last fixed field, the destination height, sits at offset 76, which gives 76 + 4 = 80 bytes
// before any variable data.
constexpr std::size_t kStretchDiBitsBytes = 80;

// Assembles the value byte by byte, so neither the alignment of `p` nor the host's byte order
// matters. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
// overflow an int.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

bool Fits16(std::int64_t v) { return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max(); }
template <typename... T>
bool AllFit16(T... v) {
  return (Fits16(v) && ...);
}
// Narrows without checking; callers test the value with AllFit16 first.
std::int16_t S16(std::int64_t v) { return static_cast<std::int16_t>(v); }

// The records of the metafile, each checked to lie within its bytes.
template <typename Visit>
bool WalkRecords(const std::vector<std::uint8_t>& bits, std::size_t limit, Visit visit) {
  std::size_t at = 0;
  while (at < limit) {
    if (limit - at < 8) return false;
    const std::uint32_t type = U32(bits.data() + at), size = U32(bits.data() + at + 4);
    // The minimum of 8 also guarantees progress, since a size of 0 would loop forever. Comparing
    // with `limit - at` rather than adding to `at` avoids overflow.
    if (size < 8 || size % 4 != 0 || size > limit - at) return false;
    visit(type, bits.data() + at, static_cast<std::size_t>(size));
    at += size;
    // Bytes after the end record are not looked at. A chain that reaches `limit` exactly without
    // an end record is accepted too.
    if (type == kEndOfFile) break;
  }
  return true;
}

std::vector<std::uint8_t> Convert(const EnhMetafile& emf, int map_mode) {
  ENHMETAHEADER header;
  GetEnhMetaFileHeader(const_cast<EnhMetafile*>(&emf), &header);
  MetafileRecorder wmf;
  wmf.SetMapMode(static_cast<std::uint16_t>(map_mode));
  // The bounds are inclusive, hence the + 1: left 0 and right 99 give a width of 100. The
  // arithmetic is 64-bit because the difference of two 32-bit values can overflow 32 bits.
  const std::int64_t width = static_cast<std::int64_t>(header.bounds[2]) - header.bounds[0] + 1;
  const std::int64_t height = static_cast<std::int64_t>(header.bounds[3]) - header.bounds[1] + 1;
  if (AllFit16(header.bounds[0], header.bounds[1], width, height)) {
    wmf.SetWindowOrg(S16(header.bounds[0]), S16(header.bounds[1]));
    wmf.SetWindowExt(S16(width), S16(height));
  }
  std::vector<std::uint8_t> dib;
  // The result can be ignored because SetEnhMetaFileBits already walked the same bytes
  // successfully. The walk only vouches for 8 bytes per record, so each case checks the size it
  // needs before reading its fields.
  WalkRecords(emf.bits, header.bytes, [&](std::uint32_t type, const std::uint8_t* r, std::size_t size) {
    switch (type) {
      case kSetWindowOrg:
      case kSetWindowExt:
        if (size < 16 || !AllFit16(I32(r + 8), I32(r + 12))) break;
        if (type == kSetWindowOrg)
          wmf.SetWindowOrg(S16(I32(r + 8)), S16(I32(r + 12)));
        else
          wmf.SetWindowExt(S16(I32(r + 8)), S16(I32(r + 12)));
        break;
      case kSetStretchBltMode:
        if (size >= 12 && U32(r + 8) <= 0xFFFF) wmf.SetStretchBltMode(static_cast<std::uint16_t>(U32(r + 8)));
        break;
      case kRectangle:
        if (size >= 24 && AllFit16(I32(r + 8), I32(r + 12), I32(r + 16), I32(r + 20)))
          wmf.Rectangle(S16(I32(r + 8)), S16(I32(r + 12)), S16(I32(r + 16)), S16(I32(r + 20)));
        break;
      case kStretchDiBits: {
        if (size < kStretchDiBitsBytes) break;
        const std::int32_t x = I32(r + 24), y = I32(r + 28), sx = I32(r + 32), sy = I32(r + 36);
        const std::int32_t sw = I32(r + 40), sh = I32(r + 44), w = I32(r + 72), h = I32(r + 76);
        // Offsets count from the start of the record. They are held in 64 bits so that offset +
        // size, each up to 0xFFFFFFFF, cannot wrap round and pass the range check below.
        const std::uint64_t info_at = U32(r + 48), info_size = U32(r + 52);
        const std::uint64_t bits_at = U32(r + 56), bits_size = U32(r + 60);
        const std::uint32_t usage = U32(r + 64), rop = U32(r + 68);
        if (info_size < 40 || info_at + info_size > size || bits_at + bits_size > size || usage > 0xFFFF ||
            !AllFit16(x, y, sx, sy, sw, sh, w, h))
          break;
        // The recorder takes one packed bitmap, header and colours directly followed by the
        // pixels, while the record may keep the two parts apart. `dib` lives outside the loop so
        // its storage is reused.
        dib.assign(r + info_at, r + info_at + info_size);
        dib.insert(dib.end(), r + bits_at, r + bits_at + bits_size);
        wmf.StretchDib(S16(x), S16(y), S16(w), S16(h), S16(sx), S16(sy), S16(sw), S16(sh), dib.data(), dib.size(),
                       static_cast<std::uint16_t>(usage), rop);
        break;
      }
      default:
        break;  // no Windows metafile form here
    }
  });
  return wmf.Close();
}

}  // namespace

HDC GetDC(HWND window) {
  if (window) return nullptr;
  DeviceContext* dc = new (std::nothrow) DeviceContext;
  if (dc) GetScreenResolution(&dc->horizontal_dpi, &dc->vertical_dpi);
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  delete dc;
  return dc ? 1 : 0;
}

HENHMETAFILE SetEnhMetaFileBits(std::size_t size, const std::uint8_t* bits) {
  if (!bits || size < kMinHeaderBytes || U32(bits) != kHeaderRecord || U32(bits + 40) != kSignature) return nullptr;
  // Together the checks give 88 <= header_size <= total <= size, so the copy below stays inside
  // the caller's buffer and holds every header field. Bytes beyond `total` are dropped.
  const std::uint32_t header_size = U32(bits + 4), total = U32(bits + 48);
  if (header_size < kMinHeaderBytes || header_size > total || total > size) return nullptr;
  EnhMetafile* metafile = new (std::nothrow) EnhMetafile;
  if (!metafile) return nullptr;
  try {
    metafile->bits.assign(bits, bits + total);
  } catch (const std::bad_alloc&) {
    delete metafile;
    return nullptr;
  }
  // The empty visitor makes this a pure check of the chain, done on the copy so that later changes
  // to the caller's buffer cannot undo it.
  if (!WalkRecords(metafile->bits, total, [](std::uint32_t, const std::uint8_t*, std::size_t) {})) {
    delete metafile;
    return nullptr;
  }
  return metafile;
}

// Reads up to offset 57 without a length check, so the metafile must hold a full header, as those
// from SetEnhMetaFileBits do.
bool GetEnhMetaFileHeader(HENHMETAFILE metafile, ENHMETAHEADER* header) {
  if (!metafile || !header) return false;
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

std::size_t GetWinMetaFileBits(HENHMETAFILE metafile, std::size_t size, std::uint8_t* out, int map_mode, HDC reference) {
  // `reference` must be present, but its resolution does not enter the conversion.
  if (!metafile || !reference) return 0;
  std::vector<std::uint8_t> wmf;
  try {
    wmf = Convert(*metafile, map_mode);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (!out) return wmf.size();
  if (wmf.size() > size) return 0;
  std::memcpy(out, wmf.data(), wmf.size());
  return wmf.size();
}

bool DeleteEnhMetaFile(HENHMETAFILE metafile) {
  delete metafile;
  return metafile != nullptr;
}

}  // namespace platform
