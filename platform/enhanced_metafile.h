// Enhanced metafiles in memory and their conversion to a Windows metafile,
// with the screen's device context that the conversion refers to.
//
// The conversion keeps what a Windows metafile can say: the picture's
// window (from the header's bounds, or the records that set it), the
// stretch mode, rectangles and stretched device-independent bitmaps whose
// coordinates fit 16 bits. Other records are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace platform {

struct EnhMetafile {
  std::vector<std::uint8_t> bits;
};
using HENHMETAFILE = EnhMetafile*;

// The screen's device context.
struct DeviceContext {
  int horizontal_dpi = 96;
  int vertical_dpi = 96;
};
using HDC = DeviceContext*;
// A device context for the screen (`window` null); null when none can be
// made. Ends with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

// The header of an enhanced metafile: bounds in device units and frame in
// hundredths of a millimetre (left, top, right, bottom, inclusive).
struct ENHMETAHEADER {
  std::int32_t bounds[4] = {};
  std::int32_t frame[4] = {};
  std::uint32_t bytes = 0;
  std::uint32_t records = 0;
  std::uint16_t handles = 0;
};

// An enhanced metafile over a copy of the bytes; null when they are not one
// (a header record with the signature whose sizes fit the bytes, and a
// chain of records of at least 8 bytes, multiples of 4, within them), or
// when memory runs out.
HENHMETAFILE SetEnhMetaFileBits(std::size_t size, const std::uint8_t* bits);
bool GetEnhMetaFileHeader(HENHMETAFILE metafile, ENHMETAHEADER* header);
// The Windows metafile of `metafile` in `map_mode`: its size with `out`
// null, else the bytes written into `out` (`size` bytes of room; 0 when they
// do not fit). 0 when there is nothing to convert.
std::size_t GetWinMetaFileBits(HENHMETAFILE metafile, std::size_t size, std::uint8_t* out, int map_mode, HDC reference);
bool DeleteEnhMetaFile(HENHMETAFILE metafile);

}  // namespace platform
