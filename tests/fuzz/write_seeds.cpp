// Writes the import tests' packages into a folder as the fuzzer's seeds,
// each twice: deflated as the tests use it, and stored, so that mutations
// reach the XML; then a few packages of the markup that the later readers
// take (tables with merges and styles, VML drawings and text boxes, form
// fields) and a small generated document. With a second folder, the host
// document blocks that those packages import to go there too, as the
// export fuzzer's seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/le_bytes.h"
#include "platform/global_memory.h"
#include "support/docx_generator.h"
#include "support/filter_calls.h"
#include "support/docx_packages.h"


bool WriteFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// The host document block that `package` imports to, written to `path`;
// true also when the package does not import.
bool WriteImportedBlock(const std::string& path, const docxfx::Bytes& package) {
  HGLOBAL input = testsupport::GlobalBlockOf(package);
  if (!input) return false;
  std::uint8_t slot[ImportResultSlot::kSize] = {};
  le::PutU16(slot, 0, 1800);
  std::uint8_t params[FilterParams::kSize] = {};
  le::PutU16(params, FilterParams::kHostVersion, 1800);
  le::PutU32(params, FilterParams::kOptions, FilterParams::kOptionFieldKeywords);  // fields kept as marks
  const std::uint16_t code = QM_Import(input, INVALID_HANDLE_VALUE, nullptr, slot, params, nullptr);
  platform::GlobalFree(input);
  HGLOBAL result = le::Pointer(slot, 0);
  bool written = true;
  if (code == 0 && result) {
    const std::vector<std::uint8_t> bytes = testsupport::GlobalBlockBytes(result);
    written = WriteFile(path, bytes.data(), bytes.size());
  }
  if (result) platform::GlobalFree(result);
  return written;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: write_seeds FOLDER [BLOCK-FOLDER]\n");
    return 64;
  }
  const auto write = [&](const std::string& name, const docxfx::Bytes& bytes) {
    if (argc == 3 && !WriteImportedBlock(std::string(argv[2]) + "/" + name + ".block", bytes)) return false;
    return WriteFile(std::string(argv[1]) + "/" + name + ".docx", bytes.data(), bytes.size());
  };
  for (const auto& [name, parts] : docxfx::SamplePackageParts()) {
    if (!write(name, docxfx::ZipOf(parts)) || !write(name + "-stored", docxfx::StoredZipOf(parts))) return 74;
  }
  for (const auto& [name, bytes] : docxfx::ReaderSamplePackages()) {
    if (!write(name, bytes)) return 74;
  }
  testsupport::DocxOptions generated;
  generated.document_bytes = 6000;
  if (!write("generated", docxfx::Bytes(testsupport::GenerateDocx(generated)))) return 74;
  return 0;
}
