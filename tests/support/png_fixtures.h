// PNG images for the tests, written by libpng's encoder from packed rows.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct PngImage {
  std::uint32_t width = 0, height = 0;
  int depth = 8, color_type = PNG_COLOR_TYPE_RGB;
  bool interlaced = false;
  std::vector<png_color> palette;
  bool phys = false;
  png_uint_32 phys_x = 0, phys_y = 0;
  int phys_unit = PNG_RESOLUTION_METER;
  // Packed rows as libpng takes them (16-bit samples little-endian); zeros
  // where they are not given.
  std::vector<std::uint8_t> rows;
  std::size_t RowBytes() const;
};

// The encoded image; empty when libpng refuses it.
std::vector<std::uint8_t> EncodePng(PngImage image);

}  // namespace testsupport
