// The read side of embedded objects: the compound-file view over untrusted
// bytes, the ProgID and presentations an object's storage records, and the
// metafiles the filter records.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "foundation/util/le_bytes.h"
#include "platform/compound_file.h"
#include "platform/metafile.h"
#include "platform/ole_cache.h"
#include "support/compound_file_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::CompoundFile;
using testsupport::CompoundFileBuilder;

constexpr std::uint8_t kClassId[16] = {0x10, 0x20, 0x30, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Byte i is seed + 13 * i, cut to eight bits: seed 1 gives 1, 14, 27. As 13 is odd, 256 bytes pass
// before the sequence repeats.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
  return b;
}

// Small (mini stream), large (own sectors) and empty streams.
struct Sample {
  CompoundFileBuilder builder;
  // 100 bytes lie under the format's 4096-byte limit for the mini stream, where they take two
  // 64-byte sectors.
  Bytes small = Pattern(100, 1);
  // 5000 bytes lie over that limit and take ten 512-byte sectors, the last one in part.
  Bytes large = Pattern(5000, 2);
  Bytes file;
  Sample() {
    builder.SetClassId(kClassId);
    // The order of adding fixes the directory entries: root 0, Small 1, Large 2, Empty 3. The
    // damage cases below compute their offsets from these numbers.
    builder.AddStream(u"Small", small);
    builder.AddStream(u"Large", large);
    builder.AddStream(u"Empty", {});
    file = builder.Build();
  }
};

TEST(CompoundFile, ReadsStreamsFromTheMiniStreamAndFromSectors) {
  Sample sample;
  CompoundFile cf;
  ASSERT_TRUE(cf.Open(sample.file.data(), sample.file.size()));
  EXPECT_TRUE(cf.HasRootClassId());
  EXPECT_EQ(std::memcmp(cf.RootClassId(), kClassId, 16), 0);
  std::vector<std::u16string> names;
  for (const std::uint32_t stream : cf.RootStreams()) names.emplace_back(cf.Name(stream));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Small", u"Large", u"Empty"}));
  EXPECT_EQ(cf.StreamSize(cf.FindRootStream(u"Large")), 5000u);
  Bytes out;
  // The third argument caps the bytes returned; 600 ends inside the second sector.
  ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(u"Large"), out, 600));
  EXPECT_EQ(out, Bytes(sample.large.begin(), sample.large.begin() + 600)) << "the first bytes only";
  ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(u"sMALL"), out)) << "names compare without case";
  EXPECT_EQ(out, sample.small);
  ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(u"Large"), out));
  EXPECT_EQ(out, sample.large);
  // The buffer still holds the large stream, so an empty result shows that reading replaces what
  // was there.
  ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(u"Empty"), out));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(cf.FindRootStream(u"Missing"), CompoundFile::kNoEntry);
  EXPECT_FALSE(cf.ReadStream(CompoundFile::kNoEntry, out));
  EXPECT_FALSE(cf.ReadStream(0, out)) << "the root is no stream";
}

// Every damage is refused when the file is opened or when the stream it
// touches is read; nothing reads outside the bytes (the sanitizers watch).
TEST(CompoundFile, DamagedFilesAreRefused) {
  // Each damage edits the built bytes in place, and takes the builder for the offsets of the
  // tables it wrote.
  struct Case {
    const char* what;
    std::function<void(Bytes&, const CompoundFileBuilder&)> damage;
    bool opens;
    const char16_t* unreadable;  // the stream that cannot be read, when the file opens
  };
  // The first six cases spoil or cut the header, which Open checks; the other five hurt one stream
  // or the directory and let the file open. Directory entries are 128 bytes long, with the right
  // sibling at 72, the first sector at 116 and the size at 120.
  const Case cases[] = {
      {"signature", [](Bytes& f, const CompoundFileBuilder&) { f[0] = 0; }, false, nullptr},
      {"shorter than a header", [](Bytes& f, const CompoundFileBuilder&) { f.resize(511); }, false, nullptr},
      {"sector size", [](Bytes& f, const CompoundFileBuilder&) { le::PutU16(f.data(), 30, 10); }, false, nullptr},
      {"table sectors beyond the file",
       [](Bytes& f, const CompoundFileBuilder&) { le::PutU32(f.data(), 44, 100000); }, false, nullptr},
      {"table sector beyond the file",
       [](Bytes& f, const CompoundFileBuilder&) { le::PutU32(f.data(), 76, 5000); }, false, nullptr},
      {"directory beyond the file",
       [](Bytes& f, const CompoundFileBuilder&) { le::PutU32(f.data(), 48, 7000); }, false, nullptr},
      {"large stream's chain runs in a circle",
       [](Bytes& f, const CompoundFileBuilder& b) {
         const std::uint32_t s = b.stream_sectors[1];
         // The table entry of the stream's second sector is pointed back at the first, so the
         // chain runs s, s + 1, s and so on without an end.
         le::PutU32(f.data(), b.fat_at + 4 * (s + 1), s);
       },
       true, u"Large"},
      {"large stream larger than the file",
       [](Bytes& f, const CompoundFileBuilder& b) { le::PutU32(f.data(), b.directory_at + 2 * 128 + 120, 0x7FFFFFFF); },
       true, u"Large"},
      {"small stream starts beyond the mini stream",
       [](Bytes& f, const CompoundFileBuilder& b) { le::PutU32(f.data(), b.directory_at + 128 + 116, 900); }, true,
       u"Small"},
      {"file cut inside the large stream", [](Bytes& f, const CompoundFileBuilder&) { f.resize(f.size() - 700); }, true,
       u"Large"},
      {"directory tree in a circle",
       [](Bytes& f, const CompoundFileBuilder& b) { le::PutU32(f.data(), b.directory_at + 3 * 128 + 72, 1); }, true,
       nullptr},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case keeps one damage from adding to the next.
    Sample sample;
    c.damage(sample.file, sample.builder);
    // An exact copy, so that a read past its end is caught.
    const Bytes file = sample.file;
    CompoundFile cf;
    ASSERT_EQ(cf.Open(file.data(), file.size()), c.opens) << c.what;
    if (!c.opens) continue;
    Bytes out;
    // With the directory in a circle, this list must still be finite: Empty's right link names
    // entry 1, Small, again.
    for (const std::uint32_t stream : cf.RootStreams()) {
      const bool read = cf.ReadStream(stream, out);
      // Streams other than the damaged one must still read. With no name given the first test
      // decides, so null is never compared.
      EXPECT_EQ(read, !c.unreadable || cf.Name(stream) != c.unreadable) << c.what << " / entry " << stream;
    }
  }
}

