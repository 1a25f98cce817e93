// The collection of a document's objects: items in four lists, the page
// frame, media parts for pictures, presentation and embedding parts for
// OLE objects, text frames with their own objects, and the code for every
// record that does not fit its data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "export/export_inspector.h"
#include "export/object_media.h"
#include "foundation/util/le_bytes.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/codepage.h"
#include "support/compound_file_builder.h"
#include "support/error_code.h"
#include "support/object_fixtures.h"

namespace {

using exportfx::Bytes;
using exportfx::ExportUnderTest;
using exportfx::Inspect;
using exportfx::TestBlock;
using exportfx::TestDocument;
using testsupport::CodeOf;
using namespace objectfx;

// A copy of one binary package part, so that tests can compare names, types and bytes without
// going back to the package.
struct PartView {
  std::u16string name;
  CONTENT_TYPE type;
  Bytes bytes;
};

// Gives the binary parts in the package's own order, which the tests rely on when they index the
// result. The XML parts are left out.
std::vector<PartView> BinaryParts(const CFExport& e) {
  std::vector<PartView> parts;
  const CFPackageWriter* package = Inspect::Package(e);
  for (std::size_t i = 0; i < package->PartCount(); ++i) {
    const CFPackagePart* part = package->PartAt(i);
    if (!part->IsBinary()) continue;
    // Set to point at the part's data, which is copied into the view below.
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    part->GetBinaryData(bytes, size);
    parts.push_back({part->Name().full_name, part->ContentType(), Bytes(bytes, bytes + size)});
  }
  return parts;
}

// A document of one main block and an optional default header; read and
// collected.
struct Collected {
  // Owns the export. The items returned by List are reached through it, so a Collected must
  // outlive every item pointer a test takes from it.
  std::unique_ptr<ExportUnderTest> e;
  std::vector<PartView> parts;
  explicit Collected(const TestBlock& main, const TestBlock* header = nullptr,
                     const std::vector<Bytes>& objects = {}) {
    TestDocument doc;
    doc.AddBlock(main);
    // A reference to the format inside the document, so the header set on it is part of what Build
    // writes.
    CFPageFormatBuilder& format = doc.AddPageFormat();
    if (header) format.SetStory(kDefaultHeader, header->Build());
    for (const Bytes& record : objects) doc.AddObject(record);
    Collect(doc.Build());
  }
  explicit Collected(const Bytes& document) { Collect(document); }
  void Collect(const Bytes& document) {
    e = std::make_unique<ExportUnderTest>(document);
    // The collection works on the blocks and page formats that reading has found, so Read has to
    // come first.
    e->Read();
    (*e)->CollectDocumentObjects();
    // Taken after the collection, which is the step that adds the media and embedding parts.
    parts = BinaryParts(**e);
  }
  CFExport& operator*() { return **e; }
  const ObjectItemList& List(int group, bool anchored) { return (*e)->ObjectList(group, anchored); }
};

// Gives the code with which the collection ends. Reading happens outside CodeOf, so a document
// that already fails to be read is not mistaken for a refusal by the collection.
int CollectCode(const TestBlock& main, const std::vector<Bytes>& objects = {}) {
  TestDocument doc;
  doc.AddBlock(main);
  doc.AddPageFormat();
  for (const Bytes& record : objects) doc.AddObject(record);
  ExportUnderTest e(doc.Build());
  e.Read();
  return CodeOf([&] { e->CollectDocumentObjects(); });
}

// The header is handed over last but collected first. Its picture c therefore becomes image1, the
// in-text picture a image2 and the anchored picture b image3.
TEST(ObjectCollection, PicturesAreNumberedInCollectionOrderHeadersFirst) {
  const Bytes a = Pattern(40, 1), b = Pattern(50, 2), c = Pattern(60, 3);
  TestBlock main = Block(u"\u0001 and \u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, PictureData("png", a)));
  // Upper-case letters and the older picture kind, to show that both give an ordinary PNG part.
  main.AddAnchoredObject(AnchoredRecord(kObjectPictureOld, PictureData("PNG", b), 5));
  TestBlock header = Block(u"\u0001");
  header.AddInlineObject(InlineRecord(kObjectPictureOld, 100, 100, PictureData("png", c)));
  Collected got(main, &header);

  ASSERT_EQ(got.parts.size(), 3u);
  const std::u16string names[] = {u"/word/media/image1.png", u"/word/media/image2.png", u"/word/media/image3.png"};
  // The expected contents in the order of the part numbers, not in the order the records were
  // added.
  const Bytes* bytes[] = {&c, &a, &b};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(got.parts[i].name, names[i]);
    EXPECT_EQ(got.parts[i].type, CT_png);
    EXPECT_EQ(got.parts[i].bytes, *bytes[i]) << i;
  }

  ASSERT_EQ(got.List(CFExport::kStoryHeaderFooter, false).size(), 1u);
  ASSERT_EQ(got.List(CFExport::kStoryMain, false).size(), 1u);
  ASSERT_EQ(got.List(CFExport::kStoryMain, true).size(), 1u);
  EXPECT_TRUE(got.List(CFExport::kStoryHeaderFooter, true).empty());
  // The lists hold base pointers. The cast relies on the item being a picture, which item_class
  // confirms below.
  const auto* in_header = static_cast<const PICTURE_ITEM*>(got.List(CFExport::kStoryHeaderFooter, false)[0]);
  const auto* in_text = static_cast<const PICTURE_ITEM*>(got.List(CFExport::kStoryMain, false)[0]);
  const auto* floating = static_cast<const PICTURE_ITEM*>(got.List(CFExport::kStoryMain, true)[0]);
  EXPECT_EQ(in_header->section, 1);
  EXPECT_EQ(in_header->slot, 1) << "the default header's slot";
  // Objects of the main text have section 0 and slot -1. Header and footer objects count their
  // section from 1.
  EXPECT_EQ(in_text->section, 0);
  EXPECT_EQ(in_text->slot, -1);
  EXPECT_EQ(in_text->anchored, 0);
  EXPECT_EQ(floating->anchored, 1);
  for (const PICTURE_ITEM* item : {in_header, in_text, floating}) {
    EXPECT_EQ(item->item_class, kItemPicture);
    // The header's record was written with the old kind but reads back as kObjectPicture, because
    // the header of an in-text item is built anew. The anchored one keeps the kind it came with.
    EXPECT_EQ(item->Header().Kind(), item == floating ? kObjectPictureOld : kObjectPicture)
        << "an anchored prefix is copied as it stands";
    EXPECT_NE(item->ids.GetIdNumber(0), 0u);
    EXPECT_TRUE(item->linked_file.empty());
  }
  EXPECT_EQ(in_text->target.full_name, names[1]);
  // Relationship numbers rise in the same order as the image numbers.
  EXPECT_LT(in_header->ids.GetIdNumber(0), in_text->ids.GetIdNumber(0));
  EXPECT_LT(in_text->ids.GetIdNumber(0), floating->ids.GetIdNumber(0));
  EXPECT_EQ(floating->Header().ZOrder(), 5);
  EXPECT_TRUE(Inspect::Flags(*got) & CFExport::kZOrderRanks) << "an anchored object with a z-order";
  EXPECT_FALSE(Inspect::PageFrame(*got).anchored) << "no page object";
}

// Gives each of the four stories one anchored and one in-text picture, then checks that the items
// come out in collection order with the slot of their story.
TEST(ObjectCollection, HeaderAndFooterObjectsCarryTheirSectionAndSlot) {
  TestDocument doc;
  doc.AddBlock(Block());
  CFPageFormatBuilder& format = doc.AddPageFormat();
  // Page-format order of the stories; the collection takes default header,
  // default footer, first-page header, first-page footer.
  const PageStory stories[] = {kDefaultHeader, kFirstHeader, kDefaultFooter, kFirstFooter};
  // Each width equals the slot its story should get: 1 for the default header, 4 for the
  // first-page header, 3 for the default footer and 5 for the first-page footer. Comparing the
  // width with the slot later shows that an item really came from that story.
  const std::uint16_t widths[] = {1, 4, 3, 5};
  for (int i = 0; i < 4; ++i) {
    TestBlock story = Block(u"\u0001");
    // The seeds 2i and 2i + 1 give the eight pictures different bytes, so the part count does not
    // depend on whether equal pictures share a part.
    const auto seed = static_cast<std::uint8_t>(2 * i);
    story.AddAnchoredObject(AnchoredRecord(kObjectPicture, PictureData("png", Pattern(4, seed))));
    story.AddInlineObject(InlineRecord(kObjectPicture, widths[i], 10, PictureData("png", Pattern(4, seed + 1))));
    format.SetStory(stories[i], story.Build());
  }
  Collected got(doc.Build());
  const ObjectItemList& in_text = got.List(CFExport::kStoryHeaderFooter, false);
  const ObjectItemList& anchored = got.List(CFExport::kStoryHeaderFooter, true);
  ASSERT_EQ(in_text.size(), 4u);
  ASSERT_EQ(anchored.size(), 4u);
  // Slots in collection order, which places the default footer (3) before the first-page header
  // (4).
  const std::int32_t slots[] = {1, 3, 4, 5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(in_text[i]->section, 1);
    EXPECT_EQ(in_text[i]->slot, slots[i]);
    EXPECT_EQ(in_text[i]->Header().Width(), slots[i]) << "the story of the slot";
    EXPECT_EQ(anchored[i]->slot, slots[i]);
  }
  // Four stories with two pictures each.
  EXPECT_EQ(got.parts.size(), 8u);
  EXPECT_EQ(got.parts[1].name, u"/word/media/image2.png") << "in-text objects of a block first";
  EXPECT_TRUE(got.List(CFExport::kStoryMain, false).empty());
}

// An in-text record has a shorter prefix than an anchored one, yet its item offers the same Header
// view. The fields are filled from the prefix and, for the transparency of 77, from the extension.
TEST(ObjectCollection, InTextHeaderTakesThePrefixAndTheExtension) {
  TestBlock main = Block(u"\u0001\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, PictureData("gif", Pattern(8, 1))), Extension(0, 77));
  // The last argument of the record, 150, is a scale of its own. It replaces both axes, while the
  // first object keeps its separate 50 and 60.
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 20, PictureData("gif", Pattern(8, 1)), 150), Extension(0, 0));
  Collected got(main);
  const ObjectItemList& list = got.List(CFExport::kStoryMain, false);
  ASSERT_EQ(list.size(), 2u);
  const HOST_ANCHORED_OBJECT<const std::uint8_t> first = list[0]->Header(), second = list[1]->Header();
  EXPECT_EQ(first.Width(), 1440);
  EXPECT_EQ(first.Height(), 720);
  EXPECT_EQ(first.ScaleX(), 50);
  EXPECT_EQ(first.ScaleY(), 60);
  EXPECT_EQ(first.Flags(), kObjectMoveLocked);
  EXPECT_EQ(first.Transparency(), 77);
  // The size covers the whole picture data: 8 picture bytes and the 26 bytes in front of them.
  EXPECT_EQ(first.DataSize(), 34u);
  EXPECT_EQ(first.AnchorPosition(), 0);
  EXPECT_EQ(second.ScaleX(), 150) << "the word at 14 gives both scales";
  EXPECT_EQ(second.ScaleY(), 150);
}

