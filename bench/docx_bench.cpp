// Import and export of generated documents, each beside its floor.
//
// For each shape of document (tests/support/docx_shapes.h) and each size
// (MiB of word/document.xml) the program generates a package, then, in the
// same run and on the same bytes, times:
// - QM_Import of the package, and its floor: every entry that the import
//   reads, inflated once by one stream: the XML entries streamed, one reader
//   chunk at a time, into a libxml2 SAX2 push parse with empty handlers, the
//   pictures inflated whole;
// - QM_Export of the block that the import returned, and its floor: raw
//   deflate (level -1, window bits -15, memory level 8) and CRC-32 of every
//   entry of the package that the export wrote, by one compressor reset
//   between entries.
// Every figure is the median of --runs runs. The runs interleave the sizes
// and each call alternates with its floor (first the import's runs, then the
// export's), so that a change of the machine's speed during the benchmark
// touches every figure alike. Before each timed call or floor the memory
// that earlier ones freed goes back to the system (malloc_trim), so that
// every call starts as a host's first call would and pays for the memory it
// touches; with --warm the allocator keeps it, and calls whose memory fits
// in what it kept run faster.
// Peak resident memory of each call is measured in a fresh child process (the
// program runs itself with --peak): the child warms up (every call once on a
// small package, then gives the freed memory back), loads its input, resets
// the peak, runs the call once and reports the peak above what it held
// before.
//
// Usage: docx_bench [--shapes a,b] [--sizes 1,10,50] [--runs 5] [--seed 1] [--warm] [--write DIR]
// Exit status: 0 when every target is met, 2 when one is missed or a call
// fails at once (its floor is still measured), 1 when a repeated call or a
// floor failed.
#include <fcntl.h>
#include <libxml/parser.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/package/zip_package.h"
#include "platform/global_memory.h"
#include "platform/xml_sax_reader.h"
#include "tests/support/docx_generator.h"
#include "tests/support/docx_shapes.h"
#include "tests/support/filter_calls.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kChunk = platform::SaxReader::kDefaultChunkSize;
constexpr char kDocumentEntry[] = "word/document.xml";

// The targets.
constexpr double kLeastImportRatio = 0.55;  // of the floor's speed, on the 10 MiB document
constexpr double kLeastExportRatio = 0.70;
constexpr double kImportPeakPerDocumentByte = 3.0;  // beside the result block
constexpr double kExportPeakPerDocumentByte = 6.0;  // of the imported word/document.xml
constexpr double kMostGrowth = 5.5;                 // 50 MiB against 10 MiB, time and peak

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Whether a timed call starts with the memory of earlier calls given back to
// the system (as a host's first call would), or may reuse what the allocator
// kept (--warm).
bool g_cold = true;