// Words of the header, the sector table and the directory overwritten one
// at a time with values that name sectors, sizes and entries out of range:
// every read ends, within the bytes.
TEST(CompoundFile, OverwrittenWordsNeverReadOutside) {
  CompoundFileBuilder b;
  b.SetClassId(kClassId);
  b.AddStream(u"\u0001CompObj", testsupport::CompObjStream("Sheet.Test.8"));
  b.AddStream(u"\u0002OlePres000", testsupport::PresentationStream(8, 1, testsupport::TestDib(40, 30)));
  b.AddStream(u"Large", Pattern(5000, 4));
  const Bytes good = b.Build();
  // 0, 1 and 7 are plausible sector numbers; 0xFFFFFFFA is the format's highest regular one,
  // 0xFFFFFFFE ends a chain and 0xFFFFFFFF marks a free sector or no entry.
  const std::uint32_t values[] = {0, 1, 7, 0x7FFFFFFF, 0xFFFFFFFA, 0xFFFFFFFE, 0xFFFFFFFF};
  // Runs from the header through the directory's first 512 bytes, which are four entries: the root
  // and the three streams.
  for (std::size_t at = 0; at + 4 <= b.directory_at + 512; at += 4) {
    for (const std::uint32_t value : values) {
      Bytes file = good;
      le::PutU32(file.data(), at, value);
      CompoundFile cf;
      if (!cf.Open(file.data(), file.size())) continue;
      Bytes out;
      // Results are ignored, since a stream may or may not survive; what counts is that each call
      // returns.
      for (const std::uint32_t stream : cf.RootStreams()) cf.ReadStream(stream, out);
      std::u16string prog_id;
      platform::ReadCompObjProgId(cf, prog_id);
      for (const platform::OlePresentation& p : platform::ListPresentations(cf, 20))
        platform::ReadPresentationData(cf, p, out);
    }
  }
}

TEST(OleCache, ProgIdAndPresentationsInStreamNumberOrder) {
  CompoundFileBuilder b;
  b.SetClassId(kClassId);
  b.AddStream(u"\u0001CompObj", testsupport::CompObjStream("Sheet.Test.8"));
  const Bytes dib = testsupport::TestDib(4, 2);
  const Bytes metafile = Pattern(40, 3);
  // Added before 000, so the order expected below has to come from the number in the name, not
  // from the directory.
  b.AddStream(u"\u0002OlePres001", testsupport::PresentationStream(platform::kClipboardDib, 4, dib));
  b.AddStream(u"\u0002OlePres000",
              testsupport::PresentationStream(platform::kClipboardMetafilePict, platform::kAspectContent, metafile));
  // A suffix that is no number keeps this stream out of the list, which stays at two.
  b.AddStream(u"\u0002OlePresXYZ", testsupport::PresentationStream(8, 1, dib));
  const Bytes file = b.Build();
  CompoundFile cf;
  ASSERT_TRUE(cf.Open(file.data(), file.size()));

  std::u16string prog_id;
  EXPECT_TRUE(platform::ReadCompObjProgId(cf, prog_id));
  EXPECT_EQ(prog_id, u"Sheet.Test.8");

  const auto list = platform::ListPresentations(cf, 20);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].format, platform::kClipboardMetafilePict);
  EXPECT_EQ(list[0].aspect, platform::kAspectContent);
  EXPECT_EQ(list[1].format, platform::kClipboardDib);
  EXPECT_EQ(list[1].aspect, 4u);
  EXPECT_EQ(platform::ListPresentations(cf, 1).size(), 1u);
  Bytes data;
  ASSERT_TRUE(platform::ReadPresentationData(cf, list[0], data));
  EXPECT_EQ(data, metafile);
  ASSERT_TRUE(platform::ReadPresentationData(cf, list[1], data));
  EXPECT_EQ(data, dib);
}

