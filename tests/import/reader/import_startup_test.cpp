// The start-up of the import: the host version and feature mask, the
// parameter record, the three input forms and the codes of a refused call.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "import/reader/import_filter.h"
#include "import_run.h"
#include "platform/file_io.h"
#include "platform/global_memory.h"
#include "support/test_support.h"
#include "support/test_system.h"

namespace {

using importfx::Import;
using importfx::ImportCall;
using importfx::Input;

using importfx::Hello;

TEST(ImportStartup, EveryInputFormReadsThePackage) {
  for (Input input : {Input::kGlobal, Input::kFile, Input::kMemory}) {
    ImportCall call;
    call.input = input;
    const auto document = importfx::ImportDocument(Hello(), call);
    EXPECT_EQ(document->Text(), u"Hello\n") << static_cast<int>(input);
  }
}

TEST(ImportStartup, FileIsReadFromItsCurrentPosition) {
  ImportCall call;
  call.input = Input::kFile;
  call.file_offset = 1000;
  EXPECT_EQ(importfx::ImportDocument(Hello(), call)->Text(), u"Hello\n");
}

TEST(ImportStartup, GlobalBlockWinsOverFileAndMemory) {
  const docxfx::Bytes other = docxfx::Docx("<w:p><w:r><w:t>Other</w:t></w:r></w:p>");
  HGLOBAL input = platform::GlobalAlloc(GMEM_MOVEABLE, Hello().size());
  std::memcpy(platform::GlobalLock(input), Hello().data(), Hello().size());
  platform::GlobalUnlock(input);
  testsupport::TempFile temp("other.docx");
  testsupport::WriteBinaryFile(temp.Path(), other);
  const HANDLE file = testsupport::OpenFileHandle(temp.Path(), testsupport::FileAccess::kRead);
  importfx::ExactMemory memory(other);
  std::uint8_t slot[8] = {};
  le::PutU16(slot, 0, 1800);
  ASSERT_EQ(QM_Import(input, file, memory.Data(), slot, nullptr, nullptr), 0);
  testsupport::CloseFileHandle(file);
  platform::GlobalFree(input);
  HGLOBAL result = le::Pointer(slot, 0);
  const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(result));
  const auto document = importfx::ReadResult(docxfx::Bytes(p, p + platform::GlobalSize(result)));
  platform::GlobalUnlock(result);
  platform::GlobalFree(result);
  EXPECT_EQ(document->Text(), u"Hello\n");
}

TEST(ImportStartup, HostVersions) {
  struct Case {
    std::uint16_t slot;
    bool with_params;
    std::uint16_t params;
    int code;
    std::uint16_t block_version;
  };
  const Case cases[] = {
      {1800, false, 0, 0, 1800},  {1900, false, 0, 0, 1800}, {1400, false, 0, 0, 1400},
      {1399, false, 0, 10, 0},    {1800, true, 0, 10, 0},    {0, true, 1500, 0, 1500},
      {1800, true, 1399, 10, 0},  {1800, true, 65535, 0, 1800},
  };
  for (const Case& c : cases) {
    ImportCall call;
    call.slot_version = c.slot;
    call.with_params = c.with_params;
    call.params_version = c.params;
    const auto result = Import(Hello(), call);
    ASSERT_EQ(result.code, c.code) << c.slot << " " << c.params;
    if (c.code == 0) {
      EXPECT_EQ(importfx::ReadResult(result.block)->version, c.block_version);
    }
  }
}

TEST(ImportStartup, FeatureMaskFollowsTheVersion) {
  const std::pair<int, std::uint32_t> cases[] = {{1400, 0x3F},  {1499, 0x3F},  {1500, 0xFF},   {1599, 0xFF},
                                                 {1600, 0x7FF}, {1699, 0x7FF}, {1700, 0x3FFF}, {1799, 0x3FFF},
                                                 {1800, 0xFFFF}};
  for (const auto& [version, mask] : cases) EXPECT_EQ(CFImport::FeatureMaskForVersion(version), mask) << version;
}

TEST(ImportStartup, CodesOfRefusedInput) {
  EXPECT_EQ(Import(Hello(), {.input = Input::kNone}).code, 4);  // no input at all
  EXPECT_EQ(Import({}, {.input = Input::kGlobal}).code, 1);     // an empty block
  EXPECT_EQ(Import({}, {.input = Input::kFile}).code, 1);       // nothing in the file
  EXPECT_EQ(Import(Hello(), {.input = Input::kFile, .file_offset = 0}).code, 0);
  const docxfx::Bytes text = {'n', 'o', ' ', 'z', 'i', 'p'};
  for (Input input : {Input::kGlobal, Input::kFile, Input::kMemory}) {
    ImportCall call;
    call.input = input;
    EXPECT_EQ(Import(text, call).code, 1) << static_cast<int>(input);
  }
}

TEST(ImportStartup, FilePositionAtOrPastTheEnd) {
  for (std::uint64_t position : {10, 11, 5000}) {
    testsupport::TempFile temp("short.docx");
    testsupport::WriteBinaryFile(temp.Path(), docxfx::Bytes(10, 'x'));
    const HANDLE file = testsupport::OpenFileHandle(temp.Path(), testsupport::FileAccess::kRead);
    ASSERT_TRUE(platform::SetFilePosition(file, position));
    std::uint8_t slot[8] = {};
    le::PutU16(slot, 0, 1800);
    EXPECT_EQ(QM_Import(nullptr, file, nullptr, slot, nullptr, nullptr), 1) << position;
    testsupport::CloseFileHandle(file);
  }
}

