// Runs QM_Import on a package as a host would, in any of its three input
// forms, and reads the result block back through the host block cursor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hostblock/doc_info.h"
#include "foundation/hostblock/host_block.h"
#include "foundation/hostblock/page_format.h"
#include "platform/win_types.h"
#include "support/docx_packages.h"
#include "support/test_system.h"

namespace importfx {

using docxfx::Bytes;

enum class Input { kGlobal, kFile, kMemory, kNone };

struct ImportCall {
  Input input = Input::kGlobal;
  std::uint16_t slot_version = 1800;
  bool with_params = true;
  std::uint16_t params_version = 1800;
  std::uint32_t options = 0;
  HGLOBAL title = nullptr;         // the title field of the record before the call
  std::size_t file_offset = 0;     // junk bytes before the package; the file is positioned after them
  const char16_t* field_keywords = nullptr;  // the host's field keyword list (option 0x80000)
};

struct ImportResult {
  int code = -1;
  Bytes block;   // the result block, empty when none came back
  Bytes params;  // the parameter record after the call
  HGLOBAL title = nullptr;  // the title field after the call (the test frees it)
};

ImportResult Import(const Bytes& package, const ImportCall& call = {});

// A package of one paragraph, "Hello".
const Bytes& Hello();

// The package in memory at the end of a readable region of whole pages,
// followed by a page that cannot be read.
class ExactMemory {
 public:
  explicit ExactMemory(const Bytes& bytes);
  std::uint8_t* Data() const { return data_; }

 private:
  testsupport::TestPages pages_;
  std::uint8_t* data_ = nullptr;
};

// The result block read back: its header, the main story's text blocks,
// the document information and the page formats.
struct ImportedDocument {
  Bytes bytes;  // the cursors point into these
  std::uint16_t version = 0;
  std::vector<CFHostBlock> blocks;
  HOST_DOC_INFO_CONTENT info;
  std::vector<PAGE_FORMAT> pages;
  std::size_t end = 0;  // offset after the last page format

  // The text of the main story, block after block, terminators excluded.
  std::u16string Text() const;
};

// Reads a whole result block; CFError on a malformed one.
std::unique_ptr<ImportedDocument> ReadResult(const Bytes& block);

// Imports a package and reads the result; the import must succeed.
std::unique_ptr<ImportedDocument> ImportDocument(const Bytes& package, const ImportCall& call = {});

}  // namespace importfx
