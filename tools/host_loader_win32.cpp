// The harness's system on Windows: LoadLibrary, the system's global memory
// and file handles, VirtualAlloc.
#include "tools/host_loader.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include <windows.h>

namespace host {

// In text mode the runtime would write each \n as \r\n.
void PrepareProcess() {
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
}

std::string DefaultLibraryPath() {
  char self[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  // A result equal to the buffer size means that the path was cut off. The bare name then leaves
  // the folder to the system's search order.
  if (n == 0 || n >= MAX_PATH) return "qmdocx.dll";
  std::string path(self, n);
  // Windows accepts both separators in a path, so the last of either kind ends the folder.
  const std::size_t slash = path.find_last_of("\\/");
  return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "\\qmdocx.dll";
}

void* OpenLibrary(const std::string& path, std::string* error) {
  HMODULE library = ::LoadLibraryA(path.c_str());
  // Only the number is given: a library that is not found reads "error 126".
  if (!library) *error = "error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(library);
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

namespace {
// These wrappers have the plain signatures that GlobalMemory's pointers need; the system's
// functions use the WINAPI calling convention, which is a different type on 32-bit x86.
HGLOBAL Alloc(unsigned flags, std::size_t bytes) { return ::GlobalAlloc(flags, bytes); }
void* Lock(HGLOBAL handle) { return ::GlobalLock(handle); }
int Unlock(HGLOBAL handle) { return ::GlobalUnlock(handle); }
std::size_t Size(HGLOBAL handle) { return ::GlobalSize(handle); }
unsigned Flags(HGLOBAL handle) { return ::GlobalFlags(handle); }
HGLOBAL Free(HGLOBAL handle) { return ::GlobalFree(handle); }
}  // namespace

// The library is not asked, so this form cannot fail.
bool LoadGlobalMemory(void*, GlobalMemory* memory) {
  *memory = GlobalMemory{Alloc, Lock, Unlock, Size, Flags, Free};
  return true;
}

HANDLE OpenFile(const std::string& path, bool write) {
  // While the handle is open, others may open the file for reading but not for writing.
  return ::CreateFileA(path.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteFile(HANDLE file, const void* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD put = 0;
    // The system call takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
    // is written as 1, 1 and 0.5.
    const DWORD ask = size - done > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(size - done);
    // The leading :: is needed, since the plain name would find this namespace's own WriteFile.
    // Zero bytes written counts as failure, or the loop might not end.
    if (!::WriteFile(file, static_cast<const char*>(bytes) + done, ask, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

void CloseFile(HANDLE file) {
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

std::size_t PageSize() {
  SYSTEM_INFO system;
  ::GetSystemInfo(&system);
  return system.dwPageSize;
}

// Returns null by itself on failure, so no conversion is needed.
void* MapPages(std::size_t bytes) { return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

bool ProtectPagesNoAccess(void* pages, std::size_t bytes) {
  // VirtualProtect fails without a place to store the old protection, though the value is not
  // used.
  DWORD old = 0;
  return ::VirtualProtect(pages, bytes, PAGE_NOACCESS, &old) != FALSE;
}

// MEM_RELEASE requires a size of 0 and the address that VirtualAlloc returned; it frees the whole
// region, so the byte count is ignored.
void UnmapPages(void* pages, std::size_t) { ::VirtualFree(pages, 0, MEM_RELEASE); }

std::string TemporaryFilePath() {
  char folder[MAX_PATH];
  char path[MAX_PATH];
  const DWORD n = ::GetTempPathA(MAX_PATH, folder);
  // With 0 as its number, GetTempFileNameA picks an unused name and creates the empty file, which
  // stays until RemoveFile.
  if (n == 0 || n >= MAX_PATH || ::GetTempFileNameA(folder, "qmh", 0, path) == 0) return {};
  return path;
}

void RemoveFile(const std::string& path) { ::DeleteFileA(path.c_str()); }

}  // namespace host
