// Building parts and writing packages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"
#include "platform/unicode.h"
#include "support/test_support.h"
#include "zip_test_util.h"

using namespace ziptest;

namespace {

// Text that compresses somewhat but not trivially.
std::string MixedText(std::size_t size) {
  std::string text;
  text.reserve(size);
  // The fixed seed makes the text the same on each run, and a shorter text is the beginning of a
  // longer one.
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    // Roughly one character in three is a letter and the rest are spaces; the markup added now and
    // then gives the compressor longer repeats.
    text += (state >> 16) % 3 == 0 ? static_cast<char>('a' + (state >> 8) % 26) : ' ';
    if ((state >> 20) % 50 == 0) text += "<w:p><w:r><w:t>";
  }
  // Markup added in the last round can overshoot the size by up to 15 characters, which are cut
  // off here.
  text.resize(size);
  return text;
}

struct NamedContent {
  std::u16string name;
  std::string content;
};

// Save gives size 0 and a null handle and leaves no block behind.
void ExpectNothingSaved(ZipPackage& package) {
  const std::size_t blocks = platform::GlobalBlockCount();
  // Starts as a non-null value, so the null checked below must have been written by Save itself.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(package.Save(&block), 0u);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(platform::GlobalBlockCount(), blocks);
}

std::vector<std::uint8_t> WritePackage(const std::vector<NamedContent>& parts) {
  ZipPackage package;
  // The parts go in as the caller lists them; any order seen in the saved bytes comes from the
  // package, not from here.
  for (const NamedContent& p : parts) EXPECT_TRUE(package.AddPart(MakePart(p.name, p.content)));
  return SaveToBytes(package);
}

TEST(ZipWrite, WrittenPackagesReadBackInNameOrder) {
  // Listed out of order, with upper and lower case, a name that begins another one, and a name
  // outside ASCII, so that each rule of the ordering decides at least one place.
  const std::vector<NamedContent> parts = {
      {u"word/document.xml", MixedText(5000)}, {u"[Content_Types].xml", "<Types/>"}, {u"_rels/.rels", "<Relationships/>"},
      {u"a", "lower"}, {u"Z", "upper"}, {u"\u00e9", "e acute"}, {u"ab", "longer"},
  };
  const std::vector<std::uint8_t> bytes = WritePackage(parts);
  ZipPackage package;
  ASSERT_TRUE(package.Open(bytes.data(), bytes.size()));
  EXPECT_EQ(package.PartCount(), parts.size());
  for (const NamedContent& p : parts) {
    Part part;
    ASSERT_TRUE(package.GetPart(p.name, &part));
    ByteArray data;
    EXPECT_EQ(part.GetData(&data), PART_OK);
    EXPECT_EQ(Text(data), p.content);
  }
  // Local headers follow the names' unsigned byte order, shorter first.
  std::vector<std::string> order;
  // Starts at offset 0 and steps from one local header to the next; the first other signature,
  // that of the central directory, ends the loop. The step adds header, name and compressed size
  // only, so it relies on local headers without extra fields and on sizes being present in them.
  for (std::size_t at = 0; le::U32(bytes.data(), at) == zip::kLocalSignature;) {
    const std::uint16_t name_length = le::U16(bytes.data(), at + zip::kLocNameLength);
    order.emplace_back(reinterpret_cast<const char*>(bytes.data() + at + zip::kLocalHeaderSize), name_length);
    at += zip::kLocalHeaderSize + name_length + le::U32(bytes.data(), at + zip::kLocCompressed);
  }
  // By first byte: Z is 0x5A, [ is 0x5B, _ is 0x5F, a is 0x61. The accented name starts with 0xC3
  // and comes last; compared as signed characters it would come first.
  const std::vector<std::string> expected = {"Z", "[Content_Types].xml", "_rels/.rels", "a", "ab", "word/document.xml",
                                             "\xc3\xa9"};
  EXPECT_EQ(order, expected);
}