TEST(ObjectCollection, PictureTypesByTheirLetters) {
  struct Row {
    const char* letters;
    CONTENT_TYPE type;
    std::u16string_view extension;
  };
  // Case does not matter, and both spellings of JPEG and TIFF lead to one extension. All four
  // letters count: "pngx" is not read as "png", and "jp" is too short to match. An unknown type
  // gives -1 and an empty extension.
  const Row rows[] = {
      {"bmp", CT_xBmp, u"bmp"}, {"EMF", CT_xEmf, u"emf"},  {"gif", CT_gif, u"gif"},   {"jpeg", CT_jpeg, u"jpg"},
      {"Jpg", CT_jpeg, u"jpg"}, {"png", CT_png, u"png"},   {"tif", CT_tiff, u"tif"},  {"tiff", CT_tiff, u"tif"},
      {"wmf", CT_xWmf, u"wmf"}, {"pct", -1, u""},          {"", -1, u""},             {"pngx", -1, u""},
      {"jp", -1, u""},
  };
  for (const Row& row : rows) {
    // The field is four bytes, padded with zeros and without a terminator, so "jpeg" and "tiff"
    // fill it completely.
    std::uint8_t letters[4] = {};
    std::memcpy(letters, row.letters, std::strlen(row.letters));
    // A value that no row expects, so a call that leaves the extension unset for an unknown type
    // is noticed.
    std::u16string_view extension = u"unset";
    EXPECT_EQ(PictureTypeFromLetters(letters, &extension), row.type) << row.letters;
    EXPECT_EQ(extension, row.extension) << row.letters;
  }
}

