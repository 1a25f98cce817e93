// The write side of embedded objects' storages: compound files written
// whole and read back, a storage opened on a global block, changed and
// committed, and the presentation cache saving a metafile into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/util/le_bytes.h"
#include "platform/compound_file.h"
#include "platform/compound_file_writer.h"
#include "platform/global_memory.h"
#include "platform/metafile.h"
#include "platform/ole_cache.h"
#include "platform/ole_storage.h"
#include "support/compound_file_builder.h"
#include "support/ole_listing.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::CompoundFile;
using platform::CompoundFileWriter;

// Bytes climb by 7 modulo 256, so Pattern(3, 250) gives 250, 1, 8. Two patterns with different
// seeds differ at each offset, which lets a comparison tell one stream's content from another's.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// The initializer lists 20 bytes and the language zeroes the other 16. The size must stay 36,
// since that is the length the tests compare with memcmp after reading the properties back.
std::uint8_t kProperties[36] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xAA, 0, 0, 0};

// Digits are appended without padding, so Name(7) is "Stream7" and Name(12) is "Stream12". A count
// of 40 therefore puts names of two lengths into the tree's ordering.
std::u16string Name(int i) {
  std::u16string name = u"Stream";
  for (const char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
  return name;
}

// Checks the directory's tree below `entry` of the file: names in order,
// no red node with a red child, the same number of black nodes on every
// path; gives that number, -1 on a fault.
int BlackHeight(const Bytes& file, std::size_t directory_at, std::uint32_t entry, bool parent_red) {
  // A missing child counts as one black node, so every sound tree gives at least 1 and only a
  // fault gives -1.
  if (entry == 0xFFFFFFFFu) return 1;
  // Entries are 128 bytes and are addressed in one flat run from `directory_at`, so entry 5 lies
  // 640 bytes in. This holds only while the directory's sectors are consecutive in the file.
  const std::uint8_t* p = file.data() + directory_at + 128 * std::size_t{entry};
  const bool red = p[67] == 0;
  if (red && parent_red) return -1;
  const int left = BlackHeight(file, directory_at, le::U32(p, 68), red);
  const int right = BlackHeight(file, directory_at, le::U32(p, 72), red);
  // The sign test is needed because two faulty subtrees both give -1 and would pass as equal. A
  // fault on the right alone is caught by the inequality.
  if (left < 0 || left != right) return -1;
  // Only black nodes add to the height. A black node with two red leaves gives 2: each leaf passes
  // up 1 from its missing children, and the node adds its own 1.
  return left + (red ? 0 : 1);
}

// Builds the same kind of tree at several sizes and checks it through an independent reader,
// through CompoundFile, and by walking the raw directory bytes for the balance rules that the
// reading calls don't report.
TEST(CompoundFileWriter, WritesATreeThatReadsBack) {
  for (const std::size_t count : {1, 2, 3, 7, 40}) {
    SCOPED_TRACE(count);
    CompoundFileWriter writer;
    writer.SetRootProperties(kProperties);
    std::vector<Bytes> contents;
    for (std::size_t i = 0; i < count; ++i) {
      // Every third stream is at least 5000 bytes, above the format's 4096-byte limit for small
      // streams, so it gets ordinary sectors. The others are at most 38 * 37 = 1406 bytes and go
      // to the small-stream area, so both kinds of storage are mixed in one file.
      contents.push_back(Pattern(i % 3 == 0 ? 5000 + i : i * 37, static_cast<std::uint8_t>(i)));
      ASSERT_NE(writer.AddStream(CompoundFileWriter::kRoot, Name(static_cast<int>(i)), contents.back()),
                CompoundFileWriter::kNoEntry);
    }
    const std::uint32_t storage = writer.AddStorage(CompoundFileWriter::kRoot, u"Inner", kProperties);
    ASSERT_NE(storage, CompoundFileWriter::kNoEntry);
    writer.AddStream(storage, u"Deep", Pattern(100, 9));
    // "inner" collides with the storage "Inner" just added. Both this add and the next must fail
    // without leaving an entry behind, which the later count of root children confirms.
    EXPECT_EQ(writer.AddStream(CompoundFileWriter::kRoot, u"inner", {}), CompoundFileWriter::kNoEntry)
        << "names are unique without case";
    // A directory entry has room for 32 UTF-16 units including the terminator, so 31 is the
    // longest name and 32 must be refused.
    EXPECT_EQ(writer.AddStream(CompoundFileWriter::kRoot, std::u16string(32, u'x'), {}), CompoundFileWriter::kNoEntry);

    Bytes file;
    ASSERT_TRUE(writer.Write(file));
    testsupport::ExpectIndependentReaderAgrees(file);
    CompoundFile cf;
    ASSERT_TRUE(cf.Open(file.data(), file.size()));
    EXPECT_EQ(std::memcmp(cf.Properties(0), kProperties, 36), 0);
    std::vector<std::u16string> names;
    for (const std::uint32_t e : cf.Children(0)) names.emplace_back(cf.Name(e));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), platform::CompoundNameLess)) << "an in-order tree";
    // The streams plus the storage "Inner"; "Deep" lies one level down and isn't a child of the
    // root.
    EXPECT_EQ(names.size(), count + 1);
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(Name(static_cast<int>(i))), out));
      EXPECT_EQ(out, contents[i]) << i;
    }
    std::uint32_t inner_entry = CompoundFile::kNoEntry;
    for (const std::uint32_t e : cf.Children(0))
      if (cf.Name(e) == u"Inner") inner_entry = e;
    ASSERT_EQ(cf.Type(inner_entry), CompoundFile::kTypeStorage);
    EXPECT_EQ(std::memcmp(cf.Properties(inner_entry), kProperties, 36), 0);
    ASSERT_EQ(cf.Children(inner_entry).size(), 1u);
    ASSERT_TRUE(cf.ReadStream(cf.Children(inner_entry)[0], out));
    EXPECT_EQ(out, Pattern(100, 9));

    // Header offset 48 holds the directory's first sector. The header fills the first 512 bytes,
    // so sector n starts at (n + 1) * 512; sector 3 is at 2048. With 40 streams the directory has
    // 43 entries, four to a sector, so the walk below crosses sector boundaries.
    const std::size_t directory_at = (std::size_t{le::U32(file.data(), 48)} + 1) * 512;
    // Offset 76 of the root entry, which is entry 0, is the top node of its children's tree. The
    // walk starts there with no red parent.
    EXPECT_GT(BlackHeight(file, directory_at, le::U32(file.data(), directory_at + 76), false), 0)
        << "a red-black tree";
  }
}