TEST(ZipWrite, WrittenHeadersCarryTheFixedValues) {
  const std::string content = MixedText(3000);
  const std::vector<std::uint8_t> bytes = WritePackage({{u"one.xml", "first"}, {u"two.xml", content}});
  const std::uint8_t* p = bytes.data();
  // The end record can be found from the back like this because nothing follows it; the comment
  // length is checked to be 0 below.
  const std::size_t end = bytes.size() - zip::kEndRecordSize;
  ASSERT_EQ(le::U32(p, end), zip::kEndSignature);
  EXPECT_EQ(le::U16(p, end + zip::kEndDisk), 0);
  EXPECT_EQ(le::U16(p, end + zip::kEndDiskEntries), 2);
  EXPECT_EQ(le::U16(p, end + zip::kEndTotalEntries), 2);
  EXPECT_EQ(le::U16(p, end + zip::kEndCommentLength), 0);
  const std::uint32_t directory = le::U32(p, end + zip::kEndDirectoryOffset);
  // The directory must reach exactly to the end record, with no gap or further record between
  // them.
  EXPECT_EQ(directory + le::U32(p, end + zip::kEndDirectorySize), end);

  std::size_t central = directory;
  // The contents are listed in the order of their names, one.xml before two.xml, because the
  // directory is walked in that order.
  for (const std::string& text : {std::string("first"), content}) {
    ASSERT_EQ(le::U32(p, central), zip::kCentralSignature);
    const std::size_t local = le::U32(p, central + zip::kCenLocalOffset);
    ASSERT_EQ(le::U32(p, local), zip::kLocalSignature);
    EXPECT_EQ(le::U16(p, central + zip::kCenVersionMadeBy), 20);
    EXPECT_EQ(le::U32(p, central + zip::kCenExternalAttributes), 0x20u);
    // Each pair holds the offsets of one field in the central and in the local header. Both copies
    // must agree; on failure the central offset is printed to tell which field differs. The 16-bit
    // fields come first, the 32-bit ones in the next loop.
    for (const auto& [c, l] : {std::pair{zip::kCenVersionNeeded, zip::kLocVersionNeeded},
                               {zip::kCenFlags, zip::kLocFlags},
                               {zip::kCenMethod, zip::kLocMethod},
                               {zip::kCenTime, zip::kLocTime},
                               {zip::kCenDate, zip::kLocDate},
                               {zip::kCenNameLength, zip::kLocNameLength},
                               {zip::kCenExtraLength, zip::kLocExtraLength}}) {
      EXPECT_EQ(le::U16(p, central + c), le::U16(p, local + l)) << c;
    }
    for (const auto& [c, l] : {std::pair{zip::kCenCrc, zip::kLocCrc},
                               {zip::kCenCompressed, zip::kLocCompressed},
                               {zip::kCenUncompressed, zip::kLocUncompressed}}) {
      EXPECT_EQ(le::U32(p, central + c), le::U32(p, local + l)) << c;
    }
    EXPECT_EQ(le::U16(p, local + zip::kLocVersionNeeded), 20);
    EXPECT_EQ(le::U16(p, local + zip::kLocFlags), 0);
    EXPECT_EQ(le::U16(p, local + zip::kLocMethod), zip::kMethodDeflated);
    // 1980-01-01 00:00: day 1, month 1 (a zero date has month 0).
    EXPECT_EQ(le::U16(p, local + zip::kLocTime), 0);
    // The month starts at bit 5 and the day at bit 0, so 1 << 5 plus 1 gives 0x21; the year bits
    // count from 1980 and stay 0.
    EXPECT_EQ(le::U16(p, local + zip::kLocDate), 0x0021);
    EXPECT_EQ(le::U16(p, local + zip::kLocExtraLength), 0);
    EXPECT_EQ(le::U16(p, central + zip::kCenCommentLength), 0);
    EXPECT_EQ(le::U32(p, local + zip::kLocCrc), Crc(text));
    EXPECT_EQ(le::U32(p, local + zip::kLocUncompressed), text.size());
    // Header and name are the whole record, as the extra field and comment lengths were just
    // checked to be 0.
    central += zip::kCentralHeaderSize + le::U16(p, central + zip::kCenNameLength);
  }
}

TEST(ZipWrite, NamesAreStoredAsUtf8) {
  const std::u16string name = u"word/m\u00e9dia/\u20ac\U0001F600.png";
  // The literal is split after \xa9 because the following d is a hex digit and would be taken into
  // the escape. The 18 UTF-16 units of the name become 23 bytes; the surrogate pair turns into a
  // single four-byte sequence, and the header lengths count bytes.
  const std::string utf8 = "word/m\xc3\xa9" "dia/\xe2\x82\xac\xf0\x9f\x98\x80.png";
  const Part part = MakePart(name, "picture bytes");
  EXPECT_EQ(part.GetName(), utf8);
  EXPECT_EQ(le::U16(part.CentralHeader(), zip::kCenNameLength), utf8.size());
  EXPECT_EQ(le::U16(part.LocalHeader(), zip::kLocNameLength), utf8.size());

  ZipPackage written;
  ASSERT_TRUE(written.AddPart(part));
  const std::vector<std::uint8_t> bytes = SaveToBytes(written);
  ZipPackage package;
  ASSERT_TRUE(package.Open(bytes.data(), bytes.size()));
  Part found;
  // GetPart takes the UTF-16 name and accepts a leading slash, while FindPart is given the UTF-8
  // form as stored.
  EXPECT_TRUE(package.GetPart(u"/" + name, &found));
  EXPECT_TRUE(package.FindPart(utf8, &found));
}