// A picture of a type the package cannot hold gets no part; its item keeps
// its place among the objects of the text and writes nothing.
TEST(ObjectCollection, UnknownTypesKeepTheirPlaceAndJpegKeepsItsNumber) {
  TestBlock main = Block(u"\u0001\u0001\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, PictureData("pct", Pattern(30, 1))));
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, PictureData("\0\0\0", Pattern(30, 1))));
  // Three gap bytes lie between the sub-header and the image. They must not end up in the part.
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, PictureData("jpeg", Pattern(30, 2), 3)));
  Collected got(main);
  const ObjectItemList& items = got.List(CFExport::kStoryMain, false);
  ASSERT_EQ(items.size(), 3u);
  // The item has to stay in the list because objects are matched to the marks in the text by their
  // order. Dropping it would shift the JPEG to the first mark.
  EXPECT_EQ(items[0]->item_class, kItemOther);
  EXPECT_EQ(items[1]->item_class, kItemOther);
  EXPECT_EQ(items[2]->item_class, kItemPicture);
  EXPECT_EQ(items[0]->Header().Width(), 10) << "the common fields are kept";
  ASSERT_EQ(got.parts.size(), 1u);
  // The number is 1 although this is the third object, since pictures without a part take none.
  // The extension is the short "jpg" even though the record says "jpeg".
  EXPECT_EQ(got.parts[0].name, u"/word/media/image1.jpg");
  EXPECT_EQ(got.parts[0].type, CT_jpeg);
  EXPECT_EQ(got.parts[0].bytes, Pattern(30, 2)) << "the gap bytes are passed over";
}

TEST(ObjectCollection, PictureWithoutBytesGetsThePlaceholderMetafile) {
  TestBlock main = Block(u"\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, PictureData("png", {})));
  // Bytes that the gap takes up entirely leave no picture either.
  main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, PictureData("png", {}, 8)));
  Collected got(main);
  // The placeholder depends only on the object's size, and both objects are 1440 by 720.
  ASSERT_EQ(got.parts.size(), 1u) << "two equal placeholders share one part";
  const ObjectItemList& items = got.List(CFExport::kStoryMain, false);
  ASSERT_EQ(items.size(), 2u);
  const auto* first = static_cast<const PICTURE_ITEM*>(items[0]);
  const auto* second = static_cast<const PICTURE_ITEM*>(items[1]);
  // Sharing covers the relationship as well as the part: both items carry the same id.
  EXPECT_EQ(second->target.full_name, first->target.full_name);
  EXPECT_EQ(second->ids.GetIdNumber(0), first->ids.GetIdNumber(0));
  EXPECT_EQ(got.parts[0].name, u"/word/media/image1.wmf");
  EXPECT_EQ(got.parts[0].type, CT_xWmf);
  // 1440 and 720 twips are 2540 and 1270 hundredths of a millimetre.
  const std::uint16_t words[29] = {1,      9,      0x0300, 29, 0, 0, 7, 0, 0,      //
                                   5,      0,      0x020B, 0,  0,                  //
                                   5,      0,      0x020C, 1270, 2540,             //
                                   7,      0,      0x041B, 1270, 2540, 0, 0,       //
                                   3,      0,      0};
  // 58 bytes are 29 words: a header of 9, then records of 5, 5, 7 and 3 words for the window
  // origin, the window extent, a rectangle and the end. The header repeats two of these figures,
  // 29 for the whole file and 7 for its largest record. Metafile parameters run backwards, so the
  // height 1270 stands before the width 2540.
  Bytes expected(58);
  for (int i = 0; i < 29; ++i) le::PutU16(expected.data(), 2 * i, words[i]);
  EXPECT_EQ(got.parts[0].bytes, expected);
}