TEST(CompoundFileWriter, LargeFilesUseExtensionSectorsOfTheTable) {
  // More than 109 table sectors (109 x 128 sectors of 512 bytes).
  CompoundFileWriter writer;
  // The header can list 109 table sectors, which cover 109 * 128 * 512 = 7143424 bytes. This
  // stream needs 14258 sectors, and so at least 112 table sectors, just enough to require an
  // extension sector.
  const Bytes big = Pattern(7300000, 3);
  writer.AddStream(CompoundFileWriter::kRoot, u"Big", big);
  Bytes file;
  ASSERT_TRUE(writer.Write(file));
  testsupport::ExpectIndependentReaderAgrees(file);
  EXPECT_GT(le::U32(file.data(), 44), 109u);
  EXPECT_EQ(le::U32(file.data(), 72), 1u) << "one extension sector";
  CompoundFile cf;
  ASSERT_TRUE(cf.Open(file.data(), file.size()));
  Bytes out;
  ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(u"Big"), out));
  EXPECT_TRUE(out == big);
}

// Removing a storage must take its whole subtree along and match the name without case. The second
// removal fails because the first has already taken the element out.
TEST(CompoundFileWriter, RemovedElementsAreNotWritten) {
  CompoundFileWriter writer;
  const std::uint32_t storage = writer.AddStorage(CompoundFileWriter::kRoot, u"Gone", nullptr);
  writer.AddStream(storage, u"Below", Pattern(6000, 1));
  writer.AddStream(CompoundFileWriter::kRoot, u"Kept", Pattern(10, 2));
  EXPECT_TRUE(writer.Remove(CompoundFileWriter::kRoot, u"GONE"));
  EXPECT_FALSE(writer.Remove(CompoundFileWriter::kRoot, u"Gone"));
  Bytes file;
  ASSERT_TRUE(writer.Write(file));
  // The removed stream would need 6000 bytes by itself, so a smaller file can't contain its data,
  // even as unreferenced sectors.
  EXPECT_LT(file.size(), 6000u) << "the stream below went with its storage";
  testsupport::ExpectIndependentReaderAgrees(file);
  CompoundFile cf;
  ASSERT_TRUE(cf.Open(file.data(), file.size()));
  ASSERT_EQ(cf.Children(0).size(), 1u);
  EXPECT_EQ(cf.Name(cf.Children(0)[0]), u"Kept");
}

