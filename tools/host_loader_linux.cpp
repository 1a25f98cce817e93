// The harness's system on Linux: dlopen, descriptors as file handles, mmap.
#include "tools/host_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host {

// Nothing to set: streams on Linux make no difference between text and binary mode.
void PrepareProcess() {}

std::string DefaultLibraryPath() {
  std::vector<char> path(4096);
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "libqmdocx.so";
  std::string self(path.data(), static_cast<std::size_t>(n));
  const std::size_t slash = self.rfind('/');
  // A program at /opt/qm/qmhost gives /opt/qm/libqmdocx.so.
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/libqmdocx.so";
}

void* OpenLibrary(const std::string& path, std::string* error) {
  // RTLD_NOW binds the functions at load, so an undefined one fails here with a message and not in
  // the middle of a later call.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) *error = ::dlerror();
  return library;
}

void* FindExport(void* library, const char* name) { return ::dlsym(library, name); }

namespace {
// F is deduced from the member that `out` points to, so the cast takes the signature declared
// there; nothing checks it against the exported function.
template <class F>
bool Resolve(void* library, const char* name, F* out) {
  *out = reinterpret_cast<F>(FindExport(library, name));
  if (!*out) std::fprintf(stderr, "qmhost: %s not exported\n", name);
  return *out != nullptr;
}
}  // namespace

// Stops at the first name that is not found: only that one is printed, and the members after it
// keep their old values.
bool LoadGlobalMemory(void* library, GlobalMemory* memory) {
  return Resolve(library, "QMGlobalAlloc", &memory->Alloc) && Resolve(library, "QMGlobalLock", &memory->Lock) &&
         Resolve(library, "QMGlobalUnlock", &memory->Unlock) && Resolve(library, "QMGlobalSize", &memory->Size) &&
         Resolve(library, "QMGlobalFlags", &memory->Flags) && Resolve(library, "QMGlobalFree", &memory->Free);
}

HANDLE OpenFile(const std::string& path, bool write) {
  const int descriptor = write ? ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644) : ::open(path.c_str(), O_RDONLY);
  // The descriptor's number itself becomes the handle: 3 gives the handle value 3. As 0 is a valid
  // descriptor, failure has to be tested with INVALID_HANDLE_VALUE, not null.
  return descriptor < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(descriptor));
}

bool WriteFile(HANDLE file, const void* bytes, std::size_t size) {
  const int descriptor = static_cast<int>(reinterpret_cast<std::intptr_t>(file));
  std::size_t done = 0;
  // write may take fewer bytes than asked. If 4096 of 10000 are taken, the next turn asks for the
  // 5904 left, starting at offset 4096.
  while (done < size) {
    const ssize_t put = ::write(descriptor, static_cast<const char*>(bytes) + done, size - done);
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

void CloseFile(HANDLE file) {
  // ImportPackage closes its handle whatever the source was, so a handle that was never opened
  // must pass here without effect.
  if (file != INVALID_HANDLE_VALUE) ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(file)));
}

std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void* MapPages(std::size_t bytes) {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, which is not null, while callers test for null.
  return pages == MAP_FAILED ? nullptr : pages;
}

bool ProtectPagesNoAccess(void* pages, std::size_t bytes) { return ::mprotect(pages, bytes, PROT_NONE) == 0; }

// `bytes` must be the full size that was mapped, protected pages included, or part of the mapping
// stays.
void UnmapPages(void* pages, std::size_t bytes) { ::munmap(pages, bytes); }

std::string TemporaryFilePath() {
  char temporary[] = "/tmp/qmhost-XXXXXX";
  // mkstemp replaces the X's in the array and creates the file, which holds the name after the
  // descriptor is closed, until RemoveFile.
  const int descriptor = ::mkstemp(temporary);
  if (descriptor < 0) return {};
  ::close(descriptor);
  return temporary;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace host
