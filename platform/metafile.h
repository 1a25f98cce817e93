// Windows metafiles recorded in memory: the records the filter draws with
// (window origin and extent, mapping and stretch mode, a rectangle, a
// stretched device-independent bitmap, logical palettes), any other record
// by its function and parameter words, the objects (pens, brushes, fonts)
// that records create into the metafile's object table, and the closed
// metafile's bytes, header first. All numbers are little-endian 16-bit
// words; records are counted in words.
//
// Metafile and palette handles stand for the objects of the same names of
// the drawing interface: a handle is made by one of the functions below and
// ends with DeleteMetaFile or DeleteObject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace platform {

// A metafile in memory: its bytes, header first.
struct Metafile {
  std::vector<std::uint8_t> bits;
};
using HMETAFILE = Metafile*;

// A logical palette.
struct PaletteEntry {
  std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
struct LogicalPalette {
  std::uint16_t version = 0x300;
  std::vector<PaletteEntry> entries;
};
using HPALETTE = LogicalPalette*;

// A metafile over a copy of the bytes its header counts (the `size` bytes
// may run on beyond them); null when they do not start with a metafile
// header whose size fits them, or when memory runs out.
HMETAFILE SetMetaFileBitsEx(std::size_t size, const std::uint8_t* bits);
// Ends a metafile handle; false for null.
bool DeleteMetaFile(HMETAFILE metafile);

// A palette of `count` entries (1 to 65535); null otherwise or when memory
// runs out.
HPALETTE CreatePalette(std::uint16_t version, const PaletteEntry* entries, std::size_t count);
// Ends a palette made by CreatePalette (the stock palette stays); false for
// null.
bool DeleteObject(HPALETTE palette);
// The stock DEFAULT_PALETTE: the 20 static colours.
HPALETTE DefaultPalette();

// Stretch mode and raster operation values of the records.
constexpr std::uint16_t kStretchColorOnColor = 3;
constexpr std::uint16_t kDibRgbColors = 0;
constexpr std::uint32_t kRopSourceCopy = 0x00CC0020;
constexpr std::uint16_t kMapModeAnisotropic = 8;

class MetafileRecorder {
 public:
  MetafileRecorder();

  void SetWindowOrg(std::int16_t x, std::int16_t y);
  void SetWindowExt(std::int16_t x, std::int16_t y);
  void SetStretchBltMode(std::uint16_t mode);
  void SetMapMode(std::uint16_t mode);
  // Selecting a palette records it (once, into the lowest free slot of the
  // metafile's object table) and its selection; deleting a palette that the
  // metafile holds records the deletion and frees its slot.
  void SelectPalette(HPALETTE palette);
  void RealizePalette();
  void DeletePalette(HPALETTE palette);
  void Rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
  // Any record: its function and its parameter words, in the record's order.
  void Write(std::uint16_t function, std::span<const std::uint16_t> words);
  // A record that creates an object (a pen, brush or font) into the lowest
  // free slot of the object table; returns the slot.
  std::uint16_t CreateObject(std::uint16_t function, std::span<const std::uint16_t> words);
  void SelectObject(std::uint16_t slot);
  // Records the deletion of the object in `slot` and frees the slot.
  void DeleteObject(std::uint16_t slot);
  // The bitmap `dib` (its header, colours and bits, `size` bytes) from the
  // source rectangle into the destination rectangle.
  void StretchDib(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height, std::int16_t source_x,
                  std::int16_t source_y, std::int16_t source_width, std::int16_t source_height,
                  const std::uint8_t* dib, std::size_t size, std::uint16_t usage, std::uint32_t rop);

  // Adds the end record and gives the metafile: an 18-byte memory-metafile
  // header with the file size and the largest record, then the records.
  // Empty when the metafile would exceed what its 32-bit word counts hold.
  std::vector<std::uint8_t> Close();
  // Close as a metafile handle (CloseMetaFile); null when Close gives no
  // bytes or memory runs out.
  HMETAFILE CloseMetaFile();

 private:
  void Record(std::uint16_t function, std::initializer_list<std::uint16_t> words);
  void BeginRecord(std::uint64_t words, std::uint16_t function);
  void PutU16(std::uint16_t v);
  // The lowest free slot of the object table, now taken by `owner`.
  std::uint16_t TakeSlot(const void* owner);

  std::vector<std::uint8_t> bytes_;
  std::uint64_t largest_ = 0;
  // The object table: the palette in a slot, this recorder for another
  // object; null slots are free.
  std::vector<const void*> objects_;
  std::size_t object_slots_ = 0;  // the size of the object table
};

}  // namespace platform