template <typename F>
double Seconds(F&& work) {
  if (g_cold) malloc_trim(0);
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- The floors.

void NoElementStart(void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                    const xmlChar**) {}
void NoElementEnd(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}
void NoCharacters(void*, const xmlChar*, int) {}
void NoDocumentEvent(void*) {}
void NoError(void*, const xmlError*) {}
xmlEntityPtr PredefinedEntity(void*, const xmlChar* name) { return xmlGetPredefinedEntity(name); }

// One raw inflate stream for all the entries of a floor, reset between
// them (the least an import needs: its state is made once).
class Inflater {
 public:
  Inflater() { made_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~Inflater() {
    if (made_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Starts on the stored bytes of `entry`; false when there is no stream.
  bool Begin(const Part& entry) {
    if (!made_ || inflateReset(&stream_) != Z_OK) return false;
    stream_.next_in = const_cast<Bytef*>(entry.StoredData());
    stream_.avail_in = entry.CompressedSize();
    return true;
  }
  // Inflates into `size` bytes at `out`; the bytes made, or 0 at the end of
  // the stream, or -1 after a failure.
  long Next(std::uint8_t* out, std::size_t size, bool* ended) {
    stream_.next_out = out;
    stream_.avail_out = static_cast<uInt>(size);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    *ended = status == Z_STREAM_END;
    if (status != Z_OK && status != Z_STREAM_END) return -1;
    return static_cast<long>(size - stream_.avail_out);
  }

 private:
  z_stream stream_{};
  bool made_ = false;
};

// Inflates the entry one reader chunk at a time into a SAX2 parse that does
// nothing with its events; the parser options are the reader's. True when
// the stream and the document were sound.
bool ParseFloorOf(const Part& entry, Inflater& inflater, std::uint8_t* chunk) {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.getEntity = PredefinedEntity;
  sax.startDocument = NoDocumentEvent;
  sax.endDocument = NoDocumentEvent;
  sax.startElementNs = NoElementStart;
  sax.endElementNs = NoElementEnd;
  sax.characters = NoCharacters;
  sax.ignorableWhitespace = NoCharacters;
  sax.cdataBlock = NoCharacters;
  sax.serror = reinterpret_cast<xmlStructuredErrorFunc>(NoError);
  xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
  if (!parser) return false;
  xmlCtxtUseOptions(parser, XML_PARSE_NONET);

  bool ended = !inflater.Begin(entry);
  bool sound = !ended;
  int parsed = 0;
  while (!ended && parsed == 0) {
    const long produced = inflater.Next(chunk, kChunk, &ended);
    if (produced < 0) {
      sound = false;
      break;
    }
    if (produced) parsed = xmlParseChunk(parser, reinterpret_cast<const char*>(chunk), static_cast<int>(produced), 0);
  }
  if (parsed == 0) parsed = xmlParseChunk(parser, nullptr, 0, 1);
  sound = sound && ended && parsed == 0 && parser->wellFormed;
  xmlFreeParserCtxt(parser);
  return sound;
}

// Inflates a binary entry whole into `out`, as an import that keeps its
// bytes must once.
bool InflateFloorOf(const Part& entry, Inflater& inflater, std::vector<std::uint8_t>* out) {
  out->resize(std::max<std::size_t>(entry.UncompressedSize(), 1));
  if (!inflater.Begin(entry)) return false;
  bool ended = false;
  const long produced = inflater.Next(out->data(), entry.UncompressedSize(), &ended);
  return ended && produced == static_cast<long>(entry.UncompressedSize());
}

bool IsXmlEntry(std::string_view name) {
  const auto ends_with = [name](std::string_view end) {
    return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
  };
  return ends_with(".xml") || ends_with(".rels");
}

// The floor of an import: every entry that it reads, each once: the XML
// entries parsed as they are inflated, the others (pictures) inflated whole.
// The entries must be deflated.
bool ImportFloor(const std::vector<Part>& entries) {
  Inflater inflater;
  std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kChunk]);
  std::vector<std::uint8_t> binary;
  bool sound = true;
  for (const Part& entry : entries) {
    sound &= IsXmlEntry(entry.GetName()) ? ParseFloorOf(entry, inflater, chunk.get())
                                         : InflateFloorOf(entry, inflater, &binary);
  }
  return sound;
}

// The entries of a package that its import reads: all but the web settings,
// which it never opens.
std::vector<Part> ImportedEntries(const ZipPackage& zip) {
  std::vector<Part> entries;
  zip.ForEachPart([&](const Part& part) {
    if (part.GetName() != "word/webSettings.xml") entries.push_back(part);
  });
  return entries;
}

// The floor of an export: every entry of the package it wrote, deflated as
// the package writer deflates (raw deflate, one finishing call into a block
// of zlib's bound), by one compressor reset between entries, and its CRC-32
// taken. Returns a CRC of all of them (never 0), 0 when a stream failed.
std::uint32_t ExportFloor(const std::vector<ByteArray>& entries) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  std::size_t largest = 0;
  for (const ByteArray& entry : entries) largest = std::max(largest, entry.Size());
  const uLong capacity = deflateBound(&stream, largest);
  auto* block = static_cast<std::uint8_t*>(std::malloc(capacity));
  bool sound = block != nullptr;
  uLong crcs = 0;
  for (const ByteArray& entry : entries) {
    if (!sound) break;
    if (entry.Size() == 0) continue;  // an empty entry is stored
    sound = deflateReset(&stream) == Z_OK;
    stream.next_in = const_cast<Bytef*>(entry.Data());
    stream.avail_in = static_cast<uInt>(entry.Size());
    stream.next_out = block;
    stream.avail_out = static_cast<uInt>(capacity);
    sound = sound && deflate(&stream, Z_FINISH) == Z_STREAM_END;
    crcs ^= crc32(0, entry.Data(), static_cast<uInt>(entry.Size()));
  }
  deflateEnd(&stream);
  std::free(block);
  return sound ? static_cast<std::uint32_t>(crcs) | 1 : 0;
}

// The uncompressed bytes of every entry of a package.
bool ExtractEntries(const void* bytes, std::size_t size, std::vector<ByteArray>* out) {
  ZipPackage zip;
  if (!zip.Open(bytes, size)) return false;
  bool sound = true;
  zip.ForEachPart([&](const Part& part) {
    ByteArray data;
    sound &= part.GetData(&data) == PART_OK;
    out->push_back(std::move(data));
  });
  return sound;
}

// ---- The calls, as a host makes them.

using testsupport::FilterCall;

FilterCall Import(HGLOBAL package) { return testsupport::ImportPackage(package); }
FilterCall Export(HGLOBAL document) { return testsupport::ExportDocument(document); }

void Release(FilterCall& call) {
  if (call.block) platform::GlobalFree(call.block);
  call.block = nullptr;
}

// ---- Global blocks and files.

bool WriteFile(const std::string& path, const void* bytes, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

bool WriteBlock(const std::string& path, HGLOBAL block) {
  const bool written = WriteFile(path, platform::GlobalLock(block), platform::GlobalSize(block));
  platform::GlobalUnlock(block);
  return written;
}

// Reads a whole file straight into a new global block (nothing else is
// allocated on the way, so the peak before a call is what the block holds).
HGLOBAL ReadBlock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat info {};
  HGLOBAL block = nullptr;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    const auto size = static_cast<std::size_t>(info.st_size);
    block = platform::GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = block ? static_cast<std::uint8_t*>(platform::GlobalLock(block)) : nullptr;
    std::size_t at = 0;
    while (p && at < size) {
      const ssize_t n = ::read(fd, p + at, size - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    if (block) platform::GlobalUnlock(block);
    if (at != size && block) block = platform::GlobalFree(block);
  }
  ::close(fd);
  return block;
}

// The bytes of a global block.
std::vector<std::uint8_t> BlockBytes(HGLOBAL block) {
  const auto* p = static_cast<const std::uint8_t*>(platform::GlobalLock(block));
  std::vector<std::uint8_t> bytes(p, p + platform::GlobalSize(block));
  platform::GlobalUnlock(block);
  return bytes;
}

// The size of word/document.xml in a package; 0 when it has none.
std::size_t DocumentSize(const std::vector<std::uint8_t>& package) {
  ZipPackage zip;
  Part entry;
  return zip.Open(package.data(), package.size()) && zip.FindPart(kDocumentEntry, &entry) ? entry.UncompressedSize()
                                                                                          : 0;
}

// ---- Peak memory, in a child process.

// A field of /proc/self/status in bytes (the file gives kB).
std::size_t StatusBytes(std::string_view field) {
  FILE* file = std::fopen("/proc/self/status", "r");
  if (!file) return 0;
  char line[256];
  std::size_t value = 0;
  while (std::fgets(line, sizeof line, file)) {
    if (std::string_view(line).substr(0, field.size()) == field && line[field.size()] == ':') {
      value = std::strtoull(line + field.size() + 1, nullptr, 10) * 1024;
      break;
    }
  }
  std::fclose(file);
  return value;
}

// Sets the peak resident size (VmHWM) back to the current size.
bool ResetPeak() {
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  if (fd < 0) return false;
  const bool reset = ::write(fd, "5", 1) == 1;
  ::close(fd);
  return reset;
}

// The child: loads FILE, runs one call of KIND and prints
// "<peak above start> <result size> <code> <reset>".
// Runs both calls and both floors once on a small package, so that the code
// they run is resident before a peak is measured: the peak is then what a
// call takes for its data, not the pages of the program that it happens to
// touch first (a few hundred KiB that would otherwise count against small
// documents).
void WarmUp() {
  testsupport::DocxOptions options;
  options.document_bytes = 16 * 1024;
  const std::vector<std::uint8_t> bytes = testsupport::GenerateDocx(options);
  HGLOBAL package = testsupport::GlobalBlockOf(bytes);
  ZipPackage zip;
  if (zip.Open(bytes.data(), bytes.size())) ImportFloor(ImportedEntries(zip));
  FilterCall imported = Import(package);
  if (imported.block) {
    FilterCall exported = Export(imported.block);
    std::vector<ByteArray> written;
    if (exported.block) {
      const std::vector<std::uint8_t> exported_bytes = BlockBytes(exported.block);
      if (ExtractEntries(exported_bytes.data(), exported_bytes.size(), &written)) ExportFloor(written);
    }
    Release(exported);
  }
  Release(imported);
  platform::GlobalFree(package);
  // What the warm-up freed goes back to the system, so that the measured
  // call cannot take it without it counting.
  malloc_trim(0);
}

int MeasurePeak(std::string_view kind, const std::string& path) {
  WarmUp();
  HGLOBAL input = ReadBlock(path);
  if (!input) return 1;
  // The floors' inputs are made before the peak is reset: the entries that
  // an import reads (pointing into the input), or the uncompressed entries
  // of the package that an export wrote.
  ZipPackage zip;
  std::vector<Part> entries;
  std::vector<ByteArray> written;
  if (kind == "import-floor") {
    if (!zip.Open(platform::GlobalLock(input), platform::GlobalSize(input))) return 1;
    entries = ImportedEntries(zip);
  } else if (kind == "export-floor") {
    const bool extracted = ExtractEntries(platform::GlobalLock(input), platform::GlobalSize(input), &written);
    platform::GlobalUnlock(input);
    if (!extracted) return 1;
    input = platform::GlobalFree(input);  // only the entries count
  }
  const bool reset = ResetPeak();
  const std::size_t start = StatusBytes("VmRSS");
  FilterCall result;
  if (kind == "import") {
    result = Import(input);
  } else if (kind == "export") {
    result = Export(input);
  } else if (kind == "import-floor") {
    result.code = ImportFloor(entries) ? 0 : 1;
  } else if (kind == "export-floor") {
    result.code = ExportFloor(written) ? 0 : 1;
  } else {
    return 64;
  }
  const std::size_t peak = StatusBytes("VmHWM");
  const std::size_t result_size = result.block ? platform::GlobalSize(result.block) : 0;
  std::printf("%zu %zu %u %d\n", peak > start ? peak - start : 0, result_size, result.code, reset ? 1 : 0);
  return 0;
}

struct Peak {
  bool measured = false;
  double bytes = 0;
  double result_bytes = 0;
  bool reset = false;
};

Peak RunPeakChild(const std::string& self, std::string_view kind, const std::string& path) {
  const std::string command = "'" + self + "' --peak " + std::string(kind) + " '" + path + "'";
  Peak peak;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return peak;
  unsigned long long bytes = 0, result = 0;
  unsigned code = 0;
  int reset = 0;
  const bool read = std::fscanf(pipe, "%llu %llu %u %d", &bytes, &result, &code, &reset) == 4;
  const int status = ::pclose(pipe);
  if (read && status == 0 && code == 0) {
    peak = {true, static_cast<double>(bytes), static_cast<double>(result), reset != 0};
  }
  return peak;
}

// ---- One document: a shape at a size.

struct Figures {
  const testsupport::DocxShapeInfo* shape = nullptr;
  double size_mib = 0;
  double document_bytes = 0;
  double import_seconds = 0, import_floor_seconds = 0;
  double export_seconds = 0, export_floor_seconds = 0;
  double exported_document_bytes = 0;
  Peak import_peak, import_floor_peak, export_peak, export_floor_peak;
  bool import_ok = false, export_ok = false;
};

struct Settings {
  std::vector<const testsupport::DocxShapeInfo*> shapes;
  std::vector<double> sizes{1, 10, 50};
  int runs = 5;
  std::uint64_t seed = 1;
  std::string folder;  // where the inputs of the children are written
  bool keep = false;
  std::string self;
};

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// What one document needs, made once: the package and the entries of its
// import floor, the import's result and the package that the export wrote
// with its entries uncompressed.
struct Inputs {
  Inputs() = default;
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  ~Inputs() {
    Release(imported);
    if (package) platform::GlobalFree(package);
  }

  Figures figures;
  std::vector<std::uint8_t> bytes;
  HGLOBAL package = nullptr;
  ZipPackage zip;
  std::vector<Part> floor_entries;
  FilterCall imported;
  std::vector<std::uint8_t> exported;    // the package, empty when the export failed
  std::vector<ByteArray> written;        // the export floor's input
  std::vector<double> import_times, import_floor_times, export_times, export_floor_times;
};

// Generates the package and makes one call of each: the export's input is
// the import's result, and the export floor's input is what the export wrote
// (the generated package when there is no export). False when the package
// cannot be read.
bool Prepare(const Settings& settings, const testsupport::DocxShapeInfo* shape, double size_mib, Inputs* in) {
  Figures& figures = in->figures;
  figures.shape = shape;
  figures.size_mib = size_mib;
  testsupport::ShapedDocx shaped =
      testsupport::GenerateShape(shape->shape, static_cast<std::size_t>(size_mib * kMiB), settings.seed);
  in->bytes = std::move(shaped.package);
  figures.document_bytes = static_cast<double>(shaped.document_size);
  std::printf("%s %g MiB: word/document.xml %.2f MiB, package %.2f MiB", std::string(shape->name).c_str(), size_mib,
              shaped.document_size / kMiB, in->bytes.size() / kMiB);

  in->package = testsupport::GlobalBlockOf(in->bytes);
  const bool readable = in->package && in->zip.Open(in->bytes.data(), in->bytes.size());
  if (readable) in->floor_entries = ImportedEntries(in->zip);
  if (!readable || !ImportFloor(in->floor_entries)) {
    std::printf("; the generated package cannot be read\n");
    return false;
  }
  in->imported = Import(in->package);
  if (in->imported.code != 0) {
    std::printf("; QM_Import failed with code %u", in->imported.code);
  } else {
    FilterCall exported = Export(in->imported.block);
    if (exported.code == 0 && exported.block) in->exported = BlockBytes(exported.block);
    if (in->exported.empty() || !ExtractEntries(in->exported.data(), in->exported.size(), &in->written) ||
        DocumentSize(in->exported) == 0) {
      std::printf("; QM_Export failed with code %u", exported.code);
      in->exported.clear();
      in->written.clear();
    } else {
      std::printf("; host document block %.2f MiB; exported word/document.xml %.2f MiB, package %.2f MiB, %zu entries",
                  platform::GlobalSize(in->imported.block) / kMiB, DocumentSize(in->exported) / kMiB,
                  in->exported.size() / kMiB, in->written.size());
    }
    Release(exported);
  }
  std::printf("\n");
  std::fflush(stdout);
  figures.import_ok = in->imported.code == 0;
  figures.export_ok = !in->exported.empty();
  if (!figures.export_ok && !ExtractEntries(in->bytes.data(), in->bytes.size(), &in->written)) return false;
  figures.exported_document_bytes =
      static_cast<double>(figures.export_ok ? DocumentSize(in->exported) : shaped.document_size);
  return true;
}

// Times every call and floor --runs times. Runs interleave the documents and
// each call alternates with its floor, so that a change of the machine's
// speed during the benchmark touches every figure alike; the import's runs
// come first, then the export's. False when a repeated call or floor failed.
bool TimeAll(const Settings& settings, std::vector<std::unique_ptr<Inputs>>& all) {
  bool sound = true;
  for (int run = 0; run < settings.runs; ++run) {
    for (auto& in : all) {
      in->import_floor_times.push_back(Seconds([&] { sound &= ImportFloor(in->floor_entries); }));
      if (!in->figures.import_ok) continue;
      FilterCall again;
      in->import_times.push_back(Seconds([&] { again = Import(in->package); }));
      sound &= again.code == 0;
      Release(again);
    }
  }
  for (int run = 0; run < settings.runs; ++run) {
    for (auto& in : all) {
      in->export_floor_times.push_back(Seconds([&] { sound &= ExportFloor(in->written) != 0; }));
      if (!in->figures.export_ok) continue;
      FilterCall again;
      in->export_times.push_back(Seconds([&] { again = Export(in->imported.block); }));
      sound &= again.code == 0;
      Release(again);
    }
  }
  for (auto& in : all) {
    Figures& figures = in->figures;
    figures.import_floor_seconds = Median(in->import_floor_times);
    figures.export_floor_seconds = Median(in->export_floor_times);
    if (figures.import_ok) figures.import_seconds = Median(in->import_times);
    if (figures.export_ok) figures.export_seconds = Median(in->export_times);
  }
  if (!sound) std::printf("a repeated call or floor failed\n");
  return sound;
}

// The peak of each call and floor, each in a child process of its own.
void MeasurePeaks(const Settings& settings, Inputs& in) {
  Figures& figures = in.figures;
  char size_name[96];
  std::snprintf(size_name, sizeof size_name, "%s-%gmib", std::string(figures.shape->name).c_str(), figures.size_mib);
  const std::string stem = settings.folder + "/" + size_name;
  const std::string package_file = stem + ".docx", block_file = stem + ".block",
                    written_file = stem + "-exported.docx";
  // Without an export the export floor takes the generated package.
  const std::vector<std::uint8_t>& written = figures.export_ok ? in.exported : in.bytes;
  if (WriteFile(package_file, in.bytes.data(), in.bytes.size()) &&
      WriteFile(written_file, written.data(), written.size())) {
    if (figures.import_ok) figures.import_peak = RunPeakChild(settings.self, "import", package_file);
    figures.import_floor_peak = RunPeakChild(settings.self, "import-floor", package_file);
    if (figures.export_ok && WriteBlock(block_file, in.imported.block)) {
      figures.export_peak = RunPeakChild(settings.self, "export", block_file);
    }
    figures.export_floor_peak = RunPeakChild(settings.self, "export-floor", written_file);
  }
  if (!settings.keep) {
    for (const std::string& file : {package_file, block_file, written_file}) ::unlink(file.c_str());
  }
}

std::string PeakText(const Peak& peak) {
  if (!peak.measured) return "      -";
  char text[32];
  std::snprintf(text, sizeof text, "%7.1f%s", peak.bytes / kMiB, peak.reset ? "" : "*");
  return text;
}

void ReportLine(const char* name, bool called, double mib, double seconds, double floor_seconds, const Peak& peak,
                const Peak& floor_peak) {
  if (called) {
    std::printf("%-7s %9.4f %9.4f %11.1f %11.1f %7.3f %10s %10s\n", name, seconds, floor_seconds, mib / seconds,
                mib / floor_seconds, floor_seconds / seconds, PeakText(peak).c_str(), PeakText(floor_peak).c_str());
  } else {
    std::printf("%-7s %9s %9.4f %11s %11.1f %7s %10s %10s\n", name, "-", floor_seconds, "-", mib / floor_seconds,
                "-", "-", PeakText(floor_peak).c_str());
  }
}

// Prints one document's table; returns false when a target is missed or
// could not be measured.
bool Report(const Figures& f) {
  const double in_mib = f.document_bytes / kMiB, out_mib = f.exported_document_bytes / kMiB;
  std::printf("\n== %s %g MiB\n", std::string(f.shape->name).c_str(), f.size_mib);
  std::printf("%-7s %9s %9s %11s %11s %7s %10s %10s\n", "", "call s", "floor s", "call MiB/s", "floor MiB/s",
              "ratio", "peak MiB", "floor MiB");
  ReportLine("import", f.import_ok, in_mib, f.import_seconds, f.import_floor_seconds, f.import_peak,
             f.import_floor_peak);
  ReportLine("export", f.export_ok, out_mib, f.export_seconds, f.export_floor_seconds, f.export_peak,
             f.export_floor_peak);
  bool met = f.import_ok && f.export_ok;
  if (f.import_peak.measured) {
    const double limit = kImportPeakPerDocumentByte * f.document_bytes + f.import_peak.result_bytes;
    const bool below = f.import_peak.bytes <= limit;
    std::printf("import peak %.1f MiB against 3 x %.1f + result %.1f = %.1f MiB: %s\n", f.import_peak.bytes / kMiB,
                in_mib, f.import_peak.result_bytes / kMiB, limit / kMiB, Verdict(below));
    met &= below;
  }
  if (f.export_peak.measured) {
    const double limit = kExportPeakPerDocumentByte * f.document_bytes;
    const bool below = f.export_peak.bytes <= limit;
    std::printf("export peak %.1f MiB against 6 x %.1f = %.1f MiB: %s\n", f.export_peak.bytes / kMiB, in_mib,
                limit / kMiB, Verdict(below));
    met &= below;
  }
  if (f.size_mib == 10 && f.import_ok && f.export_ok) {
    const double import_ratio = f.import_floor_seconds / f.import_seconds;
    const double export_ratio = f.export_floor_seconds / f.export_seconds;
    const bool import_met = import_ratio >= kLeastImportRatio, export_met = export_ratio >= kLeastExportRatio;
    std::printf("import at %.2f of its floor (target %.2f): %s\n", import_ratio, kLeastImportRatio,
                Verdict(import_met));
    std::printf("export at %.2f of its floor (target %.2f): %s\n", export_ratio, kLeastExportRatio,
                Verdict(export_met));
    met &= import_met && export_met;
  }
  return met;
}

// 50 MiB against 10 MiB of each shape, time and peak.
bool ReportGrowth(const testsupport::DocxShapeInfo* shape, const std::vector<Figures>& all) {
  const Figures* ten = nullptr;
  const Figures* fifty = nullptr;
  for (const Figures& f : all) {
    if (f.shape != shape || !f.import_ok || !f.export_ok) continue;
    if (f.size_mib == 10) ten = &f;
    if (f.size_mib == 50) fifty = &f;
  }
  if (!ten || !fifty) return true;
  const auto growth = [](double large, double small) { return small > 0 ? large / small : 0.0; };
  const double size_ratio = fifty->document_bytes / ten->document_bytes;
  const double times[2] = {growth(fifty->import_seconds, ten->import_seconds),
                           growth(fifty->export_seconds, ten->export_seconds)};
  const double peaks[2] = {growth(fifty->import_peak.bytes, ten->import_peak.bytes),
                           growth(fifty->export_peak.bytes, ten->export_peak.bytes)};
  bool met = true;
  for (const double g : {times[0], times[1], peaks[0], peaks[1]}) met &= g > 0 && g <= kMostGrowth;
  std::printf("%-13s 50 MiB against 10 MiB (sizes %.2f x): time import %.2f x, export %.2f x; peak import %.2f x, "
              "export %.2f x (target <= %.1f): %s\n",
              std::string(shape->name).c_str(), size_ratio, times[0], times[1], peaks[0], peaks[1], kMostGrowth,
              Verdict(met));
  return met;
}

// One line per shape and size: the ratios and peaks against their targets.
void ReportSummary(const std::vector<Figures>& all) {
  std::printf("\n%-13s %6s %8s %8s %11s %11s\n", "shape", "MiB", "import", "export", "import peak", "export peak");
  for (const Figures& f : all) {
    const double import_ratio = f.import_ok ? f.import_floor_seconds / f.import_seconds : 0;
    const double export_ratio = f.export_ok ? f.export_floor_seconds / f.export_seconds : 0;
    const double import_peak = f.import_peak.measured ? (f.import_peak.bytes - f.import_peak.result_bytes) / f.document_bytes : 0;
    const double export_peak = f.export_peak.measured ? f.export_peak.bytes / f.document_bytes : 0;
    std::printf("%-13s %6g %8.3f %8.3f %10.2fx %10.2fx\n", std::string(f.shape->name).c_str(), f.size_mib,
                import_ratio, export_ratio, import_peak, export_peak);
  }
  std::printf("(ratios: floor time over call time, targets %.2f and %.2f at 10 MiB; peaks: import above its result, "
              "export, per byte of word/document.xml, targets %.0f and %.0f)\n",
              kLeastImportRatio, kLeastExportRatio, kImportPeakPerDocumentByte, kExportPeakPerDocumentByte);
}

std::vector<double> ParseSizes(const char* text) {
  std::vector<double> sizes;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || v <= 0) return {};
    sizes.push_back(v);
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return {};
  }
  return sizes;
}

