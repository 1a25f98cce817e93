// PNG images and enhanced metafiles converted to Windows metafiles: the
// records drawn, the bitmap's header, table and rows, the palettes, and
// hostile images that give null without leaving anything behind.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include <array>
#include <initializer_list>

#include "foundation/util/le_bytes.h"
#include "import/drawings/metafile_converters.h"
#include "platform/enhanced_metafile.h"
#include "support/png_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::EncodePng;
using testsupport::PngImage;

// ---- Reading a Windows metafile back ----

struct Record {
  std::uint16_t function;
  Bytes params;
  // Parameters are little-endian 16-bit words counted from the end of the six-byte record head.
  // The index is not checked here, so a test has to know that the record is long enough, usually
  // by having compared its function first.
  std::uint16_t Word(std::size_t i) const { return le::U16(params.data(), 2 * i); }
};

// Splits a metafile into its records by walking from size to size. The file header is 9 words, so
// the first record starts at byte 18. Empty input gives an empty list without a failure, which
// lets callers pass on the bytes of a null metafile.
std::vector<Record> Records(const Bytes& wmf) {
  std::vector<Record> list;
  std::size_t at = 18;
  while (at + 6 <= wmf.size()) {
    const std::uint32_t words = le::U32(wmf.data(), at);
    // A record's size counts 16-bit words and includes its own head of two words of size and one
    // of function, so 3 is the least possible. Without this check a size of 0 would leave the
    // position where it is and the loop would never end.
    if (words < 3 || at + 2 * std::size_t{words} > wmf.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the end";
      break;
    }
    // The head takes 6 bytes and the parameters run from there to the record's end. A size of 5
    // words, for instance, spans 10 bytes and leaves 4 bytes, which are parameter words 0 and 1.
    list.push_back({le::U16(wmf.data(), at + 4), Bytes(wmf.begin() + at + 6, wmf.begin() + at + 2 * words)});
    at += 2 * std::size_t{words};
  }
  return list;
}

std::vector<std::uint16_t> Functions(const std::vector<Record>& records) {
  std::vector<std::uint16_t> f;
  for (const Record& r : records) f.push_back(r.function);
  return f;
}

// Codes found in the third word of a record. The case tables for enhanced metafiles write further
// codes as plain numbers, such as 0x0325 for a polyline.
constexpr std::uint16_t kSetStretchBltMode = 0x0107, kCreatePalette = 0x00F7, kSelectPalette = 0x0234,
                        kRealizePalette = 0x0035, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
                        kStretchDib = 0x0F43, kDeleteObject = 0x01F0, kEndOfFile = 0, kSetMapMode = 0x0103,
                        kRectangle = 0x041B, kMoveTo = 0x0214;

// The bitmap of a StretchDIB record: its words of parameters, then the DIB.
struct Drawn {
  std::vector<Record> records;
  const Record* dib_record = nullptr;
  const std::uint8_t* dib = nullptr;
  const Record* palette = nullptr;  // the first palette created
};

// Takes over the metafile: the bits are copied out before the handle is deleted, so the caller
// must not use the handle again. A null handle gives empty bytes, and that is how the tests tell a
// refused image from a converted one.
Bytes MetafileBytes(platform::HMETAFILE metafile) {
  Bytes bytes = metafile ? metafile->bits : Bytes{};
  platform::DeleteMetaFile(metafile);
  return bytes;
}

Bytes PngMetafile(const Bytes& png) { return MetafileBytes(PngToMetafile(png.data(), png.size(), PICTURE_RECORD{})); }

// The palette entries of a CreatePalette record as {red, green, blue}.
std::vector<std::array<std::uint8_t, 3>> PaletteOf(const Record& r) {
  // Word 0 of the parameters is the palette's version and word 1 its number of entries. The
  // entries follow from byte 4, four bytes each, and the fourth byte, the flags, is not returned.
  std::vector<std::array<std::uint8_t, 3>> entries;
  for (std::size_t i = 0; i < r.Word(1); ++i)
    entries.push_back({r.params[4 + 4 * i], r.params[5 + 4 * i], r.params[6 + 4 * i]});
  return entries;
}

// ---- PNG to metafile ----

