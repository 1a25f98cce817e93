// qmhost: plays the host of the filter. It loads libqmdocx.so (qmdocx.dll
// on Windows), builds the host's records, calls the exported functions and
// prints what comes back.
//
//   qmhost [--lib PATH] info
//   qmhost dump FILE    # lists the host document block in FILE
//   qmhost [--lib PATH] export [--to file|global] IN OUT.docx
//   qmhost [--lib PATH] import [--host-version N] [--from global|file|memory] [--title] [--options N] IN.docx OUT
//   qmhost [--lib PATH] roundtrip IN.docx OUT.docx
//
// The exit status is the filter's result code (for dump: the code of a
// malformed block), 64 for a usage error, 70 when the library cannot be
// loaded, 74 when an exported package cannot be written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hostblock/host_block.h"
#include "foundation/util/le_bytes.h"
#include "platform/win_types.h"
#include "tools/content_summary.h"
#include "tools/host_block_dump.h"
#include "tools/host_loader.h"

namespace {

constexpr int kUsage = 64;
constexpr int kNoLibrary = 70;  // the library could not be loaded
constexpr int kWriteFailed = 74;  // the package could not be written

struct Filter {
  void* library = nullptr;
  void (*GetFilterInfo)(void*) = nullptr;
  std::uint16_t (*QM_Import)(HGLOBAL, HANDLE, void*, void*, void*, void*) = nullptr;
  std::uint16_t (*QM_Export)(HGLOBAL, HANDLE, HGLOBAL*, void*, std::uint32_t*) = nullptr;
  HGLOBAL (*GlobalAlloc)(unsigned, std::size_t) = nullptr;
  void* (*GlobalLock)(HGLOBAL) = nullptr;
  int (*GlobalUnlock)(HGLOBAL) = nullptr;
  std::size_t (*GlobalSize)(HGLOBAL) = nullptr;
  unsigned (*GlobalFlags)(HGLOBAL) = nullptr;
  HGLOBAL (*GlobalFree)(HGLOBAL) = nullptr;
};

template <class F>
bool Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(host::FindExport(library, name));
  if (!*out) std::fprintf(stderr, "qmhost: %s not exported\n", name);
  return *out != nullptr;
}

bool Load(const std::string& path, Filter* filter) {
  std::string error;
  filter->library = host::OpenLibrary(path, &error);
  if (!filter->library) {
    std::fprintf(stderr, "qmhost: cannot load %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  void* l = filter->library;
  host::GlobalMemory memory;
  if (!Resolve(l, "GetFilterInfo", &filter->GetFilterInfo) || !Resolve(l, "QM_Import", &filter->QM_Import) ||
      !Resolve(l, "QM_Export", &filter->QM_Export) || !host::LoadGlobalMemory(l, &memory))
    return false;
  filter->GlobalAlloc = memory.Alloc;
  filter->GlobalLock = memory.Lock;
  filter->GlobalUnlock = memory.Unlock;
  filter->GlobalSize = memory.Size;
  filter->GlobalFlags = memory.Flags;
  filter->GlobalFree = memory.Free;
  return true;
}

int CommandInfo(const Filter& filter) {
  std::uint8_t record[56] = {};
  le::PutU32(record, 0, sizeof record);
  filter.GetFilterInfo(record);
  std::printf("size %u\n", le::U32(record, 0));
  std::printf("lowest version %u\n", le::U32(record, 4));
  std::printf("highest version %u\n", le::U32(record, 8));
  std::printf("value at 12 %u\n", le::U32(record, 12));
  std::printf("value at 16 %u\n", le::U16(record, 16));
  std::printf("value at 18 %u\n", le::U16(record, 18));
  std::printf("value at 20 %u\n", le::U16(record, 20));
  std::printf("value at 22 %u\n", le::U16(record, 22));
  std::printf("value at 24 %u\n", le::U16(record, 24));
  return 0;
}

// Lists a host document block read from a file; it needs no library.
int CommandDump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", path.c_str());
    return kUsage;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DumpHostBlock(bytes, stdout);
}

int Usage() {
  std::fprintf(stderr,
               "usage: qmhost [--lib PATH] info\n       qmhost dump FILE\n"
               "       qmhost [--lib PATH] export [--to file|global] IN OUT.docx\n"
               "       qmhost [--lib PATH] import [--host-version N] [--from global|file|memory] [--title] [--options N] IN.docx OUT\n"
               "       qmhost [--lib PATH] roundtrip IN.docx OUT.docx\n");
  return kUsage;
}

// What the package written to `path` holds, by kind of content.
void PrintPackageSummary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ContentSummary summary;
  if (!SummarizePackage(bytes, &summary)) {
    std::printf("error: the package cannot be read\n");
    return;
  }
  PrintContentSummary(summary, true, stdout);
}

