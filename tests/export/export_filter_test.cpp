// QM_Export: the checks before anything is written, the delivery of the
// package to a file or through the result slot, the size, and failures that
// must deliver nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "export/export_filter.h"
#include "export_inspector.h"
#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/hostblock/empty_text_block.h"
#include "foundation/package/zip_package.h"
#include "foundation/vocabulary/markup_names.h"
#include "foundation/vocabulary/package_names.h"
#include "platform/file_io.h"
#include "support/error_code.h"
#include "support/test_support.h"
#include "support/test_system.h"

namespace exportfx {
namespace {

using testsupport::CodeOf;
using Pages = testsupport::TestPages;

// A small complete document that exports with code 0. The tests below damage copies of it, so each
// failure comes from the one change that was made.
Bytes Document(std::uint16_t version = 1800) {
  TestBlock block;
  block.Add(u"First paragraph");
  block.Add(u"Second paragraph");
  TestDocument doc(version);
  doc.AddBlock(block);
  doc.AddPageFormat();
  return doc.Build();
}

// Opening the bytes as a package is the whole test; the entries are not looked at.
bool IsZip(const std::uint8_t* bytes, std::size_t size) {
  ZipPackage zip;
  return zip.Open(bytes, size);
}

TEST(ExportCall, RefusesBlocksThatAreNoUsableDocument) {
  const Bytes good = Document();
  struct Case {
    const char* what;
    std::function<void(Bytes&)> change;
    int code;
  };
  // The version is at byte 0, the number of text blocks at 2 and the offset of the first block at
  // 4. Versions 1400 to 1800 are accepted and others give 10. A block too short for its header, or
  // with a header that makes no sense, gives 1; data that runs past the end gives 9.
  const Case cases[] = {
      {"14 bytes", [](Bytes& b) { b.resize(14); }, 1},
      {"8 bytes", [](Bytes& b) { b.resize(8); }, 1},
      {"version 1399", [](Bytes& b) { le::PutU16(b.data(), 0, 1399); }, 10},
      {"version 1801", [](Bytes& b) { le::PutU16(b.data(), 0, 1801); }, 10},
      {"version 0", [](Bytes& b) { le::PutU16(b.data(), 0, 0); }, 10},
      {"version 1400", [](Bytes& b) { le::PutU16(b.data(), 0, 1400); }, 0},
      {"version 1800", [](Bytes&) {}, 0},
      {"no text block", [](Bytes& b) { le::PutU16(b.data(), 2, 0); }, 1},
      {"first block inside the header", [](Bytes& b) { le::PutU32(b.data(), 4, 13); }, 1},
      {"first block beyond the end", [](Bytes& b) { le::PutU32(b.data(), 4, 0x7FFFFFF0); }, 9},
      {"cut short by one byte", [](Bytes& b) { b.pop_back(); }, 9},
      {"cut inside the text block", [](Bytes& b) { b.resize(40); }, 9},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    c.change(bytes);
    const ExportResult result = Export(bytes);
    EXPECT_EQ(result.code, c.code) << c.what;
    // A package must come back exactly when the code is 0, and a failed call must leave the size
    // at 0 as well.
    EXPECT_EQ(result.package.empty(), c.code != 0) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(result.size, 0u) << c.what;
    }
  }
}

TEST(ExportCall, VersionOneFourHundredReadsNoStringList) {
  // From 1500 on the document information carries a string list; a 1400
  // block with a broken one still exports.
  TestBlock block;
  block.Add(u"Text");
  TestDocument doc(1400);
  doc.AddBlock(block);
  SetDocInfoStrings(doc.Info(), {u"one"});
  doc.Info().Header().SetStringCount(5);  // more strings than there are
  EXPECT_EQ(Export(doc.Build()).code, 0);
  // The same text and the same broken count, with just the version raised to 1500: now the list is
  // read, its five announced strings are not there, and the export gives 9.
  TestDocument later(1500);
  later.AddBlock(block);
  SetDocInfoStrings(later.Info(), {u"one"});
  later.Info().Header().SetStringCount(5);
  EXPECT_EQ(Export(later.Build()).code, 9);
}

TEST(ExportCall, NullDocumentGivesOne) {
  HGLOBAL package = nullptr;
  EXPECT_EQ(QM_Export(nullptr, INVALID_HANDLE_VALUE, &package, nullptr, nullptr), 1);
  EXPECT_EQ(package, nullptr);
}

TEST(ExportCall, WithoutAFileTheSlotMustBeWritable) {
  HGLOBAL document = ToGlobal(Document());
  // An arbitrary start value, so that a write by the failing call would show.
  std::uint32_t size = 77;
  EXPECT_EQ(QM_Export(document, INVALID_HANDLE_VALUE, nullptr, nullptr, &size), 5);
  EXPECT_EQ(size, 77u) << "a failed call leaves the size alone";

  // The slot lies in a page that can be read but not written. The call has to find this out and
  // return 5 without faulting, and the page must still hold zeros.
  Pages read_only(1);
  ASSERT_TRUE(read_only.Protect(0, 1, Pages::Access::kRead));
  EXPECT_EQ(QM_Export(document, INVALID_HANDLE_VALUE, reinterpret_cast<HGLOBAL*>(read_only.Data()), nullptr, &size),
            5);
  EXPECT_EQ(le::U64(read_only.Data(), 0), 0u);
  platform::GlobalFree(document);
}

TEST(ExportCall, TheBlockCheckComesBeforeTheSlotCheck) {
  // This call has two things wrong, a 14-byte block and no slot. Code 1 instead of 5 shows which
  // check comes first.
  HGLOBAL document = ToGlobal(Bytes(14));
  EXPECT_EQ(QM_Export(document, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr), 1);
  platform::GlobalFree(document);
}

TEST(ExportCall, ReturnsThePackageThroughTheSlotWithItsSize) {
  // Taken before the test makes its own blocks. After the package and the document are freed the
  // count must be the same again, so any block that the export leaves behind is noticed.
  const std::size_t blocks_before = platform::GlobalBlockCount();
  HGLOBAL document = ToGlobal(Document());
  HGLOBAL package = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(QM_Export(document, INVALID_HANDLE_VALUE, &package, nullptr, &size), 0);
  ASSERT_NE(package, nullptr);
  EXPECT_EQ(size, platform::GlobalSize(package));
  EXPECT_TRUE(IsZip(static_cast<const std::uint8_t*>(platform::GlobalLock(package)), size));
  platform::GlobalUnlock(package);
  EXPECT_EQ(platform::GlobalFlags(document) & GMEM_LOCKCOUNT, 0u) << "the host's block is unlocked again";
  // The package belongs to the caller once it is in the slot, so the test has to free it.
  platform::GlobalFree(package);
  platform::GlobalFree(document);
  EXPECT_EQ(platform::GlobalBlockCount(), blocks_before);
}

TEST(ExportCall, WritesToTheFileFromItsCurrentPositionAndCutsTheRest) {
  testsupport::TempFile file("out.docx");
  // The old content is made far longer than the package. If the file were not cut, its length
  // would stay at 200000 and the size check below would fail.
  testsupport::WriteBinaryFile(file.Path(), Bytes(200000, 'X'));
  const HANDLE out = testsupport::OpenFileHandle(file.Path(), testsupport::FileAccess::kReadWrite);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(platform::SetFilePosition(out, 5));
  HGLOBAL document = ToGlobal(Document());
  HGLOBAL slot = nullptr;
  std::uint32_t size = 0;
  EXPECT_EQ(QM_Export(document, out, &slot, nullptr, &size), 0);
  testsupport::CloseFileHandle(out);
  platform::GlobalFree(document);
  EXPECT_EQ(slot, nullptr) << "with a file the slot is not used";
  const Bytes written = testsupport::ReadBinaryFile(file.Path());
  // The size counts the package alone, without the five bytes that lay before the start position.
  ASSERT_EQ(written.size(), 5 + static_cast<std::size_t>(size));
  EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "XXXXX");
  EXPECT_TRUE(IsZip(written.data() + 5, size));
}

