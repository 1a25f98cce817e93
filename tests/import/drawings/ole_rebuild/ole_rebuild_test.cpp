// Embedded objects rebuilt from their embedding part and picture: the
// storage with the picture as its cached metafile presentation, the storage
// kept as it came, and the object left a picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/object_records.h"
#include "foundation/util/le_bytes.h"
#include "foundation/vocabulary/package_names.h"
#include "import/drawings/metafile_converters.h"
#include "import/reader/import_filter.h"
#include "platform/compound_file.h"
#include "platform/compound_file_writer.h"
#include "platform/global_memory.h"
#include "platform/metafile.h"
#include "platform/ole_cache.h"
#include "foundation/entry/host_memory.h"
#include "foundation/package/zip_package.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"
#include "support/compound_file_builder.h"
#include "support/ole_listing.h"
#include "support/png_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies through iterators rather than a C string, so zero bytes inside a storage or picture
// survive when the content goes into the zip as a std::string.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Byte i is seed + i * 11, cut to eight bits: seed 3 gives 3, 14, 25 and so on. Two patterns with
// neighbouring seeds differ at every position, so a mix-up of streams shows in a comparison.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 11);
  return b;
}

// An object's storage: its class streams, an old presentation and native
// data.
Bytes ObjectStorage() {
  // The OlePres000 stream here holds plain pattern bytes, while PresentedStorage builds its own
  // with PresentationStream. The partial-conversion test depends on that difference: this storage
  // counts as having no presentation worth keeping.
  platform::CompoundFileWriter writer;
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0001CompObj", Pattern(70, 1));
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0002OlePres000", Pattern(90, 2));
  // These 700 bytes are read back after a rebuild to show that the object's own data came through.
  // Length and seed are repeated in that test, so change them together.
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"Native", Pattern(700, 3));
  Bytes file;
  writer.Write(file);
  return file;
}

// An object's storage whose presentations can be read: its content as a
// metafile, and its icon.
Bytes PresentedStorage() {
  // The two presentations carry different patterns, seeds 7 and 8, and different aspects. A test
  // can therefore tell which one a rebuild replaced and which one it left.
  platform::CompoundFileWriter writer;
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0001CompObj", Pattern(70, 1));
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0002OlePres000",
                   testsupport::PresentationStream(platform::kClipboardMetafilePict, platform::kAspectContent,
                                                   Pattern(40, 7)));
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0002OlePres001",
                   testsupport::PresentationStream(platform::kClipboardMetafilePict, 4, Pattern(40, 8)));
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"Native", Pattern(700, 3));
  Bytes file;
  writer.Write(file);
  return file;
}

// A 2 x 2 RGB image.
Bytes RgbPng() {
  // Two pixels of three bytes make six bytes a row, so the two rows need exactly the twelve values
  // given.
  testsupport::PngImage image;
  image.width = 2, image.height = 2;
  image.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  return testsupport::EncodePng(image);
}

// The smallest metafile the tests use: an 88-byte header and one 20-byte closing record. The
// header's own fields have to agree with that, so offset 48 holds the total of 108 bytes and
// offset 52 the count of 2 records, the header included.
Bytes Emf() {
  Bytes emf(88 + 20, 0);
  le::PutU32(emf.data(), 0, 1), le::PutU32(emf.data(), 4, 88);
  le::PutU32(emf.data(), 16, 9), le::PutU32(emf.data(), 20, 9);  // bounds 0, 0, 9, 9
  le::PutU32(emf.data(), 40, 0x464D4520), le::PutU32(emf.data(), 48, 108), le::PutU32(emf.data(), 52, 2);
  le::PutU32(emf.data(), 88, 14), le::PutU32(emf.data(), 92, 20);
  return emf;
}