TEST(PngToMetafile, RecordsThePaletteWindowAndStretchedBitmapInOrder) {
  // Three colours in a 3 by 2 image make row padding visible, and channels that all differ show
  // whether red and blue were exchanged.
  PngImage image;
  image.width = 3, image.height = 2, image.color_type = PNG_COLOR_TYPE_PALETTE;
  image.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  image.rows.assign({0, 1, 2, 2, 1, 0});
  const Bytes wmf = PngMetafile(EncodePng(image));
  ASSERT_FALSE(wmf.empty());
  // In the file header the type is the word at byte 0 and the number of objects is the word at
  // byte 10. Two objects are needed because the default palette is made while the image's own
  // palette still exists.
  EXPECT_EQ(le::U16(wmf.data(), 0), 1) << "a memory metafile";
  EXPECT_EQ(le::U16(wmf.data(), 10), 2) << "two palette objects";
  const std::vector<Record> records = Records(wmf);
  // The order matters: the palette has to be selected and realized before the bitmap is drawn, and
  // the default palette has to be selected back before the image's palette can be deleted, since a
  // selected object must not be deleted.
  EXPECT_EQ(Functions(records), (std::vector<std::uint16_t>{kSetStretchBltMode, kCreatePalette, kSelectPalette,
                                                             kRealizePalette, kSetWindowOrg, kSetWindowExt,
                                                             kStretchDib, kCreatePalette, kSelectPalette,
                                                             kDeleteObject, kEndOfFile}));
  EXPECT_EQ(records[0].Word(0), 3) << "colour on colour";
  EXPECT_EQ(records[1].Word(0), 0x300);
  EXPECT_EQ(PaletteOf(records[1]),
            (std::vector<std::array<std::uint8_t, 3>>{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}));
  EXPECT_EQ(records[2].Word(0), 0);
  EXPECT_EQ(records[4].Word(0), 0);  // y, x
  EXPECT_EQ(records[4].Word(1), 0);
  EXPECT_EQ(records[5].Word(0), 2);  // height, width
  EXPECT_EQ(records[5].Word(1), 3);
  EXPECT_EQ(PaletteOf(records[7]).size(), 20u) << "the default palette is selected back";
  // Objects are numbered by the slot they occupy. The image's palette still holds slot 0 when the
  // default palette is made, so that one gets slot 1.
  EXPECT_EQ(records[8].Word(0), 1);
  EXPECT_EQ(records[9].Word(0), 0) << "the image's palette is deleted";

  const Record& draw = records[6];
  EXPECT_EQ(le::U32(draw.params.data(), 0), platform::kRopSourceCopy);
  // Words 0 and 1 hold the raster operation and word 2 the colour usage, so the eight measures are
  // words 3 to 10. Source and destination are both 2 high and 3 wide at the origin, so nothing is
  // actually scaled.
  EXPECT_EQ(draw.Word(2), platform::kDibRgbColors);
  // Source height, width, y, x; destination height, width, y, x.
  for (std::size_t i = 3; i < 11; ++i) EXPECT_EQ(draw.Word(i), (i == 3 || i == 7) ? 2 : (i == 4 || i == 8) ? 3 : 0) << i;
  // The bitmap follows eleven parameter words, which is 22 bytes.
  const std::uint8_t* dib = draw.params.data() + 22;
  EXPECT_EQ(le::U32(dib, 0), 40u);
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(dib, 4)), 3);
  // A negative height marks a bitmap whose first stored row is the top one. PNG rows come in that
  // order too, so the rows below are expected in the image's own order.
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(dib, 8)), -2) << "top-down rows";
  EXPECT_EQ(le::U16(dib, 12), 1);
  EXPECT_EQ(le::U16(dib, 14), 8);
  EXPECT_EQ(le::U32(dib, 16), 0u);
  EXPECT_EQ(le::U32(dib, 20), 8u) << "two rows of 4 bytes";
  // 96 dots per inch divided by 0.0254 metres per inch is 3779.5, rounded to 3780 dots per metre.
  EXPECT_EQ(le::U32(dib, 24), 3780u) << "96 dots per inch without pHYs";
  EXPECT_EQ(le::U32(dib, 28), 3780u);
  // Zero colours used means a full table for the bit count. At 8 bits that is 256 entries,
  // although this image defines only three.
  EXPECT_EQ(le::U32(dib, 32), 0u);
  const std::uint8_t* table = dib + 40;
  EXPECT_EQ(std::vector<std::uint8_t>(table, table + 12), (std::vector<std::uint8_t>{30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0}))
      << "blue, green, red";
  // The pixels start after the full table of 1024 bytes. Each row of three indexes gets one zero
  // byte so that it ends on a multiple of 4.
  const std::uint8_t* pixels = table + 4 * 256;
  EXPECT_EQ(Bytes(pixels, pixels + 8), (Bytes{0, 1, 2, 0, 2, 1, 0, 0}));
  EXPECT_EQ(draw.params.size(), 22 + 40 + 1024 + 8u);
}

// The bitmap a StretchDIB record draws.
struct Bitmap {
  std::uint16_t bit_count = 0;
  Bytes table;   // as many entries as the bit count uses
  Bytes pixels;  // the rows, each padded to 4 bytes
  std::int32_t x_ppm = 0, y_ppm = 0;
  std::vector<std::array<std::uint8_t, 3>> palette;  // the palette selected for drawing
};

// Collects what the colour and resolution tests compare. If the metafile has no bitmap record, as
// when the conversion gave null, the result keeps its zeros and empty vectors and the comparisons
// fail instead of reading stray memory.
Bitmap DrawnBitmap(const Bytes& wmf) {
  Bitmap b;
  for (const Record& r : Records(wmf)) {
    // Only the first palette counts. The converter makes a second one after drawing, to select the
    // default palette back, and that one must not replace the palette the bitmap was drawn with.
    if (r.function == kCreatePalette && b.palette.empty()) b.palette = PaletteOf(r);
    if (r.function != kStretchDib) continue;
    const std::uint8_t* dib = r.params.data() + 22;
    b.bit_count = le::U16(dib, 14);
    // A table entry takes 4 bytes and there are two to the power of the bit count: 1 bit gives 8
    // bytes, 4 bits give 64 and 8 bits give 1024. A 24-bit bitmap has no table, so its pixels
    // follow the 40-byte header directly.
    const std::size_t table = b.bit_count <= 8 ? 4u << b.bit_count : 0;
    b.table.assign(dib + 40, dib + 40 + table);
    // Everything left in the record counts as pixels, so surplus bytes after the last row would
    // make the comparison fail as well.
    b.pixels.assign(dib + 40 + table, r.params.data() + r.params.size());
    b.x_ppm = static_cast<std::int32_t>(le::U32(dib, 24));
    b.y_ppm = static_cast<std::int32_t>(le::U32(dib, 28));
  }
  return b;
}

// Builds table entries whose first three bytes are the same grey and whose fourth is 0. Entries
// without a grey in the list stay all zero. The list must not be longer than the number of
// entries, as the loop does not check it.
Bytes GreyTable(std::initializer_list<std::uint8_t> greys, std::size_t entries) {
  Bytes t(4 * entries);
  std::size_t i = 0;
  for (const std::uint8_t g : greys) t[4 * i] = t[4 * i + 1] = t[4 * i + 2] = g, ++i;
  return t;
}