TEST(ExportCall, AFileThatCannotBeCutOrWrittenGivesFive) {
  HGLOBAL document = ToGlobal(Document());
  HANDLE pipe_in = INVALID_HANDLE_VALUE;
  HANDLE pipe_out = INVALID_HANDLE_VALUE;
  // A pipe has no length that could be cut. The call must notice this before it writes, so the
  // other end stays open until it has been checked for stray bytes.
  ASSERT_TRUE(testsupport::MakePipe(&pipe_out, &pipe_in));
  std::uint32_t size = 99;
  EXPECT_EQ(QM_Export(document, pipe_in, nullptr, nullptr, &size), 5);
  EXPECT_EQ(size, 99u);
  EXPECT_TRUE(testsupport::PipeIsEmpty(pipe_out)) << "nothing reached the pipe";
  testsupport::CloseFileHandle(pipe_out);
  testsupport::CloseFileHandle(pipe_in);

  testsupport::TempFile file("read-only");
  testsupport::WriteBinaryFile(file.Path(), Bytes(10, 'X'));
  const HANDLE read_only = testsupport::OpenFileHandle(file.Path(), testsupport::FileAccess::kRead);
  EXPECT_EQ(QM_Export(document, read_only, nullptr, nullptr, nullptr), 5);
  testsupport::CloseFileHandle(read_only);
  // The file keeps its ten bytes: the failed call neither shortened nor extended it.
  EXPECT_EQ(testsupport::ReadBinaryFile(file.Path()).size(), 10u);
  // A handle that names no open file.
  EXPECT_EQ(QM_Export(document, testsupport::ClosedFileHandle(), nullptr, nullptr, nullptr), 5);
  platform::GlobalFree(document);
}