TEST(ImportStartup, MoreThanFourGibibytesOfFileIsRefused) {
  testsupport::TempFile temp("huge.docx");
  const HANDLE file = testsupport::OpenFileHandle(temp.Path(), testsupport::FileAccess::kCreate);
  // Cut to more than 4 GiB: sparse, nothing is stored.
  ASSERT_TRUE(platform::SetFilePosition(file, (std::uint64_t{4} << 30) + 1));
  ASSERT_TRUE(platform::SetEndOfFile(file));
  ASSERT_TRUE(platform::SetFilePosition(file, 0));
  std::uint8_t slot[8] = {};
  le::PutU16(slot, 0, 1800);
  EXPECT_EQ(QM_Import(nullptr, file, nullptr, slot, nullptr, nullptr), 1);
  testsupport::CloseFileHandle(file);
}

TEST(ImportStartup, CompoundFileIsRefused) {
  docxfx::Bytes compound(513, 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(compound.data(), signature, sizeof signature);
  EXPECT_EQ(Import(compound).code, 1);
  compound.resize(512);  // too short to be tested: the zip check refuses it
  EXPECT_EQ(Import(compound).code, 1);
}

TEST(ImportStartup, PackageWithoutItsMainParts) {
  using docxfx::ZipOf;
  const auto parts = docxfx::MinimalParts(docxfx::DocumentXml("<w:p/>"));
  // No content types.
  EXPECT_EQ(Import(ZipOf({parts[1], parts[2]})).code, 1);
  // Neither a relationship nor an Override names a main document.
  std::string types = parts[0].content;
  types.erase(types.find("<Override"), types.find("</Types>") - types.find("<Override"));
  EXPECT_EQ(Import(ZipOf({{parts[0].name, types}, parts[2]})).code, 1);
  EXPECT_EQ(Import(ZipOf({parts[0], parts[2]})).code, 0);  // the Override names it
  // A relationship to a main document that the package does not hold.
  EXPECT_EQ(Import(ZipOf({parts[0], parts[1]})).code, 1);
}

TEST(ImportStartup, MainDocumentRootAndBody) {
  const auto with_document = [](std::string xml) { return docxfx::ZipOf(docxfx::MinimalParts(std::move(xml))); };
  const std::string ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  EXPECT_EQ(Import(with_document("<w:body " + ns + "><w:p/></w:body>")).code, 1);       // wrong root
  EXPECT_EQ(Import(with_document("<w:document " + ns + "/>")).code, 1);                  // no body
  EXPECT_EQ(Import(with_document("<w:document " + ns + "><w:body>")).code, 2);           // malformed
  EXPECT_EQ(Import(with_document("<document><body/></document>")).code, 1);              // no namespace
}

TEST(ImportStartup, ResultSlotIsRequiredAndClearedOnFailure) {
  HGLOBAL input = platform::GlobalAlloc(GMEM_MOVEABLE, Hello().size());
  std::memcpy(platform::GlobalLock(input), Hello().data(), Hello().size());
  platform::GlobalUnlock(input);
  EXPECT_EQ(QM_Import(input, INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, nullptr), 9);
  std::uint8_t slot[8];
  std::memset(slot, 0xAB, sizeof slot);
  le::PutU16(slot, 0, 1300);
  EXPECT_EQ(QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, nullptr, nullptr), 10);
  EXPECT_EQ(le::U64(slot, 0), 0u);
  platform::GlobalFree(input);
}

TEST(ImportStartup, UnwritableParameterRecordIsIgnored) {
  testsupport::TestPages pages(2);
  // The record's last byte lies on a page that cannot be written.
  std::uint8_t* record = pages.Page(1) - FilterParams::kSize + 1;
  le::PutU16(record, FilterParams::kHostVersion, 0);  // would fail the import with 10 if it were read
  ASSERT_TRUE(pages.Protect(1, 1, testsupport::TestPages::Access::kRead));
  HGLOBAL input = platform::GlobalAlloc(GMEM_MOVEABLE, Hello().size());
  std::memcpy(platform::GlobalLock(input), Hello().data(), Hello().size());
  platform::GlobalUnlock(input);
  std::uint8_t slot[8] = {};
  le::PutU16(slot, 0, 1800);
  EXPECT_EQ(QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, record, nullptr), 0);
  EXPECT_EQ(FilterParams(record).PageWidth(), 0u);  // no write-back either
  platform::GlobalFree(input);
  platform::GlobalFree(le::Pointer(slot, 0));
}

TEST(ImportStartup, GlobalBlocksAreNotLeftBehind) {
  const std::size_t before = platform::GlobalBlockCount();
  for (Input input : {Input::kGlobal, Input::kFile, Input::kMemory}) {
    ImportCall call;
    call.input = input;
    EXPECT_EQ(Import(Hello(), call).code, 0);
    EXPECT_EQ(Import(docxfx::Bytes{'x'}, call).code, 1);
  }
  EXPECT_EQ(platform::GlobalBlockCount(), before);
}

}  // namespace