// Exports the host document block held in IN: the block goes to QM_Export
// in a global block, and the package comes back written to OUT through its
// descriptor (--to file, the default) or in a global block through the
// result slot (--to global), which is then written to OUT. Prints the
// result code and the package size; the exit status is the result code.
int CommandExport(const Filter& filter, std::vector<std::string> args) {
  bool to_file = true;
  if (args.size() == 4 && args[0] == "--to" && (args[1] == "file" || args[1] == "global")) {
    to_file = args[1] == "file";
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 2) return Usage();
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", args[0].c_str());
    return kUsage;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HGLOBAL document = filter.GlobalAlloc(0x2, bytes.size());
  if (!document) {
    std::fprintf(stderr, "qmhost: out of memory\n");
    return kNoLibrary;
  }
  if (!bytes.empty()) {
    std::memcpy(filter.GlobalLock(document), bytes.data(), bytes.size());
    filter.GlobalUnlock(document);
  }
  const HANDLE out = host::OpenFile(args[1], true);
  if (out == INVALID_HANDLE_VALUE) {
    filter.GlobalFree(document);
    std::fprintf(stderr, "qmhost: cannot write %s\n", args[1].c_str());
    return kUsage;
  }
  HGLOBAL package = nullptr;
  std::uint32_t size = 0;
  const HANDLE file = to_file ? out : INVALID_HANDLE_VALUE;
  const std::uint16_t result = filter.QM_Export(document, file, to_file ? nullptr : &package, nullptr, &size);
  filter.GlobalFree(document);
  if (package) {
    const void* data = filter.GlobalLock(package);
    const bool written = host::WriteFile(out, data, filter.GlobalSize(package));
    filter.GlobalUnlock(package);
    filter.GlobalFree(package);
    if (!written) {
      host::CloseFile(out);
      std::fprintf(stderr, "qmhost: cannot write %s\n", args[1].c_str());
      return kWriteFailed;
    }
  }
  host::CloseFile(out);
  std::printf("result %u\n", result);
  std::printf("package size %u\n", size);
  if (result == 0) PrintPackageSummary(args[1]);
  return result;
}

// ---- import and roundtrip ------------------------------------------------------

constexpr std::size_t kParamsSize = 342;
constexpr std::uint32_t kOptionTitle = 0x80;

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  if (!in) return {};
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A UTF-16 string quoted as the listing quotes strings.
std::string Quoted(const char16_t* text, std::size_t length) {
  std::string out = "\"";
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out + "\"";
}