TEST(ExportCall, UnreadableParametersAreIgnored) {
  Pages pages(1);
  // Any access to this page would fault, so a result of 0 with a package shows that the export
  // checks the parameters before reading them and goes on without them.
  ASSERT_TRUE(pages.Protect(0, 1, Pages::Access::kNone));
  const ExportResult result = Export(Document(), pages.Data());
  EXPECT_EQ(result.code, 0);
  EXPECT_FALSE(result.package.empty());
}

TEST(ExportCall, AnUnwritableSizePointerIsNotWritten) {
  HGLOBAL document = ToGlobal(Document());
  HGLOBAL package = nullptr;
  Pages pages(1);
  // Unlike the result slot, the size is optional: when it cannot be written the call still returns
  // 0 and delivers the package.
  ASSERT_TRUE(pages.Protect(0, 1, Pages::Access::kRead));
  EXPECT_EQ(QM_Export(document, INVALID_HANDLE_VALUE, &package, nullptr, reinterpret_cast<std::uint32_t*>(pages.Data())),
            0);
  EXPECT_NE(package, nullptr);
  platform::GlobalFree(package);
  platform::GlobalFree(document);
}

TEST(ExportCall, APackageThatCannotBeAssembledIsNeverDelivered) {
  ExportUnderTest e(Document());
  e.Read();
  e->WriteDocument(nullptr, CFExport::kStoryMain);
  // A binary part without data cannot be stored.
  PART_URI name;
  InitPartUri(name, u"/word/media/image1.png", kUriKindPart);
  // The part is added after the text was written and gets no data. Saving has to fail with 9 while
  // the package is being put together, before a size is set or the slot is filled.
  ASSERT_NE(Inspect::Package(*e)->AddPart(name, CT_png), nullptr);
  EXPECT_EQ(CodeOf([&] { e->SavePackage(); }), 9);
  EXPECT_EQ(Inspect::PackageSize(*e), 0u);
  EXPECT_EQ(e.Slot(), nullptr);
}