// Each colour type and depth: the bit count, the table and the rows that
// reach the bitmap.
TEST(PngToMetafile, ColourTypesAndDepthsGiveTheirBitmap) {
  struct Case {
    const char* what;
    int color_type, depth;
    bool interlaced;
    std::uint32_t width;
    Bytes rows;         // two rows
    std::uint16_t bit_count;
    Bytes pixels;       // expected
    std::size_t table;  // expected entries in the table, 0 for none; greys checked below
  };
  // A bitmap has no 2-bit form, so 2-bit grey becomes one byte per pixel: 0x1B is 00 01 10 11 in
  // binary, and three pixels of it give 0, 1, 2. For 16-bit samples the second byte of each pair
  // in the rows is the one expected to remain, so 0x34, 0x12 gives 0x12. Alpha is dropped without
  // blending: the pixel 4, 5, 6 with alpha 0 keeps its colour.
  const Case cases[] = {
      {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, 3, {0xA0, 0x40}, 1, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}, 2},
      {"grey 2 unpacked", PNG_COLOR_TYPE_GRAY, 2, false, 3, {0x1B, 0xE4}, 8, {0, 1, 2, 0, 3, 2, 1, 0}, 4},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, 3, {0x12, 0x30, 0xF0, 0x10}, 4, {0x12, 0x30, 0, 0, 0xF0, 0x10, 0, 0}, 16},
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, 3, {1, 2, 3, 4, 5, 6}, 8, {1, 2, 3, 0, 4, 5, 6, 0}, 256},
      {"grey 16 stripped", PNG_COLOR_TYPE_GRAY, 16, false, 1, {0x34, 0x12, 0x78, 0x56}, 8, {0x12, 0, 0, 0, 0x56, 0, 0, 0}, 256},
      {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 1, {7, 255, 9, 0}, 8, {7, 0, 0, 0, 9, 0, 0, 0}, 256},
      {"RGB as blue, green, red", PNG_COLOR_TYPE_RGB, 8, false, 1, {1, 2, 3, 4, 5, 6}, 24, {3, 2, 1, 0, 6, 5, 4, 0}, 0},
      {"RGB 16 stripped", PNG_COLOR_TYPE_RGB, 16, false, 1, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, 24,
       {3, 2, 1, 0, 6, 5, 4, 0}, 0},
      {"RGBA without alpha", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 1, {1, 2, 3, 99, 4, 5, 6, 0}, 24,
       {3, 2, 1, 0, 6, 5, 4, 0}, 0},
      {"interlaced grey", PNG_COLOR_TYPE_GRAY, 8, true, 3, {1, 2, 3, 4, 5, 6}, 8, {1, 2, 3, 0, 4, 5, 6, 0}, 256},
      {"interlaced RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 1, {1, 2, 3, 99, 4, 5, 6, 0}, 24, {3, 2, 1, 0, 6, 5, 4, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PngImage image;
    image.width = c.width, image.height = 2, image.color_type = c.color_type, image.depth = c.depth;
    image.interlaced = c.interlaced;
    image.rows = c.rows;
    const Bitmap b = DrawnBitmap(PngMetafile(EncodePng(image)));
    EXPECT_EQ(b.bit_count, c.bit_count);
    EXPECT_EQ(b.pixels, c.pixels);
    // A 24-bit bitmap brings no colours to build a palette from, so the halftone palette is
    // selected instead. Its entry 19, the last of the grey ramp, is white, which identifies it
    // here.
    if (c.table == 0) {
      EXPECT_TRUE(b.table.empty());
      ASSERT_EQ(b.palette.size(), 256u) << "the halftone palette";
      EXPECT_EQ(b.palette[19], (std::array<std::uint8_t, 3>{255, 255, 255}));
      continue;
    }
    // The palette has only the entries the image's depth defines, while the bitmap's table is
    // filled up to its bit count. For 2-bit grey the palette has 4 entries and the table 256.
    ASSERT_EQ(b.palette.size(), c.table) << "the palette is made from the table";
    for (std::size_t i = 0; i < b.table.size() / 4; ++i) {
      // The greys are spread evenly from 0 to 255, in steps of 255, 85, 17 or 1 for 2, 4, 16 or
      // 256 entries. Entries of the table past the image's own greys have to be black.
      const std::uint8_t grey = i >= c.table ? 0
                                : c.table == 2 ? static_cast<std::uint8_t>(255 * i)
                                : c.table == 4 ? static_cast<std::uint8_t>(85 * i)
                                : c.table == 16 ? static_cast<std::uint8_t>(i * 255 / 15)
                                                : static_cast<std::uint8_t>(i);
      ASSERT_EQ(Bytes(b.table.begin() + 4 * i, b.table.begin() + 4 * i + 4), GreyTable({grey}, 1)) << i;
    }
  }
}

TEST(PngToMetafile, ResolutionComesFromMetrePhysOnly) {
  struct Case {
    bool phys;
    png_uint_32 x, y;
    int unit;
    std::int32_t x_ppm, y_ppm;
  };
  // Unit 1 is dots per metre; unit 0 gives only a ratio, so both axes fall back to 3780. The two
  // axes are not treated alike when one is zero: a zero x takes the value of y, giving 6000 and
  // 6000, but a zero y discards both, giving 3780 and 3780.
  const Case cases[] = {
      {false, 0, 0, 1, 3780, 3780}, {true, 5000, 6000, 1, 5000, 6000}, {true, 0, 6000, 1, 6000, 6000},
      {true, 5000, 0, 1, 3780, 3780}, {true, 5000, 6000, 0, 3780, 3780},
  };
  for (const Case& c : cases) {
    PngImage image;
    image.width = 1, image.height = 1, image.color_type = PNG_COLOR_TYPE_GRAY;
    image.phys = c.phys, image.phys_x = c.x, image.phys_y = c.y, image.phys_unit = c.unit;
    const Bitmap b = DrawnBitmap(PngMetafile(EncodePng(image)));
    EXPECT_EQ(b.x_ppm, c.x_ppm) << c.x << " " << c.y << " unit " << c.unit;
    EXPECT_EQ(b.y_ppm, c.y_ppm) << c.x << " " << c.y << " unit " << c.unit;
  }
}

// A PNG whose header says `width` x `height` (its check value mended).
Bytes WithDimensions(Bytes png, std::uint32_t width, std::uint32_t height) {
  // The signature takes 8 bytes and the header chunk's length and type 8 more, so the width lies
  // at byte 16 and the height at byte 20. PNG stores numbers with the highest byte first. The
  // input must hold at least the 33 bytes up to the end of the header chunk.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  // The check value covers the chunk's type and data, 4 + 13 = 17 bytes from byte 12, and is
  // stored at byte 29. Left unmended, it would make libpng reject the image for the wrong check
  // value, and the dimensions would go untested.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return png;
}