// An enhanced metafile with a rectangle and a bezier curve, which has no
// Windows-metafile form here.
Bytes PartlyConvertedEmf() {
  // Starts from Emf(), cuts it back to its 88-byte header and appends three records. The second
  // word of a record is its length in bytes, which drives the copy: 24, 44 and 20 bytes are 6, 11
  // and 5 words. The file ends up 88 + 24 + 44 + 20 = 176 bytes long.
  Bytes emf = Emf();
  emf.resize(88);
  const std::uint32_t rectangle[] = {43, 24, 1, 2, 3, 4};
  const std::uint32_t bezier[] = {2, 44, 0, 0, 0, 0, 2, 1, 1, 2, 2};
  const std::uint32_t end[] = {14, 20, 0, 16, 20};
  for (const auto* record : {static_cast<const std::uint32_t*>(rectangle), static_cast<const std::uint32_t*>(bezier),
                              static_cast<const std::uint32_t*>(end)}) {
    // The loop trusts the length word, so it must match the array: a larger number would read past
    // the end of the array, a smaller one would cut the record short.
    for (std::uint32_t i = 0; i < record[1] / 4; ++i) {
      emf.resize(emf.size() + 4);
      le::PutU32(emf.data(), emf.size() - 4, record[i]);
    }
  }
  // The header is patched last because the final size is known only now. The count of 4 is the
  // header plus the three records; Emf() had left 108 and 2 here.
  le::PutU32(emf.data(), 48, static_cast<std::uint32_t>(emf.size()));
  le::PutU32(emf.data(), 52, 4);
  return emf;
}

// Also serves as the expected presentation: a Windows metafile goes into the storage as it stands,
// without conversion.
Bytes Wmf() {
  platform::MetafileRecorder dc;
  dc.SetWindowExt(30, 40);
  return dc.Close();
}

// The 22 bytes in front are filler and hold no valid header. The record's kPicturePlaceableHeader
// flag is what announces them, and the rebuild has to skip exactly that many to arrive at Wmf().
Bytes PlaceableWmf() {
  Bytes b(22, 0xEE);
  const Bytes wmf = Wmf();
  b.insert(b.end(), wmf.begin(), wmf.end());
  return b;
}

// A compound file whose directory chain starts beyond its sectors: it passes
// the signature test and cannot be opened.
Bytes DamagedStorage() {
  // Only the directory's start is overwritten. The signature and the length stay as they were, so
  // the damage shows when the file is opened and not in an earlier check, unlike the 512-byte and
  // plain-text parts.
  Bytes b = ObjectStorage();
  le::PutU32(b.data(), 48, 0x00FFFFFF);
  return b;
}

// Declares no type for the bin and picture parts. That is enough here because the test class adds
// the object records itself and does not read the content types.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(</Types>)";

// n must not exceed the size of b, since the end iterator is computed without a check.
Bytes Prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// One part for each outcome the tests look for. The part missing.bin, which the test class
// registers, is left out here, and that makes the missing-part case. The JPEG is a hundred
// letters, since its format alone decides that it is not converted.
docxfx::Bytes ObjectPackage() {
  return docxfx::ZipOf({{"[Content_Types].xml", std::string(kContentTypes)},
                        {"word/document.xml", docxfx::DocumentXml("<w:p/>")},
                        {"word/embeddings/object.bin", Text(ObjectStorage())},
                        {"word/embeddings/small.bin", Text(Prefix(ObjectStorage(), 512))},
                        {"word/embeddings/plain.bin", std::string(2000, 'x')},
                        {"word/embeddings/damaged.bin", Text(DamagedStorage())},
                        {"word/embeddings/presented.bin", Text(PresentedStorage())},
                        {"word/media/partly.emf", Text(PartlyConvertedEmf())},
                        {"word/media/image.png", Text(RgbPng())},
                        {"word/media/broken.png", Text(Prefix(RgbPng(), 20))},
                        {"word/media/image.emf", Text(Emf())},
                        {"word/media/image.wmf", Text(Wmf())},
                        {"word/media/placeable.wmf", Text(PlaceableWmf())},
                        {"word/media/image.jpeg", std::string(100, 'j')}});
}

}  // namespace