TEST(ExportCall, PartsAreAddedWithTheirRelationships) {
  ExportUnderTest e(Document());
  // Sets up the package and its main part, which the relationships checked below start from.
  e->BeginExport();
  struct Case {
    const char16_t* name;
    CONTENT_TYPE type;
    bool made;
  };
  const Case cases[] = {
      {u"/docProps/app.xml", CT_extendedProperties, true}, {u"/docProps/core.xml", CT_coreProperties, true},
      {u"/word/fontTable.xml", CT_fontTable, true},        {u"/word/footer1.xml", CT_footer, true},
      {u"/word/header1.xml", CT_header, true},             {u"/word/numbering.xml", CT_numbering, true},
      {u"/word/settings.xml", CT_settings, true},          {u"/word/styles.xml", CT_styles, true},
      {u"/word/theme/theme1.xml", CT_theme, false},        {u"/word/comments.xml", CT_comments, false},
  };
  CFPackageWriter* package = Inspect::Package(*e);
  for (const Case& c : cases) {
    const std::size_t parts = package->PartCount();
    // Starts as a non-null dummy, so that a null afterwards shows that CreatePart cleared it for a
    // type it does not make. The dummy is compared and not dereferenced.
    CFRelationship* relationship = reinterpret_cast<CFRelationship*>(1);
    CFDocumentWriter* writer = e->CreatePart(c.name, c.type, &relationship);
    EXPECT_EQ(writer != nullptr, c.made);
    EXPECT_EQ(relationship != nullptr, c.made);
    EXPECT_EQ(package->PartCount(), parts + (c.made ? 1 : 0));
    if (!c.made) continue;
    // The two property parts hang from the package root, the others from the main document part,
    // and the source of the relationship has to reflect that.
    const bool from_package = c.type == CT_extendedProperties || c.type == CT_coreProperties;
    EXPECT_EQ(relationship->Source().full_name, from_package ? u"/" : u"/word/document.xml");
    EXPECT_EQ(relationship->Target().full_name, c.name);
    EXPECT_EQ(relationship->Mode(), TARGET_MODE_INTERNAL);
  }
}

TEST(ExportCall, StartsTheFontListWithThreeDefaultFonts) {
  ExportUnderTest e(Document());
  e->BeginExport();
  const std::vector<FONT_ENTRY>& fonts = Inspect::Fonts(*e);
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_EQ(fonts[0].Extension().WideFace(), u"Arial");
  EXPECT_EQ(fonts[0].Format().PitchAndFamily(), 34);
  EXPECT_EQ(fonts[1].Extension().WideFace(), u"Times New Roman");
  EXPECT_EQ(fonts[2].Extension().WideFace(), u"Symbol");
  EXPECT_EQ(fonts[2].Format().CharSet(), 2);
  // Fonts are numbered from 1, with 0 for none, so 3 means the entry at index 2, Symbol.
  EXPECT_EQ(Inspect::SymbolFont(*e), 3u);
  // The face is already in the list, so its number 1 comes back and no entry is added. The
  // existing entry does take over the new character set, as the next line shows through the
  // reference to the list.
  EXPECT_EQ(e->AddFont(u"ARIAL", 0, 2), 1u) << "faces are compared without ASCII case";
  EXPECT_EQ(fonts[0].Format().CharSet(), 2);
  EXPECT_EQ(e->AddFont(u"", 0, 0), 0u);
}

TEST(ExportCall, RecognisesObjectItemsRecordByRecord) {
  // An OLE header naming the host's object-item class, with a storage size.
  std::uint8_t record[60] = {};
  // The record starts with its size less 4, has the length of the class name at 8, the name at 10
  // and the storage size at 38. The answer is that storage size, 12, or 0 for a record that is not
  // the host's.
  le::PutU32(record, 0, sizeof record - 4);
  le::PutU16(record, 8, 10);
  std::memcpy(record + 10, "CQmobjItem", 10);
  le::PutU32(record, 38, 12);
  ExportUnderTest e(Document());
  EXPECT_EQ(e->IsQmObjectItem(record, sizeof record), 12u);
  std::memcpy(record + 10, "Other_Item", 10);
  EXPECT_EQ(e->IsQmObjectItem(record, sizeof record), 0u) << "each record has its own answer";
  std::memcpy(record + 10, "CQmobjItem", 10);
  EXPECT_EQ(e->IsQmObjectItem(record, sizeof record), 12u) << "also after a foreign one";

  ExportUnderTest sizes(Document());
  EXPECT_EQ(sizes->IsQmObjectItem(record, sizeof record - 1), 0u) << "first word + 4 must be the size";
  EXPECT_EQ(sizes->IsQmObjectItem(record, 42), 0u);
  // A storage of 56 bytes cannot follow a header of 42 bytes in a record of 60.
  le::PutU32(record, 38, sizeof record - 4);
  EXPECT_EQ(sizes->IsQmObjectItem(record, sizeof record), 0u) << "the storage must fit";

  // The form the import writes: n + 42 at 0, the storage, a 16-byte tail.
  ExportUnderTest imported(Document());
  // With a storage of 2 bytes the first word is 44 and the whole record 2 + 42 + 16 = 60 bytes.
  // One byte less in the tail, and it is refused.
  le::PutU32(record, 38, 2);
  le::PutU32(record, 0, 2 + 42);
  EXPECT_EQ(imported->IsQmObjectItem(record, 2 + 42 + 16), 2u);
  ExportUnderTest short_tail(Document());
  EXPECT_EQ(short_tail->IsQmObjectItem(record, 2 + 42 + 15), 0u);
}