TEST(ObjectCollection, LinkedPictureKeepsItsFileNameAndTakesNoPart) {
  TestBlock main = Block(u"\u0001\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, LinkedPictureData("C:\\pics\\a b.png")));
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, PictureData("bmp", Pattern(12, 1))));
  Collected got(main);
  const ObjectItemList& list = got.List(CFExport::kStoryMain, false);
  ASSERT_EQ(list.size(), 2u);
  const auto* linked = static_cast<const PICTURE_ITEM*>(list[0]);
  EXPECT_EQ(linked->linked_file, u"C:\\pics\\a b.png");
  EXPECT_EQ(linked->target.kind, kUriKindLink);
  EXPECT_EQ(linked->target.full_name, u"file:///C:\\pics\\a b.png");
  EXPECT_NE(linked->ids.GetIdNumber(0), 0u);
  std::u16string name;
  // Gives only what follows the last backslash.
  GetLinkedFileName(*linked, name);
  EXPECT_EQ(name, u"a b.png");
  // `name` still holds the previous result, so an empty string here shows that the function clears
  // it for a picture that is not linked.
  GetLinkedFileName(*static_cast<const PICTURE_ITEM*>(list[1]), name);
  EXPECT_TRUE(name.empty());
  ASSERT_EQ(got.parts.size(), 1u);
  EXPECT_EQ(got.parts[0].name, u"/word/media/image1.bmp") << "a linked picture takes no number";
}

TEST(ObjectCollection, LinkedPictureNamesKeepTheirCharacters) {
  // The UTF-16 name that follows the 8-bit one when the record has it;
  // otherwise the 8-bit name in the host's code page.
  ASSERT_EQ(platform::GetACP(), 1252u);
  // These characters do not exist in code page 1252. The 8-bit name can only carry question marks
  // for them, so a correct result must come from the UTF-16 name.
  const std::u16string wide = u"C:\\\u65E5\u672C\\b.png";
  TestBlock main = Block(u"\u0001\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, LinkedPictureData("caf\xE9 \x80.png")));
  main.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, LinkedPictureData("C:\\??\\b.png", &wide)));
  Collected got(main);
  const ObjectItemList& list = got.List(CFExport::kStoryMain, false);
  ASSERT_EQ(list.size(), 2u);
  // In code page 1252 the byte E9 is U+00E9 and the byte 80 is the euro sign, U+20AC.
  EXPECT_EQ(static_cast<const PICTURE_ITEM*>(list[0])->linked_file, u"caf\u00E9 \u20AC.png");
  EXPECT_EQ(static_cast<const PICTURE_ITEM*>(list[1])->linked_file, wide);
  EXPECT_TRUE(got.parts.empty());
}

// A linked record may carry a fixed name that says the picture was missing. It is recognised in
// the 8-bit name alone and with the UTF-16 name beside it, and the item then becomes a placeholder
// part in place of a link.
TEST(ObjectCollection, APictureThatWasNotFoundIsAPlaceholderNotALink) {
  const std::u16string wide(kMissingPictureName);
  TestBlock main = Block(u"\u0001\u0001");
  main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, LinkedPictureData("Unknown Format")));
  main.AddInlineObject(InlineRecord(kObjectPicture, 1440, 720, LinkedPictureData("Unknown Format", &wide)));
  Collected got(main);
  const ObjectItemList& list = got.List(CFExport::kStoryMain, false);
  ASSERT_EQ(list.size(), 2u);
  for (const OBJECT_ITEM* item : list) {
    const auto* picture = static_cast<const PICTURE_ITEM*>(item);
    EXPECT_TRUE(picture->linked_file.empty());
    EXPECT_EQ(picture->target.kind, kUriKindPart);
    EXPECT_EQ(picture->target.full_name, u"/word/media/image1.wmf");
  }
  ASSERT_EQ(got.parts.size(), 1u) << "one placeholder of that size";
  EXPECT_EQ(got.parts[0].type, CT_xWmf);
  // The same 58 bytes as any other placeholder metafile.
  EXPECT_EQ(got.parts[0].bytes.size(), 58u);
}

TEST(ObjectCollection, OlePresentationFromTheStorage) {
  const Bytes metafile = SmallMetafile();
  // A negative height marks a bitmap whose rows run from top to bottom.
  const Bytes dib = testsupport::TestDib(3, -2);
  struct Case {
    const char* what;
    const Bytes* metafile;
    const Bytes* dib;
  };
  // The first case holds both presentations, to show that the metafile wins over the bitmap.
  for (const Case& c : {Case{"metafile", &metafile, &dib}, Case{"bitmap", nullptr, &dib},
                        Case{"nothing", nullptr, nullptr}}) {
    const Bytes storage = Storage(c.metafile, c.dib);
    TestBlock main = Block(u"\u0001");
    main.AddInlineObject(InlineRecord(kObjectOle, 1440, 720, OleData(storage)));
    Collected got(main);
    ASSERT_EQ(got.parts.size(), 2u) << c.what;
    EXPECT_EQ(got.parts[0].name, u"/word/media/OLEImage1.wmf");
    EXPECT_EQ(got.parts[0].type, CT_xWmf);
    EXPECT_EQ(got.parts[1].name, u"/word/embeddings/OLEObject1.bin");
    EXPECT_EQ(got.parts[1].type, CT_oleObject);
    EXPECT_EQ(got.parts[1].bytes, storage) << "the storage exactly as the record holds it";

    const ObjectItemList& list = got.List(CFExport::kStoryMain, false);
    ASSERT_EQ(list.size(), 1u);
    const auto* item = static_cast<const OLE_ITEM*>(list[0]);
    EXPECT_EQ(item->item_class, kItemOle);
    EXPECT_EQ(item->prog_id, u"Chart.Test.1");
    EXPECT_EQ(item->image.full_name, got.parts[0].name);
    // The item keeps both targets, the image that is displayed and the embedded storage.
    EXPECT_EQ(item->embedding.full_name, got.parts[1].name);
    EXPECT_NE(item->ids.GetIdNumber(0), 0u);
    // Image and embedding are two relationships and need different ids.
    EXPECT_NE(item->ids.GetIdNumber(0), item->ids.GetIdNumber(1));

    const Bytes& image = got.parts[0].bytes;
    if (c.metafile) {
      EXPECT_EQ(image, metafile);
    } else if (c.dib) {
      // Fatal, since the reads below go to fixed offsets: 18 bytes of metafile header, records of
      // 10, 10 and 8 bytes, then the 28 bytes of the stretch record that precede the bitmap.
      ASSERT_GT(image.size(), 18u + 10 + 10 + 8 + 28 + dib.size());
      // A record starts with a 4-byte size, followed by its function word. This is the second
      // record, the window extent, whose height stands at 6 and width at 8.
      EXPECT_EQ(le::U16(image.data(), 18 + 10 + 4), 0x020C);
      EXPECT_EQ(le::U16(image.data(), 18 + 10 + 6), 2) << "the bitmap's height, as a positive extent";
      EXPECT_EQ(le::U16(image.data(), 18 + 10 + 8), 3);
      // 0x0F43 is the metafile function that stretches a device-independent bitmap. The bitmap
      // follows complete with its header.
      EXPECT_EQ(le::U16(image.data(), 18 + 20 + 8 + 4), 0x0F43);
      EXPECT_EQ(std::memcmp(image.data() + 18 + 20 + 8 + 28, dib.data(), dib.size()), 0);
    } else {
      CFByteBuffer placeholder;
      // 1440 by 720 twips, converted to hundredths of a millimetre.
      MakePlaceholderWmf(placeholder, 2540, 1270);
      EXPECT_EQ(image, Bytes(placeholder.Data(), placeholder.Data() + placeholder.Size()));
    }
  }
}