Bytes SmallGreyPng() {
  PngImage image;
  image.width = 4, image.height = 3, image.color_type = PNG_COLOR_TYPE_GRAY;
  image.rows.assign(12, 0x55);
  return EncodePng(image);
}

TEST(PngToMetafile, HostileImagesGiveNull) {
  const Bytes png = SmallGreyPng();
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // Window extents are signed 16-bit numbers, so a width of 40000 cannot be written. A side of
  // 32767 can, which leaves the pixel count as the reason to refuse that square. 4096 by 4097 is
  // 16781312 pixels, a single row more than 4096 by 4096. The seven bytes are one short of a PNG
  // signature.
  const Case cases[] = {
      {"no bytes", {}},
      {"the signature only, cut", Bytes(png.begin(), png.begin() + 7)},
      {"no signature", Bytes(png.size(), 0x89)},
      {"wider than a metafile can say", WithDimensions(png, 40000, 1)},
      {"absurd width", WithDimensions(png, 0x7FFFFFFF, 0x7FFFFFFF)},
      {"more pixels than allowed", WithDimensions(png, 32767, 32767)},
      {"just over the pixel limit", WithDimensions(png, 4096, 4097)},
      {"zero width", WithDimensions(png, 0, 3)},
      {"zero height", WithDimensions(png, 4, 0)},
  };
  for (const Case& c : cases) {
    // Nothing reaches the host's standard error, libpng's warnings included.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(PngMetafile(c.bytes).empty()) << c.what;
    // Fetching the text also ends the capture. That has to happen in every round, because
    // googletest allows only one capture of standard error at a time.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
  }
  // A null pointer has to be refused even when the length given with it is not zero.
  EXPECT_EQ(PngToMetafile(nullptr, 100, PICTURE_RECORD{}), nullptr);
}

// Every prefix of an image decodes with zeros for the missing bytes or
// ends in the error callback; neither leaves the converter by an exception
// nor leaks (the sanitizers watch).
TEST(PngToMetafile, TruncatedImagesEndQuietly) {
  const Bytes png = SmallGreyPng();
  // The whole image has to convert first. Otherwise a converter that refused everything would pass
  // the loop below.
  ASSERT_FALSE(PngMetafile(png).empty());
  std::size_t converted = 0;
  // The lengths run from 0 to one byte short of the whole image, and each prefix is copied into a
  // vector of its exact size, so that a sanitizer notices a read past the cut.
  for (std::size_t n = 0; n < png.size(); ++n) {
    const Bytes cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(n));
    if (!PngMetafile(cut).empty()) ++converted;
  }
  // Losing IEND alone is read past with zeros; losing IDAT is an error.
  EXPECT_LT(converted, png.size() / 2);
  Bytes damaged = png;
  damaged[40] ^= 0xFF;  // inside the image data: a check-value error
  EXPECT_TRUE(PngMetafile(damaged).empty());
}

TEST(PngToMetafile, ReadCallbackFillsZerosPastTheEnd) {
  const std::uint8_t bytes[3] = {1, 2, 3};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  ASSERT_NE(png, nullptr);
  // The cursor is handed to libpng by address, so it has to live as long as reads can happen
  // through this read structure.
  PngReadCursor cursor{bytes, sizeof bytes};
  png_set_read_fn(png, &cursor, PngReadCallback);
  // The buffer starts as nines so that zeros in it can only have been written by the callback.
  std::uint8_t out[5] = {9, 9, 9, 9, 9};
  PngReadCallback(png, out, 2);
  EXPECT_EQ(cursor.remaining, 1u);
  // One byte is left and five are asked for: the 3 is delivered, the other four become zeros, and
  // the remaining count stops at 0 instead of wrapping round.
  PngReadCallback(png, out, 5);
  EXPECT_EQ(Bytes(out, out + 5), (Bytes{3, 0, 0, 0, 0}));
  EXPECT_EQ(cursor.remaining, 0u);
  png_destroy_read_struct(&png, nullptr, nullptr);
}

TEST(Palettes, HalftoneGreysCubeAndBlack) {
  // The caller owns the palette that comes back and deletes it, here and for the PNG palette
  // below.
  platform::HPALETTE p = CreateHalftonePalette();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->version, 0x300);
  ASSERT_EQ(p->entries.size(), 256u);
  auto rgb = [&](std::size_t i) {
    return std::array<int, 3>{p->entries[i].red, p->entries[i].green, p->entries[i].blue};
  };
  EXPECT_EQ(rgb(0), (std::array<int, 3>{0, 0, 0}));
  // Entries 0 to 19 are greys of i * 255 / 19, rounded down: 1 gives 13 and 18 gives 241.
  EXPECT_EQ(rgb(1), (std::array<int, 3>{13, 13, 13}));
  EXPECT_EQ(rgb(18), (std::array<int, 3>{241, 241, 241}));
  EXPECT_EQ(rgb(19), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(rgb(20), (std::array<int, 3>{0, 0, 0}));
  // From entry 20 there is a cube of six levels per channel, 51 apart, placed at 20 + 36 * red + 6
  // * green + blue. Entry 26 is therefore the first step of green, entry 56 the first step of red,
  // and the last one, 20 + 215 = 235, is white.
  EXPECT_EQ(rgb(21), (std::array<int, 3>{0, 0, 51})) << "blue fastest";
  EXPECT_EQ(rgb(26), (std::array<int, 3>{0, 51, 0}));
  EXPECT_EQ(rgb(20 + 36), (std::array<int, 3>{51, 0, 0})) << "red slowest";
  EXPECT_EQ(rgb(235), (std::array<int, 3>{255, 255, 255}));
  for (std::size_t i = 236; i < 256; ++i) EXPECT_EQ(rgb(i), (std::array<int, 3>{0, 0, 0})) << i;
  platform::DeleteObject(p);

  // The table has the bitmap's order of blue, green, red and a spare byte. Entry 1 is 5, 6, 7, 8,
  // so red is 7 and blue is 5, and the spare 8 must not turn up in the flags.
  const std::uint8_t table[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  platform::HPALETTE q = CreatePngPalette(table, 2);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->entries.size(), 2u);
  EXPECT_EQ((std::array<int, 4>{q->entries[1].red, q->entries[1].green, q->entries[1].blue, q->entries[1].flags}),
            (std::array<int, 4>{7, 6, 5, 0}));
  platform::DeleteObject(q);
  EXPECT_EQ(CreatePngPalette(table, 0), nullptr);
}