TEST(ZipWrite, NameRules) {
  Part part;
  EXPECT_FALSE(part.SetName(u""));
  EXPECT_TRUE(part.SetName(std::u16string(zip::kMaxNameLength, u'n')));
  EXPECT_EQ(le::U16(part.LocalHeader(), zip::kLocNameLength), zip::kMaxNameLength);
  // The length field holds 16 bits: a longer name is refused, not wrapped.
  EXPECT_FALSE(part.SetName(std::u16string(zip::kMaxNameLength + 1, u'n')));
  // The limit applies to UTF-8 bytes, not UTF-16 units: a euro sign takes three bytes, so one more
  // than a third of the limit is already too long.
  EXPECT_FALSE(part.SetName(std::u16string(zip::kMaxNameLength / 3 + 1, u'\u20ac')));
  // A refused name leaves the earlier one in place.
  EXPECT_EQ(part.GetName().size(), zip::kMaxNameLength);
}

TEST(ZipWrite, AnEmptyPackageSavesNothing) {
  ZipPackage package;
  EXPECT_EQ(package.GetSaveSize(), 0u);
  ExpectNothingSaved(package);
}

TEST(ZipWrite, APartOfMoreThanFourMillionBytesRoundTrips) {
  const std::string content = MixedText(4'500'000);
  const Part part = MakePart(u"word/document.xml", content);
  EXPECT_EQ(part.UncompressedSize(), content.size());
  EXPECT_GT(part.CompressedSize(), 0u);
  EXPECT_LT(part.CompressedSize(), content.size());
  ByteArray data;
  ASSERT_EQ(part.GetData(&data), PART_OK);
  // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text.
  EXPECT_TRUE(Text(data) == content);

  // Incompressible bytes need more room than they take.
  std::string noise(4'200'000, '\0');
  // The seed must not be 0: the shifts and xors below would then give 0 forever.
  std::uint64_t state = 88172645463325252ull;
  for (char& c : noise) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    c = static_cast<char>(state);
  }
  const Part random = MakePart(u"media/noise.bin", noise);
  EXPECT_GE(random.CompressedSize(), noise.size());
  ASSERT_EQ(random.GetData(&data), PART_OK);
  EXPECT_TRUE(Text(data) == noise);
}

// Parts compressed one after another through one compressor get the bytes
// and headers that each would get alone; an empty one stays stored.
TEST(ZipWrite, ASharedCompressorGivesEachPartItsOwnBytes) {
  PartCompressor compressor;
  // Long, short, empty and very repetitive contents alternate, so anything left over from one part
  // would show up in the next.
  const std::string contents[] = {MixedText(300'000), "short", "", MixedText(70'000), std::string(5000, 'z')};
  for (const std::string& content : contents) {
    const Part alone = MakePart(u"media/a.bin", content);
    Part shared;
    ASSERT_TRUE(shared.SetName(u"media/a.bin"));
    ASSERT_EQ(shared.SetData(content.data(), content.size(), compressor), PART_OK);
    // The sizes must match before the comparison below may read that many bytes from both parts.
    ASSERT_EQ(shared.CompressedSize(), alone.CompressedSize()) << content.size();
    EXPECT_EQ(std::memcmp(shared.CentralHeader(), alone.CentralHeader(), zip::kCentralHeaderSize), 0);
    // An empty part has no stored data, and memcmp must not be given a null pointer.
    if (content.empty()) continue;
    EXPECT_EQ(std::memcmp(shared.StoredData(), alone.StoredData(), alone.CompressedSize()), 0);
  }
}