// An OLE object in the main text and one inside an anchored frame share a single run of numbers.
// The frame also contains a further frame, to show that nested frames are collected as items.
TEST(ObjectCollection, OleObjectInATextFrameContinuesTheDocumentsNumbers) {
  const Bytes storage = Storage(nullptr, nullptr);
  TestBlock inner = Block(u"\u0001\u0001");
  inner.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  inner.AddInlineObject(InlineRecord(kObjectTextFrame, 100, 100, FrameBlock(Block())));
  TestBlock main = Block(u"\u0001");
  main.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(storage)));
  // 15 is the frame's stroke weight, read back from its document information below.
  main.AddAnchoredObject(AnchoredRecord(kObjectTextFrame, FrameBlock(inner, 15)));
  Collected got(main);

  ASSERT_EQ(got.parts.size(), 4u);
  EXPECT_EQ(got.parts[0].name, u"/word/media/OLEImage1.wmf");
  EXPECT_EQ(got.parts[2].name, u"/word/media/OLEImage2.wmf") << "the frame's object continues the numbers";
  EXPECT_EQ(got.parts[3].name, u"/word/embeddings/OLEObject2.bin");

  const ObjectItemList& anchored = got.List(CFExport::kStoryMain, true);
  ASSERT_EQ(anchored.size(), 1u);
  const auto* frame = static_cast<const FRAME_ITEM*>(anchored[0]);
  EXPECT_EQ(frame->item_class, kItemTextFrame);
  EXPECT_EQ(frame->block_count, 1u);
  ASSERT_NE(frame->block, nullptr);
  // The first block begins right after the 14-byte header at the start of the frame's data.
  EXPECT_EQ(frame->first_block, frame->block + 14);
  ASSERT_NE(frame->doc_info, nullptr);
  EXPECT_EQ(HOST_DOC_INFO<const std::uint8_t>(frame->doc_info).FrameStrokeWeight(), 15);
  // Objects inside a frame go to the frame's own two lists. The main list above holds just the
  // frame.
  EXPECT_TRUE(frame->anchored_items.empty());
  ASSERT_EQ(frame->inline_items.size(), 2u);
  EXPECT_EQ(frame->inline_items[0]->item_class, kItemOle);
  EXPECT_EQ(frame->inline_items[1]->item_class, kItemTextFrame) << "a frame inside a frame keeps its text";
}

TEST(ObjectCollection, ObjectNamesComeFromTheBlocksStrings) {
  TestBlock main = Block(u"\u0001");
  main.AddString(u"Logo");
  // The last argument is the number of the name among the block's strings, counted from one. Both
  // pictures ask for the same name, and the third object asks for string 9, which the block does
  // not have.
  main.AddAnchoredObject(AnchoredRecord(kObjectPicture, PictureData("png", Pattern(4, 1)), 0, 1));
  main.AddAnchoredObject(AnchoredRecord(kObjectPicture, PictureData("png", Pattern(4, 1)), 0, 1));
  main.AddAnchoredObject(AnchoredRecord(0x1234, {}, 0, 9));
  Collected got(main);
  const ObjectItemList& list = got.List(CFExport::kStoryMain, true);
  ASSERT_EQ(list.size(), 3u);
  const CFStringPool& names = Inspect::ObjectNames(*got);
  ASSERT_NE(list[0]->name_id, 0u);
  EXPECT_EQ(names.String(list[0]->name_id), u"Logo");
  // Object names are kept distinct, so the second use of "Logo" gets a prefix with a counter.
  EXPECT_EQ(names.String(list[1]->name_id), u"_qm_id_1_Logo");
  EXPECT_EQ(list[2]->item_class, kItemOther) << "a kind of its own is kept, without parts";
  // These records all have z-order 0, which does not switch the ranking on.
  EXPECT_FALSE(Inspect::Flags(*got) & CFExport::kZOrderRanks);
}

