// PNG image to Windows metafile. libpng reports errors by a long jump back
// into DecodePng, which therefore holds no object with a destructor: all
// its state lives in a PngDecode that its caller owns and cleans up.
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/entry/heap.h"
#include "foundation/util/le_bytes.h"
#include "import/drawings/metafile_converters.h"

namespace {

// The table size matches the most entries an 8-bit bitmap can index, so one block of
// kBitmapInfoBytes serves each bit count the decoder produces.
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kColorTableEntries = 256;
constexpr std::size_t kBitmapInfoBytes = kInfoHeaderBytes + 4 * kColorTableEntries;  // 1064
constexpr std::int32_t kDefaultPixelsPerMetre = 3780;                               // 96 dots per inch
constexpr int kSignatureBytes = 8;

// Everything the decoder makes, freed by FinishPngDecode on every path.
struct PngDecode {
  // Where PngReadCallback reads next; libpng gets a pointer to it, so it must outlive the decode.
  PngReadCursor cursor;
  png_structp png;
  png_infop info;
  std::uint8_t* bitmap_info;  // the BITMAPINFO: header and colour table
  std::uint8_t* pixels;
  png_bytepp rows;
  std::uint32_t width;
  std::uint32_t height;
  // Colours the image defines, not the table size written; stays 0 for true colour, which makes
  // RecordPng take the halftone palette.
  std::uint32_t table_entries;
  std::uint32_t image_bytes;
};

// Equal blue, green and red bytes make a grey; each entry takes four bytes, so index 3 starts at
// byte 12.
void SetGrey(std::uint8_t* table, std::uint32_t index, std::uint32_t grey) {
  std::uint8_t* entry = table + 4 * index;
  entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(grey);
}

// The colour table and DIB bit count of the image, with the transformations
// that bring its rows into the DIB's layout.
std::uint16_t PrepareRows(PngDecode* d, int depth, int color_type) {
  std::uint8_t* table = d->bitmap_info + kInfoHeaderBytes;
  std::uint16_t bit_count = static_cast<std::uint16_t>(depth);
  switch (color_type) {
    case PNG_COLOR_TYPE_RGB:
    case PNG_COLOR_TYPE_RGB_ALPHA:
      // PNG rows hold red first, 24-bit DIB rows blue first. Samples of 16 bits are cut to 8, so
      // both depths end at three bytes a pixel.
      png_set_bgr(d->png);
      if (depth == 16) png_set_strip_16(d->png);
      return 24;
    case PNG_COLOR_TYPE_PALETTE: {
      png_colorp palette = nullptr;
      int count = 0;
      if (png_get_PLTE(d->png, d->info, &palette, &count) && palette) {
        // Keeps the loop within the 256 entries allocated for the table.
        if (count > static_cast<int>(kColorTableEntries)) count = kColorTableEntries;
        for (int i = 0; i < count; ++i) {
          table[4 * i] = palette[i].blue;
          table[4 * i + 1] = palette[i].green;
          table[4 * i + 2] = palette[i].red;
        }
        d->table_entries = static_cast<std::uint32_t>(count);
      }
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      switch (depth) {
        case 1:
          SetGrey(table, 1, 255);
          d->table_entries = 2;
          break;
        case 2:
          // Spreads the four levels over the full range: 0, 85, 170, 255.
          for (std::uint32_t i = 1; i < 4; ++i) SetGrey(table, i, 85 * i);
          d->table_entries = 4;
          break;
        case 4:
          // The sixteen levels are 17 apart: level 1 gives 17 and level 15 gives 255.
          for (std::uint32_t i = 0; i < 16; ++i) SetGrey(table, i, i * 255 / 15);
          d->table_entries = 16;
          break;
        case 16:
          // The DIB gets 8-bit samples instead, so the case goes on to build the 256-step ramp of
          // an 8-bit image.
          png_set_strip_16(d->png);
          bit_count = 8;
          [[fallthrough]];
        case 8:
          for (std::uint32_t i = 0; i < 256; ++i) SetGrey(table, i, i);
          d->table_entries = 256;
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
  // Of PNG's depths only 2 gets here, which a DIB of this kind has no bit count for. Packing gives
  // each pixel a byte of its own without scaling it, so the values 0 to 3 still pick the first
  // four table entries.
  if (depth < 8 && depth != 1 && depth != 4) {
    png_set_packing(d->png);
    bit_count = 8;
  }
  return bit_count;
}

// Warnings are dropped: a library in a host's process prints nothing (without
// a handler of its own libpng would write them to the standard error).
void PngWarningCallback(png_structp, png_const_charp) {}

// Decodes the image into d->bitmap_info and d->pixels; false on any
// failure, libpng's errors included (they jump back to the setjmp below).
bool DecodePng(PngDecode* d) {
  d->png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, PngErrorCallback, PngWarningCallback, nullptr,
                                    PngAllocCallback, PngFreeCallback);
  if (!d->png) return false;
  d->info = png_create_info_struct(d->png);
  if (!d->info) return false;
  // An error in the libpng calls below lands here a second time and ends the decode. What was
  // allocated by then is reachable through d, not through locals, whose changed values would be
  // indeterminate after the jump.
  if (setjmp(*png_set_longjmp_fn(d->png, std::longjmp, sizeof(std::jmp_buf)))) return false;

  png_set_user_limits(d->png, kMaxPngDimension, kMaxPngDimension);
  png_set_read_fn(d->png, &d->cursor, PngReadCallback);
  png_read_info(d->png, d->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0, interlace = 0;
  // The product is taken in 64 bits so that it cannot wrap, and counts four bytes a pixel, more
  // than the rows made below need.
  if (!png_get_IHDR(d->png, d->info, &width, &height, &depth, &color_type, &interlace, nullptr, nullptr) ||
      width == 0 || height == 0 || width > kMaxPngDimension || height > kMaxPngDimension ||
      static_cast<std::uint64_t>(width) * height * 4 > kMaxPngPixelBytes)
    return false;
  d->width = width, d->height = height;
  // Transparency is discarded, not blended: a transparent pixel shows the colour stored under it.
  if (color_type & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(d->png);

  d->bitmap_info = static_cast<std::uint8_t*>(HeapAllocRaw(kBitmapInfoBytes));
  if (!d->bitmap_info) return false;
  const std::uint16_t bit_count = PrepareRows(d, depth, color_type);
  // Must come before png_read_update_info; it lets png_read_image run all the passes of an
  // interlaced image.
  png_set_interlace_handling(d->png);
  png_read_update_info(d->png, d->info);
  // DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and get a stride of 16.
  // The row size is the transformed one only after png_read_update_info.
  const std::uint64_t stride = (static_cast<std::uint64_t>(png_get_rowbytes(d->png, d->info)) + 3) & ~std::uint64_t{3};
  const std::uint64_t image = stride * height;
  if (stride == 0 || image > kMaxPngPixelBytes) return false;
  d->image_bytes = static_cast<std::uint32_t>(image);

  std::uint8_t* h = d->bitmap_info;
  le::PutU32(h, 0, kInfoHeaderBytes);
  le::PutU32(h, 4, width);
  le::PutU32(h, 8, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height)));  // top-down rows
  le::PutU16(h, 12, 1);
  le::PutU16(h, 14, bit_count);
  le::PutU32(h, 16, 0);  // BI_RGB
  le::PutU32(h, 20, d->image_bytes);
  le::PutU32(h, 32, 0);  // colours used: all the bit count allows

  d->pixels = static_cast<std::uint8_t*>(HeapAllocRaw(d->image_bytes));
  d->rows = static_cast<png_bytepp>(HeapAllocRaw(sizeof(png_bytep) * height));
  if (!d->pixels || !d->rows) return false;
  // Rows are placed a stride apart, not a row size apart, so the padding falls between them.
  for (png_uint_32 y = 0; y < height; ++y) d->rows[y] = d->pixels + stride * y;
  png_read_image(d->png, d->rows);
  png_read_end(d->png, d->info);

  png_uint_32 x_resolution = 0, y_resolution = 0;
  int unit = 0;
  std::int32_t x_ppm = kDefaultPixelsPerMetre, y_ppm = kDefaultPixelsPerMetre;
  // Only a density per metre with a vertical value is used; otherwise both axes keep the default.
  // A missing horizontal value takes the vertical one: 0 by 2835 becomes 2835 by 2835.
  if (png_get_pHYs(d->png, d->info, &x_resolution, &y_resolution, &unit) && unit == PNG_RESOLUTION_METER &&
      y_resolution != 0) {
    x_ppm = static_cast<std::int32_t>(x_resolution ? x_resolution : y_resolution);
    y_ppm = static_cast<std::int32_t>(y_resolution);
  }
  le::PutU32(h, 24, static_cast<std::uint32_t>(x_ppm));
  le::PutU32(h, 28, static_cast<std::uint32_t>(y_ppm));

  MemFree(d->rows);
  // Keeps FinishPngDecode from freeing the row table a second time.
  d->rows = nullptr;
  return true;
}

// Works after a decode that stopped at any point, because PngToMetafile starts with a zeroed
// PngDecode and pointers not reached are still null.
void FinishPngDecode(PngDecode* d) {
  MemFree(d->rows);
  MemFree(d->pixels);
  MemFree(d->bitmap_info);
  if (d->png) png_destroy_read_struct(&d->png, d->info ? &d->info : nullptr, nullptr);
}

struct PaletteDeleter {
  void operator()(platform::HPALETTE palette) const { platform::DeleteObject(palette); }
};

// The metafile that draws the decoded image. Throws std::bad_alloc.
platform::HMETAFILE RecordPng(const PngDecode& d) {
  // The bitmap as the record holds it: header, the colour table its bit
  // count uses, then the rows.
  const std::uint16_t bit_count = le::U16(d.bitmap_info, 14);
  // The header gives 0 colours used, so the table must be full for its bit count: 1 bit takes 8
  // bytes, 4 bits 64 and 8 bits 1024, even when the image defines fewer colours. With 24 bits the
  // rows follow the header directly.
  const std::size_t table_bytes = bit_count <= 8 ? 4 * (std::size_t{1} << bit_count) : 0;
  const std::size_t info_bytes = kInfoHeaderBytes + table_bytes;
  std::vector<std::uint8_t> dib(info_bytes + d.image_bytes);
  std::memcpy(dib.data(), d.bitmap_info, info_bytes);
  std::memcpy(dib.data() + info_bytes, d.pixels, d.image_bytes);

  platform::MetafileRecorder dc;
  dc.SetStretchBltMode(platform::kStretchColorOnColor);
  std::unique_ptr<platform::LogicalPalette, PaletteDeleter> palette;
  if (d.table_entries >= 2) palette.reset(CreatePngPalette(d.bitmap_info + kInfoHeaderBytes, d.table_entries));
  // Covers images without a colour table and a palette that could not be created.
  if (!palette) palette.reset(CreateHalftonePalette());
  dc.SelectPalette(palette.get());
  dc.RealizePalette();
  const auto width = static_cast<std::int16_t>(d.width), height = static_cast<std::int16_t>(d.height);
  dc.SetWindowOrg(0, 0);
  // One logical unit is one pixel, so the bitmap is drawn at its own size below.
  dc.SetWindowExt(width, height);
  dc.StretchDib(0, 0, width, height, 0, 0, width, height, dib.data(), dib.size(), platform::kDibRgbColors,
                platform::kRopSourceCopy);
  // The palette is deselected before it is deleted, and its handle goes to the recorder before
  // reset destroys it.
  dc.SelectPalette(platform::DefaultPalette());
  dc.DeletePalette(palette.get());
  palette.reset();
  return dc.CloseMetaFile();
}

}  // namespace

png_voidp PngAllocCallback(png_structp, png_alloc_size_t size) { return HeapAllocRaw(size); }

void PngFreeCallback(png_structp, png_voidp pointer) { MemFree(pointer); }

// The cursor never passes the end: with 10 bytes left, a request for 16 copies 10, zeroes 6 and
// leaves nothing remaining.
void PngReadCallback(png_structp png, png_bytep out, png_size_t length) {
  auto* cursor = static_cast<PngReadCursor*>(png_get_io_ptr(png));
  const std::size_t n = length < cursor->remaining ? length : cursor->remaining;
  if (n) std::memcpy(out, cursor->bytes, n);
  if (n < length) std::memset(out + n, 0, length - n);  // past the end: zeros, no error
  cursor->bytes += n;
  cursor->remaining -= n;
}

// libpng requires that an error handler does not return; the jump ends at the setjmp in DecodePng.
void PngErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }

platform::HPALETTE CreatePngPalette(const std::uint8_t* table, std::size_t count) {
  if (!table || count == 0 || count > kColorTableEntries) return nullptr;
  platform::PaletteEntry entries[kColorTableEntries];
  // Table entries are blue, green, red; palette entries are red, green, blue.
  for (std::size_t i = 0; i < count; ++i) entries[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
  return platform::CreatePalette(0x300, entries, count);
}

// Twenty greys from 0 to 255 and a 6 x 6 x 6 colour cube in steps of 51 make 236 entries; the last
// 20 are filled with black.
platform::HPALETTE CreateHalftonePalette() {
  platform::PaletteEntry entries[kColorTableEntries];
  std::size_t n = 0;
  for (std::uint32_t i = 0; i < 20; ++i) {
    const auto grey = static_cast<std::uint8_t>(255 * i / 19);
    entries[n++] = {grey, grey, grey, 0};
  }
  for (std::uint8_t red = 0; red < 6; ++red) {
    for (std::uint8_t green = 0; green < 6; ++green) {
      for (std::uint8_t blue = 0; blue < 6; ++blue)
        entries[n++] = {static_cast<std::uint8_t>(51 * red), static_cast<std::uint8_t>(51 * green),
                        static_cast<std::uint8_t>(51 * blue), 0};
    }
  }
  while (n < kColorTableEntries) entries[n++] = {};  // black
  return platform::CreatePalette(0x300, entries, n);
}

platform::HMETAFILE PngToMetafile(const std::uint8_t* bytes, std::size_t size, const PICTURE_RECORD&) {
  // The size is tested first because the comparison reads eight bytes. The cursor still starts at
  // byte 0, as libpng reads the signature itself.
  if (!bytes || size < kSignatureBytes || png_sig_cmp(bytes, 0, kSignatureBytes) != 0) return nullptr;
  PngDecode d{};
  d.cursor = {bytes, size};
  platform::HMETAFILE metafile = nullptr;
  if (DecodePng(&d)) {
    // Catching the exception here lets FinishPngDecode run on this path too.
    try {
      metafile = RecordPng(d);
    } catch (const std::bad_alloc&) {
      metafile = nullptr;
    }
  }
  FinishPngDecode(&d);
  return metafile;
}