// ---- Storage on a global block and the presentation cache ----

HGLOBAL BlockOf(const Bytes& bytes) {
  HGLOBAL block = platform::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
  std::memcpy(platform::GlobalLock(block), bytes.data(), bytes.size());
  platform::GlobalUnlock(block);
  return block;
}

// Each call gives the same bytes, so tests call it again to get the expected content rather than
// pass the saved metafile around.
Bytes TinyMetafile() {
  platform::MetafileRecorder dc;
  dc.SetWindowExt(10, 20);
  return dc.Close();
}

// A storage of an object with two old presentations of its content (a
// bitmap, then a metafile), its native data in a large stream and a storage
// below.
Bytes ObjectStorage() {
  // The root gets four streams and one storage, the numbers the cache test counts after saving.
  // The native data exceeds 4096 bytes and the remaining streams are small, so copying the storage
  // has to handle both kinds.
  CompoundFileWriter writer;
  writer.SetRootProperties(kProperties);
  writer.AddStream(CompoundFileWriter::kRoot, u"\u0001CompObj", Pattern(60, 1));
  writer.AddStream(CompoundFileWriter::kRoot, u"\u0002OlePres000",
                   testsupport::PresentationStream(platform::kClipboardDib, 1, Pattern(80, 2)));
  writer.AddStream(CompoundFileWriter::kRoot, u"\u0002OlePres001",
                   testsupport::PresentationStream(platform::kClipboardMetafilePict, 1, Pattern(80, 3)));
  writer.AddStream(CompoundFileWriter::kRoot, u"Native", Pattern(9000, 4));
  const std::uint32_t s = writer.AddStorage(CompoundFileWriter::kRoot, u"ObjectPool", nullptr);
  writer.AddStream(s, u"Data", Pattern(30, 5));
  Bytes file;
  writer.Write(file);
  return file;
}

// The storage `original` after an object cache saved TinyMetafile into
// it as the content presentation, 2540 x 1270 hundredths of a millimetre.
Bytes SavedWithMetafile(const Bytes& original) {
  // Counted before the first allocation here, so the comparison at the end covers the storage's
  // block and the picture block together.
  const std::size_t blocks_before = platform::GlobalBlockCount();
  HGLOBAL block = BlockOf(original);
  Bytes saved;
  {
    // The inner scope ends the cache, the storage and the byte access before the block is freed
    // and the blocks are counted. Without it, a picture block still held by the cache would count
    // as a leak.
    platform::GlobalLockBytes bytes(block);
    platform::OleStorage storage;
    // Both bits of 0x12 are needed: the refusal test below shows that Open rejects 0x10 alone and
    // 0x2 alone.
    EXPECT_EQ(storage.Open(&bytes, 0x12), S_OK);
    platform::OleDataCache cache;
    platform::FORMATETC format{platform::CF_METAFILEPICT, nullptr, platform::DVASPECT_CONTENT, -1,
                               platform::TYMED_MFPICT};
    // The format has to be registered before SetData, which refuses a format that isn't cached
    // yet.
    EXPECT_EQ(cache.Cache(format, platform::ADVFCACHE_FORCEBUILTIN, nullptr), S_OK);
    const Bytes wmf = TinyMetafile();
    HGLOBAL pict = platform::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, platform::kMetafilePictBytes);
    auto* p = static_cast<std::uint8_t*>(platform::GlobalLock(pict));
    // The mapping mode goes at offset 0 and the two extents at 4 and 8; the metafile handle is
    // added by the next call. The extents must come out again in the saved presentation's header.
    le::PutU32(p, 0, 8), le::PutU32(p, 4, 2540), le::PutU32(p, 8, 1270);
    platform::PutMetafileHandle(p, platform::SetMetaFileBitsEx(wmf.size(), wmf.data()));
    platform::GlobalUnlock(pict);
    // The final true hands `pict` over to the cache, so this function must not free it once the
    // call succeeds.
    EXPECT_EQ(cache.SetData(format, {platform::TYMED_MFPICT, pict, nullptr}, true), S_OK);
    EXPECT_EQ(cache.InitNew(&storage), S_OK);
    EXPECT_EQ(cache.Save(&storage, false), S_OK);
    // The block is read only after the commit, since its handle and size are checked against the
    // committed result.
    EXPECT_EQ(storage.Commit(), S_OK);
    EXPECT_EQ(bytes.Block(), block) << "the block keeps its handle when it grows";
    EXPECT_EQ(bytes.Size(), platform::GlobalSize(block));
    // The bytes are copied out while the block still exists, as it is freed right after this
    // scope.
    saved.resize(bytes.Size());
    std::memcpy(saved.data(), platform::GlobalLock(block), saved.size());
    platform::GlobalUnlock(block);
  }
  platform::GlobalFree(block);
  EXPECT_EQ(platform::GlobalBlockCount(), blocks_before) << "the cache freed the picture block";
  testsupport::ExpectIndependentReaderAgrees(saved);
  return saved;
}

