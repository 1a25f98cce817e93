// What qmhost needs of the system to play the host: loading the filter,
// global memory as the host has it, files opened as a host opens them, and
// memory that ends exactly where a readable region ends.
// tools/host_loader_linux.cpp and tools/host_loader_win32.cpp hold the two
// forms.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win_types.h"

namespace host {

// Sets up the process: on Windows, standard output in binary mode, so that
// what the harness prints is the same on both systems.
void PrepareProcess();

// The filter library beside the program: libqmdocx.so or qmdocx.dll.
std::string DefaultLibraryPath();

// Loads the library; null with `error` filled when it cannot be loaded.
void* OpenLibrary(const std::string& path, std::string* error);
// An exported function of the library; null when it has none of that name.
void* FindExport(void* library, const char* name);

// The global memory functions of the host's system: on Linux those that the
// library exports for its hosts, on Windows the system's own.
struct GlobalMemory {
  HGLOBAL (*Alloc)(unsigned flags, std::size_t bytes) = nullptr;
  void* (*Lock)(HGLOBAL handle) = nullptr;
  int (*Unlock)(HGLOBAL handle) = nullptr;
  std::size_t (*Size)(HGLOBAL handle) = nullptr;
  unsigned (*Flags)(HGLOBAL handle) = nullptr;
  HGLOBAL (*Free)(HGLOBAL handle) = nullptr;
};
// False (with the missing name printed) when the functions cannot be had.
bool LoadGlobalMemory(void* library, GlobalMemory* memory);

// A file opened for the filter: for reading, or created (truncated) for
// reading and writing; INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenFile(const std::string& path, bool write);
// Writes all the bytes; false when that fails.
bool WriteFile(HANDLE file, const void* bytes, std::size_t size);
void CloseFile(HANDLE file);

// Pages of memory: `bytes` (a multiple of PageSize()) readable and writable;
// null when they cannot be had.
std::size_t PageSize();
void* MapPages(std::size_t bytes);
// Makes `bytes` bytes at `pages` (whole pages) inaccessible.
bool ProtectPagesNoAccess(void* pages, std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes);

// A new empty file of the harness's own; empty when none can be made.
std::string TemporaryFilePath();
void RemoveFile(const std::string& path);

}  // namespace host
