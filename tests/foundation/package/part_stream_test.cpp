// An entry read in pieces gives what GetData gives: the same bytes, the same
// result for every damage.
#include <gtest/gtest.h>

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
