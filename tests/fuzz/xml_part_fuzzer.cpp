// libFuzzer target with a structure-aware mutator: the corpus holds
// packages, and each mutation changes the bytes of one XML part of a package
// and writes the package again with that part's correct CRC and sizes,
// stored or deflated, the other entries as they were. The import thus gets
// past the zip layer to the readers of every part. An input that is no
// package is mutated as bytes. The target imports its input as the byte
// fuzzer does.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/package/zip_package.h"
#include "foundation/util/le_bytes.h"
#include "fuzz_import.h"
#include "support/docx_packages.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

using Bytes = std::vector<std::uint8_t>;

bool IsXmlName(std::string_view name) {
  const auto ends = [&](std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
      char c = name[name.size() - suffix.size() + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != suffix[i]) return false;
    }
    return true;
  };
  return ends(".xml") || ends(".rels");
}

Bytes RawDeflate(const Bytes& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  Bytes out(deflateBound(&stream, bytes.size()));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : Bytes{};
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  ZipPackage package;
  std::vector<docxfx::ZipEntry> entries;
  std::vector<std::size_t> xml;  // indexes of the XML parts
  if (package.Open(data, size)) {
    package.ForEachPart([&](const Part& part) {
      docxfx::ZipEntry& e = entries.emplace_back();
      e.name = part.GetName();
      e.method = le::U16(part.CentralHeader(), zip::kCenMethod);
      e.crc = le::U32(part.LocalHeader(), zip::kLocCrc);
      e.size = part.UncompressedSize();
      if (part.StoredData() != nullptr) e.stored.assign(part.StoredData(), part.StoredData() + part.CompressedSize());
      if (IsXmlName(e.name)) xml.push_back(entries.size() - 1);
    });
  }
  if (xml.empty()) return LLVMFuzzerMutate(data, size, max_size);

  docxfx::ZipEntry& chosen = entries[xml[seed % xml.size()]];
  ByteArray content;
  Part part;
  if (!package.FindPart(chosen.name, &part) || part.GetData(&content) != PART_OK) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  // The part mutated as bytes, in room for it to grow.
  Bytes bytes(content.Data(), content.Data() + content.Size());
  const std::size_t room = std::max<std::size_t>(bytes.size() * 2 + 64, 256);
  bytes.resize(room);
  bytes.resize(LLVMFuzzerMutate(bytes.data(), content.Size(), room));

  chosen.size = static_cast<std::uint32_t>(bytes.size());
  chosen.crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
  const bool deflate = ((seed >> 16) & 1) != 0;
  chosen.method = deflate ? zip::kMethodDeflated : zip::kMethodStored;
  chosen.stored = deflate ? RawDeflate(bytes) : bytes;
  if (deflate && chosen.stored.empty() && !bytes.empty()) return LLVMFuzzerMutate(data, size, max_size);
  const Bytes zip = docxfx::ZipOfEntries(entries);
  if (zip.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, zip.data(), zip.size());
  return zip.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzimport::ImportAsHost(data, size, size);
  return 0;
}
