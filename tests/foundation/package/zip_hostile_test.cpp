// Crafted packages: every one gives a code, none is read past its end.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "zip_test_util.h"

using namespace ziptest;

namespace {

// The text is 65 bytes long, which sets the numbers in the size cases below: 66 is one more than
// the stream yields, 64 one less.
const std::string kDeflatedText = "deflated text, deflated text, deflated text, and some more of it.";

// "a" stored, then "b" deflated.
RawZip TwoEntries() { return BuildZip({Stored("a", "alpha"), Deflated("b", kDeflatedText)}); }

// Each case damages a package and extracts both entries, so the two results show how far the
// damage reaches. A broken directory, end record or signature, or a local offset past the end,
// refuses the whole package (-1, -1). A local name, extra field or data range that does not fit
// drops its own entry (-2). Wrong sizes leave the entry in place but make its extraction fail,
// while the other entry still gives 0.
TEST(ZipHostile, DamagedHeadersGiveCodesAndSparePackageAndOtherEntries) {
  using namespace zip;
  struct Case {
    const char* what;
    std::function<void(RawZip&)> damage;
    int a;  // result for "a": a part result, -1 package refused, -2 entry skipped
    int b;
  };
  // Both helpers return a pointer to the field itself, which is why the writes through them pass
  // offset 0. It points into z.bytes and holds only until that vector is resized.
  auto central = [](RawZip& z, int i, std::size_t field) { return z.At(z.central_at[i] + field); };
  auto local = [](RawZip& z, int i, std::size_t field) { return z.At(z.local_at[i] + field); };
  const std::uint32_t b_size = static_cast<std::uint32_t>(kDeflatedText.size());
  const Case cases[] = {
      {"local header offset past the end", [&](RawZip& z) { le::PutU32(central(z, 0, kCenLocalOffset), 0, 100000); }, -1, -1},
      {"local header offset 4 GiB - 1", [&](RawZip& z) { le::PutU32(central(z, 0, kCenLocalOffset), 0, 0xFFFFFFFF); }, -1, -1},
      {"local extra field past the end", [&](RawZip& z) { le::PutU16(local(z, 0, kLocExtraLength), 0, 0xFFFF); }, -2, 0},
      {"stored data past the end", [&](RawZip& z) { le::PutU32(central(z, 0, kCenCompressed), 0, 0xFFFFFFF0); }, -2, 0},
      {"local name longer than central", [&](RawZip& z) { le::PutU16(local(z, 0, kLocNameLength), 0, 0xFFFF); }, -2, 0},
      {"local name shorter than central", [&](RawZip& z) { le::PutU16(local(z, 0, kLocNameLength), 0, 0); }, -2, 0},
      {"local signature broken", [&](RawZip& z) { *local(z, 1, 0) = 'X'; }, -1, -1},
      {"central signature broken", [&](RawZip& z) { *central(z, 1, 0) = 'X'; }, -1, -1},
      {"directory past the end",
       [&](RawZip& z) { le::PutU32(z.At(z.end_at), kEndDirectoryOffset, 0xFFFFFF00); }, -1, -1},
      {"directory larger than the package",
       [&](RawZip& z) { le::PutU32(z.At(z.end_at), kEndDirectorySize, 0xFFFFFF00); }, -1, -1},
      {"more entries than the directory holds", [&](RawZip& z) { le::PutU16(z.At(z.end_at), kEndTotalEntries, 3); }, -1, -1},
      {"second disk", [&](RawZip& z) { le::PutU16(z.At(z.end_at), kEndDisk, 1); }, -1, -1},
      {"huge declared size",
       [&](RawZip& z) {
         // Both headers get the same size. If they differed, the result would be PART_DAMAGED, as
         // in the two "local size" cases below, and the size limit would go untested.
         le::PutU32(central(z, 1, kCenUncompressed), 0, 0xFFFFFFFF);
         le::PutU32(local(z, 1, kLocUncompressed), 0, 0xFFFFFFFF);
       },
       0, PART_OUT_OF_MEMORY},
      {"declared size one above the limit",
       [&](RawZip& z) {
         // The smallest size that must be refused, so a limit check that is off by one shows up
         // here.
         le::PutU32(central(z, 1, kCenUncompressed), 0, kMaxEntryInflated + 1);
         le::PutU32(local(z, 1, kLocUncompressed), 0, kMaxEntryInflated + 1);
       },
       0, PART_OUT_OF_MEMORY},
      {"stream shorter than declared",
       [&](RawZip& z) {
         // Declares 66 bytes for a stream that inflates to 65.
         le::PutU32(central(z, 1, kCenUncompressed), 0, b_size + 1);
         le::PutU32(local(z, 1, kLocUncompressed), 0, b_size + 1);
       },
       0, PART_DAMAGED},
      {"stream longer than declared (CRC of the declared bytes)",
       [&](RawZip& z) {
         // The CRC covers the first 64 bytes, so a reader that stopped at the declared size would
         // find a matching checksum. PART_DAMAGED therefore has to come from noticing that the
         // stream goes on.
         const std::uint32_t crc = Crc(std::string_view(kDeflatedText).substr(0, b_size - 1));
         le::PutU32(central(z, 1, kCenUncompressed), 0, b_size - 1);
         le::PutU32(local(z, 1, kLocUncompressed), 0, b_size - 1);
         le::PutU32(central(z, 1, kCenCrc), 0, crc);
         le::PutU32(local(z, 1, kLocCrc), 0, crc);
       },
       0, PART_DAMAGED},
      {"local size above central", [&](RawZip& z) { le::PutU32(local(z, 1, kLocUncompressed), 0, b_size + 100); }, 0,
       PART_DAMAGED},
      {"local size below central", [&](RawZip& z) { le::PutU32(local(z, 1, kLocUncompressed), 0, 3); }, 0,
       PART_DAMAGED},
      {"deflated entry without data",
       [&](RawZip& z) { le::PutU32(central(z, 1, kCenCompressed), 0, 0); }, 0, PART_DAMAGED},
      {"stored entry shorter than its size",
       [&](RawZip& z) {
         // The compressed size stays at the 5 bytes of "alpha", so a stored entry now claims 5000
         // bytes and has 5.
         le::PutU32(central(z, 0, kCenUncompressed), 0, 5000);
         le::PutU32(local(z, 0, kLocUncompressed), 0, 5000);
       },
       PART_DAMAGED, 0},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that damage does not add up from one case to the next.
    RawZip zip = TwoEntries();
    c.damage(zip);
    EXPECT_EQ(ExtractResult(zip.bytes, "a"), c.a) << c.what;
    EXPECT_EQ(ExtractResult(zip.bytes, "b"), c.b) << c.what;
  }
}

// The flag is set in the local header alone, and the local size of 12345 contradicts the central
// 65. Without the flag such a conflict gives PART_DAMAGED; with it the local value must be
// ignored.
TEST(ZipHostile, DescriptorFlagLetsTheCentralSizesRule) {
  RawZip zip = TwoEntries();
  le::PutU16(zip.At(zip.local_at[1]), zip::kLocFlags, zip::kFlagDataDescriptor);
  le::PutU32(zip.At(zip.local_at[1]), zip::kLocUncompressed, 12345);
  EXPECT_EQ(ExtractResult(zip.bytes, "b"), PART_OK);
}

TEST(ZipHostile, LocalHeaderCutOffByTheEndIsSkipped) {
  // The only local header of the entry starts 4 bytes before the end record:
  // its fixed part runs past the end of the package.
  RawZip zip = BuildZip({Stored("a", "alpha")});
  // Keeps the local header, data and central directory (83 bytes) and leaves out the end record,
  // which is put back after the cut-off header.
  std::vector<std::uint8_t> bytes(zip.bytes.begin(), zip.bytes.begin() + zip.end_at);
  bytes.push_back(0);
  const std::size_t local = bytes.size();
  for (std::uint8_t b : {0x50, 0x4b, 0x03, 0x04}) bytes.push_back(b);
  bytes.insert(bytes.end(), zip.bytes.begin() + zip.end_at, zip.bytes.end());
  // The entry now points to offset 84. The end record follows at 88 and the package ends at 110,
  // while a full 30-byte header would need 114. The directory fields of the end record stay valid,
  // because the directory itself has not moved.
  le::PutU32(bytes.data(), zip.central_at[0] + zip::kCenLocalOffset, static_cast<std::uint32_t>(local));
  // The copy is made at its final size. The vector grown by push_back may own spare capacity,
  // where a read past the end would go unnoticed.
  const std::vector<std::uint8_t> exact = bytes;
  ZipPackage package;
  // The offset lies inside the package and a signature is there, so the package opens and loses
  // just this entry.
  EXPECT_TRUE(package.Open(exact.data(), exact.size()));
  EXPECT_EQ(package.PartCount(), 0u);
}

TEST(ZipHostile, OverlappingEntriesAreReadEachWithinItsOwnBounds) {
  // Two central entries share one local header: one part.
  RawZip shared = BuildZip({Stored("a", "alpha"), Stored("b", "beta")});
  // Entry "b" now refers to the local header of "a" at offset 0, whose name differs but has the
  // same length of 1.
  le::PutU32(shared.At(shared.central_at[1]), zip::kCenLocalOffset, 0);
  le::PutU16(shared.At(shared.central_at[1]), zip::kCenNameLength, 1);
  ZipPackage package;
  ASSERT_TRUE(package.Open(shared.bytes.data(), shared.bytes.size()));
  EXPECT_EQ(package.PartCount(), 1u);

  // The stored data of "out" holds the whole entry "in".
  const RawZip inner = BuildZip({Stored("in", "inner data")});
  // Cut before the central directory, this is one local header, the name "in" and its data: 30 + 2
  // + 10 = 42 bytes.
  const std::string segment(inner.bytes.begin(), inner.bytes.begin() + inner.central_at[0]);
  RawZip nested = BuildZip({Stored("out", segment), Stored("in", "decoy")});
  // The data of "out" starts after its 30-byte header and 3-byte name, at 33, and that is where
  // the embedded local header of "in" begins.
  le::PutU32(nested.At(nested.central_at[1]), zip::kCenLocalOffset,
             static_cast<std::uint32_t>(nested.local_at[0] + zip::kLocalHeaderSize + 3));
  // The central entry still describes "decoy". Its CRC and both sizes have to change to those of
  // the embedded header, or the two headers would contradict each other.
  le::PutU32(nested.At(nested.central_at[1]), zip::kCenCrc, Crc("inner data"));
  le::PutU32(nested.At(nested.central_at[1]), zip::kCenCompressed, 10);
  le::PutU32(nested.At(nested.central_at[1]), zip::kCenUncompressed, 10);
  ZipPackage overlapping;
  ASSERT_TRUE(overlapping.Open(nested.bytes.data(), nested.bytes.size()));
  int result = -1;
  EXPECT_EQ(Extract(overlapping, "out", &result), segment);
  // Getting "decoy" here would mean that the changed local offset was not followed.
  EXPECT_EQ(Extract(overlapping, "in", &result), "inner data");
  EXPECT_EQ(result, PART_OK);
}

TEST(ZipHostile, AllExtractionsOfAPackageShareOneAllowance) {
  const std::string text(60, 'x');
  const RawZip zip = BuildZip({Deflated("a", text), Stored("b", "bb")});
  // The allowance counts inflated bytes: 60 equal characters deflate to far fewer, so two
  // extractions pass 100 only when measured by their output.
  ZipPackage package(100);
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  Part first, second;
  ASSERT_TRUE(package.FindPart("a", &first));
  ASSERT_TRUE(package.FindPart("a", &second));
  ByteArray data;
  EXPECT_EQ(first.GetData(&data), PART_OK);
  EXPECT_EQ(second.GetData(&data), PART_OUT_OF_MEMORY);  // 60 + 60 > 100
  // The array still held the 60 bytes of the first call; a failed call must leave it null, not
  // with old content.
  EXPECT_TRUE(data.IsNull());
  EXPECT_EQ(FilterErrorForPart(PART_OUT_OF_MEMORY), FILTER_OUT_OF_MEMORY);
  // Asking again changes nothing, and the refused calls use up none of the allowance, or the 2
  // bytes of "b" would not fit afterwards.
  EXPECT_EQ(second.GetData(&data), PART_OUT_OF_MEMORY);
  Part small;
  ASSERT_TRUE(package.FindPart("b", &small));
  EXPECT_EQ(small.GetData(&data), PART_OK);  // 40 bytes are left
  EXPECT_EQ(Text(data), "bb");
}

TEST(ZipHostile, ManyEntriesSharingOneLongLocalNameCostLittle) {
  // One local header with a name of 65535 bytes; 60000 central entries refer
  // to it, each announcing an empty name.
  constexpr std::size_t kEntries = 60000;
  // Reading the whole local name for each entry would touch 60000 * 65535 bytes, almost 4 billion.
  // The lengths 0 and 65535 already differ, so no name byte needs to be looked at.
  std::vector<std::uint8_t> bytes(zip::kLocalHeaderSize + 0xFFFF, 'n');
  le::PutU32(bytes.data(), 0, zip::kLocalSignature);
  le::PutU16(bytes.data(), zip::kLocVersionNeeded, 10);
  le::PutU16(bytes.data(), zip::kLocNameLength, 0xFFFF);
  for (std::size_t at = zip::kLocCrc; at < zip::kLocNameLength; ++at) bytes[at] = 0;
  le::PutU16(bytes.data(), zip::kLocExtraLength, 0);
  const std::size_t directory = bytes.size();
  // The zero fill gives each central entry a local offset of 0, the shared header, and a name
  // length of 0. The pointers below are taken after this resize because it can move the buffer.
  bytes.resize(directory + kEntries * zip::kCentralHeaderSize + zip::kEndRecordSize, 0);
  for (std::size_t i = 0; i < kEntries; ++i) {
    std::uint8_t* h = bytes.data() + directory + i * zip::kCentralHeaderSize;
    le::PutU32(h, 0, zip::kCentralSignature);
    le::PutU16(h, zip::kCenVersionNeeded, 10);
  }
  std::uint8_t* end = bytes.data() + directory + kEntries * zip::kCentralHeaderSize;
  le::PutU32(end, 0, zip::kEndSignature);
  le::PutU16(end, zip::kEndDiskEntries, kEntries);
  le::PutU16(end, zip::kEndTotalEntries, kEntries);
  le::PutU32(end, zip::kEndDirectorySize, kEntries * zip::kCentralHeaderSize);
  le::PutU32(end, zip::kEndDirectoryOffset, directory);
  ZipPackage package;
  EXPECT_TRUE(package.Open(bytes.data(), bytes.size()));
  // Each entry is skipped for its name length, yet the package itself opens.
  EXPECT_EQ(package.PartCount(), 0u);
}

TEST(ZipHostile, ATailOfCraftedEndRecordsIsRefusedInLinearTime) {
  // A directory of 65535 entries of which the last is broken, then 20000 end
  // records that all point to it: each would walk the whole directory.
  constexpr std::size_t kEntries = 0xFFFF;
  constexpr std::size_t kCandidates = 20000;
  // The directory entries have local offset 0 and so find a valid local signature here. Without it
  // the first entry would already refuse the package and no long walk would be tested.
  std::vector<std::uint8_t> bytes(zip::kLocalHeaderSize, 0);
  le::PutU32(bytes.data(), 0, zip::kLocalSignature);
  const std::size_t directory = bytes.size();
  const std::size_t directory_size = kEntries * zip::kCentralHeaderSize;
  bytes.resize(directory + directory_size + kCandidates * zip::kEndRecordSize, 0);
  // Stops one short of the end, so the last entry keeps a zero signature and the fault shows only
  // after 65534 good headers.
  for (std::size_t i = 0; i + 1 < kEntries; ++i) {
    le::PutU32(bytes.data(), directory + i * zip::kCentralHeaderSize, zip::kCentralSignature);
  }
  // The records lie back to back and are identical. Walking the directory for each would visit
  // 20000 * 65535 headers, about 1.3 billion.
  for (std::size_t i = 0; i < kCandidates; ++i) {
    std::uint8_t* end = bytes.data() + directory + directory_size + i * zip::kEndRecordSize;
    le::PutU32(end, 0, zip::kEndSignature);
    le::PutU16(end, zip::kEndTotalEntries, kEntries);
    le::PutU32(end, zip::kEndDirectorySize, directory_size);
    le::PutU32(end, zip::kEndDirectoryOffset, directory);
  }
  ZipPackage package;
  EXPECT_FALSE(package.Open(bytes.data(), bytes.size()));
}

// Covers a package with stored, deflated and descriptor entries, a signature record and a comment.
// The check asks for a known code and not for a failure, since a cut or change in the comment, for
// example, can leave the entries readable.
TEST(ZipHostile, EveryPrefixAndRandomDamageGivesACode) {
  RawEntry described = Deflated("c", kDeflatedText + kDeflatedText);
  described.flags = zip::kFlagDataDescriptor;
  const RawZip good = BuildZip({Stored("a", "alpha"), Deflated("b", kDeflatedText), described}, "comment", true);
  auto check = [](const std::vector<std::uint8_t>& bytes) {
    for (const char* name : {"a", "b", "c"}) {
      const int result = ExtractResult(bytes, name);
      EXPECT_TRUE(result >= -2 && result <= PART_ZLIB_INIT) << result;
    }
  };
  // Starts at size 0, the empty input, and stops one byte short of the whole package.
  for (std::size_t size = 0; size < good.bytes.size(); ++size) {
    check(std::vector<std::uint8_t>(good.bytes.begin(), good.bytes.begin() + size));
  }
  // The fixed seed repeats the same damage on each run, so a failing round can be reproduced.
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good.bytes;
    const int changes = 1 + round % 4;
    for (int i = 0; i < changes; ++i) {
      const std::size_t at = random() % bytes.size();
      // Every third round overwrites bytes with random values; the others flip a single bit per
      // change, which keeps the damaged value close to a valid one. Round 7, for example, makes 1
      // + 7 % 4 = 4 single-bit flips.
      bytes[at] = round % 3 == 0 ? static_cast<std::uint8_t>(random()) : bytes[at] ^ (1u << (random() % 8));
    }
    check(bytes);
  }
}

}  // namespace