TEST(ObjectCollection, PageObjectBecomesThePageFrame) {
  // A page object of 20 bytes that holds no text block. It must not end the search for the page
  // frame.
  Bytes no_blocks(20);
  le::PutU16(no_blocks.data(), 0, 1800);
  const std::vector<Bytes> objects = {
      PageObject(no_blocks, 0, 0, 100, 100, 0, 0),  // resets the frame and the scan goes on
      PageObject(FrameBlock(Block(), 20), 0, 30000, 30000, 20000, 44, 0),
  };
  // The second object asks for a y of 30000, a width of 30000 and a height of 20000 on a page of
  // 12240 by 15840, so each of the three has to be brought back into range.
  Collected got(Block(), nullptr, objects);
  const FRAME_ITEM& frame = Inspect::PageFrame(*got);
  EXPECT_TRUE(frame.page_frame);
  EXPECT_TRUE(frame.anchored) << "the document has a page frame";
  EXPECT_EQ(frame.block_count, 1u);
  ASSERT_NE(frame.doc_info, nullptr);
  const HOST_ANCHORED_OBJECT<const std::uint8_t> h = frame.Header();
  EXPECT_EQ(h.Kind(), kObjectPage);
  // A z-order of 0 counts as none and is replaced by the largest signed 32-bit value. The
  // replacement does not set the rank flag checked below.
  EXPECT_EQ(h.ZOrder(), 2147483647) << "no z-order of its own";
  EXPECT_EQ(h.Transparency(), 99);
  // Page 12240 x 15840 with margins 1800/1440/1800/1440; stroke 20.
  EXPECT_EQ(h.X(), 1800 + 10) << "beyond the page width: the left margin";
  // The fallback of 567 is moved by half the stroke, 20 / 2 = 10, as the x is.
  EXPECT_EQ(h.Y(), 567 + 10) << "beyond the page height";
  // The text area less half the stroke: 8630 wide and, below, 12950 high.
  EXPECT_EQ(h.Width(), 12240 - 3600 - 10);
  EXPECT_EQ(h.Height(), 15840 - 2880 - 10);
  EXPECT_FALSE(Inspect::Flags(*got) & CFExport::kZOrderRanks);
  EXPECT_TRUE(got.parts.empty());
}

TEST(ObjectCollection, PageFrameYAndZOrder) {
  const std::vector<Bytes> objects = {PageObject(FrameBlock(Block()), 0x1000, 700, 500, 400, 44, -3)};
  Collected got(Block(), nullptr, objects);
  const HOST_ANCHORED_OBJECT<const std::uint8_t> h = Inspect::PageFrame(*got).Header();
  EXPECT_EQ(h.Y(), 700) << "flag 0x1000: the y as it stands";
  EXPECT_EQ(h.Width(), 500);
  // Negative values are kept, and any z-order other than 0 switches the ranking on.
  EXPECT_EQ(h.ZOrder(), -3);
  EXPECT_TRUE(Inspect::Flags(*got) & CFExport::kZOrderRanks);
}

TEST(ObjectCollection, DocumentWithoutObjectsCollectsNothing) {
  Collected got(Block(u"plain text"));
  for (const int group : {CFExport::kStoryMain, CFExport::kStoryHeaderFooter}) {
    EXPECT_TRUE(got.List(group, false).empty());
    EXPECT_TRUE(got.List(group, true).empty());
  }
  EXPECT_TRUE(got.parts.empty());
  // The page frame item exists in every export. Its anchored field tells whether the document
  // really has one.
  EXPECT_TRUE(Inspect::PageFrame(*got).page_frame);
  EXPECT_FALSE(Inspect::PageFrame(*got).anchored);
}

// Records whose data do not hold what they say fail the collection with 9;
// a storage that is no compound file with 5.
TEST(ObjectCollection, RecordsThatDoNotFitTheirDataAreRefused) {
  Bytes short_picture = PictureData("png", {});
  // Fewer than the 26 bytes that come before the picture.
  short_picture.resize(20);
  Bytes long_name = LinkedPictureData("a.png");
  long_name.resize(26);
  // Claims a name of 100 bytes in data that is only 26 bytes long.
  HOST_PICTURE_HEADER<std::uint8_t>(long_name.data()).SetFileNameLength(100);
  Bytes wide_gap = PictureData("png", Pattern(10, 1));
  // A gap of 20 bytes, although only 10 follow the sub-header.
  HOST_PICTURE_HEADER<std::uint8_t>(wide_gap.data()).SetGapBytes(20);
  Bytes ole_overrun = OleData(Pattern(100, 1));
  // The 32-bit value at 38 is the length of the storage. It is set to the full data less 10, but
  // the storage starts behind this field, at byte 42 or later, so that many bytes cannot follow.
  le::PutU32(ole_overrun.data(), 38, static_cast<std::uint32_t>(ole_overrun.size() - 10));
  // Longer than the 512-byte header of a compound file, so the storage is not refused merely for
  // lacking room for one.
  const Bytes not_a_storage = OleData(Pattern(600, 1));
  Bytes short_frame = FrameBlock(Block());
  short_frame.resize(10);
  Bytes far_frame = FrameBlock(Block());
  // The offset of the first block, set one byte past the end.
  le::PutU32(far_frame.data(), 4, static_cast<std::uint32_t>(far_frame.size() + 1));
  Bytes frame_without_info = FrameBlock(Block());
  // Counted from the end: 2 bytes of page-format count, the 48-byte document information, and
  // before it the 4 bytes that hold its size.
  const std::size_t info_size_at = frame_without_info.size() - 2 - 48 - 4;
  le::PutU32(frame_without_info.data(), info_size_at, 10000);

  struct Case {
    const char* what;
    std::uint16_t kind;
    const Bytes* data;
    int code;
  };
  const Case cases[] = {
      {"picture shorter than its sub-header", kObjectPicture, &short_picture, FILTER_INTERNAL},
      {"linked name beyond the data", kObjectPicture, &long_name, FILTER_INTERNAL},
      {"gap beyond the data", kObjectPicture, &wide_gap, FILTER_INTERNAL},
      {"storage beyond the data", kObjectOle, &ole_overrun, FILTER_INTERNAL},
      {"storage that is no compound file", kObjectOle, &not_a_storage, FILTER_WRITE_FAILED},
      {"frame shorter than a block header", kObjectTextFrame, &short_frame, FILTER_INTERNAL},
      {"frame's first block beyond its data", kObjectTextFrame, &far_frame, FILTER_INTERNAL},
      {"frame's document information beyond its data", kObjectTextFrame, &frame_without_info, FILTER_INTERNAL},
  };
  for (const Case& c : cases) {
    // In-text and anchored records have different prefixes but must meet the same checks on their
    // data.
    for (const bool anchored : {false, true}) {
      TestBlock main = Block(u"\u0001");
      if (anchored) {
        main.AddAnchoredObject(AnchoredRecord(c.kind, *c.data));
      } else {
        main.AddInlineObject(InlineRecord(c.kind, 10, 10, *c.data));
      }
      EXPECT_EQ(CollectCode(main), c.code) << c.what << (anchored ? " (anchored)" : "");
    }
  }
  // The page object's z-order must lie within its record.
  EXPECT_EQ(CollectCode(Block(), {PageObject(FrameBlock(Block()), 0, 0, 10, 10, 10000, 0)}), FILTER_INTERNAL);
}