// The package in memory that ends exactly where a readable region ends: a
// region of whole pages holding the package at its end, followed by a page
// that cannot be read (so that no neighbouring mapping extends the region).
class ExactMemory {
 public:
  explicit ExactMemory(const std::vector<std::uint8_t>& bytes) {
    const std::size_t page = host::PageSize();
    const std::size_t pages = (bytes.size() + page - 1) / page;
    size_ = (pages + 1) * page;
    region_ = static_cast<std::uint8_t*>(host::MapPages(size_));
    if (!region_) return;
    host::ProtectPagesNoAccess(region_ + pages * page, page);
    data_ = region_ + pages * page - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~ExactMemory() {
    if (region_) host::UnmapPages(region_, size_);
  }
  ExactMemory(const ExactMemory&) = delete;
  ExactMemory& operator=(const ExactMemory&) = delete;
  void* Data() const { return data_; }

 private:
  std::uint8_t* region_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// What an import gave back: the code, the result block's bytes and the
// host's parameter record after the write-back.
struct ImportOutcome {
  std::uint16_t result = 0;
  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> params = std::vector<std::uint8_t>(kParamsSize);
  std::string title;  // quoted, or "none"
};

int ImportPackage(const Filter& filter, const std::vector<std::uint8_t>& package, const std::string& path,
                  const std::string& from, unsigned version, std::uint32_t options, ImportOutcome* outcome) {
  const bool title = (options & kOptionTitle) != 0;
  le::PutU16(outcome->params.data(), 0, static_cast<std::uint16_t>(version));
  le::PutU32(outcome->params.data(), 194, options);
  std::uint8_t slot[8] = {};
  le::PutU16(slot, 0, static_cast<std::uint16_t>(version));
  HGLOBAL input = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::unique_ptr<ExactMemory> memory;
  if (from == "global") {
    input = filter.GlobalAlloc(0x2, package.size());
    if (!input) return kNoLibrary;
    if (!package.empty()) {
      std::memcpy(filter.GlobalLock(input), package.data(), package.size());
      filter.GlobalUnlock(input);
    }
  } else if (from == "file") {
    file = host::OpenFile(path, false);
    if (file == INVALID_HANDLE_VALUE) return kUsage;
  } else {
    memory = std::make_unique<ExactMemory>(package);
    if (!memory->Data()) return kNoLibrary;
  }
  outcome->result = filter.QM_Import(input, file, memory ? memory->Data() : nullptr, slot, outcome->params.data(),
                                     nullptr);
  if (input) filter.GlobalFree(input);
  host::CloseFile(file);
  if (HGLOBAL block = le::Pointer(slot, 0)) {
    const auto* data = static_cast<const std::uint8_t*>(filter.GlobalLock(block));
    outcome->block.assign(data, data + filter.GlobalSize(block));
    filter.GlobalUnlock(block);
    filter.GlobalFree(block);
  }
  outcome->title = "none";
  if (HGLOBAL handle = le::Pointer(outcome->params.data(), 36); handle && title) {
    const auto* text = static_cast<const char16_t*>(filter.GlobalLock(handle));
    const std::size_t units = filter.GlobalSize(handle) / 2;
    std::size_t length = 0;
    while (length < units && text[length] != 0) ++length;
    outcome->title = Quoted(text, length);
    filter.GlobalUnlock(handle);
    filter.GlobalFree(handle);
    le::PutPointer(outcome->params.data(), 36, nullptr);
  }
  return 0;
}

// Reads the package at `path` and imports it; a code of the harness (not
// the filter's) when that cannot be done.
int ImportFile(const Filter& filter, const std::string& path, const std::string& from, unsigned version,
               std::uint32_t options,
               ImportOutcome* outcome) {
  bool ok = false;
  const std::vector<std::uint8_t> package = ReadWholeFile(path, &ok);
  if (!ok) {
    std::fprintf(stderr, "qmhost: cannot read %s\n", path.c_str());
    return kUsage;
  }
  return ImportPackage(filter, package, path, from, version, options, outcome);
}

// Prints what the import gave the host: the code, the page values, the
// background, the title and the main story's text blocks and characters.
void PrintImportSummary(const ImportOutcome& outcome) {
  std::printf("result %u\n", outcome.result);
  if (outcome.result != 0) return;
  const std::uint8_t* p = outcome.params.data();
  std::printf("page %u x %u\n", le::U32(p, 20), le::U32(p, 24));
  std::printf("margins left %d top %d right %d bottom %d\n", le::I16(p, 28), le::I16(p, 30), le::I16(p, 32),
              le::I16(p, 34));
  const std::uint32_t background = le::U32(p, 44);
  if (background == 0x80000000u) {
    std::printf("background none\n");
  } else {
    std::printf("background 0x%06X\n", background);
  }
  std::printf("title %s\n", outcome.title.c_str());
  std::uint32_t blocks = 0;
  ContentSummary summary;
  bool complete = false;
  try {
    CFByteReader in(outcome.block.data(), outcome.block.size());
    blocks = HOST_BLOCK_HEADER<const std::uint8_t>(in.Take(HOST_BLOCK_HEADER<const std::uint8_t>::kSize))
                 .TextBlockCount();
    summary = SummarizeHostBlock(outcome.block);
    complete = true;
  } catch (const CFError& error) {
    std::printf("error: code %d in the result block\n", error.code);
  }
  std::printf("text blocks %u\n", blocks);
  std::printf("characters %llu\n", static_cast<unsigned long long>(summary.characters));
  if (complete) PrintContentSummary(summary, false, stdout);
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Imports IN.docx (from a global block, the file itself or memory that ends
// with the package) for host version N (default 1800), asking for the title
// with --title and setting the option bits N of --options N (decimal, or hex
// after 0x) as well; writes the result block to OUT and prints the summary. The
// exit status is the result code.
int CommandImport(const Filter& filter, std::vector<std::string> args) {
  unsigned version = 1800;
  std::string from = "global";
  std::uint32_t options = 0;
  while (!args.empty() && args[0].rfind("--", 0) == 0) {
    if (args[0] == "--title") {
      options |= kOptionTitle;
      args.erase(args.begin());
    } else if (args.size() >= 2 && args[0] == "--options") {
      options |= static_cast<std::uint32_t>(std::strtoul(args[1].c_str(), nullptr, 0));
      args.erase(args.begin(), args.begin() + 2);
    } else if (args.size() >= 2 && args[0] == "--host-version") {
      version = static_cast<unsigned>(std::strtoul(args[1].c_str(), nullptr, 10));
      args.erase(args.begin(), args.begin() + 2);
    } else if (args.size() >= 2 && args[0] == "--from" &&
               (args[1] == "global" || args[1] == "file" || args[1] == "memory")) {
      from = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else {
      return Usage();
    }
  }
  if (args.size() != 2) return Usage();
  ImportOutcome outcome;
  if (const int failed = ImportFile(filter, args[0], from, version, options, &outcome)) return failed;
  if (outcome.result == 0 && !WriteWholeFile(args[1], outcome.block)) {
    std::fprintf(stderr, "qmhost: cannot write %s\n", args[1].c_str());
    return kWriteFailed;
  }
  PrintImportSummary(outcome);
  return outcome.result;
}

// Imports IN.docx and exports the result to OUT.docx (through a temporary
// file that holds the result block), printing both summaries; the exit
// status is the first code that is not 0.
int CommandRoundTrip(const Filter& filter, const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage();
  ImportOutcome outcome;
  if (const int failed = ImportFile(filter, args[0], "global", 1800, kOptionTitle, &outcome)) return failed;
  std::printf("import\n");
  PrintImportSummary(outcome);
  if (outcome.result != 0) return outcome.result;
  const std::string temporary = host::TemporaryFilePath();
  if (temporary.empty()) return kWriteFailed;
  int result = kWriteFailed;
  if (WriteWholeFile(temporary, outcome.block)) {
    std::printf("export\n");
    std::fflush(stdout);
    result = CommandExport(filter, {temporary, args[1]});
  }
  host::RemoveFile(temporary);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  host::PrepareProcess();
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string library = host::DefaultLibraryPath();
  if (const char* env = std::getenv("QMHOST_LIBRARY")) library = env;
  if (args.size() >= 2 && args[0] == "--lib") {
    library = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  const std::string command = args[0];
  args.erase(args.begin());
  Filter filter;
  if (command == "info") {
    if (!args.empty()) return Usage();
    if (!Load(library, &filter)) return kNoLibrary;
    return CommandInfo(filter);
  }
  if (command == "dump") {
    if (args.size() != 1) return Usage();
    return CommandDump(args[0]);
  }
  if (command == "export") {
    if (args.size() != 2 && args.size() != 4) return Usage();
    if (!Load(library, &filter)) return kNoLibrary;
    return CommandExport(filter, args);
  }
  if (command == "import" || command == "roundtrip") {
    if (!Load(library, &filter)) return kNoLibrary;
    return command == "import" ? CommandImport(filter, args) : CommandRoundTrip(filter, args);
  }
  return Usage();
}