// ---- EMF to WMF ----

void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Appends one enhanced-metafile record: the type, the size in bytes, the values and the tail. The
// size includes the 8 bytes of type and size, so a move with two values says 16. Records have to
// be multiples of 4 bytes, and nothing is padded here, so the tail must already fit.
void PutRecord(Bytes& emf, std::uint32_t type, std::initializer_list<std::uint32_t> values, const Bytes& tail = {}) {
  Put32(emf, type);
  Put32(emf, static_cast<std::uint32_t>(8 + 4 * values.size() + tail.size()));
  for (const std::uint32_t v : values) Put32(emf, v);
  emf.insert(emf.end(), tail.begin(), tail.end());
}

// An enhanced metafile of 100 x 50 device units: stretch mode, a
// rectangle, a move and a bitmap.
Bytes SampleEmf(const Bytes& dib) {
  Bytes emf;
  // Header: bounds, frame, signature, version, bytes (later), records,
  // handles, reserved, description, palette, device and millimetre sizes.
  PutRecord(emf, 1, {0, 0, 99, 49, 0, 0, 2645, 1322, 0x464D4520, 0x10000, 0, 5, 1, 0, 0, 0, 0, 1024, 768, 320, 240});
  PutRecord(emf, 21, {3});
  PutRecord(emf, 43, {1, 2, 30, 40});
  PutRecord(emf, 27, {5, 5});
  // Bounds, destination x, y, source x, y, width, height, offsets and sizes
  // of header and bits, usage, raster operation, destination size.
  const std::uint32_t header = 40, bits = static_cast<std::uint32_t>(dib.size() - 40);
  // The fixed part of this record is 8 + 18 * 4 = 80 bytes, so the bitmap header lies at offset 80
  // and its bits at 120. The size of the bits is what the bitmap has beyond 40 bytes, so a shorter
  // one would make the subtraction wrap round.
  PutRecord(emf, 81, {0, 0, 9, 9, 10, 20, 0, 0, 2, 2, 80, header, 80 + header, bits, 0, 0x00CC0020, 4, 6}, dib);
  PutRecord(emf, 14, {0, 16, 20});
  // The header's total size at byte 48 can be known only after the last record, so it was written
  // as 0 and is filled in here.
  le::PutU32(emf.data(), 48, static_cast<std::uint32_t>(emf.size()));
  return emf;
}

TEST(EmfToWmf, ConvertsWhatAWindowsMetafileCanSay) {
  // A 2 by 2 bitmap of 24 bits has rows of 6 bytes padded to 8, which makes 16 bytes of pixels
  // after the header.
  Bytes dib(40 + 16, 0);
  le::PutU32(dib.data(), 0, 40), le::PutU32(dib.data(), 4, 2), le::PutU32(dib.data(), 8, 2);
  le::PutU16(dib.data(), 12, 1), le::PutU16(dib.data(), 14, 24);
  // Each pixel byte holds its own offset, so a shifted or reordered copy cannot compare equal.
  for (std::size_t i = 40; i < dib.size(); ++i) dib[i] = static_cast<std::uint8_t>(i);
  const Bytes emf = SampleEmf(dib);
  const Bytes wmf = MetafileBytes(EmfToWmf(emf.data(), emf.size(), PICTURE_RECORD{}));
  ASSERT_FALSE(wmf.empty());
  const std::vector<Record> records = Records(wmf);
  ASSERT_EQ(Functions(records), (std::vector<std::uint16_t>{kSetMapMode, kSetWindowOrg, kSetWindowExt,
                                                             kSetStretchBltMode, kRectangle, kMoveTo, kStretchDib,
                                                             kEndOfFile}));
  EXPECT_EQ(records[0].Word(0), 8) << "anisotropic";
  // Extents are written with the height first. They match bounds of 0 to 49 and 0 to 99 with both
  // ends counted.
  EXPECT_EQ(records[2].Word(0), 50);
  EXPECT_EQ(records[2].Word(1), 100);
  EXPECT_EQ(records[3].Word(0), 3);
  // Windows metafile records hold their parameters in reverse: the rectangle of left 1, top 2,
  // right 30 and bottom 40 becomes 40, 30, 2, 1.
  EXPECT_EQ((std::vector<int>{records[4].Word(0), records[4].Word(1), records[4].Word(2), records[4].Word(3)}),
            (std::vector<int>{40, 30, 2, 1}));
  EXPECT_EQ((std::vector<int>{records[5].Word(0), records[5].Word(1)}), (std::vector<int>{5, 5}));
  const Record& draw = records[6];
  // Source height, width, y, x; destination height, width, y, x.
  EXPECT_EQ((std::vector<int>{draw.Word(3), draw.Word(4), draw.Word(5), draw.Word(6), draw.Word(7), draw.Word(8),
                              draw.Word(9), draw.Word(10)}),
            (std::vector<int>{2, 2, 0, 0, 6, 4, 20, 10}));
  // The bitmap is carried over byte for byte, header included.
  EXPECT_EQ(Bytes(draw.params.begin() + 22, draw.params.end()), dib);
}