TEST(ExportCall, NestedInstancesCheckTheirFrameBlock) {
  ExportUnderTest top(Document());
  top.Read();
  const Bytes embedded = Document();
  FRAME_ITEM item;
  // Each call makes a new nested instance, so no result carries over from the block before. The
  // item just points into the given bytes, which therefore have to outlive the call.
  auto nested_code = [&](const Bytes& block) {
    item.block = block.data();
    item.block_size = block.size();
    std::shared_ptr<CFExport> nested = CFExport::CreateNested(*top, &item);
    return CodeOf([&] { nested->BeginNested(CFExport::kStoryMain); });
  };
  EXPECT_EQ(nested_code(embedded), 0);
  Bytes changed = embedded;
  le::PutU16(changed.data(), 0, 1801);
  // A version above the range gives 10 as at the top level, but one below it gives 1 here, where
  // the top-level check gives 10.
  EXPECT_EQ(nested_code(changed), 10);
  le::PutU16(changed.data(), 0, 1399);
  EXPECT_EQ(nested_code(changed), 1) << "below the range an embedded block is no document";
  changed = embedded;
  le::PutU16(changed.data(), 2, 0);
  EXPECT_EQ(nested_code(changed), 1);
  EXPECT_EQ(nested_code(Bytes(14)), 1);
  item.block = nullptr;
  std::shared_ptr<CFExport> nested = CFExport::CreateNested(*top, &item);
  EXPECT_EQ(CodeOf([&] { nested->BeginNested(CFExport::kStoryMain); }), 1);
  // No item at all is told apart from an item without a block: the first gives 9, the second 1.
  std::shared_ptr<CFExport> orphan = CFExport::CreateNested(*top, nullptr);
  EXPECT_EQ(CodeOf([&] { orphan->BeginNested(CFExport::kStoryMain); }), 9);
}

TEST(ExportCall, ANestedInstanceWritesItsStoryIntoTheGivenElement) {
  ExportUnderTest top(Document());
  top.Read();
  TestBlock frame_text;
  frame_text.Add(u"In the box");
  TestDocument frame_doc;
  frame_doc.AddBlock(frame_text);
  const Bytes embedded = frame_doc.Build();
  FRAME_ITEM item;
  item.block = embedded.data();
  item.block_size = embedded.size();
  CFDocumentWriter* part = top->CreatePart(u"/word/header9.xml", CT_header, nullptr);
  CFElementWriter* root = part->CreateRoot(EL_hdr, NS_w);
  std::shared_ptr<CFExport> nested = CFExport::CreateNested(*top, &item);
  // The nested export writes its paragraphs under the header's root element and does not finish
  // that element; the test does so itself before saving the part.
  nested->RunNested(root, CFExport::kStoryHeaderFooter);
  // The marker follows the story that the frame stands in, so a frame in a header is marked
  // differently from one in the main text.
  EXPECT_EQ(Inspect::Marker(*nested), CFExport::kMarkerTextBoxInHeaderFooter);
  root->Finish();
  platform::XmlBuffer out;
  part->SaveToStream(out);
  const auto tree = testsupport::ParseXmlTree(out.View());
  ASSERT_TRUE(tree);
  EXPECT_EQ(testsupport::RunText(*tree), "In the box");
  EXPECT_EQ(testsupport::Count(*tree, "w:sectPr"), 0u) << "a text box has no sections";
}

}  // namespace
}  // namespace exportfx