TEST(OleDataCache, SavesTheMetafileAsItsPresentationAndKeepsTheOthers) {
  const Bytes original = ObjectStorage();
  const Bytes saved = SavedWithMetafile(original);
  const Bytes wmf = TinyMetafile();
  CompoundFile cf;
  ASSERT_TRUE(cf.Open(saved.data(), saved.size()));
  EXPECT_EQ(std::memcmp(cf.Properties(0), kProperties, 36), 0);
  const auto list = platform::ListPresentations(cf, 10);
  ASSERT_EQ(list.size(), 2u) << "the old metafile is replaced, the bitmap stays";
  EXPECT_EQ(cf.Name(list[1].stream), u"\u0002OlePres001");
  EXPECT_EQ(list[1].format, platform::CF_METAFILEPICT);
  EXPECT_EQ(list[1].aspect, platform::DVASPECT_CONTENT);
  Bytes data;
  ASSERT_TRUE(platform::ReadPresentationData(cf, list[1], data));
  EXPECT_EQ(data, wmf);
  Bytes head;
  ASSERT_TRUE(cf.ReadStream(list[1].stream, head, 40));
  // Format, device, aspect, index, advise flags, reserved, extents, size.
  const std::uint32_t expected[10] = {0xFFFFFFFFu, 3, 4, 1, 0xFFFFFFFFu, 0x10, 0, 2540, 1270,
                                      static_cast<std::uint32_t>(wmf.size())};
  // Word i is at byte 4 * i. The index is the -1 from the FORMATETC, 0x10 is the
  // ADVFCACHE_FORCEBUILTIN flag given to Cache, 2540 and 1270 are the extents given to SetData,
  // and the metafile's size is at byte 36.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(le::U32(head.data(), 4 * i), expected[i]) << i;
  // The object's other streams stay, its other presentation too.
  for (const char16_t* name : {u"\u0001CompObj", u"Native", u"\u0002OlePres000"}) {
    Bytes was, now;
    CompoundFile old;
    ASSERT_TRUE(old.Open(original.data(), original.size()));
    ASSERT_TRUE(old.ReadStream(old.FindRootStream(name), was));
    ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(name), now));
    EXPECT_EQ(now, was);
  }
  // CompObj, Native and the two presentations: replacing the metafile in place adds no stream.
  EXPECT_EQ(cf.RootStreams().size(), 4u);
  EXPECT_EQ(cf.Children(0).size(), 5u) << "the storage below stays";
}

