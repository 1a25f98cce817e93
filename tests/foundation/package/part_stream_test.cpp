// Entries read in pieces give what GetData gives: the same bytes, the same
// result for every damage; parts compressed in pieces hold what SetData makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "zip_test_util.h"

using namespace ziptest;

namespace {

struct Streamed {
  int result = PART_OK;
  std::string bytes;
  bool pieces_full = true;  // every piece but the last had the piece size
};

// Reads `name` in pieces; with `stop_after`, stops reading after that many
// pieces and lets End read the rest.
Streamed Stream(const Part& part, std::size_t piece_size, int stop_after = -1) {
  Streamed out;
  PartStream stream(part, piece_size);
  out.result = stream.Open();
  if (out.result != PART_OK) return out;
  std::size_t last = piece_size;
  for (int n = 0; n != stop_after; ++n) {
    const std::span<const std::uint8_t> piece = stream.Next();
    if (piece.empty()) break;
    if (last != piece_size) out.pieces_full = false;
    last = piece.size();
    out.bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  }
  out.result = stream.End();
  return out;
}

// GetData and the stream agree on `name` of `bytes`, for several piece sizes
// (one byte at a time too, when `bytewise`).
void ExpectSameAsGetData(const std::vector<std::uint8_t>& bytes, const char* name, const std::string& what,
                         bool bytewise = false) {
  for (std::size_t piece_size : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
    if (piece_size == 1 && !bytewise) continue;
    for (int stop_after : {-1, 1}) {
      // A package of its own for each reading: the allowance is charged.
      ZipPackage package;
      if (!package.Open(bytes.data(), bytes.size())) return;
      Part part;
      if (!package.FindPart(name, &part)) return;
      ByteArray data;
      const int expected = part.GetData(&data);
      ZipPackage again;
      ASSERT_TRUE(again.Open(bytes.data(), bytes.size()));
      ASSERT_TRUE(again.FindPart(name, &part));
      const Streamed streamed = Stream(part, piece_size, stop_after);
      EXPECT_EQ(streamed.result, expected) << what << ", pieces of " << piece_size;
      if (expected == PART_OK && stop_after < 0) {
        EXPECT_EQ(streamed.bytes, Text(data)) << what;
        EXPECT_TRUE(streamed.pieces_full) << what;
      }
    }
  }
}

const std::string kText = [] {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "paragraph " + std::to_string(i * 7919 % 1000) + " of the document; ";
  return text;
}();

TEST(PartStream, GivesGetDatasBytesAndResults) {
  // Good entries of both methods, empty ones, one with a data descriptor.
  RawEntry described = Deflated("d", kText);
  described.flags = zip::kFlagDataDescriptor;
  const RawZip good =
      BuildZip({Deflated("e", kText), Stored("s", kText), Deflated("z", ""), Stored("y", ""), described});
  for (const char* name : {"e", "s", "z", "y", "d"}) ExpectSameAsGetData(good.bytes, name, name, true);

  // Methods and versions that are refused.
  RawEntry unsupported = Deflated("e", kText);
  unsupported.method = 12;
  ExpectSameAsGetData(BuildZip({unsupported}).bytes, "e", "method 12");

  // A declared size one short of the stream, one beyond it, and a wrong CRC.
  for (int change : {-1, 1}) {
    for (const bool stored : {false, true}) {
      RawZip zip = BuildZip({stored ? Stored("e", kText) : Deflated("e", kText)});
      for (std::size_t at : {zip.local_at[0] + zip::kLocUncompressed, zip.central_at[0] + zip::kCenUncompressed}) {
        le::PutU32(zip.bytes.data(), at, static_cast<std::uint32_t>(kText.size() + change));
      }
      ExpectSameAsGetData(zip.bytes, "e", "size " + std::to_string(change) + (stored ? " stored" : " deflated"));
    }
  }
  RawZip crc = good;
  crc.bytes[good.local_at[0] + zip::kLocCrc] ^= 1;
  ExpectSameAsGetData(crc.bytes, "e", "crc");

  // Every byte of the deflated data changed in turn.
  const std::size_t data_at = good.local_at[0] + zip::kLocalHeaderSize + 1;
  for (std::size_t at = data_at; at < good.local_at[1]; at += 3) {
    RawZip zip = good;
    zip.bytes[at] ^= 0x55;
    ExpectSameAsGetData(zip.bytes, "e", "byte " + std::to_string(at));
  }
}

TEST(PartStream, RandomDamageGivesGetDatasResult) {
  const RawZip good = BuildZip({Deflated("e", kText), Stored("s", kText)});
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint8_t> bytes = good.bytes;
    for (int i = 0; i < 1 + round % 3; ++i) {
      bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
    }
    ExpectSameAsGetData(bytes, "e", "round " + std::to_string(round));
    ExpectSameAsGetData(bytes, "s", "round " + std::to_string(round));
  }
}