// Rebuilds the objects of a package's embedding parts.
class CFImportTestAccess {
 public:
  // Opens the package and fills the object records by hand, without reading a document.
  // RebuildOleObject then finds the embedding through the picture's ole_record.
  CFImportTestAccess() : bytes_(ObjectPackage()), import_(nullptr, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr) {
    import_.OpenPackage(bytes_.data(), bytes_.size());
    // The order of the names fixes the record numbers: the first becomes record 1 and the last
    // record 6, as kObject to kPresented state. A new name belongs at the end, and the
    // out-of-range case of 7 then has to move too.
    for (const char16_t* name : {u"/word/embeddings/object.bin", u"/word/embeddings/small.bin",
                                 u"/word/embeddings/plain.bin", u"/word/embeddings/damaged.bin",
                                 u"/word/embeddings/missing.bin", u"/word/embeddings/presented.bin"}) {
      OLE_OBJECT_RECORD& object = import_.ole_objects_.emplace_back();
      object.type = kOleEmbed;
      object.part_name = name;
    }
  }
  // Returns 0 when the object stays a picture. Otherwise the result is the storage's size plus 58,
  // and the record itself is changed: its kind, data and data_size now describe the storage.
  std::uint32_t Rebuild(PICTURE_RECORD& picture) { return import_.RebuildOleObject(picture); }
  void SetPictureBudget(std::uint64_t bytes) { import_.picture_data_budget_ = bytes; }
  // Sizes a table of one record, the path on which the picture budget is applied. The total is 20
  // bytes more than what the record's data takes.
  std::uint32_t Size(PICTURE_RECORD& picture) { return import_.SizeHostObjectTable({&picture, 1}, nullptr, false); }

 private:
  // Declared before import_, so it is built first and destroyed last: the pointer handed to
  // OpenPackage stays valid for the importer's whole life.
  docxfx::Bytes bytes_;
  CFImport import_;
};

