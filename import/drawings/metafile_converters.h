// The two converters that give an embedded object's picture as a Windows
// metafile: from an enhanced metafile and from a PNG image (decoded with
// libpng), and the palettes a PNG is drawn with. None of them throws: a
// picture that cannot be converted gives null.
#pragma once

#include <cstddef>
#include <cstdint>

#include <png.h>

#include "import/drawings/drawing_records.h"
#include "platform/metafile.h"

// The metafile of an enhanced metafile's `size` bytes; null when they are
// none or convert to nothing. `record` is the picture being converted;
// `whole`, when given, tells whether every record of the picture was
// converted.
platform::HMETAFILE EmfToWmf(const std::uint8_t* bytes, std::size_t size, const PICTURE_RECORD& record,
                             bool* whole = nullptr);

// A metafile that draws the PNG image of `size` bytes at its pixel size
// with a palette; null when they are no PNG image that can be decoded, or
// the image is larger than the limits below. `record` is the picture being
// converted.
platform::HMETAFILE PngToMetafile(const std::uint8_t* bytes, std::size_t size, const PICTURE_RECORD& record);

// Images up to this many pixels across and down (the metafile's 16-bit
// coordinates), and up to this many bytes at 4 bytes a pixel.
inline constexpr std::uint32_t kMaxPngDimension = 32767;
inline constexpr std::uint64_t kMaxPngPixelBytes = 64ull << 20;

// A logical palette (version 0x300) of `count` entries whose red, green and
// blue come from the colour table of 4-byte blue, green, red, reserved
// entries; null for no entries.
platform::HPALETTE CreatePngPalette(const std::uint8_t* table, std::size_t count);

// The 256-entry halftone palette: 20 greys, the 6 x 6 x 6 colour cube (red
// slowest, blue fastest) and 20 black entries.
platform::HPALETTE CreateHalftonePalette();

// The decoder's libpng callbacks. The read callback's cursor is the
// decoder's PngReadCursor.
struct PngReadCursor {
  const std::uint8_t* bytes;
  std::size_t remaining;
};
png_voidp PngAllocCallback(png_structp png, png_alloc_size_t size);
void PngFreeCallback(png_structp png, png_voidp pointer);
void PngReadCallback(png_structp png, png_bytep out, png_size_t length);
[[noreturn]] void PngErrorCallback(png_structp png, png_const_charp message);
