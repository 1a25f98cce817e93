// Writes the fuzzers' seeds.
//
//   write_seeds SEEDS [BLOCKS [OLE [PACKAGE...]]]
//
// SEEDS gets the import tests' packages, each twice: deflated as the tests
// use it, and stored, so that mutations reach the XML; then a few packages
// of the markup that the later readers take (tables with merges and styles,
// VML drawings and text boxes, form fields) and a small generated document.
// BLOCKS gets the host document blocks that those packages import to, and
// those of the PACKAGE files named (the fixtures and the sample that are
// seeds as they are), as the export fuzzer's seeds. OLE gets inputs of the
// OLE object fuzzer: storages with and without presentations, behind a PNG,
// an EMF and a WMF picture; their packages join SEEDS.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/entry/exports.h"
#include "foundation/entry/host_params.h"
#include "foundation/util/le_bytes.h"
#include "ole_input.h"
#include "platform/compound_file_writer.h"
#include "platform/global_memory.h"
#include "platform/metafile.h"
#include "platform/ole_cache.h"
#include "support/compound_file_builder.h"
#include "support/docx_generator.h"
#include "support/docx_packages.h"
#include "support/filter_calls.h"
#include "support/png_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool WriteFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

bool ReadFile(const std::string& path, Bytes* bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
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

Bytes Pattern(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// An object's storage: its class stream, a metafile presentation when
// `presented`, and native data.
Bytes Storage(bool presented, const Bytes& metafile) {
  platform::CompoundFileWriter writer;
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0001CompObj", Pattern(70, 1));
  if (presented) {
    writer.AddStream(platform::CompoundFileWriter::kRoot, u"\u0002OlePres000",
                     testsupport::PresentationStream(platform::kClipboardMetafilePict, platform::kAspectContent,
                                                     metafile));
  }
  writer.AddStream(platform::CompoundFileWriter::kRoot, u"Native", Pattern(700, 3));
  Bytes file;
  writer.Write(file);
  return file;
}

Bytes Wmf() {
  platform::MetafileRecorder dc;
  dc.SetWindowOrg(0, 0);
  dc.SetWindowExt(30, 40);
  dc.Rectangle(1, 2, 20, 30);
  return dc.Close();
}

// An enhanced metafile: its header (bounds 0, 0, 9, 9), a rectangle and the
// end record.
Bytes Emf() {
  Bytes emf(88, 0);
  le::PutU32(emf.data(), 0, 1), le::PutU32(emf.data(), 4, 88);
  le::PutU32(emf.data(), 16, 9), le::PutU32(emf.data(), 20, 9);
  le::PutU32(emf.data(), 40, 0x464D4520);
  const std::uint32_t records[][6] = {{43, 24, 1, 2, 7, 8}, {14, 20, 0, 16, 20, 0}};
  for (const auto& record : records) {
    for (std::uint32_t i = 0; i < record[1] / 4; ++i) {
      emf.resize(emf.size() + 4);
      le::PutU32(emf.data(), emf.size() - 4, record[i]);
    }
  }
  le::PutU32(emf.data(), 48, static_cast<std::uint32_t>(emf.size()));
  le::PutU32(emf.data(), 52, 3);
  return emf;
}

Bytes Png() {
  testsupport::PngImage image;
  image.width = 3, image.height = 2;
  image.rows = Pattern(image.RowBytes() * 2, 9);
  return testsupport::EncodePng(image);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: write_seeds SEEDS [BLOCKS [OLE [PACKAGE...]]]\n");
    return 64;
  }
  const bool blocks = argc >= 3;
  const auto write = [&](const std::string& name, const docxfx::Bytes& bytes) {
    if (blocks && !WriteImportedBlock(std::string(argv[2]) + "/" + name + ".block", bytes)) return false;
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

  if (argc >= 4) {
    const Bytes wmf = Wmf();
    const struct {
      const char* name;
      oleinput::PictureKind kind;
      Bytes picture;
    } pictures[] = {{"png", oleinput::PictureKind::kPng, Png()},
                    {"emf", oleinput::PictureKind::kEmf, Emf()},
                    {"wmf", oleinput::PictureKind::kWmf, wmf}};
    for (const auto& picture : pictures) {
      for (const bool presented : {false, true}) {
        const Bytes input = oleinput::Encode(picture.kind, Storage(presented, wmf), picture.picture);
        const std::string name = std::string("ole-") + picture.name + (presented ? "-presented" : "");
        if (!WriteFile(std::string(argv[3]) + "/" + name, input.data(), input.size())) return 74;
        // The package too, for the other import fuzzers.
        if (!write(name, oleinput::Package(oleinput::Decode(input)))) return 74;
      }
    }
  }
  for (int i = 4; i < argc; ++i) {
    Bytes package;
    if (!ReadFile(argv[i], &package)) return 66;
    std::string name = argv[i];
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    if (!WriteImportedBlock(std::string(argv[2]) + "/" + name + ".block", package)) return 74;
  }
  return 0;
}
