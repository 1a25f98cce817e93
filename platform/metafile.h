// Windows metafiles recorded in memory: the records the filter draws with
// (window origin and extent, stretch mode, a rectangle, a stretched
// device-independent bitmap) and the closed metafile's bytes, header first.
// All numbers are little-endian 16-bit words; records are counted in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace platform {

// Stretch mode and raster operation values of the records.
constexpr std::uint16_t kStretchColorOnColor = 3;
constexpr std::uint16_t kDibRgbColors = 0;
constexpr std::uint32_t kRopSourceCopy = 0x00CC0020;

class MetafileRecorder {
 public:
  MetafileRecorder();

  void SetWindowOrg(std::int16_t x, std::int16_t y);
  void SetWindowExt(std::int16_t x, std::int16_t y);
  void SetStretchBltMode(std::uint16_t mode);
  void Rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
  // The bitmap `dib` (its header, colours and bits, `size` bytes) from the
  // source rectangle into the destination rectangle.
  void StretchDib(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t source_x,
                  std::int16_t source_y, std::int16_t source_width, std::int16_t source_height,
                  const std::uint8_t* dib, std::size_t size, std::uint16_t usage, std::uint32_t rop);

  // Adds the end record and gives the metafile: an 18-byte memory-metafile
  // header with the file size and the largest record, then the records.
  // Empty when the metafile would exceed what its 32-bit word counts hold.
  std::vector<std::uint8_t> Close();

 private:
  void Record(std::uint16_t function, std::initializer_list<std::uint16_t> words);
  void BeginRecord(std::uint64_t words, std::uint16_t function);
  void PutU16(std::uint16_t v);

  std::vector<std::uint8_t> bytes_;
  std::uint64_t largest_ = 0;
};

}  // namespace platform
