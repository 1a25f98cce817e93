// Opening packages and extracting their entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "support/test_support.h"
#include "zip_test_util.h"

using namespace ziptest;

namespace {

// Only tells whether the bytes are accepted; the package is gone on return, so tests that go on to
// read entries open their own.
bool Opens(const std::vector<std::uint8_t>& bytes) {
  ZipPackage package;
  return package.Open(bytes.data(), bytes.size());
}

// Each input lacks a usable end record for a different reason: no data, a record at offset 0, a
// record cut short, or no signature at all.
TEST(ZipRead, RefusesInputThatHoldsNoEndRecord) {
  ZipPackage package;
  EXPECT_FALSE(package.Open(nullptr, 100));

  // An empty package is exactly an end record: 22 bytes.
  const RawZip empty = BuildZip({});
  // Pins the size first, so that the refusal below is known to concern a complete record and not a
  // short one.
  ASSERT_EQ(empty.bytes.size(), 22u);
  EXPECT_FALSE(Opens(empty.bytes));
  // With a comment its end record sits at offset 0, which is never a candidate.
  EXPECT_FALSE(Opens(BuildZip({}, "comment").bytes));

  // A good end record copied to offset 0 of otherwise empty bytes.
  RawZip one = BuildZip({Stored("a", "x")});
  // Copies the record from end_at onward, then pads with zeros to 200 bytes. The input is now long
  // enough, which leaves the record's place at offset 0 as what is being tested.
  std::vector<std::uint8_t> front(one.bytes.begin() + one.end_at, one.bytes.end());
  front.resize(200);
  EXPECT_FALSE(Opens(front));

  // A package cut before its end record.
  one.bytes.resize(one.end_at + 21);
  EXPECT_FALSE(Opens(one.bytes));
  // 0x50 is the letter P, the first byte of the signature. Every position looks like a beginning
  // and none goes on to match.
  EXPECT_FALSE(Opens(std::vector<std::uint8_t>(4096, 0x50)));
}

// The false signature lies nearer the end than the real one, so a search from the back must go on
// after a candidate fails instead of giving up.
TEST(ZipRead, FindsTheEndRecordBeforeACommentOrTrailingBytes) {
  // The comment holds a false end record whose directory does not check out.
  RawZip zip = BuildZip({Stored("a", "alpha"), Deflated("b", "beta beta beta")}, "PK\x05\x06 not a record");
  ZipPackage package;
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  int result = -1;
  EXPECT_EQ(Extract(package, "b", &result), "beta beta beta");
  EXPECT_EQ(result, PART_OK);

  // Bytes after the end record beyond what a comment can hold, as when a
  // package is given by pointer and taken to run to the end of its region.
  std::vector<std::uint8_t> long_tail = BuildZip({Stored("a", "alpha")}).bytes;
  // A comment's length is a 16-bit field, at most 65535. With 200000 bytes behind the record, a
  // search limited to the longest possible comment would miss it.
  long_tail.resize(long_tail.size() + 200000, 0xEE);
  ZipPackage tailed;
  ASSERT_TRUE(tailed.Open(long_tail.data(), long_tail.size()));
  EXPECT_EQ(Extract(tailed, "a", &result), "alpha");
}

// The directory has three entries followed by a signature record, while the end record claims
// five. Reading stops at the signature, so the package opens with the three parts found, and the
// wrong count is no error.
TEST(ZipRead, DigitalSignatureRecordEndsTheDirectory) {
  RawZip zip = BuildZip({Stored("a", "1"), Stored("b", "2"), Stored("c", "3")}, {}, true);
  // The counts announce more entries than precede the signature record.
  le::PutU16(zip.At(zip.end_at), zip::kEndDiskEntries, 5);
  le::PutU16(zip.At(zip.end_at), zip::kEndTotalEntries, 5);
  ZipPackage package;
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  EXPECT_EQ(package.PartCount(), 3u);
  int result = -1;
  EXPECT_EQ(Extract(package, "c", &result), "3");
}

// The later entry is dropped, not kept beside the first: the count is 1. Different contents and
// methods show which of the two was read.
TEST(ZipRead, TheFirstOfTwoEntriesWithOneNameWins) {
  const RawZip zip = BuildZip({Stored("same", "first"), Deflated("same", "second")});
  ZipPackage package;
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  EXPECT_EQ(package.PartCount(), 1u);
  int result = -1;
  EXPECT_EQ(Extract(package, "same", &result), "first");
}

// The same Part is filled again by each lookup, so GetName after a call shows which entry that
// call chose.
TEST(ZipRead, LooksUpNamesWithOneOptionalLeadingSlashAndAnyCaseOfAsciiLetters) {
  // Word/Styles.XML is placed before word/styles.xml on purpose. An exact lookup must pass over
  // the earlier entry, and /WORD/STYLES.XML, which equals neither, must settle on it.
  const RawZip zip = BuildZip({Deflated("word/document.xml", "<w:document/>"), Stored("Word/Styles.XML", "s"),
                               Stored("word/styles.xml", "exact"), Stored("Media/\xC3\x89t\xC3\xA9.PNG", "e"),
                               Stored("/word/absolute.xml", "a")});
  ZipPackage package;
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  Part part;
  EXPECT_TRUE(package.GetPart(u"/word/document.xml", &part));
  EXPECT_EQ(part.GetName(), "word/document.xml");
  EXPECT_TRUE(package.GetPart(u"word/document.xml", &part));
  EXPECT_TRUE(package.FindPart("/word/document.xml", &part));
  EXPECT_TRUE(package.GetPart(u"/Word/DOCUMENT.xml", &part));
  EXPECT_EQ(part.GetName(), "word/document.xml");
  // An entry of exactly the name wins over one that differs in case; else
  // the first of those in the directory.
  EXPECT_TRUE(package.GetPart(u"/word/styles.xml", &part));
  EXPECT_EQ(part.GetName(), "word/styles.xml");
  EXPECT_TRUE(package.GetPart(u"/WORD/STYLES.XML", &part));
  EXPECT_EQ(part.GetName(), "Word/Styles.XML");
  // Only ASCII letters fold: an accented capital is another name.
  EXPECT_TRUE(package.GetPart(u"/media/\u00C9t\u00E9.png", &part));
  // The stored name has the capital accented letter, in UTF-8. The lookup above matched it while
  // folding the ASCII letters around it; here the small accented letter differs and nothing is
  // found.
  EXPECT_FALSE(package.GetPart(u"/media/\u00E9t\u00E9.png", &part));
  // An entry whose name begins with "/" is no part name: nothing finds it.
  EXPECT_FALSE(package.GetPart(u"/word/absolute.xml", &part));
  EXPECT_FALSE(package.GetPart(u"word/absolute.xml", &part));
  // Just one slash is dropped, which leaves /word/document.xml, and no entry has that name.
  EXPECT_FALSE(package.GetPart(u"//word/document.xml", &part));
  EXPECT_FALSE(package.GetPart(u"word/document.xm", &part));
  EXPECT_FALSE(package.GetPart(u"", &part));
}

// The version limit depends on the method: stored entries pass with 10 and 20, deflated ones with
// 20 but not 10, and 45 is refused for both.
TEST(ZipRead, AcceptsOnlyStoredAndDeflatedEntriesOfKnownVersions) {
  struct Case {
    std::uint16_t method, version;
    int expected;
  };
  const Case cases[] = {
      {0, 10, PART_OK}, {0, 20, PART_OK},          {8, 20, PART_OK},          {12, 20, PART_UNSUPPORTED},
      {8, 10, PART_UNSUPPORTED}, {8, 45, PART_UNSUPPORTED}, {0, 45, PART_UNSUPPORTED}, {14, 63, PART_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    // Methods other than 8 get plainly stored bytes under a changed method number. The expected
    // result is therefore about the header fields, not about data that fails to decode.
    RawEntry entry = c.method == 8 ? Deflated("e", "some content") : Stored("e", "some content");
    entry.method = c.method;
    entry.version = c.version;
    const RawZip zip = BuildZip({entry});
    EXPECT_EQ(ExtractResult(zip.bytes, "e"), c.expected) << c.method << "/" << c.version;
  }
}

// The data is ordinary deflated text, so it would extract without trouble if the flags were
// ignored. Opening the package and finding the part still succeed; the refusal comes when the
// entry is read.
TEST(ZipRead, EncryptedEntriesAreNotExtracted) {
  struct Case {
    std::uint16_t flags;
    bool central_only;
  };
  for (const Case c : {Case{0x0001, false}, Case{0x0041, false}, Case{0x0001, true}, Case{0x2000, true}}) {
    RawEntry entry = Deflated("e", "looks like plain data");
    entry.flags = c.flags;
    RawZip zip = BuildZip({entry});
    // Clears the flags in the local header after building, so the central header alone must be
    // enough for the refusal.
    if (c.central_only) le::PutU16(zip.At(zip.local_at[0]), zip::kLocFlags, 0);
    EXPECT_EQ(ExtractResult(zip.bytes, "e"), PART_UNSUPPORTED) << c.flags << " " << c.central_only;
    ZipPackage package;
    ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
    Part part;
    ASSERT_TRUE(package.FindPart("e", &part));
    // Reading in pieces must refuse at Open, before any piece is handed out, with the same result
    // as whole extraction.
    PartStream stream(part, 16);
    EXPECT_EQ(stream.Open(), PART_UNSUPPORTED);
  }
}

// Both methods are covered because stored data has no end mark of its own: its length must come
// from a header, whereas a deflate stream shows where it ends.
TEST(ZipRead, DataDescriptorFlagTakesTheCentralValues) {
  RawEntry deflated = Deflated("d", "described by the central header");
  deflated.flags = zip::kFlagDataDescriptor;
  RawEntry stored = Stored("s", "stored too");
  stored.flags = zip::kFlagDataDescriptor;
  const RawZip zip = BuildZip({deflated, stored});
  ZipPackage package;
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  int result = -1;
  EXPECT_EQ(Extract(package, "d", &result), "described by the central header");
  EXPECT_EQ(result, PART_OK);
  EXPECT_EQ(Extract(package, "s", &result), "stored too");
  EXPECT_EQ(result, PART_OK);
}

// A changed deflate stream may fail to decode or may decode to other bytes, depending on the byte
// hit, so either result is accepted. What must not happen is PART_OK.
TEST(ZipRead, ChangedBytesGiveCrcMismatchOrDamage) {
  const std::string text = "The quick brown fox jumps over the lazy dog, again and again and again.";
  const RawZip good = BuildZip({Deflated("e", text), Stored("s", text)});
  // The 1 is the length of the name "e" that follows the fixed header. The data then runs up to
  // the next local header, which gives data_size.
  const std::size_t data_at = good.local_at[0] + zip::kLocalHeaderSize + 1;
  const std::size_t data_size = good.local_at[1] - data_at;
  for (std::size_t i = 0; i < data_size; ++i) {
    RawZip zip = good;
    zip.bytes[data_at + i] ^= 0x55;
    const int result = ExtractResult(zip.bytes, "e");
    EXPECT_TRUE(result == PART_CRC_MISMATCH || result == PART_DAMAGED) << "byte " << i << ": " << result;
  }
  RawZip stored = good;
  // Offset 5 is the u of "quick", which becomes t. The length is unchanged and stored data needs
  // no decoding, so the checksum is what reveals it.
  stored.bytes[good.local_at[1] + zip::kLocalHeaderSize + 1 + 5] ^= 1;
  EXPECT_EQ(ExtractResult(stored.bytes, "s"), PART_CRC_MISMATCH);
  RawZip crc = good;
  // Only the local header's copy of the checksum is changed. The central one still fits the data,
  // yet the entry is refused, so the local value counts too.
  crc.bytes[good.local_at[0] + zip::kLocCrc] ^= 1;
  EXPECT_EQ(ExtractResult(crc.bytes, "e"), PART_CRC_MISMATCH);
}

TEST(ZipRead, EmptyEntriesGiveEmptyArrays) {
  RawEntry deflated_empty = Deflated("d", "");
  const RawZip zip = BuildZip({Stored("s", ""), deflated_empty});
  ZipPackage package;
  ASSERT_TRUE(package.Open(zip.bytes.data(), zip.bytes.size()));
  for (const char* name : {"s", "d"}) {
    Part part;
    ASSERT_TRUE(package.FindPart(name, &part));
    ByteArray data;
    EXPECT_EQ(part.GetData(&data), PART_OK) << name;
    // Empty content is an array of size 0 and not a null one, so an empty entry can be told from
    // an array that was not filled.
    EXPECT_FALSE(data.IsNull());
    EXPECT_EQ(data.Size(), 0u);
  }
}

// Running out of memory keeps its own error; the other failures listed here all become one read
// error, so the exact cause is lost to whoever sees only the filter error.
TEST(ZipRead, ResultCodesMapToFilterErrors) {
  EXPECT_EQ(FilterErrorForPart(PART_OK), FILTER_OK);
  EXPECT_EQ(FilterErrorForPart(PART_OUT_OF_MEMORY), FILTER_OUT_OF_MEMORY);
  for (int code : {1, 2, 3, 5, 6, 7, 8}) EXPECT_EQ(FilterErrorForPart(code), FILTER_READ_FAILED) << code;
}

// Packages made by the zip tool: deflated, stored, with a comment, and
// streamed (data descriptors after the data).
TEST(ZipRead, ReadsPackagesOfTheZipTool) {
  // The test depends on an outside program, so a machine without it reports a skip instead of a
  // failure.
  if (!HaveCommand("zip")) GTEST_SKIP() << "zip not installed";
  const ScratchFolder folder;
  const std::string& dir = folder.Path();
  std::string content;
  for (int i = 0; i < 2000; ++i) content += "line " + std::to_string(i) + " of the part\n";
  testsupport::WriteBinaryFile(dir + "/part.xml", Bytes(content));
  // -X leaves out extra file attributes and -0 stores without compressing. The comment is added by
  // a second run that reads it from standard input. In the last command the output goes through a
  // pipe, where zip can't go back to fill in the local header, so the sizes and checksum follow
  // the data.
  const std::string commands[] = {
      "zip -q -X deflated.zip part.xml",
      "zip -q -X -0 stored.zip part.xml",
      "zip -q -X commented.zip part.xml && echo a comment | zip -q -z commented.zip",
      "zip -q -X -fz- - part.xml | cat > streamed.zip",
  };
  for (const std::string& command : commands) {
    // Stops at the first command that fails, so a missing package is not mistaken for a reading
    // error in the loop below.
    ASSERT_EQ(testsupport::RunCommand("cd " + dir + " && " + command, nullptr), 0) << command;
  }
  for (const char* name : {"deflated.zip", "stored.zip", "commented.zip", "streamed.zip"}) {
    const std::vector<std::uint8_t> bytes = testsupport::ReadBinaryFile(dir + "/" + name);
    ZipPackage package;
    ASSERT_TRUE(package.Open(bytes.data(), bytes.size())) << name;
    int result = -1;
    EXPECT_EQ(Extract(package, "part.xml", &result), content) << name;
    EXPECT_EQ(result, PART_OK) << name;
  }
}

}  // namespace
