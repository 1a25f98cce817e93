/*
 * Assembles object records byte by byte: a zero-filled prefix is sized first, its fields are set
 * through a record view or at fixed offsets, and the variable data is appended. The results nest,
 * so a Storage goes into OleData, which in turn can be the data of an InlineRecord or
 * AnchoredRecord. Views point into the vector's buffer, so a function that still needs one after
 * the vector has grown makes a new one.
 */
#include "support/object_fixtures.h"

#include <algorithm>
#include <cstring>

#include "foundation/hostblock/document_builder.h"
#include "foundation/util/le_bytes.h"
#include "support/compound_file_builder.h"

namespace objectfx {

namespace {
constexpr std::uint8_t kClassId[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
}  // namespace

// Values wrap at 256: seed 9 gives 9, 40, 71 and, at index 8, 257 - 256 = 1. As 31 is odd, a value
// recurs only after 256 bytes.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 31);
  return b;
}

void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

Bytes PictureData(const char* letters, const Bytes& picture, std::uint16_t gap) {
  Bytes b(26 + gap);
  HOST_PICTURE_HEADER<std::uint8_t> h(b.data());
  h.SetMarker(220);
  h.SetScaleX(100);
  h.SetGapBytes(gap);
  std::memcpy(b.data() + 20, letters, std::min<std::size_t>(std::strlen(letters), 4));
  Append(b, picture);
  // Append may have moved the buffer, so the view is made again before the total size is written.
  // With a gap of 2 and 10 picture bytes that size is 26 + 2 + 10 = 38.
  h = HOST_PICTURE_HEADER<std::uint8_t>(b.data());
  h.SetDataSize(static_cast<std::uint32_t>(b.size()));
  return b;
}

Bytes LinkedPictureData(const std::string& name, const std::u16string* wide) {
  Bytes b(24);
  HOST_PICTURE_HEADER<std::uint8_t> h(b.data());
  h.SetMarker(220);
  h.SetFileNameLength(static_cast<std::int16_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  const std::size_t tail = b.size();
  const std::size_t units = wide ? wide->size() : name.size();
  // For a 5-character name the tail starts at 29 and adds 2 + 12 + 10 + 2 + 12 = 38 bytes. The
  // wide form puts its byte length, 12 with the terminator, at 35 and the characters from 43; the
  // terminator is left from the zero fill.
  b.resize(b.size() + 2 + 12 + 2 * units + 2 + 12);
  if (wide) {
    le::PutU32(b.data(), tail + 2, 1);
    le::PutU32(b.data(), tail + 6, static_cast<std::uint32_t>(2 * units + 2));
    for (std::size_t k = 0; k < units; ++k) le::PutU16(b.data(), tail + 14 + 2 * k, (*wide)[k]);
  }
  return b;
}

Bytes InlineRecord(std::uint16_t kind, std::uint16_t width, std::uint16_t height, const Bytes& data,
                   std::uint16_t scale) {
  Bytes b(20);
  HOST_INLINE_OBJECT<std::uint8_t> p(b.data());
  p.SetKind(kind);
  p.SetFlags(kObjectMoveLocked);
  p.SetScaleX(50);
  p.SetScaleY(60);
  p.SetWidth(width);
  p.SetHeight(height);
  p.SetScale(scale);
  p.SetDataSize(static_cast<std::uint32_t>(data.size()));
  Append(b, data);
  return b;
}

Bytes Extension(std::uint16_t name_id, std::uint16_t transparency) {
  Bytes b(42);
  HOST_OBJECT_EXTENSION<std::uint8_t> e(b.data());
  e.SetNameId(name_id);
  e.SetTransparency(transparency);
  return b;
}

Bytes AnchoredRecord(std::uint16_t kind, const Bytes& data, std::int32_t z_order, std::uint16_t name_id) {
  Bytes b(60);
  HOST_ANCHORED_OBJECT<std::uint8_t> p(b.data());
  p.SetKind(kind);
  p.SetWrapMode(kWrapAround);
  p.SetAnchorPosition(1);
  p.SetX(100);
  p.SetY(200);
  p.SetWidth(2880);
  p.SetHeight(1440);
  p.SetZOrder(z_order);
  p.SetNameId(name_id);
  p.SetDataSize(static_cast<std::uint32_t>(data.size()));
  Append(b, data);
  return b;
}

Bytes OleData(const Bytes& storage) {
  Bytes b(42);
  // 54 is the 42 bytes before the storage plus the 16 after it, less 4: a storage of 100 bytes
  // makes 158 in all and stores 154.
  le::PutU32(b.data(), 0, static_cast<std::uint32_t>(storage.size() + 54));
  le::PutU32(b.data(), 4, 0xFFFF);
  le::PutU16(b.data(), 8, 10);
  std::memcpy(b.data() + 10, "CQmobjItem", 10);
  le::PutU32(b.data(), 20, 0x100);
  le::PutU32(b.data(), 24, 1);
  le::PutU32(b.data(), 38, static_cast<std::uint32_t>(storage.size()));
  Append(b, storage);
  b.resize(b.size() + 16);
  return b;
}

Bytes Storage(const Bytes* metafile, const Bytes* dib) {
  testsupport::CompoundFileBuilder b;
  b.SetClassId(kClassId);
  b.AddStream(u"\u0001CompObj", testsupport::CompObjStream("Chart.Test.1"));
  std::u16string name = u"\u0002OlePres000";
  if (metafile) {
    b.AddStream(name, testsupport::PresentationStream(3, 1, *metafile));
    // Presentations are numbered without a hole: the DIB becomes OlePres001 after a metafile, but
    // OlePres000 when it is alone.
    name.back() = u'1';
  }
  if (dib) b.AddStream(name, testsupport::PresentationStream(8, 1, *dib));
  b.AddStream(u"Contents", Pattern(300, 9));
  return b.Build();
}

// Sizes in a metafile count 16-bit words: 9 for the header, 12 for the whole 24 bytes, 3 for the
// end record at 18, whose function number 0 comes from the zero fill.
Bytes SmallMetafile() {
  Bytes b(24);
  le::PutU16(b.data(), 0, 1);
  le::PutU16(b.data(), 2, 9);
  le::PutU16(b.data(), 4, 0x300);
  le::PutU32(b.data(), 6, 12);
  le::PutU32(b.data(), 12, 3);
  le::PutU32(b.data(), 18, 3);
  return b;
}

TestBlock Block(std::u16string text) {
  TestBlock block;
  block.Add(std::move(text));
  return block;
}

Bytes FrameBlock(const TestBlock& block, std::uint16_t stroke) {
  CFHostDocumentBuilder doc(1800);
  doc.AddTextBlock(block.Build());
  doc.DocInfo().Header().SetFrameStrokeWeight(stroke);
  return doc.Build();
}

Bytes PageObject(const Bytes& block, std::uint16_t y_flags, std::int32_t y, std::int16_t width, std::int16_t height,
                 std::uint32_t head, std::int32_t z_order) {
  Bytes b(36);
  HOST_LIST_OBJECT<std::uint8_t> r(b.data());
  r.SetHeaderValue(head);
  r.SetKind(kObjectPage);
  r.SetX(20000);
  le::PutI32(b.data(), 10, y);
  r.SetWidth(width);
  r.SetHeight(height);
  r.SetFlags(y_flags);
  Append(b, block);
  if (head >= 44) b.resize(b.size() + 64);
  r = HOST_LIST_OBJECT<std::uint8_t>(b.data());
  r.SetDataSize(static_cast<std::uint32_t>(b.size() - 36));
  // The offset counts back from the record's end. A 100-byte block with a head of 44 has a data
  // size of 164, so data_size is 120 and the z-order goes to 168, inside the 64 zeros that start
  // at 136; heads up to 76 stay within them. The test against DataSize() keeps the unsigned
  // subtraction from wrapping.
  if (head >= 44 && head <= r.DataSize()) {
    const std::uint32_t data_size = r.DataSize() - head;
    le::PutI32(b.data(), 48 + data_size, z_order);
    le::PutU16(b.data(), 52 + data_size, 99);
  }
  return b;
}

}  // namespace objectfx