namespace {

// Record numbers count from 1, in the order in which the CFImportTestAccess constructor adds the
// records; 0 means that the picture has no object.
constexpr int kObject = 1, kSmall = 2, kPlain = 3, kDamaged = 4, kMissing = 5, kPresented = 6;

// The data_size of 100 is a stand-alone claim, not the length of the part named. Tests recognise
// it when the object falls back to its picture. The size of 1440 x 720 twips is one inch by half
// an inch, which gives extents of 2540 x 1270 hundredths of a millimetre.
PICTURE_RECORD Picture(int ole_record, const char16_t* part, int format, std::uint32_t flags = 0) {
  PICTURE_RECORD p;
  p.ole_record = ole_record;
  p.part_name = part;
  p.format = format;
  p.flags = flags;
  p.data_size = 100;
  p.width = 1440;
  p.height = 720;
  return p;
}

Bytes DataOf(const PICTURE_RECORD& p) { return Bytes(p.data.Data(), p.data.Data() + p.data.Size()); }

// The presentation data the storage caches, and its extents.
struct Presentation {
  // A storage that does not open leaves the count at 0, and a presentation stream with a short
  // header leaves the extents at 0, so a failed read appears as a failed comparison in the test.
  std::size_t count = 0;
  Bytes data;
  std::uint32_t x_extent = 0, y_extent = 0;
};

// Describes the first presentation listed and counts the rest. The storage is first put to the
// independent reader, so every test that calls this checks the file's structure as well as its
// content.
Presentation PresentationOf(const Bytes& storage) {
  // Every storage the tests look at opens in an independent reader too.
  testsupport::ExpectIndependentReaderAgrees(storage);
  Presentation result;
  platform::CompoundFile cf;
  if (!cf.Open(storage.data(), storage.size())) return result;
  const auto list = platform::ListPresentations(cf, 10);
  result.count = list.size();
  // Without this return the code below would index an empty list.
  if (list.empty()) return result;
  platform::ReadPresentationData(cf, list[0], result.data);
  Bytes head;
  // The extents are the two words at offsets 28 and 32. They are read only if the full 40 bytes
  // came back; otherwise both stay 0.
  cf.ReadStream(list[0].stream, head, 40);
  if (head.size() == 40) result.x_extent = le::U32(head.data(), 28), result.y_extent = le::U32(head.data(), 32);
  return result;
}

// Takes over the handle: the bits are copied first, because deleting the metafile ends its life. A
// null handle, from a conversion that failed, gives empty bytes, which the caller can test for.
Bytes Converted(platform::HMETAFILE metafile) {
  Bytes b = metafile ? metafile->bits : Bytes{};
  platform::DeleteMetaFile(metafile);
  return b;
}

// The expected bytes come from the same converters the import uses. The test is therefore about
// what is stored and where, not about how a picture is converted.
TEST(RebuildOleObject, PictureBecomesTheCachedPresentation) {
  const Bytes png = RgbPng(), emf = Emf(), wmf = Wmf();
  struct Case {
    const char* what;
    PICTURE_RECORD picture;
    Bytes presentation;
  };
  const Case cases[] = {
      {"PNG", Picture(kObject, u"/word/media/image.png", CT_png),
       Converted(PngToMetafile(png.data(), png.size(), PICTURE_RECORD{}))},
      {"EMF", Picture(kObject, u"/word/media/image.emf", CT_xEmf),
       Converted(EmfToWmf(emf.data(), emf.size(), PICTURE_RECORD{}))},
      {"WMF", Picture(kObject, u"/word/media/image.wmf", CT_xWmf), wmf},
      {"WMF without its placeable header", Picture(kObject, u"/word/media/placeable.wmf", CT_xWmf, kPicturePlaceableHeader),
       wmf},
  };
  // Taken by value because Rebuild changes the picture record and the table is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    // If a converter failed, its expected bytes would be empty and the later comparison would say
    // little, so the case stops here.
    ASSERT_FALSE(c.presentation.empty());
    CFImportTestAccess access;
    // Counted after the package has been opened, so that a difference afterwards can come only
    // from the rebuild.
    const std::size_t blocks = platform::GlobalBlockCount();
    const std::uint32_t n = access.Rebuild(c.picture);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks) << "every global block is freed";
    EXPECT_EQ(c.picture.kind, kPictureKindOleStorage);
    EXPECT_EQ(c.picture.data_size, c.picture.data.Size());
    EXPECT_EQ(n, c.picture.data_size + 58);
    const Presentation p = PresentationOf(DataOf(c.picture));
    // The storage came with an OlePres000 stream of its own. A count of 1 shows that it was
    // replaced and not joined by a second one.
    EXPECT_EQ(p.count, 1u);
    EXPECT_EQ(p.data, c.presentation);
    // Twips become hundredths of a millimetre by 2540 / 1440: 1440 gives 2540 and 720 gives 1270.
    EXPECT_EQ(p.x_extent, 2540u) << "1440 twips";
    EXPECT_EQ(p.y_extent, 1270u) << "720 twips";
    platform::CompoundFile cf;
    const Bytes saved = DataOf(c.picture);
    ASSERT_TRUE(cf.Open(saved.data(), saved.size()));
    Bytes native;
    ASSERT_TRUE(cf.ReadStream(cf.FindRootStream(u"Native"), native));
    EXPECT_EQ(native, Pattern(700, 3)) << "the object's own streams stay";
  }
}

