// Object records for the export's tests: pictures, OLE objects and text
// frames as a host block holds them in its text, anchored to a paragraph,
// or embedded in a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/hostblock/object_records.h"
#include "support/export_fixtures.h"

namespace objectfx {

using exportfx::Bytes;
using exportfx::TestBlock;

// `n` bytes of a pattern that `seed` starts.
Bytes Pattern(std::size_t n, std::uint8_t seed);
void Append(Bytes& to, const Bytes& bytes);

// Picture data: the sub-header with up to four type letters, the gap word,
// `gap` bytes and the picture bytes.
Bytes PictureData(const char* letters, const Bytes& picture, std::uint16_t gap = 0);
// A linked picture's data: the sub-header and the 8-bit file name, then,
// when `wide` is given, that name in UTF-16 as the import writes it after
// the 8-bit one (else zeros of the same size).
Bytes LinkedPictureData(const std::string& name, const std::u16string* wide = nullptr);

// An in-text record (20-byte prefix, move-locked, scales 50 and 60 unless
// `scale` gives both) and its 42-byte extension entry.
Bytes InlineRecord(std::uint16_t kind, std::uint16_t width, std::uint16_t height, const Bytes& data,
                   std::uint16_t scale = 0);
Bytes Extension(std::uint16_t name_id, std::uint16_t transparency);
// An anchored record at position 1: wrap around, x 100, y 200, 2880 x 1440.
Bytes AnchoredRecord(std::uint16_t kind, const Bytes& data, std::int32_t z_order = 0, std::uint16_t name_id = 0);

// OLE data as the host holds it: the word at 0 is the data size less 4.
Bytes OleData(const Bytes& storage);
// A storage with the ProgID "Chart.Test.1" and the presentations asked for.
Bytes Storage(const Bytes* metafile, const Bytes* dib);
// A small valid metafile: header and the end record.
Bytes SmallMetafile();

// A text block of one paragraph.
TestBlock Block(std::u16string text = u"x");
// The embedded host block of a text frame: one text block and document
// information with `stroke` as the frame's stroke weight.
Bytes FrameBlock(const TestBlock& block, std::uint16_t stroke = 0);

// A page object of the document's object list (36-byte prefix, then the
// frame's block): x 20000, the y as a 32-bit word at 10, a head of `head`
// bytes and, for heads of 44 and more, the z-order and a transparency of
// 99 after the data.
Bytes PageObject(const Bytes& block, std::uint16_t y_flags, std::int32_t y, std::int16_t width, std::int16_t height,
                 std::uint32_t head, std::int32_t z_order);

}  // namespace objectfx