// An OLE record that is not an object of this filter is kept without parts.
TEST(ObjectCollection, ForeignOleRecordIsKeptWithoutParts) {
  Bytes foreign = OleData(Storage(nullptr, nullptr));
  // Overwrites the start of the class name in place. The length stays the same, so every later
  // field keeps its offset and only the class differs.
  std::memcpy(foreign.data() + 10, "OtherClass", 10);
  TestBlock main = Block(u"\u0001");
  main.AddInlineObject(InlineRecord(kObjectOle, 10, 10, foreign));
  Collected got(main);
  ASSERT_EQ(got.List(CFExport::kStoryMain, false).size(), 1u);
  const auto* item = static_cast<const OLE_ITEM*>(got.List(CFExport::kStoryMain, false)[0]);
  // Zero ids mean that no relationship was made. The object still holds its place in the list.
  EXPECT_EQ(item->ids.GetIdNumber(0), 0u);
  EXPECT_EQ(item->ids.GetIdNumber(1), 0u);
  EXPECT_TRUE(item->embedding.full_name.empty());
  EXPECT_TRUE(got.parts.empty());
}

// A document with objects still exports; the package holds their parts.
TEST(ObjectCollection, DocumentWithObjectsExports) {
  // Runs the whole export, from reading to the finished package, where the other tests stop after
  // the collection.
  TestBlock main = Block(u"a\u0001b");
  main.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, PictureData("png", Pattern(64, 5))));
  main.AddAnchoredObject(AnchoredRecord(kObjectOle, OleData(Storage(nullptr, nullptr))));
  main.AddAnchoredObject(AnchoredRecord(kObjectTextFrame, FrameBlock(Block(u"in the frame"))));
  TestDocument doc;
  doc.AddBlock(main);
  doc.AddPageFormat();
  const exportfx::ExportResult result = exportfx::Export(doc.Build());
  ASSERT_EQ(result.code, 0);
  bool found = false;
  const Bytes png = Pattern(64, 5);
  // The picture has to come back out of the package byte for byte.
  EXPECT_EQ(exportfx::Entry(result.package, "word/media/image1.png", &found), std::string(png.begin(), png.end()));
  EXPECT_TRUE(found);
  exportfx::Entry(result.package, "word/embeddings/OLEObject1.bin", &found);
  EXPECT_TRUE(found);
  exportfx::Entry(result.package, "word/media/OLEImage1.wmf", &found);
  EXPECT_TRUE(found);
}

}  // namespace

namespace {

TEST(ObjectCollection, FrameDocumentInformationMustBeUsable) {
  const Bytes good = FrameBlock(Block(), 7);
  // Same layout from the end as in a frame record: size field, 48-byte header, 2-byte count.
  const std::size_t size_at = good.size() - 2 - 48 - 4;  // then the header, then the page-format count
  struct Case {
    const char* what;
    // Where the value is written. 0 stands for no change.
    std::size_t at;
    std::uint32_t value;
    // True for a 32-bit field, false for a 16-bit one.
    bool wide;
    bool usable;
  };
  // Behind the size field lie 48 + 2 = 50 bytes, so a size of 51 is the smallest that runs over
  // the end. In the last row the size is still 48, which the header fills alone, so even one style
  // has no room.
  const Case cases[] = {
      {"as built", 0, 0, false, true},
      {"size below 48", size_at, 40, true, false},
      {"size beyond the block", size_at, 51, true, false},
      {"header size below 48", size_at + 4, 40, false, false},
      {"style count beyond the size", size_at + 4 + 32, 1, false, false},
  };
  for (const Case& c : cases) {
    Bytes block = good;
    if (c.at != 0) {
      if (c.wide) {
        le::PutU32(block.data(), c.at, c.value);
      } else {
        le::PutU16(block.data(), c.at, static_cast<std::uint16_t>(c.value));
      }
    }
    FRAME_ITEM item;
    // The item only points into `block`, which therefore has to live until the checks are done.
    item.block = block.data();
    item.block_size = block.size();
    EXPECT_EQ(FindFrameDocInfo(item), c.usable) << c.what;
    EXPECT_EQ(item.doc_info != nullptr, c.usable) << c.what;
    if (c.usable) {
      // The result points at the header itself, past the 4-byte size field.
      EXPECT_EQ(item.doc_info, block.data() + size_at + 4);
      EXPECT_EQ(item.doc_info_size, 48u);
    }
  }
}

}  // namespace