// The rebuilt storage counts against what one import embeds: beyond it
// the object is written as its picture.
TEST(RebuildOleObject, BeyondThePictureBudgetTheObjectIsItsPicture) {
  // A first run under the default budget measures what the rebuilt storage costs. The budgets
  // below are set around that number, so the test does not depend on how large the storage turns
  // out to be.
  PICTURE_RECORD whole = Picture(kObject, u"/word/media/image.png", CT_png);
  CFImportTestAccess measure;
  const std::uint32_t storage = measure.Size(whole) - 20;  // the record's data: n + 58
  ASSERT_EQ(whole.kind, kPictureKindOleStorage);
  // One budget has 100 bytes to spare, one is a single byte short, and one is far too small for
  // the storage yet large enough for the picture's 100 bytes.
  for (const std::uint64_t budget : {std::uint64_t{storage} + 100, std::uint64_t{storage} - 1, std::uint64_t{512}}) {
    CFImportTestAccess access;
    access.SetPictureBudget(budget);
    PICTURE_RECORD picture = Picture(kObject, u"/word/media/image.png", CT_png);
    const bool fits = budget >= storage;
    const std::uint32_t size = access.Size(picture);
    EXPECT_EQ(picture.kind, fits ? kPictureKindOleStorage : kPictureKindPicture) << budget;
    EXPECT_EQ(size, fits ? 20 + storage : 20 + 26 + 100u) << budget;  // the picture's 100 bytes fit 512
    // The 58 bytes are counted in the size but are not part of the stored data. After the fallback
    // no storage may remain in the record.
    EXPECT_EQ(picture.data.Size(), fits ? storage - 58 : 0u) << budget;
  }
}

// Without a picture that converts, the storage is kept byte for byte.
TEST(RebuildOleObject, StorageKeptWhenThePictureDoesNotConvert) {
  struct Case {
    const char* what;
    PICTURE_RECORD picture;
  };
  // The part is a good PNG; only the record's size of 0 keeps it from being converted.
  PICTURE_RECORD no_size = Picture(kObject, u"/word/media/image.png", CT_png);
  no_size.data_size = 0;
  // In the last case the record's format, not the content of the part, picks the converter: PNG
  // bytes go to the EMF path and are refused there.
  const Case cases[] = {
      {"JPEG", Picture(kObject, u"/word/media/image.jpeg", CT_jpeg)},
      {"no picture size", no_size},
      {"no picture part name", Picture(kObject, u"", CT_png)},
      {"picture part missing", Picture(kObject, u"/word/media/gone.png", CT_png)},
      {"truncated PNG", Picture(kObject, u"/word/media/broken.png", CT_png)},
      {"PNG that is an EMF", Picture(kObject, u"/word/media/image.png", CT_xEmf)},
  };
  const Bytes original = ObjectStorage();
  for (Case c : cases) {
    CFImportTestAccess access;
    EXPECT_EQ(access.Rebuild(c.picture), original.size() + 58) << c.what;
    EXPECT_EQ(c.picture.kind, kPictureKindOleStorage) << c.what;
    // The size changes from the picture's claim to the storage's length even though nothing was
    // converted, because the record now carries the storage.
    EXPECT_EQ(c.picture.data_size, original.size()) << c.what;
    EXPECT_EQ(DataOf(c.picture), original) << c.what;
  }
}

// A picture that converts only in part: a storage with a presentation of
// its own keeps it, byte for byte; one without gets what converts.
TEST(RebuildOleObject, APictureThatConvertsInPartKeepsTheStoragesPresentation) {
  {
    // The storage has a readable presentation, so the partial metafile is not used and the bytes
    // must equal the input.
    CFImportTestAccess access;
    PICTURE_RECORD picture = Picture(kPresented, u"/word/media/partly.emf", CT_xEmf);
    const Bytes original = PresentedStorage();
    EXPECT_EQ(access.Rebuild(picture), original.size() + 58);
    EXPECT_EQ(DataOf(picture), original);
  }
  CFImportTestAccess access;
  PICTURE_RECORD picture = Picture(kObject, u"/word/media/partly.emf", CT_xEmf);
  ASSERT_NE(access.Rebuild(picture), 0u);
  const Bytes emf = PartlyConvertedEmf();
  // The expected value is whatever EmfToWmf makes of the same file, with the bezier curve lost.
  // That is accepted here because this storage offers nothing better.
  EXPECT_EQ(PresentationOf(DataOf(picture)).data, Converted(EmfToWmf(emf.data(), emf.size(), PICTURE_RECORD{})));
}