TEST(OleCache, DamagedStreamsGiveNothing) {
  Bytes comp_obj = testsupport::CompObjStream("Sheet.Test.8");
  le::PutU32(comp_obj.data(), 28, 1000);  // the user type runs past the stream
  Bytes spaces = testsupport::CompObjStream("Has Space");
  Bytes presentation = testsupport::PresentationStream(platform::kClipboardDib, 1, testsupport::TestDib(2, 2));
  // The size field is the four bytes just before the picture data, which ends the stream. Counting
  // back from the end by the data and 4 finds it.
  le::PutU32(presentation.data(), presentation.size() - testsupport::TestDib(2, 2).size() - 4, 0xFFFFFF);
  for (const Bytes* stream : {&comp_obj, &spaces}) {
    CompoundFileBuilder b;
    b.AddStream(u"\u0001CompObj", *stream);
    const Bytes file = b.Build();
    CompoundFile cf;
    ASSERT_TRUE(cf.Open(file.data(), file.size()));
    // Filled beforehand, so that the empty string below proves a failure clears it.
    std::u16string prog_id = u"left over";
    EXPECT_FALSE(platform::ReadCompObjProgId(cf, prog_id));
    EXPECT_TRUE(prog_id.empty());
  }
  CompoundFileBuilder b;
  b.AddStream(u"\u0002OlePres000", presentation);
  const Bytes file = b.Build();
  CompoundFile cf;
  ASSERT_TRUE(cf.Open(file.data(), file.size()));
  EXPECT_TRUE(platform::ListPresentations(cf, 20).empty()) << "a data size beyond the stream";
}

TEST(Metafile, RecordsWordsWithTheHeaderCountingThem) {
  platform::MetafileRecorder m;
  m.SetWindowOrg(0, 0);
  m.SetWindowExt(300, -2);
  m.SetStretchBltMode(platform::kStretchColorOnColor);
  // Five bytes, an odd number, so the recorder has to pad to a whole word.
  const std::uint8_t dib[5] = {1, 2, 3, 4, 5};
  m.StretchDib(1, 2, 3, 4, 5, 6, 7, 8, dib, sizeof dib, platform::kDibRgbColors, platform::kRopSourceCopy);
  const Bytes b = m.Close();
  // Header 9 words, two 5-word records, a 4-word record, 14 + 3 words of
  // the bitmap record (the odd byte padded), 3 words at the end.
  ASSERT_EQ(b.size(), 2u * (9 + 5 + 5 + 4 + 17 + 3));
  const std::uint8_t* p = b.data();
  EXPECT_EQ(le::U16(p, 0), 1);
  EXPECT_EQ(le::U16(p, 2), 9);
  EXPECT_EQ(le::U16(p, 4), 0x0300);
  EXPECT_EQ(le::U32(p, 6), b.size() / 2);
  EXPECT_EQ(le::U32(p, 12), 17u) << "the largest record";
  // Records start with a 4-byte size in words and a 2-byte function, so + 4 is the function and +
  // 6 the first parameter.
  EXPECT_EQ(le::U16(p, 28 + 4), 0x020C);
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(p, 28 + 6)), -2) << "y first";
  EXPECT_EQ(le::U16(p, 28 + 8), 300);
  EXPECT_EQ(le::U16(p, 38 + 4), 0x0107);
  EXPECT_EQ(le::U16(p, 38 + 6), 3);
  // The bitmap record follows 18 bytes of header and records of 10, 10 and 8 bytes: 18 + 10 + 10 +
  // 8 = 46.
  const std::size_t s = 46;
  EXPECT_EQ(le::U32(p, s), 17u);
  EXPECT_EQ(le::U16(p, s + 4), 0x0F43);
  EXPECT_EQ(le::U32(p, s + 6), platform::kRopSourceCopy);
  EXPECT_EQ(le::U16(p, s + 10), 0) << "colour usage";
  const std::uint16_t coordinates[8] = {8, 7, 6, 5, 4, 3, 2, 1};  // in reverse order
  for (int i = 0; i < 8; ++i) EXPECT_EQ(le::U16(p, s + 12 + 2 * i), coordinates[i]) << i;
  // 28 bytes precede the bitmap: size 4, function 2, raster operation 4, usage 2 and eight
  // coordinates of 2 each.
  EXPECT_EQ(std::memcmp(p + s + 28, dib, sizeof dib), 0);
  EXPECT_EQ(p[s + 33], 0);
  // The closing record counts itself: 3 words, of which the last is function 0.
  EXPECT_EQ(le::U32(p, b.size() - 6), 3u);
  EXPECT_EQ(le::U16(p, b.size() - 2), 0);
}

}  // namespace