namespace {

// Bytes of a document with every kind of object overwritten one at a time:
// the export ends with a code of its own and reads nothing outside the
// block (the sanitizers watch).
TEST(ObjectCollection, OverwrittenBytesGiveACodeAndNothingElse) {
  const Bytes dib = testsupport::TestDib(5, 3, 8);
  // One object of each kind, in the text, anchored and inside a frame, together with names,
  // extensions and a page object, so that the overwritten bytes reach many different fields.
  TestBlock inner = Block(u"\u0001");
  inner.AddInlineObject(InlineRecord(kObjectPicture, 10, 10, PictureData("png", Pattern(16, 1))));
  TestBlock main = Block(u"a\u0001\u0001b");
  main.AddString(u"Name");
  main.AddInlineObject(InlineRecord(kObjectPicture, 100, 100, PictureData("png", Pattern(16, 5))), Extension(1, 0));
  main.AddInlineObject(InlineRecord(kObjectOle, 100, 100, OleData(Storage(nullptr, &dib))), Extension(0, 0));
  main.AddAnchoredObject(AnchoredRecord(kObjectTextFrame, FrameBlock(inner, 5)));
  main.AddAnchoredObject(AnchoredRecord(kObjectPicture, LinkedPictureData("C:\\x.png"), 3, 1));
  TestDocument doc;
  doc.AddBlock(main);
  doc.AddPageFormat();
  doc.AddObject(PageObject(FrameBlock(Block(), 4), 0, 100, 100, 100, 44, 2));
  const Bytes good = doc.Build();
  // The untouched document must export, or the codes below would say nothing about the changed
  // byte.
  ASSERT_EQ(exportfx::Export(good).code, 0);
  // The first 14 bytes are left alone. A stride of 11 shares no factor with 2, 4 or 8, so the
  // changes land on every byte position of such fields in turn.
  for (std::size_t at = 14, step = 0; at < good.size(); at += 11, ++step) {
    // Starts again from the good document, so only one byte is wrong at a time.
    Bytes bad = good;
    // Even offsets get 00 and odd ones FF, because the start is even and the stride odd.
    bad[at] = step % 2 ? 0xFF : 0x00;
    const int code = exportfx::Export(bad).code;
    // 10: the text frame's own block claims a version beyond those known.
    EXPECT_TRUE(code == 0 || code == FILTER_BAD_DOCUMENT || code == FILTER_MALFORMED || code == FILTER_WRITE_FAILED ||
                code == FILTER_INTERNAL || code == FILTER_BAD_VERSION)
        << "byte " << at << " code " << code;
  }
}

}  // namespace

namespace {

// A bitmap presentation drawn into a metafile: the whole bitmap (header,
// the colours it uses, the pixels) goes into one stretch record; a bitmap
// that does not hold what its header says gives nothing.
TEST(ObjectCollection, BitmapPresentationBecomesAMetafile) {
  // 40 bytes of header, four palette entries of 4 bytes, and three rows of 5 pixels at 8 bits,
  // each padded to 8 bytes: 40 + 16 + 24 = 80.
  Bytes four_colours(40 + 16 + 8 * 3);
  le::PutU32(four_colours.data(), 0, 40);
  le::PutU32(four_colours.data(), 4, 5);
  le::PutU32(four_colours.data(), 8, 3);
  le::PutU16(four_colours.data(), 12, 1);
  le::PutU16(four_colours.data(), 14, 8);
  // The number of colours in use. With 0 here, an 8-bit bitmap would have a palette of 256
  // entries.
  le::PutU32(four_colours.data(), 32, 4);
  const Bytes rgb = testsupport::TestDib(3, 2);
  Bytes short_pixels = rgb;
  // One byte less than the header calls for.
  short_pixels.resize(short_pixels.size() - 1);
  Bytes no_width = rgb;
  le::PutU32(no_width.data(), 4, 0);
  Bytes core_header = rgb;
  // A header size of 12 belongs to the older core header, whose fields are laid out differently.
  le::PutU32(core_header.data(), 0, 12);
  // Metafile coordinates are signed 16-bit numbers that end at 32767, so a width of 40000 cannot
  // be expressed.
  Bytes too_wide = testsupport::TestDib(40000, 1, 1);

  struct Case {
    const char* what;
    const Bytes* dib;
    std::size_t drawn;  // bytes of the bitmap in the record, 0 for no metafile
  };
  const Case cases[] = {
      {"24 bits", &rgb, rgb.size()},
      {"four colours of 256", &four_colours, four_colours.size()},
      {"pixels cut short", &short_pixels, 0},
      {"no width", &no_width, 0},
      {"a header below 40 bytes", &core_header, 0},
      {"wider than a metafile's coordinates", &too_wide, 0},
      {"no bitmap", nullptr, 0},
  };
  for (const Case& c : cases) {
    // The storage holds no metafile, so the bitmap is the only presentation to draw from.
    const Bytes file = Storage(nullptr, c.dib);
    platform::CompoundFile storage;
    ASSERT_TRUE(storage.Open(file.data(), file.size())) << c.what;
    CFByteBuffer out;
    const std::uint32_t size = OleObjectToWmf(storage, out);
    if (c.drawn == 0) {
      EXPECT_EQ(size, 0u) << c.what;
      continue;
    }
    // File header, three records of 10, 10 and 8 bytes, 28 bytes of stretch record, the bitmap
    // rounded up to a whole word, and 6 bytes of end record. For the 80-byte bitmap of four
    // colours that makes 18 + 10 + 10 + 8 + 28 + 80 + 6 = 160.
    ASSERT_EQ(size, 18 + 10 + 10 + 8 + 28 + (c.drawn + 1) / 2 * 2 + 6) << c.what;
    EXPECT_EQ(out.Size(), size);
    // The bitmap begins at byte 74 and is copied unchanged, palette included.
    EXPECT_EQ(std::memcmp(out.Data() + 18 + 28 + 28, c.dib->data(), c.drawn), 0) << c.what;
  }
}

}  // namespace