// A rebuild writes its presentation as the first one; the storage's other
// presentations stay.
TEST(RebuildOleObject, TheStoragesOtherPresentationsStay) {
  CFImportTestAccess access;
  PICTURE_RECORD picture = Picture(kPresented, u"/word/media/image.wmf", CT_xWmf);
  ASSERT_NE(access.Rebuild(picture), 0u);
  const Bytes saved = DataOf(picture);
  platform::CompoundFile cf;
  ASSERT_TRUE(cf.Open(saved.data(), saved.size()));
  const auto list = platform::ListPresentations(cf, 10);
  ASSERT_EQ(list.size(), 2u);
  // The new presentation takes over the stream name of the old first one, so the second keeps its
  // name and its place.
  EXPECT_EQ(cf.Name(list[0].stream), u"\u0002OlePres000");
  Bytes data;
  ASSERT_TRUE(platform::ReadPresentationData(cf, list[0], data));
  EXPECT_EQ(data, Wmf());
  // Aspect and data are both checked, because the kept presentation has to remain the one with
  // aspect 4 and pattern 8, not a copy of the new one.
  EXPECT_EQ(list[1].aspect, 4u);
  ASSERT_TRUE(platform::ReadPresentationData(cf, list[1], data));
  EXPECT_EQ(data, Pattern(40, 8));
}

// Without a usable storage the object stays its picture.
TEST(RebuildOleObject, ObjectStaysAPictureWithoutAUsableStorage) {
  struct Case {
    const char* what;
    int ole_record;
  };
  // With six records, 7 is the first number past the end, and -1 must not be turned into an index.
  // The 512-byte part is a real storage cut off after its first 512 bytes.
  const Case cases[] = {
      {"no object record", 0},        {"record out of range", 7},         {"a record of -1", -1},
      {"512 bytes", kSmall},          {"no compound file", kPlain},       {"embedding part missing", kMissing},
      {"damaged compound file", kDamaged},
  };
  for (const Case& c : cases) {
    CFImportTestAccess access;
    PICTURE_RECORD picture = Picture(c.ole_record, u"/word/media/image.png", CT_png);
    const std::size_t blocks = platform::GlobalBlockCount();
    EXPECT_EQ(access.Rebuild(picture), 0u) << c.what;
    // The failing paths must give back what they allocated as well; the damaged file is the one
    // that fails late, after its signature has been accepted.
    EXPECT_EQ(platform::GlobalBlockCount(), blocks) << c.what;
    EXPECT_EQ(picture.kind, kPictureKindPicture) << c.what;
    EXPECT_EQ(picture.data.Size(), 0u) << c.what;
    // The picture's own size must survive the failed attempt, since the record is now written as
    // that picture.
    EXPECT_EQ(picture.data_size, 100u) << c.what;
  }
}

// A package whose body is `body`, with the picture "png" and the embedding
// "ole" (the object's storage).
docxfx::Bytes ObjectDocument(const std::string& body) {
  // The relationship ids png and ole are the ones ObjectRun writes into the body, so the two have
  // to agree.
  std::vector<docxfx::PackagePart> parts = docxfx::MinimalParts(
      docxfx::DocumentXml(body),
      {{"word/_rels/document.xml.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"png\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/image\" Target=\"media/image1.png\"/><Relationship Id=\"ole\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject\" "
        "Target=\"embeddings/oleObject1.bin\"/></Relationships>"},
       {"word/media/image1.png", Text(RgbPng())},
       {"word/embeddings/oleObject1.bin", Text(ObjectStorage())}});
  // The embedding is known by its content type.
  std::string& types = parts[0].content;
  // Relies on the first part being the content types and on its holding an Override element. If
  // none were found, insert would throw std::out_of_range.
  types.insert(types.find("<Override"),
               R"(<Default Extension="png" ContentType="image/png"/>)"
               R"(<Default Extension="bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>)");
  return docxfx::ZipOf(parts);
}

