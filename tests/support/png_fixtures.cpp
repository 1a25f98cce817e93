/*
 * Turns a PngImage description into PNG bytes in memory. EncodePng brings the pixel buffer to full
 * size and builds the row pointers, then hands both to EncodePngInto, which drives libpng and
 * receives the output through AppendToVector. A libpng error jumps back into EncodePngInto, and
 * the caller of EncodePng gets an empty vector.
 */
#include "support/png_fixtures.h"

#include <csetjmp>

namespace testsupport {
namespace {

using Bytes = std::vector<std::uint8_t>;

void AppendToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void NoFlush(png_structp) {}

// Holds no object with a destructor: libpng may jump out of it.
bool EncodePngInto(const PngImage* image, png_bytepp rows, Bytes* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // libpng's default error handler lands here with a nonzero value, so both structs are released
  // on this path. png and info are not changed after this point, so their values still hold after
  // the jump.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToVector, NoFlush);
  png_set_IHDR(png, info, image->width, image->height, image->depth, image->color_type,
               image->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!image->palette.empty())
    png_set_PLTE(png, info, const_cast<png_colorp>(image->palette.data()), static_cast<int>(image->palette.size()));
  if (image->phys) png_set_pHYs(png, info, image->phys_x, image->phys_y, image->phys_unit);
  png_write_info(png, info);
  // The writer learns the bit depth in png_write_info, and png_set_swap looks at that depth, so it
  // has to come after.
  if (image->depth == 16) png_set_swap(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::size_t PngImage::RowBytes() const {
  const int channels = color_type == PNG_COLOR_TYPE_RGB         ? 3
                       : color_type == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                 : 1;
  // Rounds a row up to whole bytes: 10 pixels of 1-bit grey give (10 + 7) / 8 = 2.
  return (static_cast<std::size_t>(width) * channels * depth + 7) / 8;
}

std::vector<std::uint8_t> EncodePng(PngImage image) {
  // Resizing may move the buffer, so it comes before the row pointers are taken.
  image.rows.resize(image.RowBytes() * image.height);
  std::vector<png_bytep> rows(image.height);
  for (std::uint32_t y = 0; y < image.height; ++y) rows[y] = image.rows.data() + y * image.RowBytes();
  Bytes out;
  if (!EncodePngInto(&image, rows.data(), &out)) out.clear();
  return out;
}

}  // namespace testsupport