// Where the presentation goes: over the first content metafile, or else as
// the lowest number not in use; no other stream changes.
TEST(OleDataCache, TheMetafileReplacesOnlyAContentMetafile) {
  const Bytes garbage = Pattern(80, 6);
  // Its aspect is 4 while `content` below has 1. The format is the same, so only the aspect keeps
  // the icon from being replaced.
  const Bytes icon = testsupport::PresentationStream(platform::kClipboardMetafilePict, 4, Pattern(20, 7));
  const Bytes content = testsupport::PresentationStream(platform::kClipboardMetafilePict, 1, Pattern(20, 8));
  const Bytes bitmap = testsupport::PresentationStream(platform::kClipboardDib, 1, Pattern(20, 9));
  struct Case {
    const char* what;
    std::vector<std::pair<int, Bytes>> streams;  // by number
    int written;
  };
  // Unreadable data still occupies its number, so with 0 and 1 taken the new stream is 2. A
  // content metafile at 2 is replaced although 1 is free. Of two at 3 and 1 the lower number wins,
  // whichever was added first. A bitmap at 1 leaves 0 as the lowest free number.
  const Case cases[] = {
      {"no presentation", {}, 0},
      {"an unreadable one and an icon", {{0, garbage}, {1, icon}}, 2},
      {"a content metafile after a gap", {{2, content}, {0, bitmap}}, 2},
      {"two content metafiles", {{3, content}, {1, content}}, 1},
      {"a bitmap at 1", {{1, bitmap}}, 0},
  };
  const auto name_of = [](int number) {
    std::u16string name(platform::kPresentationPrefix);
    // Gives three digits with leading zeros: 12 yields 0, 1, 2, hence "012" after the prefix.
    for (const int d : {100, 10, 1}) name.push_back(static_cast<char16_t>(u'0' + number / d % 10));
    return name;
  };
  for (const Case& c : cases) {
    CompoundFileWriter writer;
    writer.AddStream(CompoundFileWriter::kRoot, u"Native", Pattern(10, 1));
    for (const auto& [number, bytes] : c.streams) writer.AddStream(CompoundFileWriter::kRoot, name_of(number), bytes);
    Bytes original;
    writer.Write(original);
    const Bytes saved = SavedWithMetafile(original);
    CompoundFile cf;
    ASSERT_TRUE(cf.Open(saved.data(), saved.size())) << c.what;
    Bytes now;
    for (const auto& [number, bytes] : c.streams) {
      // This is the one stream whose content is meant to change; it is checked after the loop.
      if (number == c.written) continue;
      ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(name_of(number)), now)) << c.what;
      EXPECT_EQ(now, bytes) << c.what << ": " << number << " stays";
    }
    ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(name_of(c.written)), now)) << c.what;
    std::uint32_t format = 0, aspect = 0;
    ASSERT_TRUE(platform::ReadPresentationKind(now, format, aspect)) << c.what;
    EXPECT_EQ(format, platform::CF_METAFILEPICT) << c.what;
    EXPECT_EQ(aspect, platform::DVASPECT_CONTENT) << c.what;
    EXPECT_EQ(le::U32(now.data(), 36), TinyMetafile().size()) << c.what;
    // The presentations after saving: one more than before, unless the written number existed and
    // was replaced. The expectation below adds 1 for "Native", so the icon case gives 2 + 1 + 1 =
    // 4 and the case of two metafiles 2 + 0 + 1 = 3.
    const std::size_t count = c.streams.size() + (std::any_of(c.streams.begin(), c.streams.end(),
                                                               [&](const auto& s) { return s.first == c.written; })
                                                      ? 0
                                                      : 1);
    EXPECT_EQ(cf.RootStreams().size(), count + 1) << c.what;
  }
}

TEST(OleStorage, OpenRefusesOtherModesAndDamagedFiles) {
  const Bytes good = ObjectStorage();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::uint32_t mode;
  };
  // The first two cases leave the file intact, so only the mode can cause the refusal; the others
  // use the accepted mode on a damaged file. The looping case takes the sector at byte 512 as the
  // table and makes the directory's first sector its own successor, so following the chain would
  // never end.
  const Case cases[] = {
      {"read only", [](Bytes&) {}, 0x10},
      {"shared", [](Bytes&) {}, 0x2},
      {"signature", [](Bytes& f) { f[0] = 0; }, 0x12},
      {"directory sector", [](Bytes& f) { le::PutU32(f.data(), 48, 0x7FFFFF); }, 0x12},
      {"cut short", [](Bytes& f) { f.resize(f.size() - 3000); }, 0x12},
      {"looping table", [](Bytes& f) { le::PutU32(f.data(), 512 + 4 * le::U32(f.data(), 48), le::U32(f.data(), 48)); }, 0x12},
  };
  for (const Case& c : cases) {
    Bytes file = good;
    c.damage(file);
    HGLOBAL block = BlockOf(file);
    platform::GlobalLockBytes bytes(block);
    platform::OleStorage storage;
    EXPECT_TRUE(Failed(storage.Open(&bytes, c.mode))) << c.what;
    // A storage whose Open failed must also refuse to commit, so that it can't write over the
    // block.
    EXPECT_TRUE(Failed(storage.Commit())) << c.what;
    platform::GlobalFree(block);
  }
}