constexpr const char* kVmlNamespaces =
    "xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// An object of 100 x 50 points, in the text (w:object) or anchored (w:pict).
std::string ObjectRun(bool anchored, const std::string& id) {
  // Both variants share the same shape and differ in the style's position and in the container.
  // The id joins the shape to its OLEObject element through ShapeID, so two objects in one
  // document need different ids.
  const std::string shape = "<v:shape id=\"" + id + "\" style=\"" + (anchored ? "position:absolute;" : "") +
                            "width:100pt;height:50pt\"><v:imagedata r:id=\"png\"/></v:shape>"
                            "<o:OLEObject Type=\"Embed\" ProgID=\"Package\" ShapeID=\"" + id +
                            "\" DrawAspect=\"Content\" r:id=\"ole\"/>";
  return anchored ? "<w:r><w:pict " + std::string(kVmlNamespaces) + ">" + shape + "</w:pict></w:r>"
                  : "<w:r><w:object " + std::string(kVmlNamespaces) + " w:dxaOrig=\"2000\" w:dyaOrig=\"1000\">" +
                        shape + "</w:object></w:r>";
}

// The storages of the OLE objects of the result's first text block: those
// in the text, then the anchored ones.
std::vector<Bytes> ImportedStorages(HGLOBAL result) {
  const std::vector<std::uint8_t> bytes = testsupport::GlobalBlockBytes(result);
  CFHostBlock block;
  // The block starts 14 bytes into the result. The result must be at least that long, as the
  // subtraction is unsigned.
  block.Attach(bytes.data() + 14, bytes.size() - 14);
  std::vector<Bytes> storages;
  // Passes over objects of other kinds and copies the storage bytes, so the returned vectors do
  // not depend on the block.
  const auto keep = [&](std::uint16_t kind, const std::uint8_t* data, std::uint32_t size) {
    if (kind != kObjectOle) return;
    const std::span<const std::uint8_t> storage = OleStorageOf({data, size});
    storages.emplace_back(storage.begin(), storage.end());
  };
  for (const auto object : block.Objects()) keep(object.Kind(), object.Data(), object.DataSize());
  for (const auto object : block.AnchoredObjects()) keep(object.Kind(), object.Data(), object.DataSize());
  return storages;
}

// The same object in the text and anchored gets the same presentation: its
// picture at its size, 2000 x 1000 twips in hundredths of a millimetre.
TEST(RebuildOleObject, ObjectsInTheTextAndAnchoredArePresentedAtTheirSize) {
  const docxfx::Bytes package =
      ObjectDocument("<w:p><w:r><w:t>A</w:t></w:r>" + ObjectRun(false, "inline") + ObjectRun(true, "anchored") + "</w:p>");
  HGLOBAL input = testsupport::GlobalBlockOf(package);
  const testsupport::FilterCall imported = testsupport::ImportPackage(input);
  // The blocks are freed before the assertions that follow them, because a failed ASSERT leaves
  // the test at once and would skip the release.
  platform::GlobalFree(input);
  ASSERT_EQ(imported.code, 0);
  const std::vector<Bytes> storages = ImportedStorages(imported.block);
  platform::GlobalFree(imported.block);
  ASSERT_EQ(storages.size(), 2u);
  for (const Bytes& storage : storages) {
    const Presentation p = PresentationOf(storage);
    EXPECT_EQ(p.count, 1u);
    // 2000 twips are 2000 * 2540 / 1440 = 3527.8, rounded to 3528; 1000 twips are 1763.9, rounded
    // to 1764.
    EXPECT_EQ(p.x_extent, 3528u);
    EXPECT_EQ(p.y_extent, 1764u);
  }
}

