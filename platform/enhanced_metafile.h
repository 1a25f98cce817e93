// Enhanced metafiles in memory and their conversion to a Windows metafile,
// with the screen's device context that the conversion refers to.
//
// The conversion keeps what a Windows metafile can say, each record as the
// matching Windows-metafile record: the picture's window (from the header's
// bounds, or the records that set it); lines, polylines and polygons (one
// or many), rectangles, rounded rectangles and ellipses; text in the code
// page of its font's character set; pens, brushes and fonts (stock objects
// made as objects of their own), their selection and deletion; the text
// and background colours and modes, text alignment, fill, mix and stretch
// modes; clipping rectangles; saving and restoring the device context; and
// stretched device-independent bitmaps. Coordinates must fit 16 bits.
// Records without such a form that change nothing drawn (comments, colour
// management, the viewport, an identity transform, palettes) are passed
// over; any other record is left out, and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win_types.h"

namespace platform {

struct EnhMetafile {
  std::vector<std::uint8_t> bits;
  std::size_t left_out = 0;  // by the last conversion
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
// The number of records the last GetWinMetaFileBits of `metafile` left
// out: 0 when it converted the picture whole.
std::size_t RecordsLeftOut(HENHMETAFILE metafile);
bool DeleteEnhMetaFile(HENHMETAFILE metafile);

}  // namespace platform
