#include "import_run.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "platform/file_io.h"
#include "platform/global_memory.h"
#include "support/test_support.h"

namespace importfx {

namespace {
std::size_t PagesFor(std::size_t bytes) {
  return (bytes + testsupport::TestPages::PageSize() - 1) / testsupport::TestPages::PageSize();
}
}  // namespace

ExactMemory::ExactMemory(const Bytes& bytes) : pages_(PagesFor(bytes.size()) + 1) {
  const std::size_t pages = PagesFor(bytes.size());
  pages_.Protect(pages, 1, testsupport::TestPages::Access::kNone);
  data_ = pages_.Page(pages) - bytes.size();
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

ImportResult Import(const Bytes& package, const ImportCall& call) {
  ImportResult result;
  result.params.assign(FilterParams::kSize, 0);
  FilterParams params(result.params.data());
  le::PutU16(result.params.data(), FilterParams::kHostVersion, call.params_version);
  le::PutU32(result.params.data(), FilterParams::kOptions, call.options);
  params.SetTitle(call.title);
  le::PutPointer(result.params.data(), FilterParams::kFieldKeywords, call.field_keywords);

  std::uint8_t slot[8] = {};
  le::PutU16(slot, 0, call.slot_version);
  HGLOBAL input = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::unique_ptr<ExactMemory> memory;
  std::unique_ptr<testsupport::TempFile> temp;
  switch (call.input) {
    case Input::kGlobal:
      input = platform::GlobalAlloc(GMEM_MOVEABLE, package.size());
      if (!package.empty()) {
        std::memcpy(platform::GlobalLock(input), package.data(), package.size());
        platform::GlobalUnlock(input);
      }
      break;
    case Input::kFile: {
      temp = std::make_unique<testsupport::TempFile>("input.docx");
      Bytes bytes(call.file_offset, 'x');
      bytes.insert(bytes.end(), package.begin(), package.end());
      testsupport::WriteBinaryFile(temp->Path(), bytes);
      file = testsupport::OpenFileHandle(temp->Path(), testsupport::FileAccess::kRead);
      platform::SetFilePosition(file, call.file_offset);
      break;
    }
    case Input::kMemory:
      memory = std::make_unique<ExactMemory>(package);
      break;
    case Input::kNone:
      break;
  }
  result.code = QM_Import(input, file, memory ? memory->Data() : nullptr, slot,
                          call.with_params ? result.params.data() : nullptr, nullptr);
  if (input) platform::GlobalFree(input);
  testsupport::CloseFileHandle(file);
  if (HGLOBAL block = le::Pointer(slot, 0)) {
    const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
    result.block.assign(p, p + platform::GlobalSize(block));
    platform::GlobalUnlock(block);
    platform::GlobalFree(block);
  }
  result.title = params.Title();
  return result;
}

const Bytes& Hello() {
  static const Bytes package = docxfx::Docx("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>");
  return package;
}

std::u16string ImportedDocument::Text() const {
  std::u16string text;
  for (const CFHostBlock& block : blocks) text += block.Text();
  return text;
}

std::unique_ptr<ImportedDocument> ReadResult(const Bytes& block) {
  auto document = std::make_unique<ImportedDocument>();
  document->bytes = block;
  CFByteReader in(document->bytes.data(), document->bytes.size());
  const HOST_BLOCK_HEADER<const std::uint8_t> header(in.Take(HOST_BLOCK_HEADER<const std::uint8_t>::kSize));
  document->version = header.Version();
  in.Seek(header.FirstBlockOffset());
  for (std::uint32_t i = 0; i < header.TextBlockCount(); ++i) {
    document->blocks.emplace_back();
    document->blocks.back().Attach(in, CFHostBlock::kCollectStrings);
  }
  ReadDocInfo(in, document->version, &document->info);
  ParsePageFormatRecords(in, in.U16(), &document->pages);
  document->end = in.Offset();
  return document;
}

std::unique_ptr<ImportedDocument> ImportDocument(const Bytes& package, const ImportCall& call) {
  const ImportResult result = Import(package, call);
  EXPECT_EQ(result.code, 0);
  if (result.code != 0) return std::make_unique<ImportedDocument>();
  return ReadResult(result.block);
}

}  // namespace importfx