std::string SelfPath() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

int Usage() {
  std::fprintf(stderr,
               "usage: docx_bench [--shapes a,b] [--sizes 1,10,50] [--runs N] [--seed N] [--warm] [--write DIR]\n"
               "shapes:");
  for (const testsupport::DocxShapeInfo& shape : testsupport::DocxShapes()) {
    std::fprintf(stderr, " %s", std::string(shape.name).c_str());
  }
  std::fprintf(stderr, "\n");
  return 64;
}

bool ParseShapes(std::string_view text, std::vector<const testsupport::DocxShapeInfo*>* shapes) {
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const testsupport::DocxShapeInfo* shape = testsupport::FindDocxShape(text.substr(0, comma));
    if (!shape) return false;
    shapes->push_back(shape);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return !shapes->empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak") return MeasurePeak(argv[2], argv[3]);

  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg != "--warm" && i + 1 >= argc) return Usage();
    const char* value = arg == "--warm" ? nullptr : argv[++i];
    if (arg == "--shapes") {
      if (!ParseShapes(value, &settings.shapes)) return Usage();
    } else if (arg == "--sizes") {
      settings.sizes = ParseSizes(value);
      if (settings.sizes.empty()) return Usage();
    } else if (arg == "--runs") {
      settings.runs = std::atoi(value);
      if (settings.runs < 1) return Usage();
    } else if (arg == "--seed") {
      settings.seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--warm") {
      g_cold = false;
    } else if (arg == "--write") {
      settings.folder = value;
      settings.keep = true;
    } else {
      return Usage();
    }
  }
  if (settings.shapes.empty()) {
    for (const testsupport::DocxShapeInfo& shape : testsupport::DocxShapes()) settings.shapes.push_back(&shape);
  }
  settings.self = SelfPath();
  char pattern[] = "/tmp/docx-bench-XXXXXX";
  if (settings.folder.empty()) {
    if (!::mkdtemp(pattern)) return 1;
    settings.folder = pattern;
  } else {
    ::mkdir(settings.folder.c_str(), 0755);
  }
  std::printf("docx_bench: %d runs a figure (median), seed %llu, reader chunk %zu KiB, %s allocator\n", settings.runs,
              static_cast<unsigned long long>(settings.seed), kChunk / 1024, g_cold ? "cold" : "warm");
  std::printf("peak: resident memory above the call's input, in a fresh process (* = peak not reset, taken "
              "from the start of the process)\n");

  std::vector<std::unique_ptr<Inputs>> inputs;
  bool ok = true;
  for (const testsupport::DocxShapeInfo* shape : settings.shapes) {
    for (double size : settings.sizes) {
      inputs.push_back(std::make_unique<Inputs>());
      if (!Prepare(settings, shape, size, inputs.back().get())) {
        ok = false;
        inputs.pop_back();
      }
    }
  }
  ok &= TimeAll(settings, inputs);
  std::vector<Figures> all;
  bool met = ok;
  for (auto& in : inputs) {
    MeasurePeaks(settings, *in);
    all.push_back(in->figures);
    met &= Report(all.back());
  }
  std::printf("\n");
  for (const testsupport::DocxShapeInfo* shape : settings.shapes) met &= ReportGrowth(shape, all);
  ReportSummary(all);
  if (!settings.keep) ::rmdir(settings.folder.c_str());
  return !ok ? 1 : met ? 0 : 2;
}
