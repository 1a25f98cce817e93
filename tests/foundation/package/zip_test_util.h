// Hand-made zip packages and small helpers for the container's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/package/zip_package.h"
#include "support/test_support.h"

namespace ziptest {

std::vector<std::uint8_t> Bytes(std::string_view text);
std::string Text(const ByteArray& array);
std::uint32_t Crc(std::string_view text);
std::vector<std::uint8_t> RawDeflate(std::string_view text);

// One entry as it lies in a hand-made package.
struct RawEntry {
  std::string name;
  std::vector<std::uint8_t> stored;  // the bytes after the local header
  std::uint16_t method = zip::kMethodStored;
  std::uint16_t version = 10;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0;
  std::uint32_t uncompressed = 0;
};
RawEntry Stored(std::string name, std::string_view content);
RawEntry Deflated(std::string name, std::string_view content);

struct RawZip {
  std::vector<std::uint8_t> bytes;
  std::vector<std::size_t> local_at;    // offset of each local header
  std::vector<std::size_t> central_at;  // offset of each central header
  std::size_t end_at = 0;               // offset of the end record

  std::uint8_t* At(std::size_t offset) { return bytes.data() + offset; }
};

// Local headers with their data, the central directory (optionally closed by
// a digital-signature record), the end record and its comment. With the
// descriptor flag set, the local header's CRC and sizes are 0.
RawZip BuildZip(const std::vector<RawEntry>& entries, std::string_view comment = {}, bool signature_record = false);

// Extracts `name` from `package`; the result code goes to `*result`.
std::string Extract(const ZipPackage& package, std::string_view name, int* result);

// Opens `bytes` and extracts `name`: the part's result code, or -1 when the
// package does not open and -2 when the entry is not there.
int ExtractResult(const std::vector<std::uint8_t>& bytes, std::string_view name);

// A part named `name` holding `content`.
Part MakePart(std::u16string_view name, std::string_view content);

// A fresh temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  const std::string& Path() const { return folder_.Folder(); }

 private:
  testsupport::TempFile folder_;
};

// Whether a command is on the PATH.
bool HaveCommand(const std::string& name);

// Saves the package and returns the block's bytes (the block is freed).
std::vector<std::uint8_t> SaveToBytes(ZipPackage& package);

}  // namespace ziptest