// An imported OLE object comes back from the export as an embedding: the
// object record the import writes is one the export recognises.
TEST(RebuildOleObject, AnImportedObjectSurvivesTheExport) {
  const docxfx::Bytes package = ObjectDocument(
      "<w:p><w:r><w:object xmlns:v=\"urn:schemas-microsoft-com:vml\" "
      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" w:dxaOrig=\"1440\" w:dyaOrig=\"720\">"
      "<v:shape id=\"s\" style=\"width:72pt;height:36pt\"><v:imagedata r:id=\"png\"/></v:shape>"
      "<o:OLEObject Type=\"Embed\" ProgID=\"Package\" ShapeID=\"s\" DrawAspect=\"Content\" r:id=\"ole\"/>"
      "</w:object></w:r></w:p>");
  HGLOBAL input = testsupport::GlobalBlockOf(package);
  const testsupport::FilterCall imported = testsupport::ImportPackage(input);
  platform::GlobalFree(input);
  ASSERT_EQ(imported.code, 0);
  // The import's result is passed straight on as the export's input, so it may be freed only after
  // this call.
  const testsupport::FilterCall exported = testsupport::ExportDocument(imported.block);
  platform::GlobalFree(imported.block);
  ASSERT_EQ(exported.code, 0);
  const std::vector<std::uint8_t> bytes = testsupport::GlobalBlockBytes(exported.block);
  platform::GlobalFree(exported.block);
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(bytes.data(), bytes.size()));
  Part embedding;
  ASSERT_TRUE(zip.FindPart("word/embeddings/OLEObject1.bin", &embedding));
  ByteArray data;
  ASSERT_EQ(embedding.GetData(&data), PART_OK);
  // This looks at the type of the file; the independent reader on the next line then goes through
  // its structure.
  EXPECT_TRUE(IsCompoundFile(data.Data(), data.Size()));
  testsupport::ExpectIndependentReaderAgrees(Bytes(data.Data(), data.Data() + data.Size()));
}

// The independent reader that the tests open rebuilt storages with lists
// what a rebuild wrote: the object's streams, the new presentation and the
// ones it kept.
TEST(RebuildOleObject, AnIndependentReaderListsTheRebuiltStorage) {
  if (!testsupport::HaveIndependentOleReader())
    GTEST_SKIP() << "/usr/bin/python3 with olefile (python3-olefile) is missing: no independent reader";
  CFImportTestAccess access;
  PICTURE_RECORD picture = Picture(kPresented, u"/word/media/image.wmf", CT_xWmf);
  ASSERT_NE(access.Rebuild(picture), 0u);
  const std::string listing = testsupport::IndependentOleListing(DataOf(picture));
  std::vector<std::string> names;
  // Takes the text up to the first space of each line as a stream name. A last line without a line
  // feed makes find return npos; substr then stops at the end of the text, and the loop ends
  // because at is set to the listing's size.
  for (std::size_t at = 0; at < listing.size();) {
    const std::size_t end = listing.find('\n', at);
    const std::string line = listing.substr(at, end - at);
    names.push_back(line.substr(0, line.find(' ')));
    at = end == std::string::npos ? listing.size() : end + 1;
  }
  // The control characters that begin the stream names appear in the listing as written-out
  // escapes, hence the doubled backslashes.
  EXPECT_EQ(names, (std::vector<std::string>{"Native", "\\u0001CompObj", "\\u0002OlePres000", "\\u0002OlePres001"}))
      << listing;
  // Compares whole listings, so the program's own reader has to agree on everything listed and not
  // just on the names.
  EXPECT_EQ(listing, testsupport::OwnOleListing(DataOf(picture)));
}

}  // namespace