// Streams that share one chain of sectors would copy the same bytes again
// and again: the copy of a storage takes no more than the file holds.
TEST(OleStorage, StreamsSharingSectorsAreRefused) {
  CompoundFileWriter writer;
  writer.AddStream(CompoundFileWriter::kRoot, u"Big", Pattern(6000, 1));
  for (int i = 0; i < 5; ++i) writer.AddStream(CompoundFileWriter::kRoot, Name(i), Pattern(8, 2));
  Bytes file;
  ASSERT_TRUE(writer.Write(file));
  const std::size_t directory_at = (std::size_t{le::U32(file.data(), 48)} + 1) * 512;
  // Entries follow the order of adding: 0 is the root, 1 is "Big" and 2 to 6 are the small
  // streams. Within an entry the start sector is at 116 and the size at 120.
  const std::uint32_t big_start = le::U32(file.data(), directory_at + 128 + 116);
  for (std::size_t entry = 2; entry < 7; ++entry) {
    le::PutU32(file.data(), directory_at + 128 * entry + 116, big_start);
    // The size has to change along with the start: at 8 bytes the start would be taken as a place
    // in the small-stream area. Now six streams claim 36000 bytes from a single chain of 6000.
    le::PutU32(file.data(), directory_at + 128 * entry + 120, 6000);
  }
  CompoundFile cf;
  // The file still opens and reads as a plain compound file, so the refusal below comes from the
  // storage's limit on copying.
  ASSERT_TRUE(cf.Open(file.data(), file.size()));
  Bytes out;
  ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(Name(4)), out)) << "each stream alone reads";
  HGLOBAL block = BlockOf(file);
  platform::GlobalLockBytes bytes(block);
  platform::OleStorage storage;
  EXPECT_EQ(storage.Open(&bytes, 0x12), platform::STG_E_INVALIDHEADER);
  platform::GlobalFree(block);
}

TEST(OleDataCache, RefusesOtherFormatsAndEmptySaves) {
  platform::OleDataCache cache;
  platform::FORMATETC dib{8, nullptr, 1, -1, 1};
  EXPECT_EQ(cache.Cache(dib, 0, nullptr), platform::DV_E_FORMATETC);
  // The format is right and only the medium is wrong, which has to give a different error from an
  // unknown format.
  platform::FORMATETC wrong_medium{3, nullptr, 1, -1, 1};
  EXPECT_EQ(cache.Cache(wrong_medium, 0, nullptr), platform::DV_E_TYMED);
  platform::FORMATETC format{3, nullptr, 1, -1, 32};
  HGLOBAL small = platform::GlobalAlloc(GMEM_MOVEABLE, 8);
  EXPECT_TRUE(Failed(cache.SetData(format, {32, small, nullptr}, true))) << "not cached yet";
  ASSERT_EQ(cache.Cache(format, 0, nullptr), S_OK);
  EXPECT_TRUE(Failed(cache.SetData(format, {32, small, nullptr}, true))) << "no METAFILEPICT in 8 bytes";
  // Both SetData calls failed, so the block still belongs to the test although true was passed
  // each time.
  platform::GlobalFree(small);
  const Bytes file = ObjectStorage();
  HGLOBAL block = BlockOf(file);
  platform::GlobalLockBytes bytes(block);
  platform::OleStorage storage;
  ASSERT_EQ(storage.Open(&bytes, 0x12), S_OK);
  // The format is registered by now but has no data, as the SetData calls were refused; Save must
  // report that and not write an empty presentation.
  EXPECT_TRUE(Failed(cache.Save(&storage, false))) << "nothing to save";
  platform::GlobalFree(block);
}

}  // namespace
