// qmhost: plays the host of the filter. It loads libqmdocx.so, builds the
// host's records, calls the exported functions and prints what comes back.
//
//   qmhost [--lib PATH] info
//   qmhost dump FILE    # lists the host document block in FILE
//   qmhost [--lib PATH] export [--to file|global] IN OUT.docx
//
// The exit status is the filter's result code (for dump: the code of a
// malformed block), 64 for a usage error, 70 when the library cannot be
// loaded, 74 when an exported package cannot be written.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/util/le_bytes.h"
#include "platform/win_types.h"
#include "tools/host_block_dump.h"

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

std::string DefaultLibraryPath() {
  std::vector<char> path(4096);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "libqmdocx.so";
  std::string self(path.data(), static_cast<std::size_t>(n));
  const std::size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/libqmdocx.so";
}

template <class F>
bool Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(::dlsym(library, name));
  if (!*out) std::fprintf(stderr, "qmhost: %s not exported\n", name);
  return *out != nullptr;
}

bool Load(const std::string& path, Filter* filter) {
  filter->library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!filter->library) {
    std::fprintf(stderr, "qmhost: cannot load %s: %s\n", path.c_str(), ::dlerror());
    return false;
  }
  void* l = filter->library;
  return Resolve(l, "GetFilterInfo", &filter->GetFilterInfo) && Resolve(l, "QM_Import", &filter->QM_Import) &&
         Resolve(l, "QM_Export", &filter->QM_Export) && Resolve(l, "QMGlobalAlloc", &filter->GlobalAlloc) &&
         Resolve(l, "QMGlobalLock", &filter->GlobalLock) && Resolve(l, "QMGlobalUnlock", &filter->GlobalUnlock) &&
         Resolve(l, "QMGlobalSize", &filter->GlobalSize) && Resolve(l, "QMGlobalFlags", &filter->GlobalFlags) &&
         Resolve(l, "QMGlobalFree", &filter->GlobalFree);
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
               "       qmhost [--lib PATH] export [--to file|global] IN OUT.docx\n");
  return kUsage;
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
  const int out = ::open(args[1].c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    filter.GlobalFree(document);
    std::fprintf(stderr, "qmhost: cannot write %s\n", args[1].c_str());
    return kUsage;
  }
  HGLOBAL package = nullptr;
  std::uint32_t size = 0;
  const HANDLE file = to_file ? reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(out))
                              : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
  const std::uint16_t result = filter.QM_Export(document, file, to_file ? nullptr : &package, nullptr, &size);
  filter.GlobalFree(document);
  if (package) {
    const auto* data = static_cast<const char*>(filter.GlobalLock(package));
    const std::size_t length = filter.GlobalSize(package);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t put = ::write(out, data + done, length - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    filter.GlobalUnlock(package);
    filter.GlobalFree(package);
    if (done != length) {
      ::close(out);
      std::fprintf(stderr, "qmhost: cannot write %s\n", args[1].c_str());
      return kWriteFailed;
    }
  }
  ::close(out);
  std::printf("result %u\n", result);
  std::printf("package size %u\n", size);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string library = DefaultLibraryPath();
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
  return Usage();
}
