/*
 * Builds zip packages byte by byte from RawEntry descriptions and moves content in and out of
 * ZipPackage for the tests. Stored and Deflated turn a text into an entry; BuildZip lays entries
 * out as local headers with data, central directory and end record, and returns the offsets so
 * that a test can patch single fields afterwards. Entry fields are written as given, so headers
 * may disagree with the data on purpose. In the other direction SaveToBytes turns a package into
 * plain bytes, which ExtractResult can open and read back through Extract.
 */
#include "zip_test_util.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/test_support.h"

#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"

namespace ziptest {

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Text(const ByteArray& array) {
  return std::string(reinterpret_cast<const char*>(array.Data()), array.Size());
}

std::uint32_t Crc(std::string_view text) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

std::vector<std::uint8_t> RawDeflate(std::string_view text) {
  z_stream stream{};
  // Negative window bits make zlib emit a bare deflate stream without its own header and trailer,
  // the form a zip entry holds.
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound depends on the stream's settings, so it is asked after deflateInit2. With that much
  // room one Z_FINISH call ends the stream, and the resize below cuts the vector to the bytes
  // produced.
  std::vector<std::uint8_t> out(deflateBound(&stream, text.size()));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

RawEntry Stored(std::string name, std::string_view content) {
  RawEntry entry;
  entry.name = std::move(name);
  entry.stored = Bytes(content);
  entry.crc = Crc(content);
  entry.uncompressed = static_cast<std::uint32_t>(content.size());
  return entry;
}

RawEntry Deflated(std::string name, std::string_view content) {
  // Starting from the stored form keeps the CRC and uncompressed size those of the plain text.
  RawEntry entry = Stored(std::move(name), content);
  entry.stored = RawDeflate(content);
  entry.method = zip::kMethodDeflated;
  entry.version = 20;
  return entry;
}

namespace {

// The new bytes are zero, so header fields that BuildZip does not set read as 0. Growing may move
// the storage: pointers into it must be taken again afterwards.
void Append(std::vector<std::uint8_t>& out, std::size_t n) { out.resize(out.size() + n); }

void AppendText(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

RawZip BuildZip(const std::vector<RawEntry>& entries, std::string_view comment, bool signature_record) {
  using namespace zip;
  RawZip zip;
  auto& out = zip.bytes;
  for (const RawEntry& e : entries) {
    const std::size_t at = out.size();
    zip.local_at.push_back(at);
    Append(out, kLocalHeaderSize);
    // Valid until AppendText grows the vector, so all header fields are put before the name.
    std::uint8_t* h = out.data() + at;
    const bool descriptor = e.flags & kFlagDataDescriptor;
    le::PutU32(h, 0, kLocalSignature);
    le::PutU16(h, kLocVersionNeeded, e.version);
    le::PutU16(h, kLocFlags, e.flags);
    le::PutU16(h, kLocMethod, e.method);
    le::PutU32(h, kLocCrc, descriptor ? 0 : e.crc);
    le::PutU32(h, kLocCompressed, descriptor ? 0 : static_cast<std::uint32_t>(e.stored.size()));
    le::PutU32(h, kLocUncompressed, descriptor ? 0 : e.uncompressed);
    le::PutU16(h, kLocNameLength, static_cast<std::uint16_t>(e.name.size()));
    AppendText(out, e.name);
    out.insert(out.end(), e.stored.begin(), e.stored.end());
  }
  const std::size_t directory = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const RawEntry& e = entries[i];
    const std::size_t at = out.size();
    zip.central_at.push_back(at);
    Append(out, kCentralHeaderSize);
    std::uint8_t* h = out.data() + at;
    le::PutU32(h, 0, kCentralSignature);
    le::PutU16(h, kCenVersionMadeBy, 20);
    le::PutU16(h, kCenVersionNeeded, e.version);
    le::PutU16(h, kCenFlags, e.flags);
    le::PutU16(h, kCenMethod, e.method);
    // The real CRC and sizes stand here even when the descriptor flag has zeroed them in the local
    // header.
    le::PutU32(h, kCenCrc, e.crc);
    le::PutU32(h, kCenCompressed, static_cast<std::uint32_t>(e.stored.size()));
    le::PutU32(h, kCenUncompressed, e.uncompressed);
    le::PutU16(h, kCenNameLength, static_cast<std::uint16_t>(e.name.size()));
    le::PutU32(h, kCenLocalOffset, static_cast<std::uint32_t>(zip.local_at[i]));
    AppendText(out, e.name);
  }
  if (signature_record) {
    const std::size_t at = out.size();
    // Four bytes of signature and a two-byte data length left at 0.
    Append(out, 6);
    le::PutU32(out.data(), at, kDigitalSignatureSignature);
  }
  zip.end_at = out.size();
  Append(out, kEndRecordSize);
  std::uint8_t* end = out.data() + zip.end_at;
  le::PutU32(end, 0, kEndSignature);
  le::PutU16(end, kEndDiskEntries, static_cast<std::uint16_t>(entries.size()));
  le::PutU16(end, kEndTotalEntries, static_cast<std::uint16_t>(entries.size()));
  // Measured up to the end record, so a signature record counts as part of the directory.
  le::PutU32(end, kEndDirectorySize, static_cast<std::uint32_t>(zip.end_at - directory));
  le::PutU32(end, kEndDirectoryOffset, static_cast<std::uint32_t>(directory));
  le::PutU16(end, kEndCommentLength, static_cast<std::uint16_t>(comment.size()));
  AppendText(out, comment);
  return zip;
}

std::string Extract(const ZipPackage& package, std::string_view name, int* result) {
  Part part;
  if (!package.FindPart(name, &part)) {
    *result = -2;
    return {};
  }
  ByteArray data;
  *result = part.GetData(&data);
  // Data is null exactly when GetData fails; an empty part must give a non-null array of size 0.
  EXPECT_EQ(data.IsNull(), *result != PART_OK);
  return Text(data);
}

int ExtractResult(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  // A block of exactly the package's size, so that any read past its end
  // is caught by the address sanitizer.
  const std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
  ZipPackage package;
  if (!package.Open(exact.data(), exact.size())) return -1;
  int result = 0;
  Extract(package, name, &result);
  return result;
}

Part MakePart(std::u16string_view name, std::string_view content) {
  Part part;
  // EXPECT rather than ASSERT, which gtest allows in void functions only.
  EXPECT_TRUE(part.SetName(name));
  EXPECT_EQ(part.SetData(content.data(), content.size()), PART_OK);
  return part;
}

bool HaveCommand(const std::string& name) {
  return testsupport::RunCommand("command -v " + name + " >/dev/null 2>&1", nullptr) == 0;
}

std::vector<std::uint8_t> SaveToBytes(ZipPackage& package) {
  HGLOBAL block = nullptr;
  const std::uint32_t size = package.Save(&block);
  // Without a block there is nothing to free, and the size must agree by being 0.
  if (!block) {
    EXPECT_EQ(size, 0u);
    return {};
  }
  EXPECT_EQ(platform::GlobalSize(block), size);
  const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  // Copied while the block is locked, since it is freed before returning.
  std::vector<std::uint8_t> bytes(p, p + size);
  platform::GlobalUnlock(block);
  platform::GlobalFree(block);
  return bytes;
}

}  // namespace ziptest