TEST(EmfToWmf, DamagedMetafilesGiveNull) {
  Bytes dib(44, 0);
  le::PutU32(dib.data(), 0, 40);
  const Bytes emf = SampleEmf(dib);
  // The header record's size is also the offset of the record after it. Adding 4 reaches that
  // record's own size field.
  const std::size_t kSecondRecord = le::U32(emf.data(), 4);
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  };
  // Every case overwrites a single 32-bit field of an otherwise valid metafile, so the refusal can
  // be put down to that field. A size of 0 would keep a reader in place forever, and 13 is not a
  // multiple of 4.
  const Case cases[] = {
      {"record type", 0, 2}, {"signature", 40, 0x12345678}, {"total beyond the bytes", 48, 100000},
      {"header smaller than its fields", 4, 40}, {"a record of no size", kSecondRecord + 4, 0},
      {"a record not in words", kSecondRecord + 4, 13}, {"a record past the end", kSecondRecord + 4, 4000},
  };
  for (const Case& c : cases) {
    Bytes bad = emf;
    le::PutU32(bad.data(), c.at, c.value);
    EXPECT_TRUE(MetafileBytes(EmfToWmf(bad.data(), bad.size(), PICTURE_RECORD{})).empty()) << c.what;
  }
  // The smallest header of an enhanced metafile is 88 bytes, so 87 cannot hold one whatever the
  // bytes say.
  EXPECT_EQ(EmfToWmf(emf.data(), 87, PICTURE_RECORD{}), nullptr) << "shorter than a header";
  EXPECT_EQ(EmfToWmf(nullptr, 0, PICTURE_RECORD{}), nullptr);
}

// ---- EMF records and their Windows-metafile records ----

Bytes EmfRecord(std::uint32_t type, std::initializer_list<std::uint32_t> values, const Bytes& tail = {}) {
  Bytes r;
  PutRecord(r, type, values, tail);
  return r;
}

// An enhanced metafile of 100 x 50 device units holding `records`.
Bytes EmfOf(const std::vector<Bytes>& records) {
  Bytes emf;
  PutRecord(emf, 1, {0, 0, 99, 49, 0, 0, 2645, 1322, 0x464D4520, 0x10000, 0, 5, 1, 0, 0, 0, 0, 1024, 768, 320, 240});
  for (const Bytes& r : records) emf.insert(emf.end(), r.begin(), r.end());
  PutRecord(emf, 14, {0, 16, 20});
  le::PutU32(emf.data(), 48, static_cast<std::uint32_t>(emf.size()));
  return emf;
}

// The records converted between the window's set-up and the end record,
// and whether the picture converted whole.
struct Converted {
  std::vector<Record> drawn;
  // Starts as false, so a conversion that never reports its outcome does not count as whole.
  bool whole = false;
};

Converted Convert(const std::vector<Bytes>& records) {
  const Bytes emf = EmfOf(records);
  Converted c;
  const Bytes wmf = MetafileBytes(EmfToWmf(emf.data(), emf.size(), PICTURE_RECORD{}, &c.whole));
  std::vector<Record> all = Records(wmf);
  EXPECT_GE(all.size(), 4u);
  // Three set-up records, the mapping mode, window origin and window extent, come first and the
  // end record comes last. Both are cut away, and what is left belongs to the records under test.
  // With fewer than four records the list stays empty, which keeps the iterators in range.
  if (all.size() >= 4) c.drawn.assign(all.begin() + 3, all.end() - 1);
  return c;
}

// A function and its parameter words.
struct Expected {
  std::uint16_t function;
  std::vector<std::uint16_t> words;
};

std::vector<Expected> AsExpected(const std::vector<Record>& records) {
  std::vector<Expected> out;
  for (const Record& r : records) {
    Expected e{r.function, {}};
    // Parameters are compared as whole words, so an odd last byte would be left out.
    for (std::size_t i = 0; i < r.params.size() / 2; ++i) e.words.push_back(r.Word(i));
    out.push_back(e);
  }
  return out;
}

// googletest looks up this comparison and the printer below through the type's own namespace, so
// both have to stay in the same namespace as the struct.
bool operator==(const Expected& a, const Expected& b) { return a.function == b.function && a.words == b.words; }
void PrintTo(const Expected& e, std::ostream* os) {
  *os << std::hex << "0x" << e.function << std::dec << " {";
  for (const std::uint16_t w : e.words) *os << w << ",";
  *os << "}";
}

// A logical font: height, width, escapement, orientation, weight, the
// style bytes with `charset`, and the face.
Bytes LogFont(std::int32_t height, std::int32_t weight, std::uint8_t charset, const std::u16string& face) {
  // The font structure is 28 bytes of fields and a face name of 32 UTF-16 units, 92 bytes in all.
  // At most 31 units are copied, so the zero that ends the name remains.
  Bytes f(92, 0);
  le::PutU32(f.data(), 0, static_cast<std::uint32_t>(height));
  le::PutU32(f.data(), 16, static_cast<std::uint32_t>(weight));
  f[23] = charset;
  for (std::size_t i = 0; i < face.size() && i < 31; ++i) le::PutU16(f.data(), 28 + 2 * i, face[i]);
  return f;
}

// The text record: bounds, graphics mode, scales, reference point, the
// number of characters, the string's offset (76), options, rectangle and
// the advances' offset, then the UTF-16 string and the advances.
Bytes TextRecord(std::int32_t x, std::int32_t y, const std::u16string& text, std::uint32_t options,
                 const std::vector<std::uint32_t>& advances) {
  Bytes tail;
  // UTF-16 is stored low byte first. The text is then padded to 4 bytes, because the advances
  // after it are 32-bit values.
  for (const char16_t c : text) tail.insert(tail.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
  while (tail.size() % 4) tail.push_back(0);
  // The fixed part is 8 + 17 * 4 = 76 bytes. Three characters take 6 bytes, padded to 8, so their
  // advances start at 84. The offset has to be worked out before the advances are appended to the
  // tail, and 0 says that there are none.
  const auto dx_at = static_cast<std::uint32_t>(advances.empty() ? 0 : 76 + tail.size());
  for (const std::uint32_t a : advances) Put32(tail, a);
  return EmfRecord(84, {0, 0, 0, 0, 1, 0, 0, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                        static_cast<std::uint32_t>(text.size()), 76, options, 1, 2, 3, 4, dx_at},
                   tail);
}

// Two characters as they lie in one little-endian word, the first in the low byte. Each goes
// through an unsigned byte, because a signed character such as 0xE9 would otherwise be
// sign-extended and set the bits above it.
std::uint16_t Pair(char a, char b) { return static_cast<std::uint16_t>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b) << 8); }