TEST(ZipWrite, SetDataEdgeCases) {
  Part part;
  ASSERT_TRUE(part.SetName(u"p"));
  // A null pointer with a non-zero size is an error, unlike the empty text of size 0 below, which
  // is valid content.
  EXPECT_EQ(part.SetData(nullptr, 5), PART_NO_DATA);

  ASSERT_EQ(part.SetData("abc", 3), PART_OK);
  ASSERT_EQ(part.SetData("", 0), PART_OK);  // replaces the data with nothing
  EXPECT_EQ(le::U16(part.CentralHeader(), zip::kCenMethod), zip::kMethodStored);
  EXPECT_EQ(part.CompressedSize(), 0u);
  EXPECT_EQ(part.UncompressedSize(), 0u);
  EXPECT_EQ(part.StoredData(), nullptr);
  ByteArray data;
  EXPECT_EQ(part.GetData(&data), PART_OK);
  EXPECT_FALSE(data.IsNull());
  EXPECT_EQ(data.Size(), 0u);

  // An empty part is written stored and reads back empty.
  ZipPackage written;
  ASSERT_TRUE(written.AddPart(part));
  ASSERT_TRUE(written.AddPart(MakePart(u"q", "content")));
  const std::vector<std::uint8_t> bytes = SaveToBytes(written);
  int result = -1;
  ZipPackage package;
  ASSERT_TRUE(package.Open(bytes.data(), bytes.size()));
  EXPECT_EQ(Extract(package, "p", &result), "");
  EXPECT_EQ(result, PART_OK);
  EXPECT_EQ(Extract(package, "q", &result), "content");
}

TEST(ZipWrite, AllocationFailuresGiveTheirCodesAndLeaveThePartEmpty) {
  // Failing each allocation of SetData in turn: zlib's state comes first
  // (its failures give 8), the data block last (4).
  const std::string content = MixedText(1000);
  std::vector<int> results;
  // The counter is how many allocations succeed before one fails. It rises until SetData gets
  // through, so there is one result for each allocation SetData makes.
  for (long successes = 0;; ++successes) {
    Part part;
    ASSERT_TRUE(part.SetName(u"p"));
    // Gives the part earlier data, so the zero sizes below show that a failed SetData drops the
    // old content as well.
    ASSERT_EQ(part.SetData("old", 3), PART_OK);
    SetAllocationFailureForTesting(successes);
    const int result = part.SetData(content.data(), content.size());
    // Switched off at once, so that the checks and the next round's setup run with normal
    // allocation.
    SetAllocationFailureForTesting(-1);
    if (result == PART_OK) break;
    results.push_back(result);
    EXPECT_EQ(part.CompressedSize(), 0u);
    EXPECT_EQ(part.UncompressedSize(), 0u);
    EXPECT_EQ(part.StoredData(), nullptr);
    // Keeps the loop from running forever if SetData should never succeed.
    ASSERT_LT(successes, 100);
  }
  ASSERT_GE(results.size(), 2u);
  EXPECT_EQ(results.back(), PART_OUT_OF_MEMORY);
  results.pop_back();
  for (int result : results) EXPECT_EQ(result, PART_ZLIB_INIT);
}

TEST(ZipWrite, CopiesOwnTheirDataAndAssignmentsReferToIt) {
  // Held by pointer so that the source can be destroyed in the middle of the test.
  auto source = std::make_unique<Part>(MakePart(u"p", "the content of the part"));
  const Part copy(*source);
  Part alias;
  // Assignment shares the source's bytes, where the copy constructor above made its own. The alias
  // is therefore read before the source is reset and not after it; the copy must outlast it.
  alias = *source;
  EXPECT_NE(copy.StoredData(), source->StoredData());
  EXPECT_EQ(alias.StoredData(), source->StoredData());
  ByteArray data;
  EXPECT_EQ(alias.GetData(&data), PART_OK);
  EXPECT_EQ(Text(data), "the content of the part");
  source.reset();
  EXPECT_EQ(copy.GetData(&data), PART_OK);
  EXPECT_EQ(Text(data), "the content of the part");
  EXPECT_EQ(copy.GetName(), "p");
}

TEST(ZipWrite, AddPartRefusesASecondPartOfTheSameName) {
  ZipPackage package;
  EXPECT_TRUE(package.AddPart(MakePart(u"word/document.xml", "first")));
  EXPECT_FALSE(package.AddPart(MakePart(u"word/document.xml", "second")));
  EXPECT_EQ(package.PartCount(), 1u);
  int result = -1;
  EXPECT_EQ(Extract(package, "word/document.xml", &result), "first");
}

TEST(ZipWrite, MoreEntriesThanTheDirectoryCountsSaveNothing) {
  ZipPackage package;
  // These parts get a name but no data, which keeps the package small while filling the directory
  // to its limit. A package with exactly that many entries must still save and open.
  for (std::size_t i = 0; i < zip::kMaxEntries; ++i) {
    Part part;
    ASSERT_TRUE(part.SetName(platform::ToUtf16("p" + std::to_string(i))));
    ASSERT_TRUE(package.AddPart(std::move(part)));
  }
  std::vector<std::uint8_t> bytes = SaveToBytes(package);
  ZipPackage full;
  ASSERT_TRUE(full.Open(bytes.data(), bytes.size()));
  EXPECT_EQ(full.PartCount(), zip::kMaxEntries);

  Part one_more;
  ASSERT_TRUE(one_more.SetName(u"one more"));
  // AddPart still accepts the part beyond the limit; it is Save that refuses.
  ASSERT_TRUE(package.AddPart(std::move(one_more)));
  ExpectNothingSaved(package);
}