TEST(PartStream, ChargesTheAllowanceLikeGetData) {
  const RawZip zip = BuildZip({Deflated("e", kText)});
  ZipPackage package(kText.size() + kText.size() / 2);
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  Part part;
  ASSERT_TRUE(package.FindPart("e", &part));
  EXPECT_EQ(Stream(part, 4096).result, PART_OK);
  EXPECT_EQ(Stream(part, 4096).result, PART_OUT_OF_MEMORY);  // the rest of the allowance is too small
  PartStream unopened(part, 4096);
  EXPECT_TRUE(unopened.Next().empty());
}

}  // namespace

namespace {

// A part compressed in pieces holds what SetData of the whole makes: the
// same headers and the same stored bytes.
TEST(PartDeflater, GivesSetDatasPartForAnyPieces) {
  // Text that compresses well, and bytes that do not (so that the output
  // grows several times).
  std::string large;
  for (int i = 0; i < 3000; ++i) large += kText.substr(static_cast<std::size_t>(i * 37) % 1000, 300);
  std::mt19937 random(7);
  std::string noise(300000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  for (const std::string& text : {std::string(), std::string("x"), kText, large, noise}) {
    Part whole;
    ASSERT_EQ(whole.SetData(text.data(), text.size()), PART_OK);
    for (std::size_t piece : {std::size_t{1}, std::size_t{1000}, std::size_t{65536}}) {
      if (piece == 1 && text.size() > 100000) continue;
      Part part;
      PartDeflater deflater(&part);
      ASSERT_EQ(deflater.Begin(), PART_OK);
      for (std::size_t at = 0; at < text.size(); at += piece) {
        ASSERT_EQ(deflater.Add(text.data() + at, std::min(piece, text.size() - at)), PART_OK);
      }
      ASSERT_EQ(deflater.End(), PART_OK);
      EXPECT_EQ(std::memcmp(part.CentralHeader(), whole.CentralHeader(), zip::kCentralHeaderSize), 0) << piece;
      EXPECT_EQ(std::memcmp(part.LocalHeader(), whole.LocalHeader(), zip::kLocalHeaderSize), 0) << piece;
      ASSERT_EQ(part.CompressedSize(), whole.CompressedSize());
      if (part.CompressedSize()) {
        EXPECT_EQ(std::memcmp(part.StoredData(), whole.StoredData(), part.CompressedSize()), 0) << piece;
      }
    }
  }
}

TEST(PartDeflater, NothingIsAddedBeforeBeginAndBeginDropsTheOldData) {
  Part part;
  ASSERT_EQ(part.SetData(kText.data(), kText.size()), PART_OK);
  PartDeflater unstarted(&part);
  EXPECT_EQ(unstarted.Add("x", 1), PART_NO_DATA);
  EXPECT_EQ(unstarted.End(), PART_NO_DATA);
  EXPECT_EQ(part.UncompressedSize(), kText.size());  // untouched
  PartDeflater deflater(&part);
  ASSERT_EQ(deflater.Begin(), PART_OK);
  EXPECT_EQ(part.UncompressedSize(), 0u);
  ASSERT_EQ(deflater.End(), PART_OK);  // nothing added: an empty stored part
  EXPECT_EQ(le::U16(part.CentralHeader(), zip::kCenMethod), zip::kMethodStored);
}

}  // namespace