TEST(EmfToWmf, RecordsBecomeTheirWindowsMetafileRecords) {
  struct Case {
    const char* what;
    std::vector<Bytes> records;
    std::vector<Expected> expected;
  };
  // Restoring to -1 goes back to the last saved state. The 16-bit record has to say the same as
  // 0xFFFF.
  const std::uint32_t kMinus1 = 0xFFFFFFFFu;
  // Packed points hold x in the low half, so 0x0007FFFF is x -1, y 7. Lines drawn from the current
  // position become one line record per point, with y first. Deleting an object frees its slot:
  // the pen held slot 0, so the brush made after it gets 0 again. A stock object is made at its
  // first use and only selected later, and selecting the stock palette 0x8000000F writes nothing.
  const Case cases[] = {
      {"polyline", {EmfRecord(4, {0, 0, 0, 0, 3, 1, 2, 3, 4, 5, 6})}, {{0x0325, {3, 1, 2, 3, 4, 5, 6}}}},
      {"polygon of 16-bit points", {EmfRecord(86, {0, 0, 0, 0, 2, 0x0007FFFF, 0x00090008})},
       {{0x0324, {2, 0xFFFF, 7, 8, 9}}}},
      {"polygons", {EmfRecord(8, {0, 0, 0, 0, 2, 3, 2, 1, 1, 1, 2, 2, 3, 3})},
       {{0x0538, {2, 2, 1, 1, 1, 2, 2, 3, 3}}}},
      {"polylines of 16-bit points", {EmfRecord(90, {0, 0, 0, 0, 2, 3, 1, 2, 0x00020001, 0x00040003, 0x00060005})},
       {{0x0325, {1, 1, 2}}, {0x0325, {2, 3, 4, 5, 6}}}},
      {"polyline from the current position", {EmfRecord(6, {0, 0, 0, 0, 2, 1, 2, 3, 4})},
       {{0x0213, {2, 1}}, {0x0213, {4, 3}}}},
      {"move and line", {EmfRecord(27, {10, 20}), EmfRecord(54, {30, 40})}, {{0x0214, {20, 10}}, {0x0213, {40, 30}}}},
      {"ellipse", {EmfRecord(42, {1, 2, 3, 4})}, {{0x0418, {4, 3, 2, 1}}}},
      {"rounded rectangle", {EmfRecord(44, {1, 2, 3, 4, 5, 6})}, {{0x061C, {6, 5, 4, 3, 2, 1}}}},
      {"colours", {EmfRecord(24, {0x00112233}), EmfRecord(25, {0x00445566})},
       {{0x0209, {0x2233, 0x0011}}, {0x0201, {0x5566, 0x0044}}}},
      {"modes and alignment", {EmfRecord(18, {1}), EmfRecord(19, {2}), EmfRecord(20, {13}), EmfRecord(22, {24})},
       {{0x0102, {1}}, {0x0106, {2}}, {0x0104, {13}}, {0x012E, {24}}}},
      {"saved and restored", {EmfRecord(33, {}), EmfRecord(34, {kMinus1})}, {{0x001E, {}}, {0x0127, {0xFFFF}}}},
      {"clipping", {EmfRecord(30, {1, 2, 3, 4}), EmfRecord(29, {5, 6, 7, 8})},
       {{0x0416, {4, 3, 2, 1}}, {0x0415, {8, 7, 6, 5}}}},
      {"no clipping while there is none", {EmfRecord(75, {0, 5})}, {}},
      {"a pen made, selected and deleted",
       {EmfRecord(38, {1, 0, 15, 0, 0xFF}), EmfRecord(37, {1}), EmfRecord(40, {1}), EmfRecord(39, {1, 2, 0xFF00, 3}),
        EmfRecord(37, {1})},
       {{0x02FA, {0, 15, 0, 0xFF, 0}}, {0x012D, {0}}, {0x01F0, {0}}, {0x02FC, {2, 0xFF00, 0, 3}}, {0x012D, {0}}}},
      {"an extended pen", {EmfRecord(95, {1, 0, 0, 0, 0, 0x00012200, 30, 0, 0xFF, 0, 0}), EmfRecord(37, {1})},
       {{0x02FA, {0x2200, 30, 0, 0xFF, 0}}, {0x012D, {0}}}},
      {"stock objects, each made once",
       {EmfRecord(37, {0x80000004}), EmfRecord(37, {0x80000008}), EmfRecord(37, {0x80000004}),
        EmfRecord(37, {0x8000000F})},
       {{0x02FC, {0, 0, 0, 0}}, {0x012D, {0}}, {0x02FA, {5, 0, 0, 0, 0}}, {0x012D, {1}}, {0x012D, {0}}}},
      {"what changes nothing drawn",
       {EmfRecord(17, {8}), EmfRecord(11, {10, 10}), EmfRecord(12, {1, 1}), EmfRecord(70, {4, 0}),
        EmfRecord(35, {0x3F800000, 0, 0, 0x3F800000, 0, 0}), EmfRecord(36, {0, 0, 0, 0, 0, 0, 1}),
        EmfRecord(98, {1}), EmfRecord(58, {10})},
       {}},
  };
  for (const Case& c : cases) {
    const Converted converted = Convert(c.records);
    // The last cases expect no records at all. This flag tells a record dropped because it changes
    // nothing from one dropped because it could not be said.
    EXPECT_TRUE(converted.whole) << c.what;
    EXPECT_EQ(AsExpected(converted.drawn), c.expected) << c.what;
  }
}