TEST(ZipWrite, APackageBeyondFourGibibytesSavesNothing) {
  // One stored entry of 64 MiB, read in place and added under 65 names: the
  // parts refer to the same bytes, the package would need more than 4 GiB.
  const std::size_t size = std::size_t{64} << 20;
  RawEntry entry;
  entry.name = "big";
  entry.stored.assign(size, 'x');
  // The CRC stays 0 and does not match the data. Open accepts that, and the test never extracts
  // the entry.
  entry.uncompressed = static_cast<std::uint32_t>(size);
  const RawZip zip = BuildZip({entry});
  ZipPackage read;
  ASSERT_TRUE(read.Open(zip.bytes.data(), zip.bytes.size()));
  Part big;
  ASSERT_TRUE(read.FindPart("big", &big));

  ZipPackage package;
  for (int i = 0; i < 65; ++i) {
    Part part = big;
    ASSERT_TRUE(part.SetName(u"big" + platform::ToUtf16(std::to_string(i))));
    ASSERT_TRUE(package.AddPart(std::move(part)));
  }
  // GetSaveSize still reports the full size; the refusal comes from Save.
  EXPECT_GT(package.GetSaveSize(), zip::kMaxPackageSize);
  ExpectNothingSaved(package);
}

TEST(ZipWrite, ExtraFieldsOfReadPartsAreNotAnnouncedWhenWritten) {
  RawZip zip = BuildZip({Stored("s", "stored content")});
  // Give the central header an extra field and a comment inside the directory.
  std::vector<std::uint8_t> bytes(zip.bytes.begin(), zip.bytes.begin() + zip.end_at);
  const std::size_t added = 7;
  // The seven bytes follow the name of the only central header: four for the extra field and three
  // for the comment, as the lengths set below say. Nothing before them moves, so the recorded
  // header offset and the directory offset stay right.
  bytes.insert(bytes.end(), added, 'e');
  le::PutU16(bytes.data(), zip.central_at[0] + zip::kCenExtraLength, 4);
  le::PutU16(bytes.data(), zip.central_at[0] + zip::kCenCommentLength, 3);
  bytes.insert(bytes.end(), zip.bytes.begin() + zip.end_at, zip.bytes.end());
  const std::size_t end = bytes.size() - zip::kEndRecordSize;
  // The directory has grown by the inserted bytes, and the end record must say so for the package
  // to open.
  le::PutU32(bytes.data(), end + zip::kEndDirectorySize, le::U32(bytes.data(), end + zip::kEndDirectorySize) + added);
  ZipPackage read;
  ASSERT_TRUE(read.Open(bytes.data(), bytes.size()));
  Part part;
  ASSERT_TRUE(read.FindPart("s", &part));

  ZipPackage package;
  ASSERT_TRUE(package.AddPart(part));
  const std::vector<std::uint8_t> written = SaveToBytes(package);
  // Had the old lengths 4 and 3 been copied without their bytes, a reader would expect seven bytes
  // that are not there.
  EXPECT_EQ(written.size(), package.GetSaveSize());
  EXPECT_EQ(ExtractResult(written, "s"), PART_OK);
}

// The zip tool's own test accepts what is written.
TEST(ZipWrite, UnzipAcceptsWrittenPackages) {
  if (!HaveCommand("unzip")) GTEST_SKIP() << "unzip not installed";
  // Includes a name outside ASCII and an empty part, so the tool also judges the UTF-8 names and
  // the stored form.
  const std::vector<std::uint8_t> bytes = WritePackage({
      {u"[Content_Types].xml", "<Types/>"},
      {u"word/document.xml", MixedText(200000)},
      {u"word/m\u00e9dia/\u20ac.png", "picture"},
      {u"empty.xml", ""},
  });
  const ScratchFolder folder;
  const std::string path = folder.Path() + "/written.docx";
  testsupport::WriteBinaryFile(path, bytes);
  std::string output;
  // Error output is merged in, so a failure message shows all that the tool printed.
  EXPECT_EQ(testsupport::RunCommand("unzip -t '" + path + "' 2>&1", &output), 0) << output;
  EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
}

}  // namespace