TEST(EmfToWmf, TextIsWrittenInItsFontsCodePage) {
  // Arial, 20 high, bold, in the ANSI set; the text "Hé!" with its advances.
  const Bytes font = EmfRecord(82, {1}, LogFont(-20, 700, 0, u"Arial"));
  const Converted converted = Convert({font, EmfRecord(37, {1}), TextRecord(5, 6, u"H\u00E9!", 0, {10, 11, 12})});
  ASSERT_TRUE(converted.whole);
  ASSERT_EQ(converted.drawn.size(), 3u);
  const std::vector<Expected> drawn = AsExpected(converted.drawn);
  ASSERT_EQ(drawn[0].function, 0x02FB);
  // Nine words of fields and a face of 32 single bytes, 16 words, make 25. The face is no longer
  // UTF-16 here, so two letters share a word.
  ASSERT_EQ(drawn[0].words.size(), 25u);
  // The height -20 is 0xFFEC in 16 bits. The width, escapement and orientation are 0, and the
  // weight follows.
  EXPECT_EQ(std::vector<std::uint16_t>(drawn[0].words.begin(), drawn[0].words.begin() + 5),
            (std::vector<std::uint16_t>{0xFFEC, 0, 0, 0, 700}));
  EXPECT_EQ(std::vector<std::uint16_t>(drawn[0].words.begin() + 9, drawn[0].words.begin() + 12),
            (std::vector<std::uint16_t>{Pair('A', 'r'), Pair('i', 'a'), Pair('l', 0)}));
  EXPECT_EQ(drawn[1], (Expected{0x012D, {0}}));
  // The order is y, x, number of characters and options, then the text in single bytes, padded to
  // a whole word, and the advances. The letter U+00E9 is the byte 0xE9 in the ANSI code page.
  EXPECT_EQ(drawn[2], (Expected{0x0A32, {6, 5, 3, 0, Pair('H', '\xE9'), Pair('!', 0), 10, 11, 12}}));

  // Opaque text keeps its rectangle; Cyrillic text goes through the font's
  // Cyrillic code page.
  const Bytes cyrillic = EmfRecord(82, {1}, LogFont(-20, 400, 204, u"Arial"));
  // Character set 204 is the Russian one, and U+0416 is the byte 0xC6 in its code page. Option 2
  // marks opaque text, so the rectangle 1, 2, 3, 4 stands between the options and the text. No
  // advances were given, so none follow.
  const Converted opaque = Convert({cyrillic, EmfRecord(37, {1}), TextRecord(0, 0, u"\u0416", 2, {})});
  ASSERT_TRUE(opaque.whole);
  ASSERT_EQ(opaque.drawn.size(), 3u);
  EXPECT_EQ(AsExpected(opaque.drawn)[2], (Expected{0x0A32, {0, 0, 1, 2, 1, 2, 3, 4, 0xC6}}));
}

// A record without a form here is left out, and the picture does not
// convert whole; what can be drawn still is.
TEST(EmfToWmf, RecordsWithoutAFormAreLeftOut) {
  const Bytes rectangle = EmfRecord(43, {1, 2, 3, 4});
  struct Case {
    const char* what;
    std::vector<Bytes> records;
  };
  // Several cases are close relatives of records that convert. Mapping mode 8 is accepted but 2 is
  // not. A transform with 0x3F800000, the float 1.0, changes nothing, while 0x40000000, 2.0,
  // scales. Setting the clip region aside is harmless only while no clip has been set. The last
  // polyline claims 1000 points and holds one, so its count must not be believed.
  const Case cases[] = {
      {"a bezier curve", {EmfRecord(2, {0, 0, 0, 0, 1, 1, 1})}},
      {"a path", {EmfRecord(59, {}), EmfRecord(60, {}), EmfRecord(64, {0, 0, 0, 0})}},
      {"a transform that scales", {EmfRecord(35, {0x40000000, 0, 0, 0x3F800000, 0, 0})}},
      {"coordinates beyond 16 bits", {EmfRecord(43, {0, 0, 40000, 1})}},
      {"another mapping", {EmfRecord(17, {2})}},
      {"glyph indexes", {TextRecord(0, 0, u"ab", 0x10, {})}},
      {"text its font's code page lacks", {EmfRecord(82, {1}, LogFont(-20, 400, 0, u"Arial")), EmfRecord(37, {1}),
                                           TextRecord(0, 0, u"\u0416", 0, {})}},
      {"an object never made", {EmfRecord(37, {7})}},
      {"a clip region set aside after a clip", {EmfRecord(30, {1, 2, 3, 4}), EmfRecord(75, {0, 5})}},
      {"a polyline past its record", {EmfRecord(4, {0, 0, 0, 0, 1000, 1, 2})}},
  };
  for (const Case& c : cases) {
    std::vector<Bytes> records = c.records;
    // The rectangle comes after the record that has no form, so finding it last in the output
    // shows that conversion went on past the loss.
    records.push_back(rectangle);
    const Converted converted = Convert(records);
    EXPECT_FALSE(converted.whole) << c.what;
    // This has to stop the test, since taking the last element of an empty list is undefined.
    ASSERT_FALSE(converted.drawn.empty()) << c.what;
    EXPECT_EQ(AsExpected(converted.drawn).back(), (Expected{kRectangle, {4, 3, 2, 1}})) << c.what;
  }
}

// A metafile's bytes beyond the size its header gives are not taken.
TEST(SetMetaFileBitsEx, TakesTheBytesItsHeaderCounts) {
  platform::MetafileRecorder dc;
  dc.SetWindowExt(30, 40);
  Bytes wmf = dc.Close();
  // The size is noted before the filler is added. The call below is then told the longer length,
  // so only the size in the metafile's own header can lead to the shorter result.
  const std::size_t size = wmf.size();
  wmf.insert(wmf.end(), 100, 0xEE);
  const Bytes taken = MetafileBytes(platform::SetMetaFileBitsEx(wmf.size(), wmf.data()));
  EXPECT_EQ(taken, Bytes(wmf.begin(), wmf.begin() + static_cast<std::ptrdiff_t>(size)));
}

}  // namespace

